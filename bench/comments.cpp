// Adds comments under load: a fresh database in a temporary directory, 4
// writer processes each adding comments of about 1 KB to one shared topic
// and to one topic of its own, and a poller process reading the change log
// from its stored position every 100 ms until the writers are done. Then
// the fairness case: one writer adds to the shared topic back to back while
// another adds one comment at a time, and the longest of the second one's
// adds is its worst wait. Then it checks the store against what all the
// writers were told and prints one line; the exit code is 1 when anything
// was lost, given twice or left unlogged.
//
//   comments [--writers N] [--each N] [--single N]    (defaults 4, 250 and 20)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/database/tdbctree.h"
#include "platform/win/winmsgbox.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "store/records/conflog.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/records/cupdateevent.h"
#include "bench/benchserver.h"
#include "store/server/server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kQueueFile = 17;

// The topics: the shared one first, then one per writer.
std::vector<CHandle> gTopics;

// One process's view of the database; the first also starts it.
struct Session {
  Session(const fs::path& dir, std::int32_t idBase, bool firstRun = false)
      : store(VString((dir / "QORVCT.CFG").string()), nullptr),
        server(store, idBase),
        manager(VString("CONFMGR"), &server, firstRun) {}
  TDbCtree store;
  BenchServer server;
  ConfMgrFuncCtree manager;
};

std::string commentText(int writer, int i) {
  std::string text = "writer " + std::to_string(writer) + " comment " + std::to_string(i) + ": ";
  while (text.size() < 1000) text += "the quick brown fox jumps over the lazy dog; ";
  return text;
}

std::unique_ptr<CAppend> makeComment(int writer, int i) {
  auto comment = std::make_unique<CAppend>();
  comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("WRITER" + std::to_string(writer)));
  comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Writer " + std::to_string(writer)));
  auto content = std::make_unique<VOrdCollect>();
  content->add(new VString(commentText(writer, i)));
  comment->insertPart(CAppend::kContent, std::move(content));
  return comment;
}

std::string firstText(const CAppend& comment) {
  VObject* content = comment.part(CAppend::kContent);
  if (!content || !content->isKindOf(VOrdCollect::classRecord())) return "";
  auto* items = static_cast<VOrdCollect*>(content);
  return items->isEmpty() ? "" : static_cast<VString*>(items->at(0))->str();
}

// A writer: adds to the shared topic and to its own in turn, writing each
// number it was told and each add's time to its result file.
int writer(const fs::path& dir, int w, int each) {
  ScriptedMessageBoxes quiet;
  Session s(dir, 100000 * (w + 1));
  std::unique_ptr<Conference> shared = s.manager.getConf(gTopics[0]);
  std::unique_ptr<Conference> own = s.manager.getConf(gTopics[static_cast<std::size_t>(w) + 1]);
  if (!shared || !own) return 1;
  std::ofstream out(dir / ("writer-" + std::to_string(w)));
  for (int i = 0; i < each; ++i) {
    for (Conference* topic : {shared.get(), own.get()}) {
      auto start = Clock::now();
      std::int32_t n = topic->addAppend(makeComment(w, i));
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      out << topic->number() << ' ' << i << ' ' << n << ' ' << ms << '\n';
    }
  }
  return 0;
}

// The fairness case's writers, both on the shared topic: `steady` adds back
// to back until the other is done; the other adds `count` comments one at
// a time, a short while apart.
int steadyWriter(const fs::path& dir, int w, int) {
  ScriptedMessageBoxes quiet;
  Session s(dir, 100000 * (w + 1));
  std::unique_ptr<Conference> shared = s.manager.getConf(gTopics[0]);
  if (!shared) return 1;
  std::ofstream out(dir / ("writer-" + std::to_string(w)));
  for (int i = 0; !fs::exists(dir / "single-done"); ++i) {
    auto start = Clock::now();
    std::int32_t n = shared->addAppend(makeComment(w, i));
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    out << shared->number() << ' ' << i << ' ' << n << ' ' << ms << '\n';
  }
  return 0;
}

