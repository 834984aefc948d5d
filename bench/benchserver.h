// A server for the benchmarks over a store it does not own; ids apart per
// process.
#pragma once

#include <cstdint>
#include <memory>

#include "store/server/server.h"
#include "store/directory/tdirectory.h"

class BenchServer : public Server {
 public:
  // The count is raised before each use, so a base of 100000 hands out 100001 first. Processes
  // sharing a database need bases far enough apart.
  BenchServer(TDatabase& store, std::int32_t idBase) : store_(store), next_(idBase) {
    directory_ = std::make_unique<TDirFuncCtree>(VString("QORVDIR"), this);
  }
  TDatabase* database() override { return &store_; }
  std::unique_ptr<CHandle> newCHandle() override {
    // All three kinds of handle draw on this one count, so no number is given twice by the same
    // server.
    ++next_;
    return std::make_unique<CHandle>(next_, next_, 1, 1);
  }
  std::unique_ptr<THandle> newTHandle() override { return std::make_unique<THandle>(++next_, 1, 1); }
  std::unique_ptr<TSHandle> newTSHandle() override {
    ++next_;
    return std::make_unique<TSHandle>(next_, next_, 1, 1);
  }
  int setSupervisorId(const VString&) override { return 0; }
  int setCompanyName(const VString&) override { return 0; }
  std::int32_t currentObjectId() override { return next_; }
  int reconnect() override { return 0; }

 private:
  // Must outlive the server.
  TDatabase& store_;
  std::int32_t next_;
};
