// The record store over the record engine.
#include "foundation/database/tdbctree.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "foundation/tdatachanger.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "platform/isam/ctifiledef.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"

namespace {

// The positioning reads fill a buffer of this size, and its content is not used: the record is
// then read again at the full length the engine reports. keyNear also brings its targets and
// results to this length.
constexpr std::size_t kScratch = 200;
// Logical files kept open at once: the two files of every topic a search
// walks stay open, while each one's lock file takes a descriptor.
constexpr std::size_t kMostOpenFiles = 512;
// logError turns an engine error n into dbErrEngine + n, so a duplicate key comes out as
// dbErrDuplicateKey only while this sum holds. Changing either constant alone would break callers
// that test for the named code.
static_assert(int{dbErrDuplicateKey} == int{dbErrEngine} + int{kIsamDuplicateKey});
// How long lockedRead keeps trying before it asks the user. The clock counts whole seconds and the
// comparison includes the limit, so the actual wait can run almost a second longer.
constexpr std::uint32_t kLockRetrySeconds = 10;
// How much of the engine's own text of a failure the log and the box take.
constexpr std::size_t kEngineTextShown = 400;

// Handed out by reference so that setLockWait can put another clock in its place. The default
// counts whole seconds of the steady clock, which a change of the system time does not move; only
// differences between two readings have a meaning.
TDbCtree::Clock& lockClock() {
  static TDbCtree::Clock clock = [] {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  };
  return clock;
}

// A short sleep between tries, so a held lock does not spin a core. It is
// short beside one comment's commit: a waiter whose turn has come (the
// engine leaves a record to those waiting for it) takes it soon after.
void pauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

TDbCtree::Pause& lockPause() {
  static TDbCtree::Pause pause = pauseBriefly;
  return pause;
}

// Fills the name up with blanks to the fixed key length, and would cut a longer one.
// "TDATABASE.VERSION" has 17 characters, so a length of 40 adds 23 blanks.
std::string paddedKey(std::string_view name, std::size_t length) {
  std::string key(name);
  key.resize(length, ' ');
  return key;
}

}  // namespace

// --- TDbCtreeFile -------------------------------------------------------------

TDbCtreeFile::~TDbCtreeFile() = default;

// Names are compared without regard to case. open relies on this to find the entry a file already
// has, so two spellings of one name share one handle, one lock file and one set of pins.
bool TDbCtreeFile::isEqual(const VObject* other) const {
  return other && other->isKindOf(TDbCtreeFile::classRecord()) &&
         vCompareNoCase(name.view(), static_cast<const TDbCtreeFile*>(other)->name.view()) == 0;
}

V_REGISTER(TDbCtreeFile, "TDbCtreeFile", vCreate<TDbCtreeFile>, &VObject::classRecord());

// --- start and end ------------------------------------------------------------

TDbCtree::TDbCtree() : TDbCtree(VString(), nullptr) {}

TDbCtree::TDbCtree(const VString& parameterFile, TDatabaseOwner* owner)
    : TDbCtree(isamEngine(), parameterFile, owner) {}

TDbCtree::TDbCtree(IsamEngine& engine, const VString& parameterFile, TDatabaseOwner* owner)
    : TDatabase(owner), engine_(engine), parameterFile_(parameterFile.view()) {
  // A constructor returns no code, so the outcome of the start has to be read from getError and
  // isOpen afterwards.
  start();
}

// An empty function brings back the default. Both settings are static, so a change applies to the
// lock waits of every store in the process, not just to one.
void TDbCtree::setLockWait(Clock clock, Pause pause) {
  lockClock() = clock ? std::move(clock) : TDbCtree::Clock([] {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  });
  lockPause() = pause ? std::move(pause) : TDbCtree::Pause(pauseBriefly);
}

// Data files, lock files and the log are all looked for beside the parameter file. If that has no
// directory part, the bare name is returned and resolves against the working directory.
std::string TDbCtree::databasePath(std::string_view name) const {
  std::string dir = parameterFile_.isEmpty() ? std::string() : parameterFile_.directory();
  if (dir.empty()) return std::string(name);
  return dir + "/" + std::string(name);
}

// Opens the database, or offers to create it, then checks its version. The first error found is
// the one that is kept: the later steps run or set a code only while getError is still 0. A store
// that does not end open is marked unusable, and usable then refuses its operations.
int TDbCtree::start() {
  readErrorMessage_ = VString(resString(7511));
  openErrorDetail_ = VString(resString(7514));
  setOpen(false);
  setError(0);
  showErrors_ = true;
  lockLevel_ = 0;
  instance_ = engine_.newInstance();
  // Several stores can share one engine, each with its own instance. The instance must be selected
  // before the calls that follow, or they would act on another store's files.
  engine_.selectInstance(instance_);
  engine_.clearLockEntries();
  versionKey_ = paddedKey("TDATABASE.VERSION", 40);
  bool declined = false;
  if (parameterFile_.isEmpty()) {
    engine_.initDefault(6, 20, 8);
    logError("init/default", 0);
  } else {
    engine_.openDatabase(parameterFile_.view());
    const IsamReport& report = engine_.report();
    // The version record holds this store object itself, so get loads it into this and the version
    // is known straight after the read.
    if (report.error == 0) {
      get(2, 1, versionKey_, 40, this, 0);
      // A database without a version record is no failure at this point. The error is cleared so
      // that the block below can write the record.
      if (getError() == dbErrNotFound) setError(0);
    } else if (report.error == kIsamFileOpenFailed && report.sysIo == ENOENT &&
               (report.file == 14 || report.file == 17)) {
      // Only a file that is not there marks an older database; one that is
      // there but cannot be opened is reported as what it is.
      setError(dbErrOlderVersion);
    } else if (report.error == kIsamFileOpenFailed && report.file == 0) {
      // creationDialog sets an error of its own or leaves the new database open. A user who says
      // no shows up only in declined, which is turned into a code further down.
      creationDialog(declined);
    } else if (report.error == kIsamNoParameterFile) {
      setError(dbErrNoConfig);
    } else {
      openFailed("init/open");
    }
  }
  // Without a parameter file no database was read: such a store ends older.
  // A declined creation made no database to write in.
  if (!declined && getError() == 0 && getVersion() == 0 && !parameterFile_.isEmpty()) {
    // A creation keeps the files it finds (when only the marker was lost):
    // their version record is there already.
    get(2, 1, versionKey_, 40, this, 0);
    // Not found means a new database, where the current version is written. Any other error keeps
    // the store from writing a version over one it could not read.
    if (getError() == dbErrNotFound) setError(0);
    if (getError() == 0 && getVersion() == 0) {
      setVersionField(kDbVersion);
      add(1, versionKey_, 40, *this, nullptr);
    }
  }
  // Set only now, because creationDialog leaves the error code alone when the user declines.
  if (declined) setError(dbErrNotCreated);
  if (getError() == 0) setOpen(true);
  // The version must match exactly. An error already found is kept, since it says more than the
  // version does: after a failed open the version may be 0 simply because nothing was read.
  if (getVersion() != kDbVersion) {
    if (getError() == 0) setError(getVersion() > kDbVersion ? dbErrNewerVersion : dbErrOlderVersion);
    setOpen(false);
  }
  // From here on usable answers dbErrUnusable without touching the engine, and the destructor
  // leaves out closing the session.
  if (!isOpen()) setUnusable(true);
  return getError();
}

