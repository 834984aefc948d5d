// Word index against SQLite FTS5 on real text: the Debian changelogs under
// /usr/share/doc, each changelog entry one comment, topics of 500 comments;
// where the changelogs hold fewer entries than asked for, they are taken
// again with every other word changed.
// Each topic's comments are indexed as the index job takes a backlog,
// several to a durable commit; FTS5 takes them one by one, one durable
// commit each, as an index kept up with every comment would; both with the
// same words (the indexer's split, upper-cased, stop words left out). Then
// both answer the same queries (single words, AND, OR, NOT, a phrase, a
// wildcard), drawn from the corpus with a fixed seed; the topics answer
// each twice, without dates and with the search dialog's dates (the year
// up to now). The phrase rule is applied to the FTS5 answers as the topics
// apply it to theirs. Prints one line; the exit code is 1 when any query's
// results differ. Last, one comment of distinct words alone, the size of
// --big-kb, is indexed as a new comment is, with how often it reported.
//
//   search [--comments N] [--queries N] [--big-kb N]    (defaults 100000, 200 and 1024)

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchcorpus.h"
#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "platform/benchsql/sqlitefts.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/search/tsrchablestr.h"

using benchcorpus::commentOf;
using benchcorpus::hex;
using benchcorpus::wordsOf;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Hit = std::pair<std::int32_t, std::int32_t>;  // topic, comment

constexpr std::size_t kTopicSize = 500;
// What CTest counts as a skip (SKIP_RETURN_CODE) rather than a pass.
constexpr int kSkipped = 77;

