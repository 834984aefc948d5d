// Verifies the master dictionary: words entered once per topic with ids
// from the file's serial numbers, wildcard look-ups, the compilation of a
// search text into word terms, the topics a query names, and recreation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/store/support/installed.h"
#include "tests/support/child.h"
#include "store/search/cdictitem.h"
#include "store/topics/conference.h"
#include "store/manager/confmgrfuncctree.h"

namespace {

class Dictionary : public InstalledServer {
 protected:
  void SetUp() override {
    InstalledServer::SetUp();
    manager_ = static_cast<ConfMgrFuncCtree*>(server_->manager());
    root_ = manager_->getRootConf();
    red_ = manager_->createConf(VString("Red"), root_.get(), VString());
    blue_ = manager_->createConf(VString("Blue"), root_.get(), VString());
  }
  void TearDown() override {
    red_.reset();
    blue_.reset();
    root_.reset();
    InstalledServer::TearDown();
  }
  std::int32_t add(const char* word, const Conference& topic) {
    VString w(word);
    return manager_->addDictWord(w, topic);
  }
  // Enters the words for Red, each as word by word would: its id the
  // dictionary's, the one it had before (0 for a new word) kept, with the
  // topic; entered again, nothing is new and no id changes.
  void expectEnteredAsWordByWord(const std::vector<std::string>& words, const std::vector<std::int32_t>& before) {
    std::vector<std::int32_t> ids(words.size(), -1);
    std::vector<bool> fresh(words.size(), false);
    ASSERT_TRUE(manager_->addDictWords(words, 0, words.size(), *red_, ids, fresh));
    for (std::size_t i = 0; i < words.size(); ++i) {
      SCOPED_TRACE(words[i]);
      auto item = manager_->getDictItem(VString(words[i]));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(ids[i], item->id());
      if (before[i] != 0) {
        EXPECT_EQ(ids[i], before[i]);
      }
      EXPECT_EQ(fresh[i], before[i] == 0);
      EXPECT_GE(item->topics()->indexOf(red_->number()), 0) << "with the topic";
    }
    std::vector<std::int32_t> again(words.size(), -1);
    std::vector<bool> againFresh(words.size(), true);
    ASSERT_TRUE(manager_->addDictWords(words, 0, words.size(), *red_, again, againFresh));
    EXPECT_EQ(again, ids);
    EXPECT_EQ(againFresh, std::vector<bool>(words.size(), false));
  }
  ConfMgrFuncCtree* manager_ = nullptr;
  std::unique_ptr<Conference> root_, red_, blue_;
};

TEST_F(Dictionary, AWordIsEnteredOncePerTopicWithOneId) {
  std::int32_t first = add("BUDGET", *red_);
  ASSERT_GT(first, 0);
  EXPECT_EQ(add("BUDGET", *red_), first);
  EXPECT_EQ(add("BUDGET", *blue_), first);
  auto item = manager_->getDictItem(VString("BUDGET"));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->topics(), nullptr);
  EXPECT_EQ(item->topics()->count(), 2);
  EXPECT_NE(add("REPORT", *red_), first) << "each word its own id";

  VString longWord(std::string(40, 'X'));
  ASSERT_GT(manager_->addDictWord(longWord, *red_), 0);
  EXPECT_EQ(longWord.length(), 32u) << "the caller's word is cut";
  EXPECT_NE(manager_->getDictItem(VString(std::string(32, 'X'))), nullptr);
}