// Returns true only when a database was created, closed and opened again. A false result has two
// forms: declined is set and no error is given, or declined stays false and the error code tells
// what failed.
bool TDbCtree::creationDialog(bool& declined) {
  // The write test runs beside the parameter file: the directory must let
  // this user create, write and delete files.
  std::string probe = databasePath("cttest.fil");
  VFile test;
  // An existing probe file is tried first, and only then is one created. If neither works the user
  // is not even asked, since creating the database would fail in the same directory.
  if (!test.open(probe, VFile::ReadWrite) && !test.open(probe, VFile::Create)) {
    setError(dbErrNoAccess);
    return false;
  }
  test.close();
  ::unlink(probe.c_str());
  std::string text = resString(5071), caption = resString(5070);
  // The second button is the default, so pressing Enter without reading creates nothing.
  if (MessageBox(nullptr, text, caption, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES) {
    declined = true;
    return false;
  }
  engine_.createDatabase(parameterFile_.view());
  if (logError("init/create", 0) != 0) return false;
  // The session of the creation is ended and the database opened afresh, so the rest of the start
  // works on one opened in the same way as a database that was there before.
  engine_.closeSession();
  if (logError("init/close", 0) != 0) return false;
  engine_.openDatabase(parameterFile_.view());
  return openFailed("init/re-open") == 0;
}

int TDbCtree::openFailed(const char* action) {
  if (engine_.report().error != kIsamLocksUnsupported) return logError(action, 0);
  // Where byte-range locks do not work no workstation could keep another
  // out: the start reports the file-lock failure, which has its own
  // message, and the log keeps the engine's words.
  logError(action, 0, false);
  // Comes after logError, which has just set the general engine code for this failure; in the
  // other order dbErrLocked would be overwritten.
  return setError(dbErrLocked);
}

TDbCtree::~TDbCtree() {
  if (!isUnusable()) {
    select();
    // Read before the session closes. The session is closed even if the store never got as far as
    // open, but then a failure to close is not worth a log entry.
    bool wasOpen = isOpen();
    engine_.closeSession();
    if (wasOpen) logError("destructor/close", 0);
  }
  // The engine was given the handles of these files for its locks, so they are closed after the
  // session that uses them.
  for (auto& file : files_) file->lockFile.reset();
  files_.clear();
  engine_.freeInstance(instance_);
}

// Looks at the disk each time and changes no state. The form of exists that takes an error code is
// used, so a directory that cannot be reached gives false and throws nothing.
bool TDbCtree::isAvailable() {
  if (isUnusable()) return false;
  std::error_code ignored;
  return std::filesystem::exists(parameterFile_.str(), ignored);
}

int TDbCtree::setVersion(int version) {
  // The field is set first because replace stores this very object: the record written must
  // already carry the new version.
  setVersionField(version);
  return replace(2, 1, versionKey_, 40, *this, 0);
}

// Returns the new setting, not the one it replaces. A caller that wants to restore the old value
// must have kept it.
bool TDbCtree::setShowErrors(bool show) { return showErrors_ = show; }

bool TDbCtree::setMissingExpected(bool expected) { return missingExpected_ = expected; }

// Reads the report of the engine's last call, so it must be asked before another call changes
// that. Only a file that does not exist counts; one that exists but cannot be opened is still
// reported.
bool TDbCtree::missingAsExpected() const {
  const IsamReport& report = engine_.report();
  return missingExpected_ && report.error == kIsamFileOpenFailed && report.sysIo == ENOENT;
}

// Stands before the engine work of an operation. It refuses a lost store and, just as important,
// selects this store's instance, because another store may have used the engine since the last
// call.
bool TDbCtree::usable() {
  if (isUnusable()) {
    setError(dbErrUnusable);
    return false;
  }
  select();
  return true;
}

void TDbCtree::select() { engine_.selectInstance(instance_); }

// Turns a handle into the engine's number for the data file, opening the file again if it was
// closed to free numbers. The callers then use number for the data file and number + 1 for its
// first key. number is usable only when the result is true.
bool TDbCtree::opened(std::int32_t file, std::int32_t& number) {
  if (!usable()) return false;
  number = fileNumber(file);
  return number >= 0;
}

// --- the error routine ----------------------------------------------------------

void TDbCtree::showBox(const std::string& text, int code) {
  // Inside a batch the engine holds its write locks: no box may wait for the
  // user then, so the boxes come when the batch ends.
  if (batchLevel_ > 0) {
    deferredBoxes_.push_back({code, text});
    return;
  }
  if (gErrorMgr) gErrorMgr->error(code, VString(text));
}

// Writes an entry of two or three lines: the time, then file, number, action and codes, then the
// engine's words if there are any. A log that cannot be opened is passed over without an error, so
// logging does not change the outcome of the operation it describes.
void TDbCtree::appendLog(const std::string& name, std::int32_t file, const char* action, int error, int sysIo,
                         const std::string& engineText) {
  TTime now;
  std::string first =
      wsprintf(257, resString(7516), now.format(resString(7518))->str(), now.format(resString(7519))->str());
  std::string second = wsprintf(257, resString(7517), name, static_cast<int>(file), action, error, sysIo);
  // The engine's own words follow on a line of their own, without line
  // breaks of theirs, so every entry stays readable line by line.
  std::string third;
  for (char c : engineText.substr(0, kEngineTextShown)) third += c == '\r' || c == '\n' ? ' ' : c;
  VFile log;
  std::string path = databasePath("TDBERROR.LOG");
  // Appended to, never truncated: made only when it is missing.
  if (!log.open(path, VFile::ReadWrite)) {
    if (log.open(path, VFile::CreateNew)) log.close();
    log.open(path, VFile::ReadWrite);
  }
  if (!log.isOpen()) return;
  log.seek(log.size());
  std::string lines = first + "\r\n" + second + "\r\n";
  if (!third.empty()) lines += third + "\r\n";
  log.write(lines.data(), lines.size());
}

void TDbCtree::showError(int code, const VString& text) {
  if (showErrors_) showBox(text.str(), code);
}

// Logs a fault the engine did not report itself, such as a record that holds no readable object.
// The entry carries -1 as its error, which sets it apart from the engine's own numbers. No code is
// set here and no box appears; that is left to the caller.
void TDbCtree::logFault(const char* action, std::int32_t file) {
  if (isUnusable()) return;
  TDbCtreeFile* logical = entry(file);
  // A file opened by name is named by the engine while it is open.
  std::int32_t named = logical ? logical->engineFile : file;
  char nameBuffer[51] = {};
  // Looking up the name may change the engine's error, so it is saved and put back: the caller may
  // still want to read it.
  int saved = engine_.report().error;
  if (named >= 0) engine_.fileName(named, std::span<char>(nameBuffer, 50), 0);
  engine_.setError(saved);
  std::string name(nameBuffer, strnlen(nameBuffer, 50));
  if (name.empty() && logical) name = logical->name.str();
  appendLog(name, named >= 0 ? named : file, action, -1, 0, std::string());
}

// Closes nearly every operation: it turns the engine's last error into the store's code, sets and
// returns it, then logs and shows it if asked. A missing record becomes dbErrNotFound with no log
// entry and no box, and does not spoil a batch. It must run before another engine call replaces
// the report, unless that call puts the error back.
int TDbCtree::logError(const char* action, std::int32_t file, bool show, bool logged) {
  // This is a reference to the engine's live report, so the numbers are copied out before the name
  // lookup below can change them.
  const IsamReport& report = engine_.report();
  int n = report.error;
  std::int32_t named = report.file >= 0 ? report.file : file;
  int sysIo = report.sysIo;
  int code = n == 0                                       ? 0
             : (n == kIsamLocked || n == kIsamFileLocked) ? dbErrLocked
             : n == kIsamNotFound                         ? dbErrNotFound
             : n == dbErrLockFile                         ? dbErrLockFile
                                                          : dbErrEngine + n;
  setError(code);
  if (n == 0 || n == kIsamNotFound) return code;
  // Only the first failure is remembered, as later ones are often its consequences; endBatch
  // returns it when a commit was asked for. This comes before the test of logged, so a failure
  // kept out of the log still makes the batch fail.
  if (batchLevel_ > 0 && !batchFailed_) {
    batchFailed_ = true;
    batchError_ = code;
  }
  if (!logged) return code;
  std::error_code ignored;
  // With the parameter file gone the database is taken as lost. The store becomes unusable, and
  // the log, which lies in the same directory, is not written.
  if (!parameterFile_.isEmpty() && !std::filesystem::exists(parameterFile_.str(), ignored)) setUnusable(true);
  // The engine's own words and the name of a file it could not open go with
  // the report: the name lookup below answers only for open files.
  std::string engineText = report.detail;
  std::string name = report.name.substr(0, 50);
  if (name.empty()) {
    char nameBuffer[51] = {};
    engine_.fileName(named, std::span<char>(nameBuffer, 50), 0);
    name.assign(nameBuffer, strnlen(nameBuffer, 50));
    engine_.setError(n);  // the name lookup must not change what the log names
  }
  if (!isUnusable()) appendLog(name, named, action, n, sysIo, engineText);
  if (showErrors_ && show) {
    std::string text;
    // A read failure has its text built in two steps: the file, number, action and error go into a
    // detail text, and that goes into the read error message. The other errors need one format
    // only.
    if (n == kIsamReadFailed) {
      std::string detail = wsprintf(257, openErrorDetail_.str(), name, static_cast<int>(named), action, n);
      text = wsprintf(257, readErrorMessage_.str(), detail);
    } else {
      text = wsprintf(257, resString(7513), name, static_cast<int>(named), action, n);
    }
    if (!engineText.empty()) text += "\n" + engineText.substr(0, kEngineTextShown);
    showBox(text);
  }
  return code;
}

// --- lock levels --------------------------------------------------------------

bool TDbCtree::openLevel(const std::string& action, std::int32_t file) {
  // The outermost level starts locking the records that are read. An inner one resumes the locking
  // that keepLock suspended, so the record read for update stays locked while other records are
  // worked on.
  int mode = lockLevel_ == 0 ? kLockReads : kLockResume;
  if (engine_.lockMode(mode) != 0) {
    logError((action + "/lock").c_str(), file);
    return false;
  }
  ++lockLevel_;
  // A file whose records may now be locked is not closed until the
  // outermost level ends.
  for (auto& entry : files_) {
    if (entry->engineFile >= 0 && entry->engineFile == file) entry->lockedUse = true;
  }
  return true;
}

// Suspending keeps the locks already held but takes none for later reads. The level stays counted,
// so a later updateRec or endUpdate has to close it. The error is put back because the caller
// still needs the result of its read.
void TDbCtree::keepLock() {
  int saved = engine_.report().error;
  engine_.lockMode(kLockSuspend);
  engine_.setError(saved);
}

// The engine's error is saved and restored, so callers can close the level first and call logError
// afterwards. That order matters: the box logError may show then waits for the user with the
// operation's own locks already gone. The result returned is that of the lock call alone.
int TDbCtree::closeLevel() {
  int saved = engine_.report().error;
  int result;
  if (lockLevel_ <= 1 && batchLevel_ > 0) {
    // What the batch wrote is not committed yet: another workstation that
    // read the record now would read it as it was and write over the
    // commit. The locks stay until the batch ends.
    result = engine_.lockMode(kLockSuspend);
    lockLevel_ = 0;
    batchHoldsLocks_ = true;
  } else if (lockLevel_ <= 1) {
    result = freeLocks();
  } else {
    // An inner level gives up nothing. After a getUpdate at level 1, an add raises the level to 2;
    // its close brings it back to 1, and the record read for update is still locked.
    result = engine_.lockMode(kLockSuspend);
    --lockLevel_;
  }
  engine_.setError(saved);
  return result;
}

// Lets go of all locks at once, whatever level asked for it. As no record is locked any more, the
// files become free to be closed by freeFileNumbers.
int TDbCtree::freeLocks() {
  int result = engine_.lockMode(kLockFree);
  lockLevel_ = 0;
  batchHoldsLocks_ = false;
  for (auto& entry : files_) entry->lockedUse = false;
  return result;
}

void TDbCtree::endBatchLocks() {
  // A level opened before the batch (a record read for update) still
  // holds them; its close lets them go.
  if (!batchHoldsLocks_ || lockLevel_ > 0) return;
  int saved = engine_.report().error;
  freeLocks();
  engine_.setError(saved);
}

// Reads a record with its lock, trying again while another workstation holds it. After the retry
// time the user decides whether to go on waiting. Returns the engine's error: 0 with the record
// locked, kIsamLocked if the wait was given up. The level that the caller opened is open again on
// return.
int TDbCtree::lockedRead(int keyNumber, std::int32_t dataFile, std::string_view key) {
  char scratch[kScratch];
  std::uint32_t began = lockClock()();
  engine_.getRecord(keyNumber, key, scratch);
  while (engine_.report().error == kIsamLocked) {
    // Never wait or ask while a batch holds the engine's write locks.
    if (batchLevel_ > 0) break;
    // The subtraction is unsigned, so it stays right when the seconds wrap around: with a start of
    // 4294967295 and a reading of 4, the difference is 5.
    if (lockClock()() - began <= kLockRetrySeconds) {
      lockPause()();
      select();  // whatever ran meanwhile may have used another instance
      engine_.getRecord(keyNumber, key, scratch);
      continue;
    }
    // The level is closed while the box waits, so the user's thinking time does not block others.
    // It is opened again whatever the answer, because the caller will close it once more.
    closeLevel();
    MessageBeep(MB_ICONEXCLAMATION);
    std::string text = wsprintf(257, resString(5073), static_cast<int>(dataFile));
    std::string caption = resString(5072);
    bool again = MessageBox(nullptr, text, caption, MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON1) == IDYES;
    openLevel("getUpdate", dataFile);
    if (!again) {
      // Opening the level replaced the engine's error, so the lock failure is put back for the
      // caller to see.
      engine_.setError(kIsamLocked);
      break;
    }
    // A yes grants a full new waiting time, not just one more try.
    began = lockClock()();
    engine_.getRecord(keyNumber, key, scratch);
  }
  return engine_.report().error;
}

// On true the level is open and the record locked, and the caller must end with keepLock or
// closeLevel. On false no level of this call is left open and the error code is set.
bool TDbCtree::beginLockedRead(int keyNumber, std::int32_t file, std::string_view key, const char* action,
                               const char* readAction) {
  if (!openLevel(action, file)) return false;
  int answer = lockedRead(keyNumber, file, key);
  if (answer == 0) return true;
  closeLevel();
  // A record the user chose not to wait for is no error worth a log line.
  if (answer == kIsamLocked) setError(dbErrLocked);
  else logError(readAction, file);
  return false;
}

// --- images ---------------------------------------------------------------------

TDataChanger* TDbCtree::changer(std::int32_t changerFile, bool writing, std::unique_ptr<TDataChanger>& own) {
  // Chooses what changes the texts of an object on their way to or from a record. Null means they
  // stay as they are: the file is no logical one, has no positive key, or neither setting is on.
  // If both settings are on, enciphering wins. The result belongs to the file's entry, unless own
  // was filled.
  TDbCtreeFile* file = entry(changerFile);
  if (!file || file->changerKey <= 0) return nullptr;
  const std::int32_t key = file->changerKey;
  int kind = 0;
  if (std::strcmp(resString(5063), "1") == 0) kind = TDataChanger::kEncipher;
  else if (std::strcmp(resString(5064), "1") == 0) kind = TDataChanger::kCompress;
  if (kind == 0) return nullptr;
  auto make = [&](bool forWriting) -> std::unique_ptr<TDataChanger> {
    if (kind == TDataChanger::kEncipher) {
      return forWriting ? std::make_unique<TEncrypter>(TDataChanger::kEncipher, key)
                        : std::make_unique<TEncrypter>(key);
    }
    return forWriting ? std::make_unique<TCompressor>(TDataChanger::kCompress, key)
                      : std::make_unique<TCompressor>(key);
  };
  // The setting can differ from the one the kept changers were made for, so both are dropped and
  // made again when needed.
  if (file->changerKind != kind) {
    file->changerKind = kind;
    file->writer.reset();
    file->reader.reset();
  }
  // A writer never changes: the archive only tells a reader a type.
  if (writing) {
    if (!file->writer) file->writer = make(true);
    return file->writer.get();
  }
  // An object being loaded may read another record of the same file. The kept reader is in the
  // middle of its work then, so the inner read gets one of its own, which lives only as long as
  // the caller's own pointer.
  if (file->readerBusy) {
    own = make(false);
    return own.get();
  }
  if (!file->reader) file->reader = make(false);
  // The reader may still hold the type it was told by the last record. It is reset so that the
  // next record starts with none.
  file->reader->setChangeType(TDataChanger::kNone);
  return file->reader.get();
}

// Builds a record as it is stored: the key at exactly keyLength bytes, then the object. A key "AB"
// with a length of 4 becomes A, B and two zero bytes, and a longer key is cut. A length of 0 or
// less writes no key.
std::string TDbCtree::image(std::string_view key, int keyLength, const VObject& object, std::int32_t changerFile) {
  VArchiver archive;
  std::string prefix(key.substr(0, static_cast<std::size_t>(keyLength > 0 ? keyLength : 0)));
  prefix.resize(static_cast<std::size_t>(keyLength > 0 ? keyLength : 0), '\0');
  archive.write(prefix.data(), prefix.size());
  std::unique_ptr<TDataChanger> own;
  // The changer is set after the key has been written, so the key bytes stay plain and can be
  // searched for; only what follows passes through it.
  if (TDataChanger* strings = changer(changerFile, true, own)) archive.setDataChanger(strings);
  archive.setText(true);
  archive.putObject(&object);
  return std::string(archive.buffer().begin(), archive.buffer().end());
}

// Turns the engine's current record into an object, so a successful positioning read must come
// first. It loads into the object given, or makes a new one if into is null, which the callers
// then own. changerFile is the logical handle, as only an entry knows its changers; dataFile is
// the engine's number.
VObject* TDbCtree::readObject(std::int32_t dataFile, int keyLength, VObject* into, std::int32_t changerFile,
                              const char* action) {
  std::int32_t length = engine_.varLength(dataFile);
  if (length <= 0) return nullptr;
  // The record is read straight into the archive's bytes. The archive is
  // the one kept from the last record; an object whose load reads another
  // record meanwhile finds it taken and reads with one of its own.
  // It goes back emptied of its tables (and the temporaries they hold),
  // unless a big record grew it.
  std::unique_ptr<VArchiver> kept = std::move(spareArchive_);
  if (!kept) kept = std::make_unique<VArchiver>();
  // Hands the archive back on every way out, the early returns included. A nested read may have
  // returned its own archive first; the spare place is then taken and this one is simply dropped.
  // The same happens to an archive that grew beyond 256 KiB, so one big record does not hold its
  // memory.
  struct GiveBack {
    std::unique_ptr<VArchiver>& archive;
    std::unique_ptr<VArchiver>& spare;
    ~GiveBack() {
      constexpr std::size_t kKeptBytes = 256 * 1024;
      archive->rewind();
      if (!spare && archive->buffer().capacity() <= kKeptBytes) spare = std::move(archive);
    }
  } giveBack{kept, spareArchive_};
  VArchiver& archive = *kept;
  std::vector<std::uint8_t>& record = archive.buffer();
  record.resize(static_cast<std::size_t>(length));
  if (engine_.reReadVRecord(dataFile, std::span<char>(reinterpret_cast<char*>(record.data()), record.size()), length) !=
      0) {
    logError(action, dataFile);
    return nullptr;
  }
  // A positive keyLength is the exact size of the key before the object. A negative one means a
  // fixed part followed by text ending in a zero byte: with -8 and "abc" after the first 8 bytes,
  // the zero is at index 11 and 12 bytes are skipped. Without a zero the whole record is skipped
  // and no object is found.
  std::size_t skip = static_cast<std::size_t>(keyLength >= 0 ? keyLength : -keyLength);
  if (keyLength < 0) {
    auto nul = std::find(record.begin() + static_cast<std::ptrdiff_t>(std::min(skip, record.size())), record.end(), 0);
    skip = nul == record.end() ? record.size() : static_cast<std::size_t>(nul - record.begin()) + 1;
  }
  VObject* object = nullptr;
  if (skip < record.size()) {
    // The archive reads from its first byte, so the key in front has to go before the object is
    // read.
    record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(skip));
    std::unique_ptr<TDataChanger> own;
    TDataChanger* strings = changer(changerFile, false, own);
    if (strings) archive.setDataChanger(strings);
    // The file's reader is held until the record is read; the entry is
    // looked up again after, since a reopen replaces it (keeping its changers).
    const bool lent = strings && !own;
    if (lent) entry(changerFile)->readerBusy = true;
    object = archive.getObject(into);
    if (TDbCtreeFile* lender = lent ? entry(changerFile) : nullptr) lender->readerBusy = false;
  }
  if (!object) {
    // A record too short for its key or holding no readable object counts
    // as absent, and the log says so.
    logFault((std::string(action) + "/record").c_str(), dataFile);
    setError(dbErrNotFound);
  }
  return object;
}

