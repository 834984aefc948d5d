// The server: the database, the server record, installation and ids.
#include "store/server/server.h"

#include <filesystem>

#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/kernel/vstddialogs.h"
#include "platform/win/winstring.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/topics/conference.h"
#include "store/records/cuserdata.h"

namespace {

// The scrambling of the two IDs in the server record. Stored databases
// depend on these values: they never change.
constexpr std::int32_t kLengthBias = 17;
constexpr std::int32_t kOffsetStart = 91;
constexpr std::int32_t kOffsetStep = 7;
constexpr std::int32_t kOffsetFloor = 20;
constexpr std::int32_t kFillers[3] = {4711, 815, 1999};

std::string paddedKey(const std::string& name) {
  std::string key = name;
  key.resize(40, ' ');
  return key;
}

// Characters last first, each plus a rolling offset.
void putScrambled(VArchiver& archive, const std::string& text) {
  std::int32_t offset = kOffsetStart;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    archive.putLong(static_cast<std::int32_t>(static_cast<signed char>(*it)) + offset);
    if (offset < kOffsetFloor) offset = kOffsetStart;
    offset -= kOffsetStep;
  }
}

std::string getScrambled(VArchiver& archive, std::int32_t length) {
  std::string text(static_cast<std::size_t>(length), '\0');
  std::int32_t offset = kOffsetStart;
  for (std::int32_t i = length - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = static_cast<char>((archive.getLong() - offset) & 0xFF);
    if (offset < kOffsetFloor) offset = kOffsetStart;
    offset -= kOffsetStep;
  }
  return text;
}

}  // namespace

// --- Server ---------------------------------------------------------------------

Server::~Server() {
  manager_.reset();
  directory_.reset();
  database_.reset();
}

std::unique_ptr<TUser> Server::forwardToDirectory(const VString& name, const VString& password) {
  return directory_ ? directory_->checkLogin(name, password) : nullptr;
}

int Server::databaseStatus() { return database_ ? (database_->isUnusable() ? 1 : 0) : 1; }

bool Server::checkDatabase() {
  if (database_ && database_->isAvailable()) return true;
  if (database_) database_->setUnusable(true);
  return false;
}

void Server::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(kRecordVersion);
  archive.putObject(&handle_, true);
  archive.putObject(&companyName_, true);
  archive.putLong(kFillers[0]);
  archive.putLong(static_cast<std::int32_t>(serverId_.length()) + kLengthBias);
  archive.putLong(static_cast<std::int32_t>(supervisorId_.length()) + kLengthBias);
  putScrambled(archive, serverId_.str());
  putScrambled(archive, supervisorId_.str());
  archive.putLong(kFillers[1]);
  archive.putLong(kFillers[2]);
}

void Server::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  if (version > kRecordVersion) status_ = kLaterVersion;
  THandle read;
  if (archive.getObject(&read) != &read) {
    // Without its handle no topic of the database can be reached.
    status_ = kDamagedRecord;
    archive.markBad();
    return;
  }
  handle_ = THandle(read.first, read.second, read.third);
  if (!archive.getObject(&companyName_)) companyName_.reset();
  archive.getLong();
  std::int32_t serverLength = archive.getLong() - kLengthBias;
  std::int32_t supervisorLength = archive.getLong() - kLengthBias;
  // An ID longer than any the program writes is a damaged record.
  auto fits = [](std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) <= kMaxIdLength; };
  if (!fits(serverLength) || !fits(supervisorLength) ||
      !archive.checkCount(std::int64_t{serverLength} + supervisorLength, 1)) {
    status_ = kDamagedRecord;
    archive.markBad();
    return;
  }
  serverId_ = VString(getScrambled(archive, serverLength));
  supervisorId_ = VString(getScrambled(archive, supervisorLength));
  archive.getLong();
  archive.getLong();
  // A record that ends early holds no server of ours.
  if (archive.isBad()) status_ = kDamagedRecord;
}

V_REGISTER(Server, "Server", nullptr, &VObject::classRecord(), &TMessageable::classRecord());

// --- ServerFunc -----------------------------------------------------------------

ServerFunc::ServerFunc() : ServerFunc("QORVCT.CFG") {}

ServerFunc::ServerFunc(const std::string& configPath) : configPath_(configPath) { start(); }

ServerFunc::~ServerFunc() = default;

std::string ServerFunc::serverRecordKey() const { return paddedKey(prefix_.str().substr(0, 1) + ".SERVER_DATA"); }

std::string ServerFunc::objectIdKey() const { return paddedKey(prefix_.str() + ".OBJECT_ID"); }

void ServerFunc::start() {
  prefix_ = VString("QORV_SERVER");
  std::error_code ignored;
  std::filesystem::path path(configPath_.empty() ? "QORVCT.CFG" : configPath_);
  configPath_ = std::filesystem::absolute(path, ignored).lexically_normal().string();
  status_ = 0;
  database_ = std::make_unique<TDbCtree>(VString(configPath_), this);
  if (!database_->isOpen()) {
    status_ = database_->getError();
    database_.reset();
    return;
  }
  bool firstRun = readServerRecord();
  if (status_ != 0) {
    database_.reset();
    return;
  }
  directory_ = std::make_unique<TDirFuncCtree>(VString("QORVDIR"), this);
  manager_ = std::make_unique<ConfMgrFuncCtree>(VString("CONFMGR"), this, firstRun);
  status_ = manager_->status();
  if (status_ != 0) return;
  if (firstRun) {
    status_ = finishInstallation();
  } else if (!numbersFit()) {
    // Nothing may be written with numbers that cannot be right.
    database_->logFault("server/numbers", 1);
    status_ = kDamagedRecord;
    manager_.reset();
    directory_.reset();
    database_.reset();
  }
}

