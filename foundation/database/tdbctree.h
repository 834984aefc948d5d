// TDbCtree: the record store over the record engine. It opens a database
// directory through the engine's parameter file, turns objects into record
// images and back, maps lock levels to the engine's lock modes, keeps the
// files opened by name, and logs and shows every engine error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/database/tdatabase.h"
#include "foundation/database/tfile.h"
#include "platform/isam/isamengine.h"
#include "platform/views/core/vpathstring.h"

class TDataChanger;
class VArchiver;

// One file opened by name; its handle is its index in the store's list plus
// 1000, for as long as the store lives.
class TDbCtreeFile : public VObject {
  V_CLASS(TDbCtreeFile);

  TDbCtreeFile() = default;
  ~TDbCtreeFile() override;

  // Equal when the names are equal ignoring case.
  bool isEqual(const VObject* other) const override;
  bool isOpenNow() const { return engineFile >= 0; }

  int fileCount = 1;
  std::unique_ptr<TFile> lockFile;
  int firstLockSlot = 0;
  std::int32_t lockFileNumber = -1;
  std::int32_t changerKey = 0;
  int mode = 0;
  VString name;
  std::int32_t engineFile = -1;
  // Streams holding byte-range locks in the file: it must stay open.
  int pins = 0;
  // Used under the open lock level, so its records may be locked.
  bool lockedUse = false;
  // When it was last used, in the store's count of uses.
  std::uint64_t lastUse = 0;
  // Its string changers, made at their first use: their tables follow from
  // the key alone. `changerKind` is the kind they were made as.
  int changerKind = 0;
  std::unique_ptr<TDataChanger> writer, reader;
  bool readerBusy = false;  // a record being read holds the reader
};

class TDbCtree : public TDatabase {
  V_CLASS(TDbCtree);

  // A store started without a parameter file (it ends unusable, 907).
  TDbCtree();
  // Starts the engine on the database that the parameter file describes;
  // the result is in getError().
  TDbCtree(const VString& parameterFile, TDatabaseOwner* owner);
  // The same over a given engine (tests put a scripted one in).
  TDbCtree(IsamEngine& engine, const VString& parameterFile, TDatabaseOwner* owner);
  ~TDbCtree() override;

  using TDatabase::get;  // the typed reads
  using TDatabase::getUpdate;
  VObject* get(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, VObject* into,
               std::int32_t changerFile) override;
  VObject* get(std::int32_t file, std::string_view key, int keyLength, VObject* into) override;
  VObject* getUpdate(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, VObject* into,
                     std::int32_t changerFile) override;
  VObject* getUpdate(std::int32_t file, std::string_view key, int keyLength, VObject* into) override;
  std::unique_ptr<VObject> firstInSet(std::int32_t keyNumber, std::int32_t file, std::string_view key, int significant,
                                      int keyLength) override;
  std::unique_ptr<VObject> nextInSet(std::int32_t keyNumber, std::int32_t file, int keyLength) override;
  std::unique_ptr<VObject> getFirst(std::int32_t keyNumber, std::int32_t file, int keyLength, bool remove) override;
  std::unique_ptr<VObject> getFirst(std::int32_t file, int keyLength, bool remove) override;
  std::unique_ptr<VObject> getNext(std::int32_t keyNumber, std::int32_t file, int keyLength) override;
  std::unique_ptr<VObject> getNext(std::int32_t file, int keyLength) override;
  VObject* readFirst(std::int32_t file, int keyLength, VObject* into) override;
  VObject* readNext(std::int32_t file, int keyLength, VObject* into) override;
  int add(std::int32_t file, std::string_view key, int keyLength, const VObject& object, std::int32_t* serial) override;
  int replace(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, const VObject& object,
              std::int32_t changerFile) override;
  int replace(std::int32_t file, std::string_view key, int keyLength, const VObject& object) override;
  int updateRec(std::int32_t file, std::string_view key, int keyLength, const VObject& object) override;
  int endUpdate() override;
  int del(std::int32_t keyNumber, std::int32_t file, std::string_view key) override;
  int del(std::int32_t file, std::string_view key) override;
  int deleteSet(std::int32_t keyNumber, std::int32_t file, std::string_view key, int significant) override;
  int deleteSet(std::int32_t file, std::string_view key, int significant) override;

