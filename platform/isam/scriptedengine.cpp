// The scripted engine: records calls, answers from its script or passes on.
#include "platform/isam/scriptedengine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/isam/ctifiledef.h"

// Each engine operation defined here, apart from setError, setLockEntry and clearLockEntries,
// renders its arguments with Args and goes through answer(). That template logs the call, then
// takes the reply from the first matching entry of script_, else from the engine behind, else from
// the plain value the operation supplies. Whichever source replies also sets report_, so report()
// describes the latest answered call. Script entries must therefore be queued before the calls
// they are meant for. A scripted reply never reaches the engine behind, whose own state stays as
// it was.
class ScriptedEngine::Args {
 public:
  // Takes 64 bits so that int and int32_t arguments widen without loss, and returns the object so
  // that calls chain in argument order.
  Args& n(std::int64_t value) {
    sep();
    text_ += std::to_string(value);
    return *this;
  }
  // Renders a byte string unambiguously: the two bytes 'A' and zero become "A\x00", quotes
  // included.
  Args& bytes(std::string_view value) {
    sep();
    text_ += '"';
    // The unsigned type matters: as a negative char, byte 0xE9 would be widened with its sign and
    // print as FFFFFFE9 instead of E9.
    for (unsigned char c : value) {
      // Quotes and backslashes are escaped too, as \x22 and \x5C, so a quote inside the text
      // always marks an end of the value.
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
        text_ += static_cast<char>(c);
      } else {
        // An escape is four characters and a terminator, which fits in eight.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        text_ += escaped;
      }
    }
    text_ += '"';
    return *this;
  }
  // A caller's buffer shows as its size only.
  Args& buffer(std::span<const char> value) { return n(static_cast<std::int64_t>(value.size())); }
  const std::string& text() const { return text_; }

 private:
  // Relies on each argument leaving some text: even an empty byte string leaves two quotes, so the
  // next argument still gets its comma.
  void sep() {
    if (!text_.empty()) text_ += ", ";
  }
  std::string text_;
};

namespace {

// What a scripted failure returns from each kind of operation.
std::int32_t failureResult(std::string_view operation, int error) {
  // These operations return a value rather than an error code, so an error number would pass for a
  // real length, count or instance. The error shows in the report only.
  static constexpr std::string_view kZero[] = {"varLength", "serialNumber", "currentPosition", "recordCount",
                                               "keyCount",  "firstKey",     "lastKey",         "newInstance"};
  // Zero or more is a usable answer from these two, so failure has to be negative.
  if (operation == "openFile" || operation == "checkFreeFiles") return -1;
  if (std::find(std::begin(kZero), std::end(kZero), operation) != std::end(kZero)) return 0;
  // An empty operation name also ends here, so a failure scripted for any call returns the error
  // number whichever call takes it.
  return error;
}

}  // namespace

ScriptedEngine::~ScriptedEngine() = default;

// Entries are searched from the front, so the one scripted first wins. One that never runs out
// hides later entries for the same operation.
void ScriptedEngine::script(IsamAnswer answer) { script_.push_back(std::move(answer)); }

// Builds an ordinary script entry: fail("openFile", 12) returns -1 once and leaves 12 in the
// report's error and countError.
void ScriptedEngine::fail(std::string_view operation, int error, int file, int times) {
  IsamAnswer a;
  a.operation = operation;
  a.result = failureResult(operation, error);
  a.report.error = error;
  a.report.countError = error;
  a.report.file = file;
  a.times = times;
  script(std::move(a));
}

std::vector<std::string> ScriptedEngine::operations() const {
  std::vector<std::string> names;
  names.reserve(calls_.size());
  for (const auto& c : calls_) names.push_back(c.operation);
  return names;
}