TEST_F(Dictionary, ARunOfWordsIsEnteredAsWordByWord) {
  // Words already there (some with this topic, some not) lie between new
  // ones, at the ends, in runs, and alike in their first 32 characters.
  std::int32_t cat = add("CAT", *red_);
  std::int32_t dog = add("DOG", *blue_);
  std::int32_t emu = add("EMU", *blue_);
  std::int32_t yak = add("YAK", *red_);
  const std::string longA = std::string(32, 'L') + "A", longB = std::string(32, 'L') + "B";
  // Not in key order, as a caller may give them.
  const std::vector<std::string> words = {"ZEBRA", "ANT", "CAT", "COW", "DOG", "EMU", "EEL",
                                          longB,   "FOX", longA, "YAK", "BEE", "DOG", "AARDVARK"};
  std::vector<std::int32_t> ids(words.size() + 1, -1);
  std::vector<bool> fresh(words.size() + 1, true);
  ASSERT_TRUE(manager_->addDictWords(words, 0, words.size(), *red_, ids, fresh));
  EXPECT_EQ(ids.back(), -1) << "positions outside the run stay as they were";
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    std::string cut = words[i].substr(0, 32);
    auto item = manager_->getDictItem(VString(cut));
    ASSERT_NE(item, nullptr) << "every word is in the dictionary";
    EXPECT_EQ(ids[i], item->id());
    ASSERT_NE(item->topics(), nullptr);
    EXPECT_GE(item->topics()->indexOf(red_->number()), 0) << "with the topic";
  }
  EXPECT_EQ(ids[2], cat);
  EXPECT_EQ(ids[4], dog);
  EXPECT_EQ(ids[12], dog);
  EXPECT_EQ(ids[5], emu);
  EXPECT_EQ(ids[10], yak);
  EXPECT_EQ(ids[7], ids[9]) << "words alike in their first 32 characters are one word";
  const std::vector<bool> wasNew = {true, true, false, true,  false, false, true,
                                    true, true, false, false, true,  false, true};
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Of the two long words, whichever went in first was the new one.
    if (i == 7 || i == 9) continue;
    EXPECT_EQ(fresh[i], wasNew[i]) << words[i];
  }
  EXPECT_NE(fresh[7], fresh[9]) << "one of the long words was new, the other the same word";
  std::set<std::int32_t> distinct(ids.begin(), ids.end() - 1);
  EXPECT_EQ(distinct.size(), 12u) << "each other word its own id";
  auto blue = manager_->getDictItem(VString("EMU"));
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->topics()->count(), 2) << "a word there already keeps its topics";

  // Entered again, nothing is new and no id changes.
  std::vector<std::int32_t> again(words.size(), -1);
  std::vector<bool> againFresh(words.size(), true);
  ASSERT_TRUE(manager_->addDictWords(words, 0, words.size(), *red_, again, againFresh));
  EXPECT_EQ(again, std::vector<std::int32_t>(ids.begin(), ids.end() - 1));
  EXPECT_EQ(againFresh, std::vector<bool>(words.size(), false));
}

// Runs of words that begin alike are read by walking the dictionary where
// the walk passes few words of other topics, and word by word where it
// passes many: either way each word comes out as word by word.
TEST_F(Dictionary, ARunOfWordsBeginningAlikeIsEnteredAsWordByWord) {
  struct Case {
    const char* name;
    const char* prefix;
    int othersBetween;  // words of the other topic only, after each of the run's
  } cases[] = {{"the run is most of its letters' words", "WA", 0},
               {"many words of another topic lie between", "WB", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words;
    std::vector<std::int32_t> before;  // the id there before, or 0 for a new word
    for (int i = 0; i < 40; ++i) {
      std::string word = c.prefix + std::to_string(100 + i);
      for (int k = 0; k < c.othersBetween; ++k) ASSERT_GT(add((word + "Z" + std::to_string(k)).c_str(), *blue_), 0);
      // In turn: held with this topic, held with the other only, new.
      before.push_back(i % 3 == 0 ? add(word.c_str(), *red_) : i % 3 == 1 ? add(word.c_str(), *blue_) : 0);
      words.push_back(word);
    }
    expectEnteredAsWordByWord(words, before);
    for (std::size_t i = 0; i < words.size(); ++i) {
      auto item = manager_->getDictItem(VString(words[i]));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->topics()->count(), i % 3 == 1 ? 2 : 1) << words[i];
    }
  }
}