std::unique_ptr<VString> TDbCtree::readRaw(std::int32_t dataFile, const char* action) {
  auto record = std::make_unique<VString>();
  return readRawInto(dataFile, action, record->str()) ? std::move(record) : nullptr;
}

// Reads the current record unchanged, key included, into the caller's string. Passing the same
// string for each step of a walk lets its memory be used again. An empty record gives false.
bool TDbCtree::readRawInto(std::int32_t dataFile, const char* action, std::string& record) {
  std::int32_t length = engine_.varLength(dataFile);
  if (length <= 0) return false;
  record.resize(static_cast<std::size_t>(length));
  engine_.reReadVRecord(dataFile, record, length);
  return logError(action, dataFile) == 0;
}

// --- logical files ----------------------------------------------------------------

void TDbCtree::placeBesideParameterFile(TCtIFileDef& definition) const {
  // The full path is built from the old name before the name is replaced. nameString owns the text
  // and belongs to the definition, so the name stays valid as long as the definition does.
  definition.nameString = std::make_unique<VString>(databasePath(definition.name));
  definition.name = definition.nameString->gets();
}

// Two kinds of number share one parameter: values below kFirstLogicalHandle are the engine's own
// file numbers, higher ones are places in files_. Slot 3 has the handle kFirstLogicalHandle + 3.
// Null therefore means a plain engine number or a handle never given out.
TDbCtreeFile* TDbCtree::entry(std::int32_t handle) const {
  if (handle < kFirstLogicalHandle) return nullptr;
  std::size_t index = static_cast<std::size_t>(handle - kFirstLogicalHandle);
  return index < files_.size() ? files_[index].get() : nullptr;
}