// The callable behind dereferences behind_, so it may run only after the null check below. The
// span out is where scripted data goes; operations that fill no buffer pass an empty one.
template <typename Behind>
std::int32_t ScriptedEngine::answer(const char* operation, const Args& args, std::span<char> out, std::int32_t plain,
                                    Behind behind) {
  // Logged before an answer is chosen, so calls that fail are in the log as well.
  calls_.push_back({selected_, operation, args.text()});
  // The first waiting answer for this operation; answers for other
  // operations wait for theirs.
  auto it = std::find_if(script_.begin(), script_.end(),
                         [&](const IsamAnswer& a) { return a.operation.empty() || a.operation == operation; });
  if (it != script_.end()) {
    IsamAnswer& a = *it;
    report_ = a.report;
    // Shorter data leaves the rest of the caller's buffer untouched; longer data is cut.
    std::size_t n = std::min(out.size(), a.data.size());
    if (!out.empty() && n > 0) std::memcpy(out.data(), a.data.data(), n);
    // Copied out first, because the erase below destroys the entry that a refers to.
    std::int32_t result = a.result;
    // With times at 2, the first call leaves 1 and the second reaches 0 and removes the entry.
    // Zero or a negative count is never counted down, so such an entry stays.
    if (a.times > 0 && --a.times == 0) script_.erase(it);
    return result;
  }
  if (behind_) {
    std::int32_t result = behind();
    // Read after the call, since the report of the engine behind describes its latest operation.
    report_ = behind_->report();
    return result;
  }
  // Clears what an earlier failure left, so a plain answer reports no error.
  report_ = IsamReport{};
  return plain;
}

IsamEngine::Instance ScriptedEngine::newInstance() {
  Instance made = answer("newInstance", Args(), {}, lastInstance_ + 1, [&] { return behind_->newInstance(); });
  // Keeps the highest number seen, so a scripted failure's 0 does not make a later plain answer
  // repeat an instance.
  lastInstance_ = std::max(lastInstance_, made);
  return made;
}

int ScriptedEngine::selectInstance(Instance instance) {
  // Set before answering, so the call is logged under the new instance, and the selection stands
  // even if the answer is a failure. After selecting 5 with no higher number seen, the next plain
  // newInstance gives 6.
  selected_ = instance;
  lastInstance_ = std::max(lastInstance_, instance);
  return answer("selectInstance", Args().n(instance), {}, 0, [&] { return behind_->selectInstance(instance); });
}

int ScriptedEngine::freeInstance(Instance instance) {
  return answer("freeInstance", Args().n(instance), {}, 0, [&] { return behind_->freeInstance(instance); });
}

// Changes the error field alone and keeps the rest of the report, until the next answer replaces
// it. The call is not logged and uses up no script entry.
void ScriptedEngine::setError(int error) {
  report_.error = error;
  if (behind_) behind_->setError(error);
}

int ScriptedEngine::initDefault(int buffers, int files, int sectors) {
  return answer("initDefault", Args().n(buffers).n(files).n(sectors), {}, 0,
                [&] { return behind_->initDefault(buffers, files, sectors); });
}

int ScriptedEngine::openDatabase(std::string_view parameterFile) {
  return answer("openDatabase", Args().bytes(parameterFile), {}, 0,
                [&] { return behind_->openDatabase(parameterFile); });
}

int ScriptedEngine::createDatabase(std::string_view parameterFile) {
  return answer("createDatabase", Args().bytes(parameterFile), {}, 0,
                [&] { return behind_->createDatabase(parameterFile); });
}

// Resets nothing here: the log, the waiting answers and the number counters carry over into the
// next session.
int ScriptedEngine::closeSession() {
  return answer("closeSession", Args(), {}, 0, [&] { return behind_->closeSession(); });
}

int ScriptedEngine::getRecord(int keyNumber, std::string_view key, std::span<char> buffer) {
  // The buffer is passed twice over: as out for scripted bytes, and inside the lambda for the
  // engine behind to fill.
  return answer("getRecord", Args().n(keyNumber).bytes(key).buffer(buffer), buffer, 0,
                [&] { return behind_->getRecord(keyNumber, key, buffer); });
}

std::int32_t ScriptedEngine::varLength(int dataFile) {
  return answer("varLength", Args().n(dataFile), {}, 0, [&] { return behind_->varLength(dataFile); });
}

// Scripted data is cut to the buffer's size, not to length, which is only logged and passed on.
int ScriptedEngine::reReadVRecord(int dataFile, std::span<char> buffer, std::int32_t length) {
  return answer("reReadVRecord", Args().n(dataFile).buffer(buffer).n(length), buffer, 0,
                [&] { return behind_->reReadVRecord(dataFile, buffer, length); });
}

int ScriptedEngine::addVRecord(int dataFile, std::string_view record) {
  return answer("addVRecord", Args().n(dataFile).bytes(record), {}, 0,
                [&] { return behind_->addVRecord(dataFile, record); });
}

int ScriptedEngine::reWriteVRecord(int dataFile, std::string_view record) {
  return answer("reWriteVRecord", Args().n(dataFile).bytes(record), {}, 0,
                [&] { return behind_->reWriteVRecord(dataFile, record); });
}

