// The record engine the database layer calls: keyed and fixed-length records
// in numbered data files, record locks between workstations, batches.
// Every implementation (SQLite, the scripted fake) sits behind IsamEngine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TCtIFileDef;

// Error numbers of the engine's report.
enum IsamError : int {
  kIsamOk = 0,
  kIsamDuplicateKey = 2,     // an add or rewrite would repeat a unique key
  kIsamFileOpenFailed = 12,  // missing or damaged file; the report names it
  kIsamFileExists = 19,      // create refused: the file is there already
  kIsamBadFileNumber = 22,   // no open data file or key under that number
  kIsamBeyondEnd = 30,       // position past the last fixed record
  kIsamReadFailed = 36,      // I/O failure, or the database directory is gone
  kIsamWriteFailed = 37,
  kIsamLocked = 42,         // another instance holds the record's lock
  kIsamNoFileNumbers = 46,  // all engine file numbers are in use
  kIsamFileLocked = 50,     // open refused: another has the file open exclusively (or at all)
  kIsamBusy = 55,           // another writer held the file past the busy timeout
  kIsamNoCurrent = 100,     // no current record
  kIsamNotFound = 101,      // absent, or the end of the order or set
  kIsamNoParameterFile = 102,
  kIsamBadParameterFile = 103,
  kIsamLocksUnsupported = 104,  // the lock self-test failed: byte-range locks don't work here
  kIsamBadBatch = 105,          // commit or rollback without a batch; batch too wide
  kIsamNoInstance = 106,        // no engine instance selected
  kIsamBadArgument = 107,
};

// Lock modes (lockMode) and record lock calls (lockRecord).
enum IsamLockMode : int {
  kLockFree = 0,     // stop locking and release every lock of the instance
  kLockRecord = 2,   // lockRecord: take the record's lock
  kLockReads = 3,    // records read from now on are locked
  kLockSuspend = 5,  // further reads are not locked; the locks held stay
  kLockResume = 8,   // locking resumes; the locks held stay
};

// What the engine reports about its last call.
struct IsamReport {
  int error = 0;       // error number of the call, 0 on success
  int file = -1;       // engine file number the error concerns; -1 none
  int sysIo = 0;       // the system's error code (errno) behind it, or 0
  int countError = 0;  // separate error number of counting and key calls
  std::string detail;  // the system's own text of the failure, for the log
  std::string name;    // the file's name when the file is not open (a failed open)
};

class IsamEngine {
 public:
  using Instance = int;

  virtual ~IsamEngine();

  // --- instances -----------------------------------------------------------
  // A new engine instance (above 0); several may be open at once.
  virtual Instance newInstance() = 0;
  // The instance that the following calls use.
  virtual int selectInstance(Instance instance) = 0;
  // Closes the instance's files and forgets it; it may not be selected again.
  virtual int freeInstance(Instance instance) = 0;

  // The report of the selected instance's last call.
  virtual const IsamReport& report() const = 0;
  // Lets the layer put its own error number into the report (cleared to 0
  // before an open, 906 for a missing lock file).
  virtual void setError(int error) = 0;

  // --- session -------------------------------------------------------------
  // The engine runs without a parameter file; names resolve against the
  // current directory as it is now. `files` bounds the engine file numbers.
  virtual int initDefault(int buffers, int files, int sectors) = 0;
  // Opens every file the parameter file lists; 12 with the file's number and
  // name when one is missing (system code ENOENT; file 0 when there is no
  // database) or is there but cannot be opened (any other code, 0 for a
  // damaged file), 102 without the parameter file, 104 when the lock
  // self-test fails.
  virtual int openDatabase(std::string_view parameterFile) = 0;
  // Creates the files the parameter file lists that do not exist yet.
  virtual int createDatabase(std::string_view parameterFile) = 0;
  // Closes every file of the instance; the instance stays for a new open.
  virtual int closeSession() = 0;

  // --- records by key ------------------------------------------------------
  // The record with exactly this key becomes current; its first bytes fill
  // the buffer. 101 absent, 42 locked by another instance.
  virtual int getRecord(int keyNumber, std::string_view key, std::span<char> buffer) = 0;
  // Length of the current record; 0 or less when there is none.
  virtual std::int32_t varLength(int dataFile) = 0;
  // The whole current record into the buffer.
  virtual int reReadVRecord(int dataFile, std::span<char> buffer, std::int32_t length) = 0;
  // Adds a record and enters all its keys; it becomes current.
  virtual int addVRecord(int dataFile, std::string_view record) = 0;
  // Replaces the current record; its keys follow the new contents.
  virtual int reWriteVRecord(int dataFile, std::string_view record) = 0;
  // Removes the current record and its keys; the key cursors stay where they
  // were, so a following next call goes on after it.
  virtual int deleteRecord(int dataFile) = 0;
  // Deletes every record whose key begins with the first `significant`
  // bytes of `key` (every record of the file when 0), as firstInSet,
  // deleteRecord and nextInSet would in a loop: 101 when the set has run
  // out, else the error that stopped it.
  virtual int deleteSet(int keyNumber, int dataFile, std::string_view key, int significant);
  // After an add, that record's serial number; otherwise a fresh one, which
  // the next add to the file by this instance then uses.
  virtual std::int32_t serialNumber(int dataFile) = 0;
  // Adds the records in turn, each as addVRecord and serialNumber would,
  // its serial number into `serials` (when not empty) and, when `serialAt`
  // gives each record an offset, into the record there, four bytes
  // little-endian. Stops at the first record that fails and answers its
  // error; `added` counts the records added before it.
  virtual int addVRecords(int dataFile, std::span<std::string> records, std::span<const int> serialAt,
                          std::span<std::int32_t> serials, std::size_t& added);