  std::unique_ptr<VString> getRec(std::int32_t keyNumber, std::int32_t file, std::string_view key) override;
  std::unique_ptr<VString> getRec(std::int32_t file, std::string_view key) override;
  std::unique_ptr<VString> getUpdateRec(std::int32_t keyNumber, std::int32_t file, std::string_view key) override;
  std::unique_ptr<VString> getUpdateRec(std::int32_t file, std::string_view key) override;
  std::unique_ptr<VString> firstInSetRec(std::int32_t keyNumber, std::int32_t file, std::string_view key,
                                         int significant) override;
  std::unique_ptr<VString> firstInSetRec(std::int32_t file, std::string_view key, int significant) override;
  std::unique_ptr<VString> nextInSetRec(std::int32_t keyNumber, std::int32_t file) override;
  std::unique_ptr<VString> nextInSetRec(std::int32_t file) override;
  bool readFirstInSet(std::int32_t file, std::string_view key, int significant, std::string& record) override;
  bool readNextInSet(std::int32_t file, std::string& record) override;
  int addRec(std::int32_t file, std::string_view record, std::int32_t* serial) override;
  int addSerialRec(std::int32_t file, std::string& record, std::int32_t* serial, int offset) override;
  int addRecs(std::int32_t file, std::vector<std::string>& records, const std::vector<int>& offsets,
              std::vector<std::int32_t>* serials, std::size_t& added) override;
  int updateRec(std::int32_t file, std::string_view record) override;

  int append(std::int32_t file, std::string_view record) override;
  std::unique_ptr<VString> readRel(std::int32_t file, std::int32_t number, std::int32_t length) override;
  int readRel(std::int32_t file, std::int32_t number, char* buffer, std::int32_t length) override;
  int writeRel(std::int32_t file, std::int32_t number, std::string_view record, std::int32_t length) override;
  int lockRec(std::int32_t file, std::int32_t number, std::int32_t length) override;
  int unlockRec(std::int32_t file, std::int32_t number, std::int32_t length) override;

  std::int32_t numRecs(std::int32_t file) override;
  std::int32_t numKeys(std::int32_t file) override;
  int getFirstKey(std::int32_t file, std::string& key) override;
  int getLastKey(std::int32_t file, std::string& key) override;

  std::int32_t open(std::string_view name, int mode, std::int32_t lockFileNumber, int firstLockSlot,
                    std::int32_t changerKey, int fileCount) override;
  std::int32_t create(std::unique_ptr<TCtIFileDef> definition, std::int32_t lockFileNumber, int firstLockSlot,
                      std::int32_t changerKey, int fileCount) override;
  int rebuild(std::unique_ptr<TCtIFileDef> definition) override;
  int close(std::int32_t file) override;
  int deleteFile(std::int32_t file) override;
  bool isFileOpen(std::int32_t file) override;

  int setVersion(int version) override;
  bool setShowErrors(bool show) override;
  bool setMissingExpected(bool expected) override;
  bool isAvailable() override;
  int beginBatch() override;
  int endBatch(bool commit) override;
  int getKeyAtOrAbove(std::int32_t file, std::string& key) override;
  int getKeyAtOrBelow(std::int32_t file, std::string& key) override;

  // Streams holding byte-range locks keep their file from being closed.
  void pinFile(std::int32_t handle, bool pin) override;
  // Logged with error -1; no box.
  void logFault(const char* action, std::int32_t file) override;
  void showError(int code, const VString& text) override;
  int lockLevel() const { return lockLevel_; }
  const VPathString& parameterFile() const { return parameterFile_; }
  // The path of a file beside the parameter file.
  std::string databasePath(std::string_view name) const;

  // The locked read's clock (seconds) and its pause between tries.
  using Clock = std::function<std::uint32_t()>;
  using Pause = std::function<void()>;
  static void setLockWait(Clock clock, Pause pause);

