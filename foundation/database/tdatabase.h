// TDatabase: the abstract record store through which every stored class
// reads and writes: numbered data files and logical files by name, keyed
// objects and raw records, fixed-length records, locks, streams, batches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/core/vobject.h"
#include "platform/views/core/vowned.h"
#include "platform/views/core/vstring.h"

class TCtIFileDef;
class TDBStream;
class TSHandle;

// Store codes.
enum TDbError : int {
  dbErrNone = 0,
  dbErrNewerVersion = 901,
  dbErrNotCreated = 902,
  dbErrNotFound = 903,
  dbErrLocked = 904,
  dbErrNoAccess = 905,
  dbErrLockFile = 906,
  dbErrOlderVersion = 907,
  dbErrUnusable = 908,
  dbErrNoConfig = 909,
  dbErrEngine = 1000,        // + the engine's error number
  dbErrDuplicateKey = 1002,  // an add would repeat a unique key
};

constexpr int kDbVersion = 102;
// File arguments from here up are logical file handles.
constexpr std::int32_t kFirstLogicalHandle = 1000;

// What the store asks of its owner (the server): fresh stream handles.
class TDatabaseOwner {
 public:
  virtual ~TDatabaseOwner();
  virtual std::unique_ptr<TSHandle> newTSHandle() = 0;
};

class TDatabase : public VObject {
  V_CLASS(TDatabase);

  TDatabase() = default;
  explicit TDatabase(TDatabaseOwner* owner) : owner_(owner) {}
  ~TDatabase() override;
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  bool isOpen() const { return open_; }
  int getError() const { return error_; }
  int getVersion() const { return version_; }
  void setUnusable(bool unusable) { unusable_ = unusable; }
  bool isUnusable() const { return unusable_; }
  TDatabaseOwner* owner() const { return owner_; }

  // The archive form: the version as a long, in text mode.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  // Objects are the key bytes followed by the object's archive image. Reads
  // fill the given object and return it, or return null with the code left
  // in getError(). A negative key length -k reads records whose key is k
  // bytes followed by a NUL-terminated text. (A null `into` asks for a new
  // object: the typed forms below are the way to ask.)
  virtual VObject* get(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, VObject* into,
                       std::int32_t changerFile);
  virtual VObject* get(std::int32_t file, std::string_view key, int keyLength, VObject* into);
  // Locked read: the lock stays until updateRec or endUpdate.
  virtual VObject* getUpdate(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength,
                             VObject* into, std::int32_t changerFile);
  virtual VObject* getUpdate(std::int32_t file, std::string_view key, int keyLength, VObject* into);
  // Reads the record's object as a new T that belongs to the caller; null
  // when there is none (the code in getError()) or when the record holds
  // another class, which is freed with its contents.
  template <typename T>
  std::unique_ptr<T> get(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength,
                         std::int32_t changerFile) {
    return takeObjectOf<T>(get(keyNumber, file, key, keyLength, nullptr, changerFile));
  }
  template <typename T>
  std::unique_ptr<T> get(std::int32_t file, std::string_view key, int keyLength) {
    return takeObjectOf<T>(get(file, key, keyLength, nullptr));
  }
  // The locked read of a new T. A record of another class keeps no lock.
  template <typename T>
  std::unique_ptr<T> getUpdate(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength,
                               std::int32_t changerFile) {
    return lockedAs<T>(getUpdate(keyNumber, file, key, keyLength, nullptr, changerFile));
  }
  template <typename T>
  std::unique_ptr<T> getUpdate(std::int32_t file, std::string_view key, int keyLength) {
    return lockedAs<T>(getUpdate(file, key, keyLength, nullptr));
  }
  virtual std::unique_ptr<VObject> firstInSet(std::int32_t keyNumber, std::int32_t file, std::string_view key,
                                              int significant, int keyLength);
  virtual std::unique_ptr<VObject> nextInSet(std::int32_t keyNumber, std::int32_t file, int keyLength);
  virtual std::unique_ptr<VObject> getFirst(std::int32_t keyNumber, std::int32_t file, int keyLength, bool remove);
  virtual std::unique_ptr<VObject> getFirst(std::int32_t file, int keyLength, bool remove);
  virtual std::unique_ptr<VObject> getNext(std::int32_t keyNumber, std::int32_t file, int keyLength);
  virtual std::unique_ptr<VObject> getNext(std::int32_t file, int keyLength);
  // The first and the next record in the file's first key, read into
  // `into` (whose getFrom takes the image whatever class it names): the
  // object, or null with the code left in getError().
  virtual VObject* readFirst(std::int32_t file, int keyLength, VObject* into);
  virtual VObject* readNext(std::int32_t file, int keyLength, VObject* into);
  virtual int add(std::int32_t file, std::string_view key, int keyLength, const VObject& object, std::int32_t* serial);
  virtual int replace(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength,
                      const VObject& object, std::int32_t changerFile);
  virtual int replace(std::int32_t file, std::string_view key, int keyLength, const VObject& object);
  // Rewrites the record of the preceding getUpdate and ends its lock.
  virtual int updateRec(std::int32_t file, std::string_view key, int keyLength, const VObject& object);
  virtual int endUpdate();
  virtual int del(std::int32_t keyNumber, std::int32_t file, std::string_view key);
  virtual int del(std::int32_t file, std::string_view key);
  // Deletes every record whose key begins with the prefix; 903 at the end of
  // the set is success.
  virtual int deleteSet(std::int32_t keyNumber, std::int32_t file, std::string_view key, int significant);
  virtual int deleteSet(std::int32_t file, std::string_view key, int significant);

