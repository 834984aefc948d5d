/*
 * Builds benchmark input in two independent parts. For text, entries() lists the changelogs,
 * unzips each, cuts it into entries and, when they run short, adds altered copies of those already
 * found. wordsOf() then splits a text with the indexer's own splitter, and tokensOf() passes those
 * words through hex() to make one line of tokens. Database stacks a store, a server over it and a
 * manager over that in a temporary directory, which its destructor takes down in reverse.
 */
#include "bench/benchcorpus.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "store/search/tsrchablestr.h"
#include "store/topics/cappend.h"

namespace benchcorpus {

namespace {

namespace fs = std::filesystem;

std::string gunzip(const fs::path& path) {
  std::string text;
  gzFile in = gzopen(path.c_str(), "rb");
  // A file that can't be opened yields an empty text, and so no entries.
  if (!in) return text;
  char buffer[65536];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  gzclose(in);
  return text;
}

// Changelog entries: from a heading line at the margin to its " -- " line.
void readEntries(const std::string& text, std::size_t wanted, std::vector<std::string>& entries) {
  std::string entry;
  std::size_t at = 0;
  while (at < text.size() && entries.size() < wanted) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Between entries, blank and indented lines are skipped; once a heading has begun an entry,
    // they belong to it. An entry still open when the text ends is dropped.
    if (entry.empty() && (line.empty() || line[0] == ' ')) continue;
    entry += line + "\n";
    if (line.rfind(" -- ", 0) == 0) {
      entries.push_back(std::move(entry));
      entry.clear();
    }
  }
}

// Every other word of the text with its letters moved `shift` places on.
std::string shifted(std::string text, int shift) {
  bool inWord = false, changing = false;
  int words = 0;
  for (char& c : text) {
    auto u = static_cast<unsigned char>(c);
    bool letter = std::isalpha(u) != 0 && u < 0x80;
    if ((letter || std::isdigit(u)) && u < 0x80) {
      // Words count from 0 and the odd ones change, so "one two three" alters only "two". A run of
      // digits counts as a word but keeps its digits.
      if (!inWord) changing = words++ % 2 == 1;
      inWord = true;
      if (changing && letter) {
        char base = std::isupper(u) ? 'A' : 'a';
        // Wraps within the alphabet: 'y' moved by 3 is (24 + 3) % 26 = 1, 'b'.
        c = static_cast<char>(base + (c - base + shift) % 26);
      }
    } else {
      inWord = false;
    }
  }
  return text;
}

}  // namespace

Database::Database(const std::string& name)
    : dir(fs::temp_directory_path() / ("konferra-" + name + "-" + std::to_string(getpid()))) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir / "QORVCT.CFG");
  // Queued before the store opens, since opening it raises the question.
  boxes.answer(IDYES);
  store = std::make_unique<TDbCtree>(VString((dir / "QORVCT.CFG").string()), nullptr);
  server = std::make_unique<BenchServer>(*store, 1);
  manager = std::make_unique<ConfMgrFuncCtree>(VString("CONFMGR"), server.get(), true);
}

Database::~Database() {
  // The manager points to the server and the server refers to the store, so each goes before what
  // it uses, and the files last.
  manager.reset();
  server.reset();
  store.reset();
  fs::remove_all(dir);
}

bool Database::ok() const {
  if (store->getError() == 0 && manager->status() == 0) return true;
  std::fprintf(stderr, "the database could not be made in %s\n", dir.c_str());
  return false;
}

std::vector<std::string> entries(std::size_t wanted) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& dir : fs::directory_iterator("/usr/share/doc", ignored)) {
    fs::path log = dir.path() / "changelog.Debian.gz";
    if (fs::is_regular_file(log, ignored)) files.push_back(log);
  }
  // Directory order is unspecified; sorting keeps the corpus the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<std::string> found;
  for (const fs::path& file : files) {
    readEntries(gunzip(file), wanted, found);
    if (found.size() >= wanted) break;
  }
  const std::size_t original = found.size();
  // Without a single real entry there is nothing to repeat, and the loop would never end.
  for (int round = 1; original > 0 && found.size() < wanted; ++round) {
    // Copies are made from the originals only, so shifts don't add up over the rounds.
    for (std::size_t i = 0; i < original && found.size() < wanted; ++i) found.push_back(shifted(found[i], round));
  }
  return found;
}

std::unique_ptr<CAppend> commentOf(const std::string& text) {
  auto comment = std::make_unique<CAppend>();
  auto content = std::make_unique<VOrdCollect>();
  content->add(new VString(text));
  comment->insertPart(CAppend::kContent, std::move(content));
  return comment;
}

std::vector<std::string> wordsOf(const std::string& text, bool unique, const TStopWordSet* stop) {
  TSrchableStr searchable(text);
  VOrdCollect list;
  searchable.addWords(&list, unique, true, stop);
  std::vector<std::string> words;
  for (std::size_t i = 0; i < list.count(); ++i) {
    words.push_back(TSrchableStr::indexedWord(static_cast<const VString*>(list.at(i))->str()));
  }
  list.deleteAll();
  return words;
}

std::string hex(const std::string& word) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, so that bytes from 128 up give valid digit indexes. "az" becomes "617a", which still
  // begins with "61", the token of "a".
  for (unsigned char c : word) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string tokensOf(const std::string& text, const TStopWordSet& stop) {
  std::string tokens;
  for (const std::string& word : wordsOf(text, true, &stop)) tokens += hex(word) + " ";
  return tokens;
}

}  // namespace benchcorpus
