// Times the record engine against plain SQLite doing the same work on the
// same kind of file: variable-record adds with 8-byte keys (a commit each,
// and in batches of 1,000), random exact-key reads, a full key-order scan
// (the fastest of five passes) and fixed-record appends. Prints one line
// per operation and mode. --only runs one kind of operation (add, read,
// scan or append; the batched add that fills the file always runs), so a
// profiler sees that one alone; --passes sets the scan's passes.
//
//   engine [--only add|read|scan|append] [--passes N]
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/isam/ctifiledef.h"
#include "platform/isam/isamlayout.h"
#include "platform/benchsql/sqlitebaseline.h"
#include "platform/isam/sqliteengine.h"
#include "platform/views/core/vbyteorder.h"

namespace {

constexpr int kRecords = 20000;
constexpr int kCommitted = 2000;
constexpr int kBatch = 1000;
constexpr int kScanPasses = 5;
constexpr int kKeyFile = 3;  // variable records, fixed key of 5 bytes
constexpr int kLogFile = 11;

// The key file of the default database: the topic file, whose key is 5
// bytes; the benchmark uses its own 8-byte-key file created by name.
std::string key(std::uint32_t n) { return vBigEndian(std::uint64_t{n} * 2654435761u, 8); }

std::string body(std::uint32_t n) {
  std::string b = key(n);
  b.resize(120, static_cast<char>('a' + n % 26));
  return b;
}

double rate(int ops, std::chrono::steady_clock::duration took) {
  return ops / std::chrono::duration<double>(took).count();
}

template <typename F>
double timed(int ops, F work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return rate(ops, std::chrono::steady_clock::now() - start);
}

void line(const char* what, double engine, double sqlite) {
  std::printf("engine %s: %.0f ops/s, sqlite %.0f ops/s, ratio %.2f\n", what, engine, sqlite, engine / sqlite);
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  int scanPasses = kScanPasses;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    if (std::strcmp(argv[i], "--passes") == 0) scanPasses = std::max(1, std::atoi(argv[i + 1]));
  }
  auto runs = [&](const char* what) { return only.empty() || only == what; };
  std::string dir = (std::filesystem::temp_directory_path() / "konferra-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  std::ofstream(dir + "/QORVCT.CFG") << isamDefaultParameterFile();

  SqliteEngine engine;
  engine.selectInstance(engine.newInstance());
  if (engine.createDatabase(dir + "/QORVCT.CFG") || engine.openDatabase(dir + "/QORVCT.CFG")) {
    std::fprintf(stderr, "cannot make the database: %s\n", engine.report().detail.c_str());
    return 1;
  }
  auto makeFile = [&](const char* name) {
    TCtIFileDef def(std::make_unique<VString>(name), 8, 4096, 5, 1024, 1);
    def.addIndex(8, 0, 0, 0)->addSegment(0, 8, 0);
    engine.createFiles(def, ".ctd", ".cti", 0);
    return engine.openFile(-1, std::string(name) + ".ctd", kModeShared);
  };
  int committedFile = makeFile("BENCH1");
  int file = makeFile("BENCH2");
  if (committedFile < 0 || file < 0) return 1;
  SqliteBaseline committedBase(dir + "/base1.db"), base(dir + "/base2.db"), logBase(dir + "/base3.db");
  if (!committedBase.ok() || !base.ok() || !logBase.ok()) return 1;
  (void)kKeyFile;

  double e = 0, s = 0;
  if (runs("add")) {
    e = timed(kCommitted, [&] {
      for (int i = 0; i < kCommitted; ++i) engine.addVRecord(committedFile, body(i));
    });
    s = timed(kCommitted, [&] {
      for (int i = 0; i < kCommitted; ++i) committedBase.add(key(i), body(i));
    });
    line("add committed", e, s);
  }

  e = timed(kRecords, [&] {
    for (int i = 0; i < kRecords; i += kBatch) {
      engine.beginBatch();
      for (int j = i; j < i + kBatch; ++j) engine.addVRecord(file, body(j));
      engine.commitBatch();
    }
  });
  s = timed(kRecords, [&] {
    for (int i = 0; i < kRecords; i += kBatch) {
      base.begin();
      for (int j = i; j < i + kBatch; ++j) base.add(key(j), body(j));
      base.commit();
    }
  });
  if (runs("add")) line("add batched", e, s);

  std::vector<std::uint32_t> order(kRecords);
  std::mt19937 random(7);
  for (auto& n : order) n = random() % kRecords;
  std::array<char, 200> buffer{};
  std::string record;
  long found = 2L * kRecords;
  if (runs("read")) {
    found = 0;
    e = timed(kRecords, [&] {
      for (auto n : order) {
        if (engine.getRecord(file + 1, key(n), buffer)) continue;
        record.resize(engine.varLength(file));
        engine.reReadVRecord(file, record, static_cast<std::int32_t>(record.size()));
        ++found;
      }
    });
    s = timed(kRecords, [&] {
      for (auto n : order) found += base.get(key(n), record);
    });
    line("read", e, s);
  }

  // A whole scan takes a few milliseconds, too short for one pass to be a
  // steady figure: each side scans several times and counts its fastest.
  long scanned = runs("scan") ? 0 : 2L * kRecords;
  e = s = 0;
  for (int pass = 0; runs("scan") && pass < scanPasses; ++pass) {
    long walked = 0;
    e = std::max(e, timed(kRecords, [&] {
                   for (int rc = engine.firstRecord(file + 1, buffer); rc == 0;
                        rc = engine.nextRecord(file + 1, buffer)) {
                     record.resize(engine.varLength(file));
                     engine.reReadVRecord(file, record, static_cast<std::int32_t>(record.size()));
                     ++walked;
                   }
                 }));
    long based = 0;
    s = std::max(s, timed(kRecords, [&] { based = base.scan(); }));
    if (pass == 0) scanned = walked + based;
  }
  if (runs("scan")) line("scan", e, s);

  std::string fixed(10, 'L');
  std::int32_t appended = kCommitted + kRecords;
  if (runs("append")) {
    e = timed(kCommitted, [&] {
      for (int i = 0; i < kCommitted; ++i) engine.addRecord(kLogFile, fixed);
    });
    s = timed(kCommitted, [&] {
      for (int i = 0; i < kCommitted; ++i) logBase.append(fixed);
    });
    line("append committed", e, s);

    e = timed(kRecords, [&] {
      for (int i = 0; i < kRecords; i += kBatch) {
        engine.beginBatch();
        for (int j = i; j < i + kBatch; ++j) engine.addRecord(kLogFile, fixed);
        engine.commitBatch();
      }
    });
    s = timed(kRecords, [&] {
      for (int i = 0; i < kRecords; i += kBatch) {
        logBase.begin();
        for (int j = i; j < i + kBatch; ++j) logBase.append(fixed);
        logBase.commit();
      }
    });
    line("append batched", e, s);
  } else {
    appended = engine.recordCount(kLogFile);
  }

  bool complete = found == 2L * kRecords && scanned == 2L * kRecords && engine.recordCount(kLogFile) == appended;
  engine.closeSession();
  std::filesystem::remove_all(dir);
  if (!complete) std::fprintf(stderr, "the work was not all done\n");
  return complete ? 0 : 1;
}