// A plain engine number passes through unchanged. A logical file is marked as used and opened
// again if it was closed meanwhile, so callers can keep a handle although the engine number behind
// it changes. The number must not be kept beyond the operation.
std::int32_t TDbCtree::fileNumber(std::int32_t file) {
  TDbCtreeFile* e = entry(file);
  if (!e) return file;
  e->lastUse = ++uses_;
  if (e->isOpenNow()) return e->engineFile;
  std::int32_t number = openLockFile(*e);
  if (number < 0 && !missingAsExpected()) reportOpenError(*e);
  return number;
}

int TDbCtree::openLockFile(TDbCtreeFile& e) {
  // Room is made before the open, since afterwards it would be too late. This can close other
  // logical files, which come back through fileNumber when next used.
  freeFileNumbers(2);
  engine_.setError(0);
  std::int32_t number = engine_.openFile(-1, databasePath(e.name.view()), e.mode);
  e.engineFile = number < 0 ? -1 : number;
  // The box is left out here because reportOpenError shows one that names the file. A missing file
  // that the caller expected is not logged either.
  logError("open", number, false, !missingAsExpected());
  if (number < 0 || e.lockFileNumber < 0) return number;
  std::string name = databasePath(wsprintf(64, "C%ld.LOK", static_cast<long>(e.lockFileNumber)));
  // The engine takes write locks in it, so it is opened for writing too.
  auto lock = std::make_unique<TFile>(name);
  // If another workstation creates the lock file between the first two tries, CreateNew fails and
  // the last open finds the file that was made there.
  if (!lock->open(VFile::ReadWrite)) {
    if (lock->open(VFile::CreateNew)) lock->close();
    lock->open(VFile::ReadWrite);
  }
  if (lock->isOpen()) {
    // Each engine file of the set gets a lock slot of its own in the shared lock file. With number
    // 5, a first slot of 2 and two files, file 5 locks in slot 2 and file 6 in slot 3.
    for (int i = 0; i < e.fileCount; ++i) engine_.setLockEntry(number + i, lock->handle(), e.firstLockSlot + i);
    e.lockFile = std::move(lock);
  } else {
    engine_.setLockEntry(number, -1, 0);
    engine_.setError(dbErrLockFile);
    logError("open/lock", number);
  }
  return number;
}

// Closes the engine's file but keeps the entry, so the handle stays valid and the next use opens
// the file again. The engine's lock entries are removed before the lock file is closed, so it is
// not left with the handle of a closed file.
void TDbCtree::closeLogical(TDbCtreeFile& e) {
  if (e.isOpenNow()) {
    engine_.closeDataFile(e.engineFile);
    if (e.lockFile) {
      for (int i = 0; i < e.fileCount; ++i) engine_.setLockEntry(e.engineFile + i, -1, 0);
    }
  }
  e.lockFile.reset();
  e.engineFile = -1;
}