int ScriptedEngine::deleteRecord(int dataFile) {
  return answer("deleteRecord", Args().n(dataFile), {}, 0, [&] { return behind_->deleteRecord(dataFile); });
}

std::int32_t ScriptedEngine::serialNumber(int dataFile) {
  return answer("serialNumber", Args().n(dataFile), {}, 0, [&] { return behind_->serialNumber(dataFile); });
}

int ScriptedEngine::firstRecord(int keyOrFile, std::span<char> buffer) {
  return answer("firstRecord", Args().n(keyOrFile).buffer(buffer), buffer, 0,
                [&] { return behind_->firstRecord(keyOrFile, buffer); });
}

int ScriptedEngine::nextRecord(int keyOrFile, std::span<char> buffer) {
  return answer("nextRecord", Args().n(keyOrFile).buffer(buffer), buffer, 0,
                [&] { return behind_->nextRecord(keyOrFile, buffer); });
}

int ScriptedEngine::firstInSet(int keyNumber, std::string_view key, std::span<char> buffer, int significant) {
  // With key 12, "AB", a 128-byte buffer and 2 significant bytes, the log shows 12, "AB", 128, 2.
  return answer("firstInSet", Args().n(keyNumber).bytes(key).buffer(buffer).n(significant), buffer, 0,
                [&] { return behind_->firstInSet(keyNumber, key, buffer, significant); });
}

int ScriptedEngine::nextInSet(int keyNumber, std::span<char> buffer) {
  return answer("nextInSet", Args().n(keyNumber).buffer(buffer), buffer, 0,
                [&] { return behind_->nextInSet(keyNumber, buffer); });
}

int ScriptedEngine::addRecord(int dataFile, std::string_view record) {
  return answer("addRecord", Args().n(dataFile).bytes(record), {}, 0,
                [&] { return behind_->addRecord(dataFile, record); });
}

// A scripted failure and the plain answer both return 0; only the report tells them apart.
std::int32_t ScriptedEngine::currentPosition(int dataFile) {
  return answer("currentPosition", Args().n(dataFile), {}, 0, [&] { return behind_->currentPosition(dataFile); });
}

int ScriptedEngine::readAtPosition(int dataFile, std::int32_t position, std::span<char> buffer) {
  return answer("readAtPosition", Args().n(dataFile).n(position).buffer(buffer), buffer, 0,
                [&] { return behind_->readAtPosition(dataFile, position, buffer); });
}

int ScriptedEngine::writeAtPosition(int dataFile, std::int32_t position, std::string_view record) {
  return answer("writeAtPosition", Args().n(dataFile).n(position).bytes(record), {}, 0,
                [&] { return behind_->writeAtPosition(dataFile, position, record); });
}

int ScriptedEngine::lockRecord(int dataFile, int mode, std::int32_t position) {
  return answer("lockRecord", Args().n(dataFile).n(mode).n(position), {}, 0,
                [&] { return behind_->lockRecord(dataFile, mode, position); });
}

int ScriptedEngine::lockMode(int mode) {
  return answer("lockMode", Args().n(mode), {}, 0, [&] { return behind_->lockMode(mode); });
}

void ScriptedEngine::setLockEntry(int fileNumber, int handle, int slot) {
  // There is no result to script, so this bypasses answer(): an entry for any operation is not
  // used up, and report_ keeps its contents.
  calls_.push_back({selected_, "setLockEntry", Args().n(fileNumber).n(handle).n(slot).text()});
  if (behind_) behind_->setLockEntry(fileNumber, handle, slot);
}

void ScriptedEngine::clearLockEntries() {
  calls_.push_back({selected_, "clearLockEntries", ""});
  if (behind_) behind_->clearLockEntries();
}

std::int32_t ScriptedEngine::recordCount(int dataFile) {
  return answer("recordCount", Args().n(dataFile), {}, 0, [&] { return behind_->recordCount(dataFile); });
}

std::int32_t ScriptedEngine::keyCount(int keyNumber) {
  return answer("keyCount", Args().n(keyNumber), {}, 0, [&] { return behind_->keyCount(keyNumber); });
}