  // Raw records, key prefix included.
  virtual std::unique_ptr<VString> getRec(std::int32_t keyNumber, std::int32_t file, std::string_view key);
  virtual std::unique_ptr<VString> getRec(std::int32_t file, std::string_view key);
  virtual std::unique_ptr<VString> getUpdateRec(std::int32_t keyNumber, std::int32_t file, std::string_view key);
  virtual std::unique_ptr<VString> getUpdateRec(std::int32_t file, std::string_view key);
  virtual std::unique_ptr<VString> firstInSetRec(std::int32_t keyNumber, std::int32_t file, std::string_view key,
                                                 int significant);
  virtual std::unique_ptr<VString> firstInSetRec(std::int32_t file, std::string_view key, int significant);
  virtual std::unique_ptr<VString> nextInSetRec(std::int32_t keyNumber, std::int32_t file);
  virtual std::unique_ptr<VString> nextInSetRec(std::int32_t file);
  // The same into `record`, whose room is kept from record to record:
  // false when there is none (the code in getError()).
  virtual bool readFirstInSet(std::int32_t file, std::string_view key, int significant, std::string& record);
  virtual bool readNextInSet(std::int32_t file, std::string& record);
  virtual int addRec(std::int32_t file, std::string_view record, std::int32_t* serial);
  // Stores the file's serial number in `serial` and, little-endian, at
  // `offset` of the record, then adds it.
  virtual int addSerialRec(std::int32_t file, std::string& record, std::int32_t* serial, int offset);
  // Adds the records in turn as addRec would, or, when `offsets` gives
  // each record an offset, as addSerialRec would with it; their serial
  // numbers into `serials` when given. Stops at the first that fails and
  // answers its error; `added` counts the records added before it.
  virtual int addRecs(std::int32_t file, std::vector<std::string>& records, const std::vector<int>& offsets,
                      std::vector<std::int32_t>* serials, std::size_t& added);
  virtual int updateRec(std::int32_t file, std::string_view record);

  // Fixed-length records by number.
  virtual int append(std::int32_t file, std::string_view record);
  virtual std::unique_ptr<VString> readRel(std::int32_t file, std::int32_t number, std::int32_t length);
  virtual int readRel(std::int32_t file, std::int32_t number, char* buffer, std::int32_t length);
  virtual int writeRel(std::int32_t file, std::int32_t number, std::string_view record, std::int32_t length);
  // 0 locked, -1 held by another, else the engine's error.
  virtual int lockRec(std::int32_t file, std::int32_t number, std::int32_t length);
  virtual int unlockRec(std::int32_t file, std::int32_t number, std::int32_t length);