// Once the walks have found mostly the words looked for, the words of one
// first byte are walked together, short runs of two bytes among them, and
// still each word comes out as word by word, also with words of another
// topic, and words with the same first byte already walked, before them.
TEST_F(Dictionary, WordsOfOneFirstByteWalkedTogetherAreEnteredAsWordByWord) {
  std::vector<std::string> words;
  std::vector<std::int32_t> before;  // the id there before, or 0 for a new word
  auto word = [&](const std::string& text, int kind) {
    before.push_back(kind == 0 ? add(text.c_str(), *red_) : kind == 1 ? add(text.c_str(), *blue_) : 0);
    words.push_back(text);
  };
  // A dense start: a long run, all with this topic.
  for (int i = 0; i < 80; ++i) word("MA" + std::to_string(100 + i), 0);
  // Short runs of one first byte, between other topics' words, in turn
  // held with this topic, with the other only, and new.
  for (char second = 'A'; second <= 'Z'; ++second) {
    for (int k = 0; k < 2; ++k) {
      ASSERT_GT(add((std::string("Q") + second + std::to_string(k) + "OTHER").c_str(), *blue_), 0);
      word(std::string("Q") + second + std::to_string(k), (second + k) % 3);
    }
  }
  // A first byte with one long run, then short ones after it.
  for (int i = 0; i < 10; ++i) word("TA" + std::to_string(i), i % 3);
  for (char second = 'B'; second <= 'H'; ++second) word(std::string("T") + second, second % 3);
  expectEnteredAsWordByWord(words, before);
}