// Makes room for count more files by closing those unused for longest. It may end without enough
// room when the files left are pinned or under an open lock level; the open that follows then
// reports the failure.
void TDbCtree::freeFileNumbers(int count) {
  auto closeOldest = [&] {
    TDbCtreeFile* victim = nullptr;
    // A file whose records may be locked (used under the open level, or
    // holding stream locks) is never closed here.
    for (auto& file : files_) {
      if (file->isOpenNow() && file->pins == 0 && !file->lockedUse && (!victim || file->lastUse < victim->lastUse))
        victim = file.get();
    }
    if (victim) closeLogical(*victim);
    return victim != nullptr;
  };
  std::size_t open = 0;
  for (auto& file : files_) open += file->isOpenNow() ? 1 : 0;
  // The limit is tested with >= to leave a place for the file about to be opened: with 512 open,
  // one is closed, and the new one makes it 512 again.
  for (; open >= kMostOpenFiles; --open) {
    if (!closeOldest()) break;
  }
  while (engine_.checkFreeFiles(count) < 0) {
    if (!closeOldest()) return;
  }
}

void TDbCtree::reportOpenError(const TDbCtreeFile& e) {
  if (!showErrors_) return;
  const IsamReport& report = engine_.report();
  // Takes the numbers from the engine's last report, so it has to follow the failed open with no
  // other engine call that changes them.
  showBox(wsprintf(257, resString(7515), e.name.str(), report.error, report.sysIo), 7512);
}

// Pins are counted, so a file pinned twice must be released twice before it can be closed to make
// room. A release too many leaves the count at 0.
void TDbCtree::pinFile(std::int32_t handle, bool pin) {
  if (TDbCtreeFile* e = entry(handle)) e->pins += pin ? 1 : (e->pins > 0 ? -1 : 0);
}

std::int32_t TDbCtree::open(std::string_view name, int mode, std::int32_t lockFileNumber, int firstLockSlot,
                            std::int32_t changerKey, int fileCount) {
  if (!usable()) return 0;
  // A new entry is filled in first and compared with those there, so a name opened before gets its
  // old slot and thus the same handle. A result of 0 means the file is not open.
  auto fresh = std::make_unique<TDbCtreeFile>();
  fresh->name = VString(std::string(name) + ".ctd");
  fresh->mode = mode;
  fresh->lockFileNumber = lockFileNumber;
  fresh->firstLockSlot = firstLockSlot;
  fresh->changerKey = changerKey;
  fresh->fileCount = fileCount;
  std::size_t slot = files_.size();
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i]->isEqual(fresh.get())) {
      slot = i;
      break;
    }
  }
  if (slot < files_.size()) {
    TDbCtreeFile& old = *files_[slot];
    // An open file keeps the mode it was opened with, so another mode needs a close and a new
    // open. That would lose locks, which is why a pinned file or one in use under a level is
    // refused.
    if (old.isOpenNow() && old.mode != mode) {
      // A file whose records may be locked stays as it is.
      if (old.pins > 0 || old.lockedUse) {
        setError(dbErrLocked);
        return 0;
      }
      closeLogical(old);
    }
    // The state of the open file moves into the new entry as a whole. Without the lock file the
    // engine would be left with a closed handle, and without the pins a file with locked records
    // could be closed.
    fresh->engineFile = old.engineFile;
    fresh->lockFile = std::move(old.lockFile);
    fresh->pins = old.pins;
    fresh->lockedUse = old.lockedUse;
    // The kept changers were made with the old key, so they move over only if the key is the same.
    // The busy mark goes with the reader, as a load may be using it right now.
    if (old.changerKey == changerKey) {
      fresh->changerKind = old.changerKind;
      fresh->writer = std::move(old.writer);
      fresh->reader = std::move(old.reader);
      fresh->readerBusy = old.readerBusy;
    }
    files_[slot] = std::move(fresh);
  } else {
    files_.push_back(std::move(fresh));
  }
  TDbCtreeFile& e = *files_[slot];
  e.lastUse = ++uses_;
  if (!e.isOpenNow() && openLockFile(e) < 0) reportOpenError(e);
  return e.isOpenNow() ? static_cast<std::int32_t>(slot) + kFirstLogicalHandle : 0;
}

std::int32_t TDbCtree::create(std::unique_ptr<TCtIFileDef> definition, std::int32_t lockFileNumber, int firstLockSlot,
                              std::int32_t changerKey, int fileCount) {
  if (!usable() || !definition) return 0;
  freeFileNumbers(2);
  // Copied before the definition gets the full path: open wants the bare name and adds the
  // directory and the extension itself.
  std::string name = definition->name;
  placeBesideParameterFile(*definition);
  engine_.createFiles(*definition, ".ctd", ".cti", 31710);
  if (logError("create/create", -1) != 0) return 0;
  // The files are closed after creation and opened again through open, which gives them an entry,
  // a handle and their lock slots.
  engine_.closeFileDef(*definition);
  if (logError("create/close", -1) != 0) return 0;
  // Read now because the definition is released on the next line.
  int mode = definition->indexFileMode;
  definition.reset();
  std::int32_t handle = open(name, mode, lockFileNumber, firstLockSlot, changerKey, fileCount);
  logError("create/open", -1);
  return handle;
}

int TDbCtree::rebuild(std::unique_ptr<TCtIFileDef> definition) {
  if (!usable()) return dbErrUnusable;
  if (!definition) return setError(-1);
  freeFileNumbers(2);
  placeBesideParameterFile(*definition);
  engine_.rebuildFiles(*definition, ".ctd", ".cti", 31710);
  definition.reset();
  return logError("rebuild", -1);
}

int TDbCtree::close(std::int32_t file) {
  if (!usable()) return dbErrUnusable;
  if (TDbCtreeFile* e = entry(file)) {
    // A logical file that is already closed causes no engine call, so an older error is cleared
    // first; otherwise logError would report it as a failure of this close.
    engine_.setError(0);
    closeLogical(*e);
  } else {
    engine_.closeFile(file, 0);
  }
  return logError("close", file);
}

int TDbCtree::deleteFile(std::int32_t file) {
  if (!usable()) return dbErrUnusable;
  TDbCtreeFile* e = entry(file);
  if (!e) {
    engine_.deleteFile(file);
    return logError("deleteFile", file);
  }
  // The engine deletes an open file by its number, so a file closed meanwhile is opened first.
  std::int32_t number = fileNumber(file);
  if (number < 0) return getError();
  engine_.deleteDataFile(number);
  int code = logError("deleteFile", number);
  if (code == 0) {
    for (int i = 0; i < e->fileCount; ++i) engine_.setLockEntry(number + i, -1, 0);
    // The lock file stays on disk: another file of the topic or another
    // workstation may still lock in it.
    e->lockFile.reset();
    // The entry stays in its slot, as the handles are positions in files_ and removing one would
    // shift all those after it.
    e->engineFile = -1;
  }
  return code;
}

// Asks only about the present state and opens nothing. False is also the answer for a file closed
// to make room, which a read would bring back, and for a plain engine number.
bool TDbCtree::isFileOpen(std::int32_t file) {
  TDbCtreeFile* e = entry(file);
  return e && e->isOpenNow();
}

// --- objects by key ---------------------------------------------------------------

VObject* TDbCtree::get(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, VObject* into,
                       std::int32_t changerFile) {
  if (!usable()) return nullptr;
  char scratch[kScratch];
  engine_.getRecord(keyNumber, key, scratch);
  if (logError("get", file) != 0) return nullptr;
  return readObject(file, keyLength, into, changerFile, "get");
}

// The form for logical files: it resolves the handle and takes the first key, which comes directly
// after the data file. The handle itself is passed on as well, since only it leads to the
// changers.
VObject* TDbCtree::get(std::int32_t file, std::string_view key, int keyLength, VObject* into) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  return get(number + 1, number, key, keyLength, into, file);
}