bool plainWord(const std::string& upper, const TStopWordSet& stop) {
  if (upper.size() < 3 || upper.size() > 20 || stop.contains(upper)) return false;
  if (upper == "AND" || upper == "OR" || upper == "NOT") return false;
  return std::all_of(upper.begin(), upper.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string lower(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

struct Query {
  std::string typed;                // as the search dialog takes it
  std::string fts;                  // the same for FTS5
  std::vector<std::string> phrase;  // words the FTS5 answers must stand near
};

// Counts the indexer's reports, as the index job takes them.
class Reports : public VObject {
 public:
  std::int32_t report(std::int32_t) {
    ++count;
    return 1;
  }
  int count = 0;
};

// Distinct words of six letters, blank-separated, up to `bytes`.
std::string distinctWords(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 8);
  for (std::uint32_t n = 0; text.size() + 7 <= bytes; ++n) {
    std::uint32_t rest = n;
    for (int i = 0; i < 6; ++i, rest /= 26) text += static_cast<char>('a' + rest % 26);
    text += ' ';
  }
  return text;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t wanted = 100000, queryCount = 200, bigKb = 1024;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--comments") == 0) wanted = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    if (std::strcmp(argv[i], "--queries") == 0)
      queryCount = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    if (std::strcmp(argv[i], "--big-kb") == 0) bigKb = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
  }
  std::vector<std::string> texts = benchcorpus::entries(wanted);
  if (texts.empty()) {
    std::printf("search: skipped, no Debian changelogs under /usr/share/doc\n");
    return kSkipped;
  }
  benchcorpus::Database db("search");
  if (!db.ok()) return 2;
  TDbCtree& store = *db.store;
  ConfMgrFuncCtree& manager = *db.manager;
  const fs::path& dir = db.dir;
  const TStopWordSet& stop = manager.stopWords();

  // The comments go into their topics first; indexing is what is timed.
  std::unique_ptr<Conference> home = manager.getRootConf();
  std::vector<std::unique_ptr<Conference>> topics;
  std::vector<Hit> placed;  // per text: topic number, comment number
  // Untimed, so a topic's comments go in with one commit.
  for (std::size_t first = 0; first < texts.size(); first += kTopicSize) {
    topics.push_back(
        manager.createConf(VString("Changelogs " + std::to_string(topics.size() + 1)), home.get(), VString("BENCH")));
    if (!topics.back()) return 2;
    TDbBatch batch(store);
    for (std::size_t i = first; i < std::min(texts.size(), first + kTopicSize); ++i) {
      std::int32_t number = topics.back()->addAppend(commentOf(texts[i]));
      if (number <= 0) return 2;
      placed.emplace_back(topics.back()->number(), number);
    }
    if (batch.commit() != 0) return 2;
  }

  auto start = Clock::now();
  for (std::size_t t = 0; t < topics.size(); ++t) {
    std::vector<std::int32_t> numbers;
    for (std::size_t i = t * kTopicSize; i < std::min(texts.size(), (t + 1) * kTopicSize); ++i)
      numbers.push_back(placed[i].second);
    topics[t]->indexAppends(numbers, nullptr);
  }
  double indexSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  SqliteFts fts((dir / "fts5.db").string());
  if (!fts.ok()) return 2;
  start = Clock::now();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!fts.add(placed[i].first, placed[i].second, benchcorpus::tokensOf(texts[i], stop))) return 2;
  }
  double ftsSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  // The queries, each kind in turn.
  std::mt19937 random(20261222);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto plainWordOf = [&](std::size_t text) -> std::string {
    std::vector<std::string> words = wordsOf(texts[text], true, &stop);
    std::vector<std::string> plain;
    for (const std::string& w : words) {
      if (plainWord(w, stop)) plain.push_back(w);
    }
    return plain.empty() ? std::string() : plain[pick(plain.size())];
  };
  std::vector<Query> queries;
  while (queries.size() < queryCount) {
    std::size_t text = pick(texts.size());
    std::string a = plainWordOf(text), b = plainWordOf(pick(texts.size()));
    if (a.empty() || b.empty()) continue;
    switch (queries.size() % 6) {
      case 0:
        queries.push_back({lower(a), "\"" + hex(a) + "\"", {}});
        break;
      case 1: {
        std::string c = plainWordOf(text);
        queries.push_back({lower(a) + " AND " + lower(c), "\"" + hex(a) + "\" AND \"" + hex(c) + "\"", {}});
        break;
      }
      case 2:
        queries.push_back({lower(a) + " OR " + lower(b), "\"" + hex(a) + "\" OR \"" + hex(b) + "\"", {}});
        break;
      case 3:
        if (a == b) continue;
        queries.push_back({lower(a) + " NOT " + lower(b), "\"" + hex(a) + "\" NOT \"" + hex(b) + "\"", {}});
        break;
      case 4: {
        // Two words that stand side by side in the text.
        std::vector<std::string> all = wordsOf(texts[text], false, nullptr);
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
          if (plainWord(all[i], stop) && plainWord(all[i + 1], stop) && all[i] != all[i + 1]) at.push_back(i);
        }
        if (at.empty()) continue;
        std::size_t i = at[pick(at.size())];
        queries.push_back({lower(all[i]) + " " + lower(all[i + 1]),
                           "\"" + hex(all[i]) + "\" AND \"" + hex(all[i + 1]) + "\"",
                           {lower(all[i]), lower(all[i + 1])}});
        break;
      }
      default:
        if (a.size() < 5) continue;
        queries.push_back({lower(a.substr(0, 4)) + "*", "\"" + hex(a.substr(0, 4)) + "\"*", {}});
        break;
    }
  }

  std::map<Hit, std::size_t> where;
  for (std::size_t i = 0; i < placed.size(); ++i) where.emplace(placed[i], i);
  std::vector<double> ours, oursDated, theirs;
  int equal = 0;
  // The dialog's dates: the year up to now, which holds every comment.
  const long now = static_cast<long>(std::time(nullptr));
  const std::string dated = " SD=" + std::to_string(now - 365L * 24 * 3600) + " ED=" + std::to_string(now + 60);
  auto answer = [&](const std::string& query, std::vector<double>& took) {
    auto began = Clock::now();
    std::set<Hit> mine;
    std::unique_ptr<TString> compiled = manager.makeQuery(TString(query));
    if (std::unique_ptr<TSortedIntegerArray> candidates = manager.evalQuery(*compiled)) {
      for (std::int32_t k = 0; k < candidates->count(); ++k) {
        std::int32_t number = candidates->at(k);
        Conference* topic = nullptr;
        for (auto& t : topics) {
          if (t->number() == number) topic = t.get();
        }
        if (!topic) continue;
        if (std::unique_ptr<TSortedIntegerArray> found = topic->search(*compiled)) {
          for (std::int32_t j = 0; j < found->count(); ++j) mine.emplace(number, found->at(j));
        }
      }
    }
    took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    return mine;
  };
  for (const Query& q : queries) {
    // Whichever runs second finds the records read by the first: the two
    // take turns at running first.
    bool datedFirst = (&q - queries.data()) % 2 != 0;
    std::set<Hit> mineDated;
    if (datedFirst) mineDated = answer("T=~" + q.typed + "~ K=I" + dated, oursDated);
    std::set<Hit> mine = answer("T=~" + q.typed + "~ K=I", ours);
    if (!datedFirst) mineDated = answer("T=~" + q.typed + "~ K=I" + dated, oursDated);

    auto began = Clock::now();
    std::vector<Hit> rows;
    if (!fts.match(q.fts, rows)) std::fprintf(stderr, "search: FTS5 refused %s\n", q.fts.c_str());
    std::set<Hit> other;
    VOrdCollect phrase;
    for (const std::string& w : q.phrase) phrase.add(new VString(w));
    for (const Hit& row : rows) {
      if (!q.phrase.empty()) {
        auto index = where.find(row);
        if (index == where.end()) continue;
        std::int32_t item = 0, offset = 0;
        if (commentOf(texts[index->second])->findPhrase(phrase, 2, false, false, true, item, offset) != 0) continue;
      }
      other.insert(row);
    }
    phrase.deleteAll();
    theirs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    if (mine == other && mineDated == other) {
      ++equal;
    } else {
      std::fprintf(stderr, "search: \"%s\" gives %zu here (%zu dated) and %zu in FTS5\n", q.typed.c_str(), mine.size(),
                   mineDated.size(), other.size());
    }
  }

  // One big comment in a topic of its own, indexed as the index job does.
  std::unique_ptr<Conference> big = manager.createConf(VString("Big comment"), home.get(), VString("BENCH"));
  if (!big) return 2;
  std::string bigText = distinctWords(bigKb * 1024);
  std::int32_t bigNumber = big->addAppend(commentOf(bigText));
  if (bigNumber <= 0) return 2;
  const std::size_t bigWords = bigText.size() / 7;
  Reports reports;
  start = Clock::now();
  big->indexAppend(bigNumber, std::bind_front(&Reports::report, &reports));
  double bigSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The last word written must be found, or the figure means nothing.
  std::string lastWord = bigText.substr(bigText.size() - 7, 6);
  std::unique_ptr<TString> lastQuery = manager.makeQuery(TString("T=~" + lastWord + "~ K=I"));
  std::unique_ptr<TSortedIntegerArray> lastFound = big->search(*lastQuery);
  bool bigIndexed = lastFound && lastFound->count() == 1 && lastFound->at(0) == bigNumber;
  if (!bigIndexed) std::fprintf(stderr, "search: the big comment's last word \"%s\" is not found\n", lastWord.c_str());
  big.reset();

  topics.clear();
  home.reset();
  double queryMs = median(ours), datedMs = median(oursDated), ftsQueryMs = median(theirs);
  std::printf(
      "search: comments=%zu index_s=%.2f fts5_index_s=%.2f index_ratio=%.2f query_ms_median=%.3f "
      "dated_query_ms_median=%.3f fts5_query_ms_median=%.3f query_ratio=%.2f dated_query_ratio=%.2f "
      "results_equal=%d/%zu big_comment_kb=%zu big_comment_words=%zu big_comment_index_s=%.2f "
      "big_comment_reports=%d\n",
      texts.size(), indexSeconds, ftsSeconds, ftsSeconds > 0 ? indexSeconds / ftsSeconds : 0.0, queryMs, datedMs,
      ftsQueryMs, ftsQueryMs > 0 ? queryMs / ftsQueryMs : 0.0, ftsQueryMs > 0 ? datedMs / ftsQueryMs : 0.0, equal,
      queries.size(), bigKb, bigWords, bigSeconds, reports.count);
  return static_cast<std::size_t>(equal) == queries.size() && bigIndexed ? 0 : 1;
}