  virtual std::int32_t numRecs(std::int32_t file);
  virtual std::int32_t numKeys(std::int32_t file);
  virtual int getFirstKey(std::int32_t file, std::string& key);
  virtual int getLastKey(std::int32_t file, std::string& key);
  // The least key value at or above (the greatest at or below) the value
  // that `key` holds, into `key`; 903 when there is none. Walks the keys
  // that exist, however far apart.
  virtual int getKeyAtOrAbove(std::int32_t file, std::string& key);
  virtual int getKeyAtOrBelow(std::int32_t file, std::string& key);

  // Logical files by name; handles from 1000 up, 0 on failure.
  virtual std::int32_t open(std::string_view name, int mode, std::int32_t lockFileNumber, int firstLockSlot,
                            std::int32_t changerKey, int fileCount);
  virtual std::int32_t create(std::unique_ptr<TCtIFileDef> definition, std::int32_t lockFileNumber, int firstLockSlot,
                              std::int32_t changerKey, int fileCount);
  virtual int rebuild(std::unique_ptr<TCtIFileDef> definition);
  virtual int close(std::int32_t file);
  virtual int deleteFile(std::int32_t file);
  // Whether a logical file is open now; a closed one opens again on its
  // next use.
  virtual bool isFileOpen(std::int32_t file);

  virtual int setVersion(int version) = 0;
  virtual bool setShowErrors(bool show) = 0;
  // While set, a logical file that is not there is an answer the caller
  // expects: its open fails with the engine's code but is neither logged
  // nor shown. A file that is there but cannot be opened still is.
  virtual bool setMissingExpected(bool expected);
  virtual bool isAvailable() = 0;

  // Groups the following operations into one durable commit. Batches nest;
  // the outermost end commits when every end said so, else rolls back.
  // Record locks that the batch's operations let go are held until then.
  virtual int beginBatch();
  virtual int endBatch(bool commit);
  // A stream that holds byte-range locks in a logical file keeps the file
  // from being closed (to make room or to reopen) until it lets go.
  virtual void pinFile(std::int32_t handle, bool pin);
  // Writes a fault the layers above found in a record (a record that holds
  // no entry of theirs) to the error log.
  virtual void logFault(const char* action, std::int32_t file);
  // Shows a fault that the layers above found as the store shows its own:
  // only while error boxes are on, and not before the batch under way ends.
  virtual void showError(int code, const VString& text);

  // Streams: a new one (handle from the owner) or the existing one of a
  // handle; null when it cannot be opened, and null without a stream when
  // the owner has no fresh id.
  std::unique_ptr<TDBStream> createStream();
  std::unique_ptr<TDBStream> openStream(const TSHandle& handle);

 protected:
  int setError(int code) { return error_ = code; }
  template <typename T>
  std::unique_ptr<T> lockedAs(VObject* read) {
    bool found = read != nullptr;
    std::unique_ptr<T> object = takeObjectOf<T>(read);
    if (found && !object) endUpdate();
    return object;
  }
  void setVersionField(int version) { version_ = version; }
  void setOpen(bool open) { open_ = open; }

 private:
  bool unusable_ = false;
  int error_ = 0;
  int version_ = 0;
  bool open_ = false;
  TDatabaseOwner* owner_ = nullptr;
};

// Ends a batch on leaving scope: committed only when commit() was called.
class TDbBatch {
 public:
  explicit TDbBatch(TDatabase& store) : store_(store), began_(store_.beginBatch()) { ended_ = began_ != 0; }
  ~TDbBatch() {
    if (!ended_) store_.endBatch(false);
  }
  TDbBatch(const TDbBatch&) = delete;
  TDbBatch& operator=(const TDbBatch&) = delete;
  // 0, or why the batch could not begin: then nothing may be written in
  // its name, since each write would commit alone.
  int began() const { return began_; }
  // The batch's outcome; a batch that never began never reports success.
  int commit() {
    if (began_ != 0) return began_;
    ended_ = true;
    return store_.endBatch(true);
  }

 private:
  TDatabase& store_;
  int began_;
  bool ended_ = false;
};
