// A fresh database directory for one test: the default parameter file in a
// temporary directory that goes away with the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/isam/isamlayout.h"
#include "platform/views/core/vbyteorder.h"
#include "tests/platform/isam/storedfiles.h"
#include "tests/support/tempdir.h"

class IsamTestDir : public DatabaseDir {
 public:
  IsamTestDir() : DatabaseDir("isam", isamDefaultParameterFile()) {}
};

// The stored forms a database may have: its data files as rows of the
// records file's shared tables, as tables of their own there (databases
// made before the shared tables), or as a file each.
enum class StoredForm { kShared, kOwnTables, kApart };

inline std::string storedFormName(const ::testing::TestParamInfo<StoredForm>& info) {
  switch (info.param) {
    case StoredForm::kShared:
      return "Shared";
    case StoredForm::kOwnTables:
      return "OwnTables";
    case StoredForm::kApart:
      break;
  }
  return "Apart";
}

// Databases and data files the engine makes from now on take that form.
template <typename Engine>
void makeInForm(Engine& engine, StoredForm form) {
  engine.setFilesApart(form == StoredForm::kApart);
  engine.setTablesApart(form == StoredForm::kOwnTables);
}

inline const auto kStoredForms = ::testing::Values(StoredForm::kShared, StoredForm::kOwnTables, StoredForm::kApart);

// Takes a data file away as if it were lost.
inline void removeDataFile(const IsamTestDir& db, const std::string& name) { storedfiles::remove(db.path(), name); }

// Fixed engine files of the default parameter file.
enum : int {
  kControl = 1,
  kControlKey = 2,
  kTopics = 3,
  kTopicKey = 4,
  kLog = 11,
  kDirectory = 14,
  kNameKey = 15,
  kIdKey = 16,
  kQueue = 17,
  kQueueKey = 18,
};

// A directory record: 12 id bytes, the type letter, the name, a NUL, a body.
inline std::string directoryRecord(std::uint32_t id, char letter, std::string_view name,
                                   std::string_view body = "body") {
  std::string r = vBigEndian(0) + vBigEndian(0) + vBigEndian(id);
  r += letter;
  r += name;
  r += '\0';
  r += body;
  return r;
}

// The name look-up buffer: the letter and the name, blank-padded to 113 bytes.
inline std::string nameKey(char letter, std::string_view name) {
  std::string k(1, letter);
  k += name;
  k.resize(113, ' ');
  return k;
}