 private:
  int start();
  bool creationDialog(bool& declined);
  // Logs and shows a failed open of the database; a failed lock self-test
  // is 904, logged, with no box of its own.
  int openFailed(const char* action);
  // The one routine that turns the engine's last report into the store's
  // code, logs it and shows it.
  // `logged` clear: the code and a batch's failure only, no log line or box.
  int logError(const char* action, std::int32_t file, bool show = true, bool logged = true);
  // Whether the engine's last failure is a file that is not there while
  // such a file is expected.
  bool missingAsExpected() const;
  // An error box through the error manager (7501 shows the text alone);
  // inside a batch it waits until the batch ends.
  void showBox(const std::string& text, int code = 7501);
  // Appends the line pair of one error to TDBERROR.LOG beside the database,
  // and the engine's own text of it, when it gave one, on a third line.
  void appendLog(const std::string& name, std::int32_t file, const char* action, int error, int sysIo,
                 const std::string& engineText);
  bool usable();
  // The checks every call on a data file opens with: the store is usable
  // and the file open (a logical file is opened now), with its engine
  // number; false with the error set.
  bool opened(std::int32_t file, std::int32_t& number);
  void select();
  bool openLevel(const std::string& action, std::int32_t file);
  void keepLock();
  int closeLevel();
  // Ends locking and releases every lock of the instance.
  int freeLocks();
  // At the end of a batch, the locks its writes kept.
  void endBatchLocks();
  int lockedRead(int keyNumber, std::int32_t dataFile, std::string_view key);
  // Opens a level and reads the record locked; false (level closed, code
  // set) when it cannot be had.
  bool beginLockedRead(int keyNumber, std::int32_t file, std::string_view key, const char* action,
                       const char* readAction);
  std::string image(std::string_view key, int keyLength, const VObject& object, std::int32_t changerFile);
  VObject* readObject(std::int32_t dataFile, int keyLength, VObject* into, std::int32_t changerFile,
                      const char* action);
  std::unique_ptr<VString> readRaw(std::int32_t dataFile, const char* action);
  bool readRawInto(std::int32_t dataFile, const char* action, std::string& record);
  // The first or next record of a set of key `keyNumber` of `file`, into `record`.
  bool firstInSetInto(std::int32_t keyNumber, std::int32_t file, std::string_view key, int significant,
                      std::string& record);
  bool nextInSetInto(std::int32_t keyNumber, std::int32_t file, std::string& record);
  // The first or the next record in the file's first key, into `into`.
  VObject* readInOrder(std::int32_t file, int keyLength, VObject* into, bool first);
  // The file's changer for writing, or for reading a record as a new one
  // would (plain until the record names its type); null for plain files.
  // A reader already held by a record being read is not lent again: a new
  // one goes into `own`.
  TDataChanger* changer(std::int32_t changerFile, bool writing, std::unique_ptr<TDataChanger>& own);
  std::int32_t fileNumber(std::int32_t file);
  // The first key at or above (or at or below) `target` in the file's
  // first key; 903 when there is none.
  int keyNear(std::int32_t file, std::string& key, std::string target, bool above, const char* action);
  // The engine position of fixed-length record `number`; 0, or the engine
  // error (30 for a number that names no position, which is logged as a
  // fault under `action`).
  int positionOf(std::int32_t dataFile, std::int32_t number, std::int32_t length, std::int32_t& position, char* first,
                 const char* action);
  // Opens the data file itself, then its lock file.
  int openLockFile(TDbCtreeFile& entry);
  void closeLogical(TDbCtreeFile& entry);
  // Makes room for a file of `count` engine numbers: beyond the files kept
  // open at most, and while the engine has no numbers left, the file used
  // longest ago is closed (it opens again on its next use).
  void freeFileNumbers(int count);
  void reportOpenError(const TDbCtreeFile& entry);
  TDbCtreeFile* entry(std::int32_t handle) const;
  // Names given to the engine are resolved here, never by changing directory.
  void placeBesideParameterFile(TCtIFileDef& definition) const;

  IsamEngine& engine_;
  VPathString parameterFile_;
  bool showErrors_ = true;
  bool missingExpected_ = false;
  int lockLevel_ = 0;
  std::vector<std::unique_ptr<TDbCtreeFile>> files_;
  std::uint64_t uses_ = 0;
  IsamEngine::Instance instance_ = 0;
  VString openErrorDetail_;
  VString readErrorMessage_;
  std::string versionKey_;
  int batchLevel_ = 0;
  bool batchFailed_ = false;
  int batchError_ = 0;            // the code of the first failure inside the batch
  bool batchHoldsLocks_ = false;  // locks whose level closed inside the batch
  struct DeferredBox {
    int code;
    std::string text;
  };
  std::vector<DeferredBox> deferredBoxes_;
  // The archive of the last record read into objects, kept with its room
  // for the next: a walk reads thousands, and fresh tables and a fresh
  // buffer for each cost more than the reading.
  std::unique_ptr<VArchiver> spareArchive_;
};
