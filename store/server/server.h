// The server: the root of the conference store. It opens the shared
// database, reads or installs the server record, builds the directory and
// the conference manager over the same database and hands out every stored
// item's identity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/database/tdatabase.h"
#include "foundation/thandle.h"
#include "foundation/tmessageable.h"
#include "platform/views/core/vstring.h"
#include "store/manager/confmanager.h"
#include "store/directory/tdirectory.h"

class Server : public VObject, public TMessageable, public TDatabaseOwner, public TDirectoryOwner {
  V_CLASS(Server);

  enum : int { kLaterVersion = 1, kStillUnreachable = 2, kDamagedRecord = 3 };
  static constexpr std::int32_t kRecordVersion = 100;
  static constexpr std::size_t kMaxIdLength = 81;
  // An ID the server record can hold that can also name the supervisor's
  // directory entry.
  static bool isStorableId(const VString& id) { return id.length() <= kMaxIdLength && TDirFunc::isValidName(id); }

  Server() = default;
  ~Server() override;

  // Fresh identities; empty handles when no id could be had.
  virtual std::unique_ptr<CHandle> newCHandle() = 0;
  std::unique_ptr<THandle> newTHandle() override = 0;
  std::unique_ptr<TSHandle> newTSHandle() override = 0;
  virtual bool isAvailable() { return true; }
  // -1, with the record unchanged, for an ID that is no isStorableId (one
  // longer than kMaxIdLength bytes would stop every later start).
  virtual int setSupervisorId(const VString& text) = 0;
  virtual int setCompanyName(const VString& text) = 0;
  // The directory's login check.
  virtual std::unique_ptr<TUser> forwardToDirectory(const VString& name, const VString& password);
  // The counter's value; -1 when its record is absent.
  virtual std::int32_t currentObjectId() = 0;
  virtual int reconnect() = 0;
  // Non-zero once the database was marked unusable (1 without a database).
  virtual int databaseStatus();
  void receive(TMessage&) override {}

  int status() const { return status_; }
  const VString& getServerId() const { return serverId_; }
  const VString& supervisorId() const { return supervisorId_; }
  const VString& companyName() const { return companyName_; }
  const THandle& handle() const { return handle_; }
  TDatabase* database() override { return database_.get(); }
  TDirectory* directory() const { return directory_.get(); }
  ConfManager* manager() const { return manager_.get(); }
  // 1 while the database is reachable; else it is marked unusable and 0.
  bool checkDatabase();

  // The server record: version, handle, company name and the two IDs,
  // scrambled.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 protected:
  int status_ = 0;
  VString companyName_;
  std::unique_ptr<TDatabase> database_;
  THandle handle_{1, 1, 1};
  VString supervisorId_;
  std::unique_ptr<TDirectory> directory_;
  VString serverId_;
  std::unique_ptr<ConfManager> manager_;

  friend class ServerFunc;
};

class ServerFunc : public Server {
  V_CLASS(ServerFunc);

  // Opens the database of the current directory.
  ServerFunc();
  // Opens the database whose parameter file is `configPath` (made absolute
  // against the current directory when relative).
  explicit ServerFunc(const std::string& configPath);
  ~ServerFunc() override;

  std::unique_ptr<CHandle> newCHandle() override;
  std::unique_ptr<THandle> newTHandle() override;
  std::unique_ptr<TSHandle> newTSHandle() override;
  int setSupervisorId(const VString& text) override;
  int setCompanyName(const VString& text) override;
  std::int32_t currentObjectId() override;
  int reconnect() override;

  // The next object id, 0 when the counter cannot be had. Taken under the
  // counter record's lock, so two workstations never get the same id.
  std::int32_t nextObjectId();
  const std::string& configPath() const { return configPath_; }

 private:
  void start();
  bool readServerRecord();
  void install();
  // The supervisor's user and records and the server record, in one batch.
  int finishInstallation();
  // Whether the record's handle and the id counter fit the stored topics.
  bool numbersFit();
  // Rewrites the server record under its lock after `change` ran on it.
  int rewriteRecord(void (*change)(Server&, const VString&), const VString& text);
  std::string serverRecordKey() const;
  std::string objectIdKey() const;

  VString prefix_;
  std::string configPath_;
};