int singleWriter(const fs::path& dir, int w, int count) {
  ScriptedMessageBoxes quiet;
  Session s(dir, 100000 * (w + 1));
  std::unique_ptr<Conference> shared = s.manager.getConf(gTopics[0]);
  if (!shared) return 1;
  std::ofstream out(dir / ("writer-" + std::to_string(w)));
  // The other writer has started adding.
  while (!fs::exists(dir / ("writer-" + std::to_string(w - 1))))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    std::int32_t n = shared->addAppend(makeComment(w, i));
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    out << shared->number() << ' ' << i << ' ' << n << ' ' << ms << '\n';
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  out.close();
  std::ofstream(dir / "single-done").put('\n');
  return 0;
}

// The poller: reads the log from its position (taken before the writers
// started) every 100 ms until the writers are done; writes the sequence
// numbers of the comment entries it saw.
int poller(const fs::path& dir, int position, int) {
  ScriptedMessageBoxes quiet;
  Session s(dir, 900000);
  std::int32_t next = position + 1;
  std::ofstream out(dir / "poller");
  for (;;) {
    bool last = fs::exists(dir / "done");
    std::int32_t sequence = next;
    std::unique_ptr<VOrdCollect> entries = s.manager.readLog(sequence);
    if (!entries) return 1;
    // The entries run from `next` (or the log's first record) to `sequence`.
    std::int32_t first = sequence - static_cast<std::int32_t>(entries->count()) + 1;
    for (std::size_t k = 0; k < entries->count(); ++k) {
      if (static_cast<ConfLog*>(entries->at(k))->type == kLogAppend)
        out << first + static_cast<std::int32_t>(k) << '\n';
    }
    entries->deleteAll();
    next = sequence + 1;
    if (last) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

pid_t start(int (*run)(const fs::path&, int, int), const fs::path& dir, int a, int b) {
  pid_t child = fork();
  if (child == 0) {
    std::fflush(nullptr);
    _exit(run(dir, a, b));
  }
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  int writers = 4, each = 250, single = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--writers") == 0) writers = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--each") == 0) each = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--single") == 0) single = std::max(1, std::atoi(argv[i + 1]));
  }
  fs::path dir = fs::temp_directory_path() / ("konferra-comments-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir / "QORVCT.CFG");
  std::int32_t position = 0;
  {
    ScriptedMessageBoxes boxes;
    boxes.answer(IDYES);  // make the database
    Session s(dir, 1, true);
    if (s.store.getError() != 0 || s.manager.status() != 0) {
      std::fprintf(stderr, "comments: the database could not be made (%d, %d)\n", s.store.getError(),
                   s.manager.status());
      return 2;
    }
    std::unique_ptr<Conference> home = s.manager.getRootConf();
    for (int t = 0; home && t <= writers; ++t) {
      std::unique_ptr<Conference> made = s.manager.createConf(
          VString(t == 0 ? "Shared" : "Writer " + std::to_string(t)), home.get(), VString("BENCH"));
      if (!made) {
        std::fprintf(stderr, "comments: a topic could not be made (%d)\n", s.manager.status());
        return 2;
      }
      const CHandle& h = made->handle();
      gTopics.emplace_back(h.itemNumber, h.first, h.second, h.third);
    }
    if (gTopics.size() != static_cast<std::size_t>(writers) + 1) return 2;
    position = s.manager.lastLogSeqno();
  }

  // No process shares an open database with another: each opens its own.
  pid_t poll = start(poller, dir, position, 0);
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) children.push_back(start(writer, dir, w, each));
  int failedProcesses = 0;
  auto reap = [&](std::vector<pid_t>& processes) {
    for (pid_t child : processes) {
      int status = 0;
      waitpid(child, &status, 0);
      failedProcesses += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    processes.clear();
  };
  reap(children);
  // The fairness case, with the writer numbers after the others'.
  const int steady = writers, lone = writers + 1;
  children.push_back(start(steadyWriter, dir, steady, 0));
  children.push_back(start(singleWriter, dir, lone, single));
  reap(children);
  std::ofstream(dir / "done").put('\n');
  int pollStatus = 0;
  waitpid(poll, &pollStatus, 0);
  failedProcesses += !(WIFEXITED(pollStatus) && WEXITSTATUS(pollStatus) == 0);

  // What the writers were told.
  std::map<std::int32_t, std::map<std::int32_t, std::string>> told;  // topic -> number -> text
  std::vector<double> addMs;
  double worstWait = 0;
  int added = 0, duplicated = 0, refused = 0;
  for (int w = 0; w <= lone; ++w) {
    std::ifstream in(dir / ("writer-" + std::to_string(w)));
    std::int32_t topic = 0, i = 0, n = 0;
    double ms = 0;
    while (in >> topic >> i >> n >> ms) {
      if (w < writers) addMs.push_back(ms);
      if (w == lone) worstWait = std::max(worstWait, ms);
      if (n <= 0) {
        ++refused;
        continue;
      }
      ++added;
      if (!told[topic].emplace(n, commentText(w, i)).second) ++duplicated;
    }
  }

  ScriptedMessageBoxes quiet;
  Session s(dir, 2);
  int lost = 0;
  bool numbersOk = true;
  std::vector<double> readMs;
  for (const CHandle& handle : gTopics) {
    std::unique_ptr<Conference> topic = s.manager.getConf(handle);
    if (!topic) {
      numbersOk = false;
      continue;
    }
    const auto& expected = told[handle.itemNumber];
    std::int32_t last = topic->lastAppendNumber();
    numbersOk =
        numbersOk && last == static_cast<std::int32_t>(expected.size()) && topic->firstAppendNumber() == (last ? 1 : 0);
    std::set<std::int32_t> held;
    for (std::int32_t from = 1; from <= last; from += 100) {
      auto begin = Clock::now();
      std::unique_ptr<VOrdCollect> comments = topic->getAppends(from, from + 99);
      if (!comments) {
        numbersOk = false;
        continue;
      }
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
      if (!comments->isEmpty()) readMs.push_back(ms * 100.0 / static_cast<double>(comments->count()));
      for (VObject* c : *comments) {
        auto* comment = static_cast<CAppend*>(c);
        held.insert(comment->number());
        auto it = expected.find(comment->number());
        if (it == expected.end() || it->second != firstText(*comment)) numbersOk = false;
      }
      freeWithContents(comments.release());
    }
    numbersOk = numbersOk && held.size() == static_cast<std::size_t>(last);
    for (const auto& [n, text] : expected) lost += held.count(n) == 0;
  }

  int logEntries = 0;
  std::int32_t sequence = 0;
  if (std::unique_ptr<VOrdCollect> log = s.manager.readLog(sequence)) {
    for (VObject* e : *log) logEntries += static_cast<ConfLog*>(e)->type == kLogAppend;
    log->deleteAll();
  }
  int events = 0;
  for (std::unique_ptr<VObject> e = s.store.getFirst(kQueueFile + 1, kQueueFile, 4, false); e;
       e = s.store.getNext(kQueueFile + 1, kQueueFile, 4)) {
    events += e->isKindOf(CUpdateEvent::classRecord());
  }
  std::multiset<std::int32_t> seen;
  {
    std::ifstream in(dir / "poller");
    for (std::int32_t q = 0; in >> q;) seen.insert(q);
  }
  std::set<std::int32_t> seenOnce(seen.begin(), seen.end());
  bool pollerOk = seenOnce.size() == seen.size();

  std::printf(
      "comments: writers=%d added=%d lost=%d duplicated=%d numbers_ok=%s log_entries=%d events=%d poller_seen=%zu "
      "add_ms_median=%.1f add_ms_p99=%.1f read_ms_per_100=%.1f fair_worst_wait_ms=%.1f\n",
      writers, added, lost, duplicated, numbersOk ? "yes" : "no", logEntries, events, seen.size(),
      percentile(addMs, 0.5), percentile(addMs, 0.99), percentile(readMs, 0.5), worstWait);
  fs::remove_all(dir);
  bool ok = failedProcesses == 0 && refused == 0 && lost == 0 && duplicated == 0 && numbersOk && logEntries == added &&
            events == added && pollerOk && static_cast<int>(seen.size()) == added;
  return ok ? 0 : 1;
}