VObject* TDbCtree::getUpdate(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength,
                             VObject* into, std::int32_t changerFile) {
  // On success the record stays locked and its level open, until updateRec writes it or endUpdate
  // gives it up. If null is returned, nothing has to be ended.
  if (!usable() || !beginLockedRead(keyNumber, file, key, "getUpdate", "getUpdate/getRecord")) return nullptr;
  VObject* object = readObject(file, keyLength, into, changerFile, "getUpdate/getObject");
  if (object) {
    keepLock();
    setError(0);
  } else {
    closeLevel();
  }
  return object;
}

VObject* TDbCtree::getUpdate(std::int32_t file, std::string_view key, int keyLength, VObject* into) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  return getUpdate(number + 1, number, key, keyLength, into, file);
}

std::unique_ptr<VObject> TDbCtree::firstInSet(std::int32_t keyNumber, std::int32_t file, std::string_view key,
                                              int significant, int keyLength) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  char scratch[kScratch];
  // Starts a set: the records whose keys agree with this one in the first significant bytes. The
  // engine keeps the set under the key number, and nextInSet goes on from there, so a new set on
  // the same key number ends the old walk.
  engine_.firstInSet(keyNumber, key, scratch, significant);
  if (logError("firstInSet", number) != 0) return nullptr;
  return std::unique_ptr<VObject>(readObject(number, keyLength, nullptr, file, "firstInSet"));
}

std::unique_ptr<VObject> TDbCtree::nextInSet(std::int32_t keyNumber, std::int32_t file, int keyLength) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  char scratch[kScratch];
  engine_.nextInSet(keyNumber, scratch);
  if (logError("nextInSet", number) != 0) return nullptr;
  return std::unique_ptr<VObject>(readObject(number, keyLength, nullptr, file, "nextInSet"));
}

std::unique_ptr<VObject> TDbCtree::getFirst(std::int32_t keyNumber, std::int32_t file, int keyLength, bool remove) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  char scratch[kScratch];
  if (!remove) {
    engine_.firstRecord(keyNumber, scratch);
    if (logError("getFirst", number) != 0) return nullptr;
    return std::unique_ptr<VObject>(readObject(number, keyLength, nullptr, file, "getFirst"));
  }
  // Taking an entry off reads and deletes it in one batch: a second
  // workstation taking at the same moment gets the next entry or nothing.
  for (int attempt = 0; attempt < 5; ++attempt) {
    TDbBatch batch(*this);
    if (batch.began() != 0) return nullptr;
    engine_.firstRecord(keyNumber, scratch);
    if (logError("getFirst", number) != 0) return nullptr;
    std::unique_ptr<VObject> object(readObject(number, keyLength, nullptr, file, "getFirst"));
    // The object is handed out only after the commit, so an entry whose removal did not last is
    // not returned. One that could not be read is removed all the same and gives null, so it does
    // not stay at the front for good.
    if (engine_.deleteRecord(number) == 0 && batch.commit() == 0) return object;
  }
  return nullptr;
}

std::unique_ptr<VObject> TDbCtree::getFirst(std::int32_t file, int keyLength, bool remove) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  // Passes on the handle and not number, because the other form resolves it again and needs the
  // entry to find the changers.
  return getFirst(number + 1, file, keyLength, remove);
}

std::unique_ptr<VObject> TDbCtree::getNext(std::int32_t keyNumber, std::int32_t file, int keyLength) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  char scratch[kScratch];
  engine_.nextRecord(keyNumber, scratch);
  if (logError("getNext", number) != 0) return nullptr;
  return std::unique_ptr<VObject>(readObject(number, keyLength, nullptr, file, "getNext"));
}

std::unique_ptr<VObject> TDbCtree::getNext(std::int32_t file, int keyLength) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  return getNext(number + 1, file, keyLength);
}

VObject* TDbCtree::readFirst(std::int32_t file, int keyLength, VObject* into) {
  return readInOrder(file, keyLength, into, true);
}

VObject* TDbCtree::readNext(std::int32_t file, int keyLength, VObject* into) {
  return readInOrder(file, keyLength, into, false);
}

// The common part of readFirst and readNext. Unlike getFirst and getNext it can load into an
// object the caller already has, so a walk need not make a new one for each record.
VObject* TDbCtree::readInOrder(std::int32_t file, int keyLength, VObject* into, bool first) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  char scratch[kScratch];
  const char* action = first ? "getFirst" : "getNext";
  if (first) engine_.firstRecord(number + 1, scratch);
  else engine_.nextRecord(number + 1, scratch);
  if (logError(action, number) != 0) return nullptr;
  return readObject(number, keyLength, into, file, action);
}

int TDbCtree::add(std::int32_t file, std::string_view key, int keyLength, const VObject& object, std::int32_t* serial) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  // The record is built before the level opens, so storing the object, which may take a while,
  // happens outside the lock.
  std::string record = image(key, keyLength, object, file);
  if (!openLevel("add", number)) return getError();
  engine_.addVRecord(number, record);
  closeLevel();
  int code = logError("add", number);
  // Read only after a success, so the caller's variable keeps its value when the add failed.
  if (code == 0 && serial) *serial = engine_.serialNumber(number);
  return code;
}

int TDbCtree::replace(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength,
                      const VObject& object, std::int32_t changerFile) {
  if (!usable()) return dbErrUnusable;
  // The search below uses the key as it stands in the new record, filled to its full length, and
  // not the argument. A short key would otherwise not match what image stored.
  std::string record = image(key, keyLength, object, changerFile);
  if (!openLevel("replace", file)) return getError();
  char scratch[kScratch];
  engine_.getRecord(
      keyNumber, std::string_view(record).substr(0, static_cast<std::size_t>(keyLength > 0 ? keyLength : 0)), scratch);
  if (engine_.report().error != 0) {
    closeLevel();
    return logError("replace/get", file);
  }
  // Overwrites the record that getRecord has just made current under this level's lock. The new
  // image may differ in length from the old one.
  engine_.reWriteVRecord(file, record);
  closeLevel();
  return logError("replace/reWrite", file);
}

int TDbCtree::replace(std::int32_t file, std::string_view key, int keyLength, const VObject& object) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  return replace(number + 1, number, key, keyLength, object, file);
}

int TDbCtree::updateRec(std::int32_t file, std::string_view key, int keyLength, const VObject& object) {
  if (!usable()) return dbErrUnusable;
  return updateRec(file, image(key, keyLength, object, file));
}

int TDbCtree::updateRec(std::int32_t file, std::string_view record) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  // Completes a getUpdate: the record that call left current and locked is rewritten. No level is
  // opened here, only resumed, so the closeLevel below ends the one from the read. Calling this
  // without such a read before it has no record of its own to write.
  engine_.lockMode(kLockResume);
  engine_.reWriteVRecord(number, record);
  closeLevel();
  return logError("updateRec", number);
}

// Gives up a record read for update without writing it, by closing the level getUpdate left open.
int TDbCtree::endUpdate() {
  if (!usable()) return dbErrUnusable;
  return setError(closeLevel());
}

int TDbCtree::del(std::int32_t keyNumber, std::int32_t file, std::string_view key) {
  if (!usable()) return dbErrUnusable;
  if (!openLevel("del", file)) return getError();
  char scratch[kScratch];
  if (engine_.getRecord(keyNumber, key, scratch) == 0) {
    std::int32_t length = engine_.varLength(file);
    if (length > 0) {
      std::string record(static_cast<std::size_t>(length), '\0');
      // The record is read at its full length first, and deleted only if that worked. A key that
      // is not there skips all this and comes out as dbErrNotFound.
      if (engine_.reReadVRecord(file, record, length) == 0) engine_.deleteRecord(file);
    }
  }
  closeLevel();
  return logError("del", file);
}

int TDbCtree::del(std::int32_t file, std::string_view key) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  return del(number + 1, number, key);
}

int TDbCtree::deleteSet(std::int32_t keyNumber, std::int32_t file, std::string_view key, int significant) {
  if (!usable()) return dbErrUnusable;
  if (!openLevel("deleteSet", file)) return getError();
  engine_.deleteSet(keyNumber, file, key, significant);
  closeLevel();
  return logError("deleteSet", file);
}

int TDbCtree::deleteSet(std::int32_t file, std::string_view key, int significant) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  return deleteSet(number + 1, number, key, significant);
}

// --- raw records --------------------------------------------------------------------

