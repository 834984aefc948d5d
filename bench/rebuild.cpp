// Rebuilds the word index of one topic against FTS5's rebuild of the same
// words: the topic's comments are the first changelog entries (as the
// search benchmark takes them), indexed once as the index job does; then
// the topic's index is rebuilt from its comments, and FTS5's from its
// stored rows. Afterwards both answer the same single words, drawn from
// the comments with a fixed seed. Prints one line; the exit code is 1 when
// any word's answers differ.
//
//   rebuild [--comments N] [--words N]    (defaults 5000 and 200)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/benchcorpus.h"
#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "platform/benchsql/sqlitefts.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/search/tsrchablestr.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What CTest counts as a skip (SKIP_RETURN_CODE) rather than a pass.
constexpr int kSkipped = 77;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  std::size_t wanted = 5000, wordCount = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--comments") == 0) wanted = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    if (std::strcmp(argv[i], "--words") == 0) wordCount = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
  }
  std::vector<std::string> texts = benchcorpus::entries(wanted);
  if (texts.empty()) {
    std::printf("rebuild: skipped, no Debian changelogs under /usr/share/doc\n");
    return kSkipped;
  }
  benchcorpus::Database db("rebuild");
  if (!db.ok()) return 2;
  TDbCtree& store = *db.store;
  ConfMgrFuncCtree& manager = *db.manager;
  const TStopWordSet& stop = manager.stopWords();
  std::unique_ptr<Conference> home = manager.getRootConf();
  std::unique_ptr<Conference> topic = manager.createConf(VString("Changelogs"), home.get(), VString("BENCH"));
  if (!topic) return 2;
  std::vector<std::int32_t> numbers;
  {
    TDbBatch batch(store);
    for (const std::string& text : texts) {
      std::int32_t number = topic->addAppend(benchcorpus::commentOf(text));
      if (number <= 0) return 2;
      numbers.push_back(number);
    }
    if (batch.commit() != 0) return 2;
  }
  topic->indexAppends(numbers, nullptr);

  SqliteFts fts((db.dir / "fts5.db").string());
  if (!fts.ok()) return 2;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!fts.add(topic->number(), numbers[i], benchcorpus::tokensOf(texts[i], stop))) return 2;
  }

  auto start = Clock::now();
  int rebuilt = topic->reindex(nullptr);
  double ourSeconds = secondsSince(start);
  start = Clock::now();
  bool ftsRebuilt = fts.rebuild();
  double ftsSeconds = secondsSince(start);
  if (rebuilt != 0 || !ftsRebuilt) {
    std::fprintf(stderr, "rebuild: a rebuild failed (%d here, %s in FTS5)\n", rebuilt, ftsRebuilt ? "none" : "one");
    return 1;
  }

  // Words of the comments, each asked of both rebuilt indexes.
  std::mt19937 random(20261227);
  std::set<std::string> asked;
  for (int tries = 0; asked.size() < wordCount && tries < 100 * static_cast<int>(wordCount); ++tries) {
    std::vector<std::string> words = benchcorpus::wordsOf(texts[random() % texts.size()], true, &stop);
    if (words.empty()) continue;
    const std::string& word = words[random() % words.size()];
    // Plain words only: the search dialog's own operators and patterns aside.
    bool plain = word.size() >= 3 && word != "AND" && word != "OR" && word != "NOT" &&
                 std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    if (plain) asked.insert(word);
  }
  std::size_t equal = 0;
  for (const std::string& word : asked) {
    std::string typed = word;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::set<std::int32_t> mine, theirs;
    std::unique_ptr<TString> query = manager.makeQuery(TString("T=~" + typed + "~ K=I"));
    if (std::unique_ptr<TSortedIntegerArray> found = topic->search(*query)) {
      for (std::int32_t j = 0; j < found->count(); ++j) mine.insert(found->at(j));
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    fts.match("\"" + benchcorpus::hex(word) + "\"", rows);
    for (const auto& row : rows) theirs.insert(row.second);
    if (mine == theirs) {
      ++equal;
    } else {
      std::fprintf(stderr, "rebuild: \"%s\" gives %zu here and %zu in FTS5\n", typed.c_str(), mine.size(),
                   theirs.size());
    }
  }

  topic.reset();
  home.reset();
  std::printf("rebuild: comments=%zu rebuild_s=%.3f fts5_rebuild_s=%.3f rebuild_ratio=%.2f results_equal=%zu/%zu\n",
              texts.size(), ourSeconds, ftsSeconds, ftsSeconds > 0 ? ourSeconds / ftsSeconds : 0.0, equal,
              asked.size());
  return equal == asked.size() && !asked.empty() ? 0 : 1;
}
