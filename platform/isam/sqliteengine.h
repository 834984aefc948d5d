// The record engine over SQLite: the data files of the database directory as
// tables of one records file (or, in a database made with a file for each,
// one SQLite file per data file), the marker file apart, record locks in lock
// files, batches over attached files.
#pragma once

#include <map>
#include <memory>

#include "platform/isam/isamengine.h"

class SqliteEngine : public IsamEngine {
 public:
  SqliteEngine();
  ~SqliteEngine() override;
  SqliteEngine(const SqliteEngine&) = delete;
  SqliteEngine& operator=(const SqliteEngine&) = delete;

  Instance newInstance() override;
  int selectInstance(Instance instance) override;
  int freeInstance(Instance instance) override;
  const IsamReport& report() const override;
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
  // The whole file is deleted by one statement, under one lock over all
  // its records' locks.
  int deleteSet(int keyNumber, int dataFile, std::string_view key, int significant) override;
  std::int32_t serialNumber(int dataFile) override;
  int addVRecords(int dataFile, std::span<std::string> records, std::span<const int> serialAt,
                  std::span<std::int32_t> serials, std::size_t& added) override;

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

  // SQLite's integrity check of an open data file: 0, or 12 with the
  // check's first complaint in the report's detail.
  int checkIntegrity(int dataFile);

  // Databases created from now on get a SQLite file for each data file, as
  // databases were made before the records file; those already there keep
  // the form they have.
  void setFilesApart(bool apart) { filesApart_ = apart; }
  // Data files made in the records file from now on get tables of their
  // own, as they were made before the shared tables.
  void setTablesApart(bool apart) { tablesApart_ = apart; }

  struct Inst;
  struct DataFile;

 private:
  // What a call on a file asks for by number.
  enum class Wanted { kDataFile, kKey, kEither };

  // Answers a call made with no instance selected.
  int noInstance(int failure);
  // The opening checks of a call: an instance selected (else the report
  // says none is), its report cleared. Null when none is selected.
  Inst* opened();
  // The same for a call on a file, then the file open in the instance under
  // that number, of the kind wanted (else the report says the number is
  // bad); `key` says which key a key number names. Null when a check fails.
  DataFile* opened(int number, Wanted wanted, int& key, bool serialCall = false);
  // A data file's number.
  DataFile* opened(int dataFile, bool serialCall = false);

  std::map<Instance, std::unique_ptr<Inst>> instances_;
  Inst* selected_ = nullptr;
  Instance next_ = 1;
  IsamReport unselected_;
  bool filesApart_ = false;
  bool tablesApart_ = false;
};