std::unique_ptr<VString> TDbCtree::getRec(std::int32_t keyNumber, std::int32_t file, std::string_view key) {
  if (!usable()) return nullptr;
  char scratch[kScratch];
  engine_.getRecord(keyNumber, key, scratch);
  if (logError("getRec/GetRecord", file) != 0) return nullptr;
  return readRaw(file, "getRec/ReReadVRecord");
}

std::unique_ptr<VString> TDbCtree::getRec(std::int32_t file, std::string_view key) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  return getRec(number + 1, number, key);
}

// The raw counterpart of getUpdate, with the same duty for the caller: a record returned is locked
// until updateRec or endUpdate.
std::unique_ptr<VString> TDbCtree::getUpdateRec(std::int32_t keyNumber, std::int32_t file, std::string_view key) {
  if (!usable() || !beginLockedRead(keyNumber, file, key, "getUpdateRec", "getUpdateRec/GetRecord")) return nullptr;
  std::unique_ptr<VString> record = readRaw(file, "getUpdateRec/ReReadVRecord");
  if (record) keepLock();
  else closeLevel();
  return record;
}

std::unique_ptr<VString> TDbCtree::getUpdateRec(std::int32_t file, std::string_view key) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  return getUpdateRec(number + 1, number, key);
}

bool TDbCtree::firstInSetInto(std::int32_t keyNumber, std::int32_t file, std::string_view key, int significant,
                              std::string& record) {
  if (!usable()) return false;
  char scratch[kScratch];
  engine_.firstInSet(keyNumber, key, scratch, significant);
  // The record is read only if the positioning succeeded. The end of a set gives false with
  // dbErrNotFound, which logError neither logs nor shows.
  return logError("firstInSetRec", file) == 0 && readRawInto(file, "firstInSetRec/reRead", record);
}

bool TDbCtree::nextInSetInto(std::int32_t keyNumber, std::int32_t file, std::string& record) {
  if (!usable()) return false;
  char scratch[kScratch];
  engine_.nextInSet(keyNumber, scratch);
  return logError("nextInSetRec", file) == 0 && readRawInto(file, "nextInSetRec/reRead", record);
}

std::unique_ptr<VString> TDbCtree::firstInSetRec(std::int32_t keyNumber, std::int32_t file, std::string_view key,
                                                 int significant) {
  auto record = std::make_unique<VString>();
  return firstInSetInto(keyNumber, file, key, significant, record->str()) ? std::move(record) : nullptr;
}

std::unique_ptr<VString> TDbCtree::firstInSetRec(std::int32_t file, std::string_view key, int significant) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  return firstInSetRec(number + 1, number, key, significant);
}

std::unique_ptr<VString> TDbCtree::nextInSetRec(std::int32_t keyNumber, std::int32_t file) {
  auto record = std::make_unique<VString>();
  return nextInSetInto(keyNumber, file, record->str()) ? std::move(record) : nullptr;
}

std::unique_ptr<VString> TDbCtree::nextInSetRec(std::int32_t file) {
  std::int32_t number = 0;
  if (!opened(file, number)) return nullptr;
  return nextInSetRec(number + 1, number);
}

bool TDbCtree::readFirstInSet(std::int32_t file, std::string_view key, int significant, std::string& record) {
  std::int32_t number = 0;
  return opened(file, number) && firstInSetInto(number + 1, number, key, significant, record);
}

bool TDbCtree::readNextInSet(std::int32_t file, std::string& record) {
  std::int32_t number = 0;
  return opened(file, number) && nextInSetInto(number + 1, number, record);
}

int TDbCtree::addRec(std::int32_t file, std::string_view record, std::int32_t* serial) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  if (!openLevel("addRec", number)) return getError();
  engine_.addVRecord(number, record);
  closeLevel();
  int code = logError("addRec", number);
  if (code == 0 && serial) *serial = engine_.serialNumber(number);
  return code;
}

int TDbCtree::addSerialRec(std::int32_t file, std::string& record, std::int32_t* serial, int offset) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  if (!openLevel("addSerialRec", number)) return getError();
  std::int32_t value = engine_.serialNumber(number);
  if (serial) *serial = value;
  if (offset >= 0) {
    // A record too short for the number is lengthened with zero bytes. With an offset of 10, a
    // record of 8 bytes grows to 14, and the number fills bytes 10 to 13. A negative offset leaves
    // the record as it is.
    if (record.size() < static_cast<std::size_t>(offset) + 4) record.resize(static_cast<std::size_t>(offset) + 4, '\0');
    vPut32(record.data() + offset, static_cast<std::uint32_t>(value));
  }
  engine_.addVRecord(number, record);
  closeLevel();
  return logError("addSerialRec", number);
}

int TDbCtree::addRecs(std::int32_t file, std::vector<std::string>& records, const std::vector<int>& offsets,
                      std::vector<std::int32_t>* serials, std::size_t& added) {
  // Set before the checks, so a caller sees 0 records added and zero serials even if the call ends
  // early.
  added = 0;
  if (serials) serials->assign(records.size(), 0);
  // The offsets are either left out altogether or given one for each record. A list of another
  // length is refused before the file is touched.
  if (!offsets.empty() && offsets.size() != records.size())
    return setError(dbErrEngine + static_cast<int>(kIsamBadArgument));
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  if (!openLevel("addRecs", number)) return getError();
  engine_.addVRecords(number, records, offsets, serials ? std::span<std::int32_t>(*serials) : std::span<std::int32_t>(),
                      added);
  closeLevel();
  return logError("addRecs", number);
}

// --- fixed-length records -------------------------------------------------------------

int TDbCtree::append(std::int32_t file, std::string_view record) {
  std::int32_t number = 0;
  if (!opened(file, number)) return getError();
  if (!openLevel("append", number)) return getError();
  engine_.addRecord(number, record);
  closeLevel();
  return logError("append", number);
}

// Finds where a fixed-length record lies: the position of the first record plus number times
// length, with number counted from 0. If the first record is at 128, record 3 of 64 bytes is at
// 128 + 192 = 320. An empty file ends with the error of the first read.
int TDbCtree::positionOf(std::int32_t dataFile, std::int32_t number, std::int32_t length, std::int32_t& position,
                         char* first, const char* action) {
  // Record numbers may come from damaged records: one whose position does
  // not fit the engine's 32 bits names no record, never another one.
  auto impossible = [&] {
    logFault((std::string(action) + "/position").c_str(), dataFile);
    engine_.setError(kIsamBeyondEnd);
    return kIsamBeyondEnd;
  };
  if (number < 0 || length <= 0) return impossible();
  std::string scratch(first ? 0 : static_cast<std::size_t>(length), '\0');
  // The first record has to be read into something of the right length. If the caller gave a
  // buffer that is used, and its content is overwritten.
  std::span<char> buffer = first ? std::span<char>(first, static_cast<std::size_t>(length)) : std::span<char>(scratch);
  if (engine_.firstRecord(dataFile, buffer) != 0) return engine_.report().error;
  std::int64_t start = engine_.currentPosition(dataFile);
  if (engine_.report().error != 0) return engine_.report().error;
  // Computed in 64 bits so that the range test sees the true value. Record 40,000,000 of 100 bytes
  // would lie near 4,000,000,000, above the limit of 2,147,483,647, and is refused.
  std::int64_t at = start + std::int64_t{number} * length;
  if (at < 0 || at > std::numeric_limits<std::int32_t>::max()) return impossible();
  position = static_cast<std::int32_t>(at);
  return 0;
}

int TDbCtree::readRel(std::int32_t file, std::int32_t number, char* buffer, std::int32_t length) {
  std::int32_t dataFile = 0;
  if (!opened(file, dataFile)) return getError();
  std::int32_t position = 0;
  // The caller's buffer serves for finding the start, too. After a failure it may hold the first
  // record, so the result must be checked before the buffer is used.
  if (positionOf(dataFile, number, length, position, buffer, "readRel(buff)") == 0) {
    engine_.readAtPosition(dataFile, position, std::span<char>(buffer, static_cast<std::size_t>(length)));
  }
  // Past the last record is an ordinary absence.
  if (engine_.report().error == kIsamBeyondEnd) engine_.setError(kIsamNotFound);
  return logError("readRel(buff)", dataFile);
}

