// The text the word-index benchmarks index: the Debian changelogs under
// /usr/share/doc, one changelog entry a comment, and the words as the
// indexer takes them, also as the ready tokens FTS5 is given.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchserver.h"
#include "foundation/database/tdbctree.h"
#include "platform/win/winmsgbox.h"
#include "store/manager/confmgrfuncctree.h"

class CAppend;
class TStopWordSet;

namespace benchcorpus {

// A fresh database in a temporary directory of this name and process,
// with the conference manager over it; removed with it.
struct Database {
  explicit Database(const std::string& name);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // Made and opened; else the reason is on the standard error.
  bool ok() const;

  std::filesystem::path dir;
  ScriptedMessageBoxes boxes;  // the question whether to make it, answered yes
  std::unique_ptr<TDbCtree> store;
  std::unique_ptr<BenchServer> server;
  std::unique_ptr<ConfMgrFuncCtree> manager;
};

// Up to `wanted` entries. Where the changelogs hold fewer, they are taken
// again, each round with every other word's letters shifted by the round,
// so that the repeats add words of their own as new comments would.
std::vector<std::string> entries(std::size_t wanted);

// A comment of one text item.
std::unique_ptr<CAppend> commentOf(const std::string& text);

// The words as the indexer takes them, in text order; `unique` keeps each once.
std::vector<std::string> wordsOf(const std::string& text, bool unique, const TStopWordSet* stop);

// A word as one token of hex digits for FTS5, so that both indexes split
// the text alike and a prefix stays a prefix.
std::string hex(const std::string& word);

// The tokens FTS5 is given for a text: its unique words, as hex, blank-separated.
std::string tokensOf(const std::string& text, const TStopWordSet& stop);

}  // namespace benchcorpus
