// An engine for the database layer's tests: it records every call and answers
// from a script of canned results, handing unscripted calls to a real engine
// behind it (or answering them with plain success when there is none).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/isam/isamengine.h"

// One canned answer. It waits in the script until a call of its operation
// comes (any call when the operation is empty) and answers `times` calls
// (-1: every such call from then on).
struct IsamAnswer {
  std::string operation;
  std::int32_t result = 0;  // the call's return value
  IsamReport report;        // what report() says afterwards
  std::string data;         // bytes copied into the call's buffer, cut to its size
  int times = 1;
};

struct IsamCall {
  IsamEngine::Instance instance = 0;
  std::string operation;
  std::string args;  // rendered: numbers in decimal, bytes quoted with \xNN escapes
  std::string text() const { return operation + "(" + args + ")"; }
};

class ScriptedEngine : public IsamEngine {
 public:
  explicit ScriptedEngine(IsamEngine* behind = nullptr) : behind_(behind) {}
  ~ScriptedEngine() override;

  void script(IsamAnswer answer);
  // Scripts a failure with that error number: codes answer the number itself,
  // openFile -1, counts and lengths 0.
  void fail(std::string_view operation, int error, int file = -1, int times = 1);
  // Answers still waiting in the script.
  std::size_t pending() const { return script_.size(); }

  const std::vector<IsamCall>& calls() const { return calls_; }
  // The operations called, in order, without their arguments.
  std::vector<std::string> operations() const;
  void clearCalls() { calls_.clear(); }

  Instance newInstance() override;
  int selectInstance(Instance instance) override;
  int freeInstance(Instance instance) override;
  const IsamReport& report() const override { return report_; }
  void setError(int error) override;

  int initDefault(int buffers, int files, int sectors) override;
  int openDatabase(std::string_view parameterFile) override;
  int createDatabase(std::string_view parameterFile) override;
  int closeSession() override;

  int getRecord(int keyNumber, std::string_view key, std::span<char> buffer) override;
  std::int32_t varLength(int dataFile) override;
  int reReadVRecord(int dataFile, std::span<char> buffer, std::int32_t length) override;
  int addVRecord(int dataFile, std::string_view record) override;
  int reWriteVRecord(int dataFile, std::string_view record) override;
  int deleteRecord(int dataFile) override;
  std::int32_t serialNumber(int dataFile) override;

  int firstRecord(int keyOrFile, std::span<char> buffer) override;
  int nextRecord(int keyOrFile, std::span<char> buffer) override;
  int firstInSet(int keyNumber, std::string_view key, std::span<char> buffer, int significant) override;
  int nextInSet(int keyNumber, std::span<char> buffer) override;

  int addRecord(int dataFile, std::string_view record) override;
  std::int32_t currentPosition(int dataFile) override;
  int readAtPosition(int dataFile, std::int32_t position, std::span<char> buffer) override;
  int writeAtPosition(int dataFile, std::int32_t position, std::string_view record) override;

  int lockRecord(int dataFile, int mode, std::int32_t position) override;
  int lockMode(int mode) override;
  void setLockEntry(int fileNumber, int handle, int slot) override;
  void clearLockEntries() override;

  std::int32_t recordCount(int dataFile) override;
  std::int32_t keyCount(int keyNumber) override;
  int firstKey(int keyNumber, std::string_view target, std::span<char> keyOut) override;
  int lastKey(int keyNumber, std::string_view target, std::span<char> keyOut) override;

  int openFile(int fileNumber, std::string_view name, int mode) override;
  int closeDataFile(int dataFile) override;
  int closeFile(int fileNumber, int mode) override;
  int checkFreeFiles(int count) override;
  int createFiles(const TCtIFileDef& def, std::string_view dataExtension, std::string_view indexExtension,
                  std::int32_t permissions) override;
  int closeFileDef(const TCtIFileDef& def) override;
  int rebuildFiles(const TCtIFileDef& def, std::string_view dataExtension, std::string_view indexExtension,
                   std::int32_t permissions) override;
  int deleteFile(int fileNumber) override;
  int deleteDataFile(int dataFile) override;
  int fileName(int fileNumber, std::span<char> buffer, int mode) override;

  int beginBatch() override;
  int commitBatch() override;
  int rollbackBatch() override;

 private:
  class Args;
  // Records the call, then answers it from the script, from the engine
  // behind, or with `plain`.
  template <typename Behind>
  std::int32_t answer(const char* operation, const Args& args, std::span<char> out, std::int32_t plain, Behind behind);

  IsamEngine* behind_;
  std::deque<IsamAnswer> script_;
  std::vector<IsamCall> calls_;
  IsamReport report_;
  Instance selected_ = 0;
  Instance lastInstance_ = 0;
  int lastFileNumber_ = 99;
};