bool ServerFunc::readServerRecord() {
  std::string key = serverRecordKey();
  database_->getUpdate(2, 1, key, 40, this, 0);
  if (status_ == 0) status_ = database_->getError();
  database_->endUpdate();
  // A record that is there but reads as none is damaged, not absent: no
  // installation may write over it.
  if (status_ == dbErrNotFound) status_ = database_->getRec(2, 1, key) ? kDamagedRecord : 0;
  if (status_ != 0 || !supervisorId_.isEmpty()) return false;
  // A first run, or one that follows a first run cut short: the server
  // record is written last, when all else is there, so a start never finds
  // it over a database that was not finished. The id counter an earlier
  // attempt left keeps counting: its ids may be in use.
  install();
  if (currentObjectId() < 0) status_ = database_->add(1, objectIdKey(), 40, TLong(0), nullptr);
  return true;
}

int ServerFunc::finishInstallation() {
  // The supervisor's entry, its user records and the server record commit
  // together or not at all. The root topic took the first id.
  TDbBatch batch(*database_);
  if (int code = batch.began()) return code;
  std::unique_ptr<TUser> supervisor = directory_->findEntry(supervisorId_);
  if (!supervisor) supervisor = directory_->getUser(supervisorId_);
  if (!supervisor) return database_->getError() ? database_->getError() : -1;
  if (!manager_->getUser(supervisor->id(), 0, nullptr) && !manager_->addUser(*supervisor)) {
    return manager_->status() ? manager_->status() : -1;
  }
  if (int code = database_->add(1, serverRecordKey(), 40, *this, nullptr)) return code;
  return batch.commit();
}

bool ServerFunc::numbersFit() {
  // Every topic was made with the server's handle and an id the counter
  // handed out, the root topic first.
  std::int32_t counter = currentObjectId();
  std::unique_ptr<Conference> root = manager_->getRootConf();
  if (!root) return counter >= 0;
  const CHandle& topic = root->handle();
  return topic.first == handle_.first && topic.second == handle_.second && topic.third == handle_.third &&
         topic.itemNumber > 0 && counter >= topic.itemNumber;
}

void ServerFunc::install() {
  // Neither question can be cancelled: each is asked until answered, the
  // supervisor's ID until it fits the server record.
  do {
    std::string supervisor = "SUPERVISOR";
    if (!vInputBox("Installation", "Please enter the Supervisor's user ID:", supervisor)) supervisor.clear();
    supervisorId_ = VString(AnsiUpper(supervisor));
  } while (!isStorableId(supervisorId_));
  std::string company;
  do {
    company.clear();
    if (!vInputBox("Installation", "Please enter your company name:", company)) company.clear();
  } while (company.empty());
  companyName_ = VString(company);
}

std::int32_t ServerFunc::nextObjectId() {
  if (!database_) return 0;
  TLong counter;
  if (!database_->getUpdate(2, 1, objectIdKey(), 40, &counter, 0)) return 0;
  ++counter.value;
  std::string key = objectIdKey();
  if (database_->updateRec(1, key, 40, counter) != 0) return 0;
  return counter.value;
}

std::int32_t ServerFunc::currentObjectId() {
  if (!database_) return -1;
  TLong counter;
  if (!database_->get(2, 1, objectIdKey(), 40, &counter, 0)) return -1;
  return counter.value;
}

std::unique_ptr<CHandle> ServerFunc::newCHandle() {
  std::int32_t id = nextObjectId();
  if (id == 0) return std::make_unique<CHandle>();
  return std::make_unique<CHandle>(id, handle_.first, handle_.second, handle_.third);
}

std::unique_ptr<THandle> ServerFunc::newTHandle() {
  std::int32_t id = nextObjectId();
  if (id == 0) return std::make_unique<THandle>();
  return std::make_unique<THandle>(id, handle_.second, handle_.third);
}

std::unique_ptr<TSHandle> ServerFunc::newTSHandle() {
  std::int32_t id = nextObjectId();
  if (id == 0) return std::make_unique<TSHandle>();
  return std::make_unique<TSHandle>(id, handle_.first, handle_.second, handle_.third);
}

int ServerFunc::rewriteRecord(void (*change)(Server&, const VString&), const VString& text) {
  if (!database_) return status_;
  std::string key = serverRecordKey();
  database_->getUpdate(2, 1, key, 40, this, 0);
  status_ = database_->getError();
  if (status_ != 0) {
    database_->endUpdate();
    return status_;
  }
  change(*this, text);
  status_ = database_->updateRec(1, key, 40, *this);
  return status_;
}

int ServerFunc::setSupervisorId(const VString& text) {
  if (!isStorableId(text)) return -1;
  return rewriteRecord([](Server& s, const VString& t) { s.supervisorId_ = t; }, text);
}

int ServerFunc::setCompanyName(const VString& text) {
  return rewriteRecord([](Server& s, const VString& t) { s.companyName_ = t; }, text);
}

int ServerFunc::reconnect() {
  if (!checkDatabase() && !std::filesystem::exists(configPath_)) {
    status_ = kStillUnreachable;
    return status_;
  }
  manager_.reset();
  directory_.reset();
  database_.reset();
  start();
  return status_;
}

V_REGISTER(ServerFunc, "ServerFunc", vCreate<ServerFunc>, &Server::classRecord());