  // --- walking an order ----------------------------------------------------
  // The first record in that key's order (or, given a data file, in physical order).
  virtual int firstRecord(int keyOrFile, std::span<char> buffer) = 0;
  // The next record in that order; 101 at the end.
  virtual int nextRecord(int keyOrFile, std::span<char> buffer) = 0;
  // The first record whose key begins with the first `significant` bytes of `key`.
  virtual int firstInSet(int keyNumber, std::string_view key, std::span<char> buffer, int significant) = 0;
  // The next record of that set; 101 at the end.
  virtual int nextInSet(int keyNumber, std::span<char> buffer) = 0;

  // --- fixed-length records by position ----------------------------------
  // Appends a record of the file's record length; it becomes current.
  virtual int addRecord(int dataFile, std::string_view record) = 0;
  // Position of the current record.
  virtual std::int32_t currentPosition(int dataFile) = 0;
  // The record at that position becomes current; 30 beyond the end.
  virtual int readAtPosition(int dataFile, std::int32_t position, std::span<char> buffer) = 0;
  // Writes the record at that position; 30 beyond the end.
  virtual int writeAtPosition(int dataFile, std::int32_t position, std::string_view record) = 0;

  // --- locks -----------------------------------------------------------------
  // Locks (kLockRecord) or unlocks (kLockFree) the record at that position; 42 when held.
  virtual int lockRecord(int dataFile, int mode, std::int32_t position) = 0;
  // How the records read from now on are locked (IsamLockMode).
  virtual int lockMode(int mode) = 0;
  // The lock file (system handle) and slot in which the records of an engine
  // file opened by name are locked; handle -1 clears the entry.
  virtual void setLockEntry(int fileNumber, int handle, int slot) = 0;
  virtual void clearLockEntries() = 0;

  // --- counting and key values --------------------------------------------
  // These report their error in the report's countError as well.
  virtual std::int32_t recordCount(int dataFile) = 0;
  virtual std::int32_t keyCount(int keyNumber) = 0;
  // Non-zero when the key has an entry at or above `target`; the smallest such
  // key value into `keyOut`.
  virtual int firstKey(int keyNumber, std::string_view target, std::span<char> keyOut) = 0;
  // Non-zero when the key has an entry at or below `target`; the greatest.
  virtual int lastKey(int keyNumber, std::string_view target, std::span<char> keyOut) = 0;

  // --- files by name -------------------------------------------------------
  // Opens a data file with its indexes (which take the following numbers);
  // the data file's number, negative on failure. `fileNumber` -1 lets the
  // engine choose; `mode` kModeShared or kModeExclusive.
  virtual int openFile(int fileNumber, std::string_view name, int mode) = 0;
  virtual int closeDataFile(int dataFile) = 0;
  // Closes one engine file; closing an index number or a closed number is no error.
  virtual int closeFile(int fileNumber, int mode) = 0;
  // Negative when fewer than `count` engine file numbers are free.
  virtual int checkFreeFiles(int count) = 0;
  // Creates the files of the definition; never replaces an existing file.
  virtual int createFiles(const TCtIFileDef& def, std::string_view dataExtension, std::string_view indexExtension,
                          std::int32_t permissions) = 0;
  // Closes the files of the definition if this instance has them open.
  virtual int closeFileDef(const TCtIFileDef& def) = 0;
  // Recomputes every key of the definition's file from its records; the file
  // must not be open.
  virtual int rebuildFiles(const TCtIFileDef& def, std::string_view dataExtension, std::string_view indexExtension,
                           std::int32_t permissions) = 0;
  // Deletes one engine file (an index number deletes nothing on its own).
  virtual int deleteFile(int fileNumber) = 0;
  // Deletes an open data file with its indexes; 50 while another has it open.
  virtual int deleteDataFile(int dataFile) = 0;
  // The file's name, NUL-terminated, cut to the buffer.
  virtual int fileName(int fileNumber, std::span<char> buffer, int mode) = 0;

  // --- batches -------------------------------------------------------------
  // Groups the following calls of this instance into one transaction over
  // every file they touch. Batches nest; only the outermost commit commits.
  virtual int beginBatch() = 0;
  // Commits the batch; when any part of it failed or was rolled back, rolls
  // the whole back and answers that error.
  virtual int commitBatch() = 0;
  // Undoes every change of the batch.
  virtual int rollbackBatch() = 0;
};

// Puts a serial number into a record at `at`, four bytes little-endian,
// lengthening the record where it is shorter.
void isamPutSerial(std::string& record, int at, std::int32_t serial);

// The engine the database layer talks to: the SQLite engine, unless a test
// has put another in its place.
IsamEngine& isamEngine();
// Puts `engine` in place (null restores the SQLite engine); returns the previous one.
IsamEngine* isamSetEngine(IsamEngine* engine);