std::unique_ptr<VString> TDbCtree::readRel(std::int32_t file, std::int32_t number, std::int32_t length) {
  if (length <= 0) return nullptr;
  auto record = std::make_unique<VString>(std::string(static_cast<std::size_t>(length), '\0'));
  if (readRel(file, number, record->str().data(), length) != 0) return nullptr;
  return record;
}

int TDbCtree::writeRel(std::int32_t file, std::int32_t number, std::string_view record, std::int32_t length) {
  std::int32_t dataFile = 0;
  if (!opened(file, dataFile)) return getError();
  std::int32_t position = 0;
  if (positionOf(dataFile, number, length, position, nullptr, "writeRel") == 0) {
    // Cut to length, so a record that is too long cannot run into the next one. A shorter one is
    // written as it is and leaves the rest of the old bytes.
    engine_.writeAtPosition(dataFile, position, record.substr(0, static_cast<std::size_t>(length)));
  }
  if (engine_.report().error == kIsamBeyondEnd) engine_.setError(kIsamNotFound);
  return logError("writeRel", dataFile);
}

int TDbCtree::lockRec(std::int32_t file, std::int32_t number, std::int32_t length) {
  std::int32_t dataFile = 0;
  if (!opened(file, dataFile)) return getError();
  std::int32_t position = 0;
  if (positionOf(dataFile, number, length, position, nullptr, "lockRec") == 0) {
    engine_.lockRecord(dataFile, kLockRecord, position);
  }
  // Kept before logError, because this function has its own results: 0 for locked, -1 if another
  // workstation holds the record, and otherwise the engine's error itself, without dbErrEngine
  // added. A held record is an ordinary answer here, neither logged nor shown.
  int n = engine_.report().error;
  if (n == 0) return setError(0);
  if (n == kIsamLocked) {
    setError(dbErrLocked);
    return -1;
  }
  logError("lockRec", dataFile);
  return setError(n);
}

int TDbCtree::unlockRec(std::int32_t file, std::int32_t number, std::int32_t length) {
  std::int32_t dataFile = 0;
  if (!opened(file, dataFile)) return getError();
  std::int32_t position = 0;
  if (positionOf(dataFile, number, length, position, nullptr, "unlockRec") == 0) {
    // The position is computed again from number and length, so both must be those given to
    // lockRec.
    engine_.lockRecord(dataFile, kLockFree, position);
  }
  return logError("unlockRec", dataFile);
}

// --- counts and key values -------------------------------------------------------------

std::int32_t TDbCtree::numRecs(std::int32_t file) {
  std::int32_t dataFile = 0;
  if (!opened(file, dataFile)) return -1;
  std::int32_t count = engine_.recordCount(dataFile);
  // A count of zero from the data file is not taken as final: the number of keys in the index
  // after it is asked for as well.
  if (count == 0 && engine_.report().error == 0) {
    std::int32_t keyed = engine_.keyCount(dataFile + 1);
    // A file without a key (the change log) has no key to count: empty, it
    // is simply empty, and no error to show.
    if (engine_.report().error == kIsamBadFileNumber) {
      engine_.setError(0);
      return 0;
    }
    count = keyed;
  }
  // Count calls give their error in a field of its own. It is moved to the usual place, where
  // logError looks.
  engine_.setError(engine_.report().countError);
  logError("numRecs", dataFile);
  return count;
}

std::int32_t TDbCtree::numKeys(std::int32_t file) {
  std::int32_t dataFile = 0;
  if (!opened(file, dataFile)) return -1;
  std::int32_t count = engine_.keyCount(dataFile + 1);
  engine_.setError(engine_.report().countError);
  logError("numKeys", dataFile);
  return count;
}

// Searches at or above 200 zero bytes, which no key can come before, so the first key is found.
// getLastKey does the reverse with bytes of 0xFF.
int TDbCtree::getFirstKey(std::int32_t file, std::string& key) {
  return keyNear(file, key, std::string(kScratch, '\0'), true, "getFirstKey");
}

int TDbCtree::getLastKey(std::int32_t file, std::string& key) {
  return keyNear(file, key, std::string(kScratch, '\xFF'), false, "getLastKey");
}

// Looks for the nearest key on one side of target and returns 0 if there is one. target is taken
// by value on purpose: getKeyAtOrAbove and getKeyAtOrBelow pass the same string for both, and key
// is cleared before the search. The key found is left at 200 bytes, not cut to its real length.
int TDbCtree::keyNear(std::int32_t file, std::string& key, std::string target, bool above, const char* action) {
  std::int32_t dataFile = 0;
  if (!opened(file, dataFile)) return getError();
  // A short target is filled with zero bytes and so stands before longer keys that begin with it:
  // if keys compare byte by byte, a search at or below "AB" does not find "AB1".
  target.resize(kScratch, '\0');
  key.assign(kScratch, '\0');
  int found = above ? engine_.firstKey(dataFile + 1, target, key) : engine_.lastKey(dataFile + 1, target, key);
  if (found != 0) return setError(0);
  // Key calls give their error separately; none means no such key.
  int n = engine_.report().countError;
  engine_.setError(n == 0 ? kIsamNotFound : n);
  return logError(action, dataFile);
}

// --- batches ------------------------------------------------------------------------------

int TDbCtree::beginBatch() {
  if (!usable()) return dbErrUnusable;
  // Batches can be nested, but the engine knows only the outermost one. Inner calls just raise the
  // count, and each needs an endBatch of its own.
  if (batchLevel_++ > 0) return setError(0);
  batchFailed_ = false;
  if (engine_.beginBatch() != 0) {
    // Reset before logError, so the failure is not noted against a batch that never began and its
    // box is shown at once.
    batchLevel_ = 0;
    return logError("batch/begin", -1);
  }
  return setError(0);
}

int TDbCtree::endBatch(bool commit) {
  // Without an open batch there is nothing to end, and this counts as a success.
  if (batchLevel_ == 0) return usable() ? setError(0) : dbErrUnusable;
  if (isUnusable()) {
    // A lost database still ends the batch: none of it is kept.
    select();
    engine_.rollbackBatch();
    batchLevel_ = 0;
    batchFailed_ = false;
    deferredBoxes_.clear();
    endBatchLocks();
    return setError(dbErrUnusable);
  }
  select();
  // Undoing an inner part dooms the whole batch, as the engine cannot undo a part alone. The 0
  // says that no error caused it; if the outermost end then asks for a commit, it gets -1.
  if (!commit && !batchFailed_) {
    batchFailed_ = true;
    batchError_ = 0;
  }
  // An inner end answers 0 even if a part has failed. Whether the work was kept is known only from
  // the outermost endBatch.
  if (--batchLevel_ > 0) return setError(0);
  int code;
  if (batchFailed_) {
    // A commit asked for after a part failed is no success: nothing of the
    // batch was kept.
    engine_.rollbackBatch();
    code = engine_.report().error == 0 ? 0 : logError("batch/rollback", -1);
    if (commit && code == 0) code = batchError_ ? batchError_ : -1;
    // An asked-for rollback leaves the code of the operation that asked.
    if (commit) setError(code);
  } else {
    engine_.commitBatch();
    code = logError("batch/commit", -1);
  }
  // After the commit or rollback, so others who get the records read what the batch left and not
  // what it replaced.
  endBatchLocks();
  batchFailed_ = false;
  // The boxes come last, with the locks gone and the batch level at 0, so showBox shows them
  // instead of storing them again. The list is emptied first, so a batch begun while a box is open
  // starts with a list of its own.
  std::vector<DeferredBox> boxes = std::move(deferredBoxes_);
  deferredBoxes_.clear();
  for (const auto& box : boxes) showBox(box.text, box.code);
  return code;
}

// --- walking the keys that exist -------------------------------------------------------

int TDbCtree::getKeyAtOrAbove(std::int32_t file, std::string& key) {
  // key is both the place to start from and the result, which is why keyNear works on a copy. An
  // exact match counts, so a walk must move the key on before it asks again or it gets the same
  // one.
  return keyNear(file, key, key, true, "getKeyAtOrAbove");
}

int TDbCtree::getKeyAtOrBelow(std::int32_t file, std::string& key) {
  return keyNear(file, key, key, false, "getKeyAtOrBelow");
}

V_REGISTER(TDbCtree, "TDbCtree", vCreate<TDbCtree>, &TDatabase::classRecord());