// Scripted data fills keyOut, but the result is scripted separately. The SQLite engine returns 1
// for a key it found and 0 for none.
int ScriptedEngine::firstKey(int keyNumber, std::string_view target, std::span<char> keyOut) {
  return answer("firstKey", Args().n(keyNumber).bytes(target).buffer(keyOut), keyOut, 0,
                [&] { return behind_->firstKey(keyNumber, target, keyOut); });
}

int ScriptedEngine::lastKey(int keyNumber, std::string_view target, std::span<char> keyOut) {
  return answer("lastKey", Args().n(keyNumber).bytes(target).buffer(keyOut), keyOut, 0,
                [&] { return behind_->lastKey(keyNumber, target, keyOut); });
}

int ScriptedEngine::openFile(int fileNumber, std::string_view name, int mode) {
  // Without an engine behind, each open gets fresh numbers for the data
  // file and one index.
  int fresh = lastFileNumber_ + 1;
  int result = answer("openFile", Args().n(fileNumber).bytes(name).n(mode), {}, fresh,
                      [&] { return behind_->openFile(fileNumber, name, mode); });
  // The first plain open returns 100 and leaves 101 for the index, so the next returns 102. A
  // scripted -1 uses up no numbers.
  if (result == fresh && !behind_) lastFileNumber_ += 2;
  return result;
}

int ScriptedEngine::closeDataFile(int dataFile) {
  return answer("closeDataFile", Args().n(dataFile), {}, 0, [&] { return behind_->closeDataFile(dataFile); });
}

int ScriptedEngine::closeFile(int fileNumber, int mode) {
  return answer("closeFile", Args().n(fileNumber).n(mode), {}, 0, [&] { return behind_->closeFile(fileNumber, mode); });
}

int ScriptedEngine::checkFreeFiles(int count) {
  // The plain answer echoes the count asked for, which means enough numbers are free.
  return answer("checkFreeFiles", Args().n(count), {}, count, [&] { return behind_->checkFreeFiles(count); });
}

int ScriptedEngine::createFiles(const TCtIFileDef& def, std::string_view dataExtension, std::string_view indexExtension,
                                std::int32_t permissions) {
  // Of the definition only the name is logged; the engine behind receives all of it.
  return answer("createFiles", Args().bytes(def.name).bytes(dataExtension).bytes(indexExtension).n(permissions), {}, 0,
                [&] { return behind_->createFiles(def, dataExtension, indexExtension, permissions); });
}

int ScriptedEngine::closeFileDef(const TCtIFileDef& def) {
  return answer("closeFileDef", Args().bytes(def.name), {}, 0, [&] { return behind_->closeFileDef(def); });
}

int ScriptedEngine::rebuildFiles(const TCtIFileDef& def, std::string_view dataExtension,
                                 std::string_view indexExtension, std::int32_t permissions) {
  return answer("rebuildFiles", Args().bytes(def.name).bytes(dataExtension).bytes(indexExtension).n(permissions), {}, 0,
                [&] { return behind_->rebuildFiles(def, dataExtension, indexExtension, permissions); });
}

int ScriptedEngine::deleteFile(int fileNumber) {
  return answer("deleteFile", Args().n(fileNumber), {}, 0, [&] { return behind_->deleteFile(fileNumber); });
}

int ScriptedEngine::deleteDataFile(int dataFile) {
  return answer("deleteDataFile", Args().n(dataFile), {}, 0, [&] { return behind_->deleteDataFile(dataFile); });
}

int ScriptedEngine::fileName(int fileNumber, std::span<char> buffer, int mode) {
  // Cleared first so that scripted bytes shorter than the buffer end in a zero, and a plain answer
  // leaves an empty name. Data as long as the buffer fills it with no zero added.
  if (!buffer.empty()) std::fill(buffer.begin(), buffer.end(), '\0');
  return answer("fileName", Args().n(fileNumber).buffer(buffer).n(mode), buffer, 0,
                [&] { return behind_->fileName(fileNumber, buffer, mode); });
}

int ScriptedEngine::beginBatch() {
  return answer("beginBatch", Args(), {}, 0, [&] { return behind_->beginBatch(); });
}

// No batch depth is kept here. A scripted failure of the commit leaves a batch begun in the engine
// behind open, since that engine never sees the call.
int ScriptedEngine::commitBatch() {
  return answer("commitBatch", Args(), {}, 0, [&] { return behind_->commitBatch(); });
}

int ScriptedEngine::rollbackBatch() {
  return answer("rollbackBatch", Args(), {}, 0, [&] { return behind_->rollbackBatch(); });
}