TEST_F(Dictionary, LookUpsWithAndWithoutWildcards) {
  std::int32_t cat = add("CAT", *red_);
  std::int32_t cats = add("CATS", *red_);
  add("DOG", *blue_);
  struct Case {
    const char* pattern;
    std::string expected;
  } cases[] = {
      {"CAT", std::to_string(cat)},
      {"CA*", std::to_string(cat) + "`CAT`" + std::to_string(cats) + "`CATS"},
      {"C?T", std::to_string(cat) + "`CAT"},
      {"BIRD", ""},
      {"B*", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(manager_->lookupWord(TString(c.pattern))->str(), c.expected) << c.pattern;
  std::string all = manager_->lookupWord(TString("*"))->str();
  for (const char* word : {"CAT", "CATS", "DOG"}) EXPECT_NE(all.find(word), std::string::npos) << word;
  std::unique_ptr<VOrdCollect> words = manager_->listDictWords(VString("CA"));
  ASSERT_EQ(words->count(), 2u);
  words->deleteAll();
}

TEST_F(Dictionary, SearchTextsCompileIntoWordTerms) {
  std::int32_t red = add("RED", *red_), car = add("CAR", *red_), bus = add("BUS", *blue_);
  std::unique_ptr<TString> query = manager_->makeQuery(TString("K=x T=~red car or bus~ SD=5"));
  ASSERT_NE(query, nullptr);
  // The phrase text keeps a blank after each word; "~" stays the delimiter.
  EXPECT_EQ(query->str(), "K=x T=~@P(N`2`red car `@W(red`" + std::to_string(red) + ")&@W(car`" + std::to_string(car) +
                              "))|@W(bus`" + std::to_string(bus) + ")~ SD=5");

  std::unique_ptr<TString> bare = manager_->makeQuery(TString("T=/( ) AND/"));
  EXPECT_EQ(bare->str(), "T=/()&/");
  std::unique_ptr<TString> unknown = manager_->makeQuery(TString("T=/zebra/"));
  EXPECT_EQ(unknown->str(), "T=/@W(zebra`)/");
  EXPECT_EQ(manager_->evalQuery(*unknown), nullptr) << "no topics is null, not an empty set";
}

TEST_F(Dictionary, QueriesNameTheTopicsWorthSearching) {
  add("RED", *red_);
  add("CAR", *red_);
  add("CAR", *blue_);
  add("BUS", *blue_);
  auto topicsOf = [&](const char* text) {
    std::unique_ptr<TString> query = manager_->makeQuery(TString(std::string("T=/") + text + "/"));
    std::unique_ptr<TSortedIntegerArray> topics = manager_->evalQuery(*query);
    std::vector<int> numbers;
    if (topics) numbers.assign(topics->data(), topics->data() + topics->count());
    return numbers;
  };
  std::vector<int> both{red_->number(), blue_->number()};
  EXPECT_EQ(topicsOf("car"), both);
  EXPECT_EQ(topicsOf("red car"), std::vector<int>{red_->number()}) << "a phrase needs all its words";
  EXPECT_EQ(topicsOf("red or bus"), both);
  EXPECT_EQ(topicsOf("car not bus"), both) << "blue may hold a comment with car and without bus";
  EXPECT_EQ(topicsOf("c*"), both);
  EXPECT_TRUE(topicsOf("red and bus").empty());
}

TEST_F(Dictionary, RecreationEmptiesTheDictionary) {
  std::int32_t before = add("RED", *red_);
  ASSERT_EQ(manager_->recreateMasterDict(), 0);
  EXPECT_EQ(manager_->dictFile(), ConfMgrFuncCtree::kDictFile) << "the one dictionary every start opens";
  EXPECT_EQ(manager_->getDictItem(VString("RED")), nullptr);
  std::int32_t again = add("RED", *blue_);
  EXPECT_GT(again, before) << "numbers a topic's old index may hold are not given again";
  ASSERT_EQ(manager_->recreateMasterDict(), 0);
  EXPECT_EQ(manager_->getDictItem(VString("RED")), nullptr);
}

TEST_F(Dictionary, ARecreatedDictionaryIsTheOneOtherWorkstationsAndLaterStartsUse) {
  add("RED", *red_);
  const std::filesystem::path told = dir_ / "harbour";
  Child rebuilder([&](int) {
    ScriptedMessageBoxes quiet;
    std::unique_ptr<ServerFunc> mine = another();
    ConfManager* manager = mine->manager();
    std::unique_ptr<Conference> red = manager->getConfByNumber(red_->number());
    VString word("HARBOUR");
    std::int32_t id = red && manager->recreateMasterDict() == 0 ? manager->addDictWord(word, *red) : -1;
    std::ofstream(told) << id << "\n";
    return id > 0 ? 0 : 1;
  });
  ASSERT_EQ(rebuilder.wait(), 0);
  std::int32_t harbour = 0;
  std::ifstream(told) >> harbour;

  std::unique_ptr<ServerFunc> later = another();
  for (auto* manager : {manager_, static_cast<ConfMgrFuncCtree*>(later->manager())}) {
    const char* who = manager == manager_ ? "a workstation running meanwhile" : "a later start";
    std::unique_ptr<CMastDictItem> item = manager->getDictItem(VString("HARBOUR"));
    ASSERT_NE(item, nullptr) << who;
    EXPECT_EQ(item->id(), harbour) << who;
    EXPECT_EQ(manager->getDictItem(VString("RED")), nullptr) << who << " sees the emptied dictionary";
  }
}

TEST_F(Dictionary, SearchTextsAreCheckedWithTheStopWords) {
  long position = 0, length = 0;
  EXPECT_EQ(manager_->checkSearchText(VString("budget AND report"), position, length), 0);
  EXPECT_EQ(manager_->checkSearchText(VString("the budget"), position, length), 7504);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(manager_->stopWords().size(), 114u);
}

TEST(DictionaryItems, RecordImages) {
  CMastDictItem item(VString("CAT"), 12, 7);
  item.topics()->insert(3);
  std::string image = item.toRecord()->str();
  EXPECT_EQ(image, std::string("CAT\0\x0c\0\0\0\x02\0\0\0\x03\0\0\0\x07\0\0\0", 20));
  CMastDictItem back(image, true);
  EXPECT_EQ(back.wordText().str(), "CAT");
  EXPECT_EQ(back.id(), 12);
  EXPECT_EQ(back.topics()->count(), 2);
  CMastDictItem noSet(image, false);
  EXPECT_EQ(noSet.topics(), nullptr);
  EXPECT_TRUE(CMastDictItem(std::string("CAT", 3), true).wordText().isEmpty()) << "no NUL: no item";

  CDictItem entry(9, 4);
  EXPECT_EQ(entry.toRecord()->str(), std::string("\x09\0\0\0\x01\0\0\0\x04\0\0\0", 12));
  CDictItem again(entry.toRecord()->view());
  EXPECT_EQ(again.id(), 9);
  EXPECT_EQ(again.comments()->count(), 1);
  EXPECT_EQ(CDictItem(std::string("\x09\0", 2)).id(), -1) << "too short";
  EXPECT_EQ(dictionaryKey("CAT"), "CAT" + std::string(29, ' '));
}

}  // namespace
