// Verifies a topic's word index and search over a real store: what a
// comment puts into the index, how the query's dates, case option, words
// and phrases select comments, a big comment indexed in steps and in one
// commit, and rebuilding the index, also while others keep adding.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "foundation/database/tdatabase.h"
#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "platform/views/core/vbyteorder.h"
#include "tests/store/support/installed.h"
#include "tests/support/child.h"
#include "store/topics/cappend.h"
#include "store/search/cdictitem.h"
#include "store/topics/conffuncctree.h"
#include "store/manager/confmanager.h"
#include "store/topics/cstatus.h"

namespace {

// The time that testClock hands to the store. It stamps added comments and is also the end of a
// search that names no end date, so a test sets it before each post and, where it matters, past
// the last comment before searching.
std::int32_t gNow = 1000;

// A comment by the author with one text item per text.
std::unique_ptr<CAppend> makeComment(const std::vector<std::string>& texts, const std::string& author = "SUP") {
  auto comment = std::make_unique<CAppend>();
  comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(author));
  auto items = std::make_unique<VOrdCollect>();
  for (const std::string& text : texts) items->add(new VString(text));
  comment->insertPart(CAppend::kContent, std::move(items));
  return comment;
}
std::int32_t testClock() { return gNow; }

// Records what indexing or a rebuild reports and tells it whether to go on. Tests bind step to the
// object's address with std::bind_front, so the object has to outlive the call it is passed to.
class Progress : public VObject {
 public:
  std::int32_t step(std::int32_t percent) {
    reports.push_back(percent);
    // 1 means go on and 0 means stop. The report is counted before the test, so with stopAfter 2
    // the first report (size 1) returns 1 and the second (size 2) returns 0. A negative stopAfter
    // lets the work run to its end.
    return stopAfter < 0 || static_cast<int>(reports.size()) < stopAfter ? 1 : 0;
  }
  std::vector<std::int32_t> reports;
  int stopAfter = -1;
};

class TopicSearchTest : public InstalledServer {
 protected:
  // Installs the test clock before the topic is made, so that nothing in the test depends on the
  // real time, and keeps the former clock for TearDown.
  void SetUp() override {
    InstalledServer::SetUp();
    previous_ = ConfFunc::setClock(&testClock);
    gNow = 1000;
    manager_ = server_->manager();
    root_ = manager_->getRootConf();
    topic_ = manager_->createConf(VString("Plans"), root_.get(), VString());
    ASSERT_NE(topic_, nullptr);
  }
  // Releases the topic and the root before the server they came from is torn down, and puts the
  // former clock back, because the clock is set for ConfFunc as a whole and would otherwise stay
  // for later tests.
  void TearDown() override {
    topic_.reset();
    root_.reset();
    ConfFunc::setClock(previous_);
    InstalledServer::TearDown();
  }
  // The cast is unchecked: it relies on the manager handing out ConfFunc objects. Tests need it
  // for the members they reach only through ConfFunc, such as getIndexEntry, addIndexEntry and
  // readStatus.
  ConfFunc& topic() { return static_cast<ConfFunc&>(*topic_); }

  // Adds a comment at the given time and indexes it; its number.
  std::int32_t post(std::int32_t time, const std::vector<std::string>& texts, const std::string& author = "SUP") {
    gNow = time;
    std::int32_t number = topic_->addAppend(makeComment(texts, author));
    // An EXPECT, because gtest's fatal assertions return without a value and so can't stand in a
    // function that returns a number.
    EXPECT_GT(number, 0);
    topic_->indexAppend(number, nullptr);
    return number;
  }
  // The query the search dialog hands over, compiled by the manager.
  std::unique_ptr<TString> query(const std::string& typed, char kind = 'I', long start = -1, long end = -1) {
    // Builds the text with "~" as the delimiter: found("budget", 'R', 150, 250) gives "T=~budget~
    // K=R SD=150 ED=250". A negative date leaves its key out, while 0 is a date of its own and is
    // written.
    std::string text = "T=~" + typed + "~ K=" + kind;
    if (start >= 0) text += " SD=" + std::to_string(start);
    if (end >= 0) text += " ED=" + std::to_string(end);
    return manager_->makeQuery(TString(text));
  }
  // Runs the whole path from typed text through the manager's compilation to the topic's search. A
  // null set and an empty one both come back as an empty vector, so a test that must tell them
  // apart has to call search itself.
  std::vector<std::int32_t> found(const std::string& typed, char kind = 'I', long start = -1, long end = -1) {
    std::vector<std::int32_t> numbers;
    if (auto set = topic_->search(*query(typed, kind, start, end))) {
      for (std::int32_t i = 0; i < set->count(); ++i) numbers.push_back(set->at(i));
    }
    return numbers;
  }
  // Gets the id by entering the word, so asking also adds the word and this topic to the
  // dictionary if they were not there. Words are given in capitals, the form in which indexing
  // enters them. The local VString is needed because addDictWord may cut its argument.
  std::int32_t wordId(const std::string& word) {
    VString text(word);
    return manager_->addDictWord(text, *topic_);
  }

  ConfManager* manager_ = nullptr;
  ConfFunc::Clock previous_ = nullptr;
  std::unique_ptr<Conference> root_, topic_;
};

using Numbers = std::vector<std::int32_t>;

TEST_F(TopicSearchTest, WordsDatesAndCaseSelectComments) {
  post(100, {"The Budget for spring"});
  post(200, {"budget meeting moved"});
  post(300, {"nothing relevant here"});
  post(400, {"BUDGETARY matters"});
  post(450, {"plan SD=999 now"});

  // The posts get the numbers 1 to 5. Kind 'R' respects case and 'I' does not, so "Budget" finds
  // only comment 1 with 'R' but 1 and 2 with 'I'. Every comment has the author SUP, so "sup" from
  // 250 on leaves those of 300, 400 and 450. In "plan SD=999" the typed "SD=" has to stay part of
  // the text: taken as a start date, 999 would shut out comment 5, which is from 450.
  struct Case {
    const char* typed;
    char kind;
    long start, end;
    Numbers expected;
  } cases[] = {
      {"budget", 'I', -1, -1, {1, 2}},
      {"Budget", 'R', -1, -1, {1}},
      {"budget", 'R', -1, -1, {2}},
      {"budget*", 'I', -1, -1, {1, 2, 4}},
      {"budget", 'I', 150, -1, {2}},
      {"budget", 'I', -1, 150, {1}},
      {"budget", 'R', 150, 250, {2}},
      {"budget OR relevant", 'I', -1, -1, {1, 2, 3}},
      {"budget AND meeting", 'I', -1, -1, {2}},
      {"sup", 'I', 250, -1, {3, 4, 5}},
      {"unknownword", 'I', -1, -1, {}},
      {"plan SD=999", 'I', -1, -1, {5}},
  };
  // Later than the last post at 450, so that searches without an end date reach all five comments.
  // The value comes back below as searchEnd.
  gNow = 500;
  for (const Case& c : cases) {
    EXPECT_EQ(found(c.typed, c.kind, c.start, c.end), c.expected)
        << c.typed << " K=" << c.kind << " SD=" << c.start << " ED=" << c.end;
  }
  EXPECT_EQ(topic_->searchFirst(*query("budget", 'I', 150)), 2);
  EXPECT_EQ(topic_->searchFirst(*query("unknownword")), -1);
  // An already compiled expression whose word term lacks the grave accent and the id that
  // makeQuery writes; it answers like a search that finds nothing.
  EXPECT_EQ(topic_->searchFirst(TString("T=~@W(junk)~")), -1);

  // A search leaves its dates and case option in the topic. The second search names neither date
  // and has kind 'I', which shows that nothing of the first one carries over.
  topic_->search(*query("budget", 'R', 150, 250));
  EXPECT_EQ(topic().searchStart(), 150);
  EXPECT_EQ(topic().searchEnd(), 250);
  EXPECT_TRUE(topic().searchCaseSensitive());
  topic_->search(*query("budget"));
  EXPECT_EQ(topic().searchStart(), 0);
  EXPECT_EQ(topic().searchEnd(), 500) << "no end date: up to now";
  EXPECT_FALSE(topic().searchCaseSensitive());
}

// The dates keep one run of the numbers, found without reading every
// comment; comments deleted since they were indexed are never found, at
// either end of the topic or between.
TEST_F(TopicSearchTest, DatesAndDeletedCommentsNarrowALongRun) {
  // Comment i is from time 100 * i, so dates translate directly into numbers: 450 to 950 covers 5
  // to 9.
  for (std::int32_t i = 1; i <= 12; ++i) post(100 * i, {"plan number " + std::to_string(i)});
  // Takes away the first, a middle and the last comment after they were indexed, so the index
  // still names them while their records are gone.
  for (std::int32_t gone : {1, 6, 12}) ASSERT_EQ(topic().deleteAppends(gone, gone), 0);
  // Both ends of the dates count: 200 to 1100 keeps 2 and 11. The range 600 to 600 meets only the
  // deleted comment 6, 0 to 50 lies before the first comment, and from 1150 on there is only the
  // deleted comment 12, so all three find nothing.
  struct Case {
    long start, end;
    Numbers expected;
  } cases[] = {
      {-1, -1, {2, 3, 4, 5, 7, 8, 9, 10, 11}},
      {450, 950, {5, 7, 8, 9}},
      {600, 600, {}},
      {0, 50, {}},
      {1150, -1, {}},
      {200, 1100, {2, 3, 4, 5, 7, 8, 9, 10, 11}},
      {350, -1, {4, 5, 7, 8, 9, 10, 11}},
  };
  gNow = 2000;
  for (const Case& c : cases)
    EXPECT_EQ(found("plan", 'I', c.start, c.end), c.expected) << "SD=" << c.start << " ED=" << c.end;
}

// A comment whose record holds no comment any more (damaged, or deleted by
// another workstation while the search runs) counts as gone wherever the
// dates' binary search meets it, the topic's last comment included.
TEST_F(TopicSearchTest, AnUnreadableCommentIsLeftOutOfADatedSearch) {
  // The unreadable comment is put at the end, at the start and in the middle, each with dates that
  // make the search look near it. With 3 unreadable and 150 to 450, the comments 2, 3 and 4 are in
  // range and 2 and 4 remain.
  struct Case {
    std::int32_t unreadable;
    long start, end;
    Numbers expected;
  } cases[] = {
      {5, -1, -1, {1, 2, 3, 4}}, {5, 250, -1, {3, 4}},     {5, -1, 350, {1, 2, 3}},
      {1, -1, -1, {2, 3, 4, 5}}, {1, 150, 450, {2, 3, 4}}, {3, 150, 450, {2, 4}},
  };
  TDatabase* db = server_->database();
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("unreadable " + std::to_string(c.unreadable) + " SD=" + std::to_string(c.start) +
                 " ED=" + std::to_string(c.end));
    // Each case gets a topic of its own, so that its comments are numbered from 1 to 5 again and
    // damage from an earlier case can't reach it. post and found work on topic_, hence the
    // assignment.
    topic_ = manager_->createConf(VString("Dated " + std::to_string(++made)), root_.get(), VString());
    ASSERT_NE(topic_, nullptr);
    for (std::int32_t i = 1; i <= 5; ++i) post(100 * i, {"plan number " + std::to_string(i)});
    std::int32_t file = static_cast<ConfFuncCtree&>(*topic_).openAppendFile(true);
    // Comments are keyed by their number with the high byte first, so that byte order is also
    // number order.
    std::string key = vBigEndian(static_cast<std::uint32_t>(c.unreadable));
    // The record is deleted and added anew under the same key, with "junk" where the comment was.
    // The key is still there to be found, and the word index still names the comment, but no
    // comment can be read from it.
    ASSERT_EQ(db->del(file, key), 0);
    ASSERT_EQ(db->addRec(file, key + "junk", nullptr), 0);
    gNow = 2000;
    EXPECT_EQ(found("plan", 'I', c.start, c.end), c.expected);
  }
}

TEST_F(TopicSearchTest, PhrasesInEitherOrderOrInTheGivenOrder) {
  // Comment 1 has the two words side by side in the typed order, comment 2 side by side but
  // reversed, and comment 3 has them apart, so it is no match for the phrase in either form.
  post(100, {"the annual report is due"});
  post(200, {"report annual figures"});
  post(300, {"annual meeting, then a report"});

  EXPECT_EQ(found("annual report"), (Numbers{1, 2})) << "the manager's phrases let the words stand in either order";

  std::unique_ptr<TString> compiled = query("annual report");
  VString expression;
  compiled->getStringValue(VString("T="), expression);
  std::string ordered = expression.str();
  // Makes sure that the character changed next is the phrase's flag: in "@P(N`" the "N" is at
  // index 3. Were the compiled form to change, this stops the test before it alters some other
  // character.
  ASSERT_EQ(ordered.rfind("@P(N`", 0), 0u) << ordered;
  ordered[3] = 'O';
  compiled->setStringValue(VString("T="), VString(ordered));
  auto set = topic_->search(*compiled);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count(), 1);
  EXPECT_EQ(set->at(0), 1) << "with an order flag the words must stand in the phrase's order";
}

TEST_F(TopicSearchTest, WhatACommentPutsIntoTheIndex) {
  // The word stands four times, in both cases and in both text items, so a single entry shows that
  // repeats are joined across the whole comment and not just within one item.
  std::int32_t first = post(100, {"alpha alpha ALPHA beta", "alpha gamma"});
  std::int32_t second = post(200, {"odd~word and odd`word", "odd\"word"});
  std::int32_t alpha = wordId("ALPHA");
  std::int32_t dashed = wordId("ODD-WORD");

  auto entry = topic().getIndexEntry(alpha);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->comments()->count(), 1) << "a repeated word is entered once";
  EXPECT_EQ(entry->comments()->at(0), first);

  topic_->indexAppend(first, nullptr);
  entry = topic().getIndexEntry(alpha);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->comments()->count(), 1) << "indexing a comment again changes nothing";

  entry = topic().getIndexEntry(dashed);
  ASSERT_NE(entry, nullptr) << "'~', the grave accent and the double quote become '-'";
  EXPECT_EQ(entry->comments()->at(0), second);
  EXPECT_EQ(topic().getIndexEntry(wordId("THE")), nullptr) << "stop words are left out";
  EXPECT_EQ(found("sup"), (Numbers{first, second})) << "the author's login is indexed";

  Progress progress;
  topic_->indexAppend(first, std::bind_front(&Progress::step, &progress));
  ASSERT_FALSE(progress.reports.empty());
  EXPECT_EQ(progress.reports.back(), 100);
}

// Distinct words of letters only, blank-separated.
std::vector<std::string> distinctWords(int count) {
  std::vector<std::string> words;
  for (int n = 0; n < count; ++n) {
    std::string word = "q";
    // Writes n in base 26 with the lowest digit first, "a" for 0: 27 gives "qbbaa". Four letters
    // keep words distinct up to 456,976 of them, far above the 49,162 that the tests ask for. All
    // words have five letters, so none is the beginning of another.
    for (int rest = n, i = 0; i < 4; ++i, rest /= 26) word += static_cast<char>('a' + rest % 26);
    words.push_back(word);
  }
  return words;
}
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  // The blank after the last word matters too: a caller can append another joined text without two
  // words running together.
  for (const std::string& word : words) text += word + " ";
  return text;
}

// The words an indexing step may take before it reports, so that the
// frame's messages run between its steps.
constexpr int kStepWords = 16384;

TEST_F(TopicSearchTest, ABigCommentIsIndexedInStepsThatEachReport) {
  // 3 * 16384 + 10 is 49,162 words, enough for three full steps and a remainder, so at least three
  // reports are due.
  const std::vector<std::string> words = distinctWords(3 * kStepWords + 10);
  std::int32_t number = topic_->addAppend(makeComment({joined(words)}));
  ASSERT_GT(number, 0);
  Progress progress;
  topic_->indexAppend(number, std::bind_front(&Progress::step, &progress));
  ASSERT_GE(progress.reports.size(), words.size() / kStepWords) << "a report at least every " << kStepWords << " words";
  EXPECT_EQ(progress.reports.back(), 100);
  for (std::size_t i = 1; i < progress.reports.size(); ++i) EXPECT_LE(progress.reports[i - 1], progress.reports[i]);
  EXPECT_LT(progress.reports.front(), 100) << "the first report comes before the end";
  // Words from the beginning, the middle and the end of the list, so that a step whose words were
  // lost would be likely to show.
  for (const std::string& word : {words.front(), words[words.size() / 2], words.back()})
    EXPECT_EQ(found(word), Numbers{number}) << word;
}

TEST_F(TopicSearchTest, ABigCommentStoppedMidwayIsNotInTheIndexAtAll) {
  const std::vector<std::string> words = distinctWords(3 * kStepWords + 10);
  std::int32_t number = topic_->addAppend(makeComment({joined(words)}));
  ASSERT_GT(number, 0);
  // The program stops at the first report, as if the workstation went off.
  Child stopping([&](int) {
    // The child opens a server and the topic for itself, as a separate workstation, and does not
    // work through the objects it got from the parent.
    ScriptedMessageBoxes quiet;
    std::unique_ptr<ServerFunc> mine = another();
    std::unique_ptr<Conference> here = mine->manager()->getConfByNumber(topic_->number());
    struct Stop : VObject {
      // _exit ends the process on the spot, without destructors or exit handlers, so nothing gets
      // a chance to finish the indexing. Code 0 means the first report came before 100 percent and
      // 1 that it came only at the end; 2, below, means that no report came or the topic did not
      // open.
      std::int32_t step(std::int32_t percent) { _exit(percent < 100 ? 0 : 1); }
    } stop;
    if (here) here->indexAppend(number, std::bind_front(&Stop::step, &stop));
    return 2;
  });
  ASSERT_EQ(stopping.wait(), 0) << "stopped before the comment was done";
  std::vector<std::string> sample;
  // Every 509th word gives 97 samples spread over all steps, and the last word makes 98. Searching
  // for all 49,162 would take far longer.
  for (std::size_t i = 0; i < words.size(); i += 509) sample.push_back(words[i]);
  sample.push_back(words.back());
  // Counts the sampled words that find exactly this comment. The count has to be 0 after the stop
  // and the full sample after the second indexing; anything between would mean a comment indexed
  // in part.
  auto indexed = [&] {
    std::size_t n = 0;
    for (const std::string& word : sample) n += found(word) == Numbers{number} ? 1 : 0;
    return n;
  };
  EXPECT_EQ(indexed(), 0u) << "none of its words lands before all of them";
  topic_->indexAppend(number, nullptr);
  EXPECT_EQ(indexed(), sample.size()) << "indexed again, it is whole";
}

// Between a big comment's numbering and its one commit another workstation
// indexes a comment with one of its new words into the same topic.
TEST_F(TopicSearchTest, ANewWordOfABigCommentIndexedElsewhereMeanwhileHoldsBoth) {
  const std::vector<std::string> words = distinctWords(2 * kStepWords + 10);
  const std::string first = *std::min_element(words.begin(), words.end());  // numbered in the first step
  std::int32_t big = topic_->addAppend(makeComment({joined(words)}));
  ASSERT_GT(big, 0);
  std::unique_ptr<ServerFunc> other = another();
  std::unique_ptr<Conference> there = other->manager()->getConfByNumber(topic_->number());
  ASSERT_NE(there, nullptr);
  struct Meanwhile : VObject {
    std::int32_t step(std::int32_t) {
      // Acts on the first report only, since topic is cleared afterwards. The inner indexAppend
      // gets no callback, so it can't come back here.
      if (topic) {
        number = topic->addAppend(makeComment({word}));
        topic->indexAppend(number, nullptr);
      }
      topic = nullptr;
      return 1;
    }
    Conference* topic = nullptr;
    std::string word;
    std::int32_t number = 0;
  } meanwhile;
  meanwhile.topic = there.get();
  meanwhile.word = first;
  const std::size_t boxes = boxes_.boxes.size();
  topic_->indexAppend(big, std::bind_front(&Meanwhile::step, &meanwhile));
  // A larger number proves that the callback ran and that the other comment was added after the
  // big one; without this the searches below would show nothing about the meeting of the two.
  ASSERT_GT(meanwhile.number, big);
  EXPECT_EQ(found(first), (Numbers{big, meanwhile.number}));
  EXPECT_EQ(found(words.back()), Numbers{big});
  EXPECT_EQ(boxes_.boxes.size(), boxes) << "no box for it";
}

TEST_F(TopicSearchTest, ReindexRebuildsFromTheComments) {
  // Two words alike in their first 32 characters, one word to the dictionary.
  const std::string longWord(32, 'l');
  for (int i = 1; i <= 4; ++i) {
    // Comments 1 and 3 get the long word with their own digit after it. The digit is the 33rd
    // character and is cut off, so both belong to one dictionary word.
    post(100 * i, {"report number " + std::to_string(i) + (i % 2 == 1 ? " " + longWord + std::to_string(i) : "")});
  }
  ASSERT_EQ(found(longWord), (Numbers{1, 3}));
  // Enters a word that no comment contains. It can only come from the old index, so its absence
  // after the rebuild shows that the index was made anew and not just added to.
  ASSERT_EQ(topic().addIndexEntry(wordId("STALE"), 3), 0);
  ASSERT_EQ(found("stale"), (Numbers{3}));

  Progress progress;
  ASSERT_EQ(topic_->reindex(std::bind_front(&Progress::step, &progress)), 0);
  EXPECT_EQ(progress.reports, (Numbers{25, 50, 75, 100}));
  EXPECT_EQ(found("stale"), Numbers{}) << "the old index is gone";
  EXPECT_EQ(found("report"), (Numbers{1, 2, 3, 4}));
  EXPECT_EQ(found(longWord), (Numbers{1, 3})) << "the comments of both words";

  Progress stopping;
  // The second report asks to stop. The rebuild still returns 0, and its index holds comments 1
  // and 2 of the four: stopping early counts as a result, not as a failure.
  stopping.stopAfter = 2;
  ASSERT_EQ(topic_->reindex(std::bind_front(&Progress::step, &stopping)), 0);
  EXPECT_EQ(stopping.reports.size(), 2u);
  EXPECT_EQ(found("report"), (Numbers{1, 2})) << "a stopped rebuild indexes only what it reached";
}

// A rebuild gathers every comment of every word however many words and
// comments there are: each word's record holds exactly its comments.
TEST_F(TopicSearchTest, ARebuildGivesEveryWordExactlyItsComments) {
  // Word k is in comment c when k + c is divisible by 4. That puts 375 words into each comment and
  // each word into 15 comments, and lets the expected list of every word be worked out again
  // below.
  const std::vector<std::string> words = distinctWords(1500);
  constexpr int kComments = 60;  // 22,500 words held in all
  std::vector<std::int32_t> numbers;
  for (int c = 0; c < kComments; ++c) {
    std::vector<std::string> held;
    for (std::size_t k = 0; k < words.size(); ++k) {
      if ((k + static_cast<std::size_t>(c)) % 4 == 0) held.push_back(words[k]);
    }
    // Each word twice, the second time in lower case: one entry.
    std::string text = joined(held) + joined(held);
    // The two copies are equally long, so from size() / 2 on it is exactly the second copy that is
    // turned into capitals.
    std::transform(text.begin() + static_cast<std::ptrdiff_t>(text.size() / 2), text.end(),
                   text.begin() + static_cast<std::ptrdiff_t>(text.size() / 2),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    numbers.push_back(topic_->addAppend(makeComment({text}, "SUP")));
    ASSERT_GT(numbers.back(), 0);
  }
  // The comments were only added and not indexed one by one, so whatever the index holds
  // afterwards comes from the rebuild.
  ASSERT_EQ(topic_->reindex(nullptr), 0);
  for (std::size_t k = 0; k < words.size(); ++k) {
    Numbers expected;
    for (int c = 0; c < kComments; ++c) {
      if ((k + static_cast<std::size_t>(c)) % 4 == 0) expected.push_back(numbers[static_cast<std::size_t>(c)]);
    }
    std::string upper = words[k];
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::unique_ptr<CDictItem> entry = topic().getIndexEntry(wordId(upper));
    ASSERT_NE(entry, nullptr) << words[k];
    Numbers held;
    for (std::int32_t i = 0; i < entry->comments()->count(); ++i) held.push_back(entry->comments()->at(i));
    ASSERT_EQ(held, expected) << words[k];
  }
  EXPECT_EQ(found("sup"), numbers) << "the author's login, in every comment";
}

// The rebuild reads the comments many at a time in their order; what its
// reports let run meanwhile may read the topic's comments too.
TEST_F(TopicSearchTest, ARebuildIndexesEveryCommentWhateverRunsWhileItReports) {
  constexpr std::int32_t kComments = 300;  // more than one read's share
  gNow = 100;
  // The numbers are checked to run from 1 to 300 without a gap, because the callback reads comment
  // 150 and the expected list at the end counts on them.
  for (std::int32_t i = 1; i <= kComments; ++i) ASSERT_EQ(topic_->addAppend(makeComment({"entry"})), i);
  struct Reader : VObject {
    std::int32_t step(std::int32_t) {
      // Reads through the very topic object that is being rebuilt, so the read falls between the
      // rebuild's own reads. Only comments really read are counted, and the check that the count
      // is above 0 shows that the disturbance took place.
      reads += topic->getAppend(kComments / 2) != nullptr;
      return 1;
    }
    ConfFunc* topic = nullptr;
    int reads = 0;
  } reader;
  reader.topic = &topic();
  ASSERT_EQ(topic_->reindex(std::bind_front(&Reader::step, &reader)), 0);
  EXPECT_GT(reader.reads, 0);
  Numbers all;
  for (std::int32_t i = 1; i <= kComments; ++i) all.push_back(i);
  EXPECT_EQ(found("entry"), all);
}

TEST_F(TopicSearchTest, ARebuildReadsOnlyTheCommentsThatExistHoweverFarApart) {
  // The largest number that 32 bits with a sign can hold. A rebuild that tried every number up to
  // it would take some two billion steps, and a counter of this type can't go one past it.
  constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
  post(100, {"report one"});
  post(200, {"report two"});
  std::unique_ptr<CStatus> status = topic().readStatus();
  ASSERT_NE(status, nullptr);
  // The next comment gets the highest number plus one, so this makes the third post comment kFar
  // and leaves an immense gap after comment 2.
  status->highestNumber = kFar - 1;
  ASSERT_EQ(topic().putStatus(std::move(status), false), 0);
  ASSERT_EQ(post(300, {"report far"}), kFar);
  Progress progress;
  ASSERT_EQ(topic_->reindex(std::bind_front(&Progress::step, &progress)), 0);
  // Progress counts comments, not numbers: one, two and three of three give 33, 66 and 100,
  // rounded down.
  EXPECT_EQ(progress.reports, (Numbers{33, 66, 100})) << "one report for each comment";
  EXPECT_EQ(found("report"), (Numbers{1, 2, kFar}));
}

// Waits for a file another process makes.
void awaitFile(const std::filesystem::path& file) {
  // Looks every 10 milliseconds, at most 3000 times, so it waits about 30 seconds. It returns
  // without a word when the time is up; the caller's own checks then have to fail.
  for (int i = 0; i < 3000 && !std::filesystem::exists(file); ++i) usleep(10000);
}

TEST_F(TopicSearchTest, ARebuildWorksWhileOthersHaveTheIndexOpenAndTheyUseItsResult) {
  post(100, {"report one"});
  post(200, {"report two"});
  ASSERT_EQ(topic().addIndexEntry(wordId("STALE"), 2), 0);
  const std::filesystem::path ready = dir_ / "ready", rebuilt = dir_ / "rebuilt";
  // Parent and child take turns by way of two files: the child opens the index and writes "ready",
  // the parent rebuilds and writes "rebuilt", and then the child looks at the result and adds to
  // it.
  pid_t other = fork();
  // Failures in the child are gathered in ok and told by the exit code, as gtest's results in a
  // forked process would not reach the parent.
  if (other == 0) {
    ScriptedMessageBoxes quiet;
    std::unique_ptr<ServerFunc> mine = another();
    std::unique_ptr<Conference> here = mine->manager()->getConfByNumber(topic_->number());
    auto search = [&](ServerFunc& server, Conference& topic, const char* typed) {
      std::unique_ptr<TString> compiled = server.manager()->makeQuery(TString(std::string("T=~") + typed + "~"));
      std::unique_ptr<TSortedIntegerArray> set = topic.search(*compiled);
      return set ? set->count() : 0;
    };
    bool ok = here && search(*mine, *here, "report") == 2;  // the index is open here
    // Written even if the first search failed, so that the parent goes on at once and learns of it
    // from the exit code.
    std::ofstream(ready) << "ready\n";
    awaitFile(rebuilt);
    ok = ok && search(*mine, *here, "stale") == 0;
    auto add = [&](ServerFunc& server, const char* text) {
      std::unique_ptr<Conference> topic = server.manager()->getConfByNumber(topic_->number());
      std::int32_t n = topic->addAppend(makeComment({text}));
      topic->indexAppend(n, nullptr);
      return search(server, *topic, "report");
    };
    ok = ok && add(*mine, "report three") == 3;
    // A server started only after the rebuild. It has to find the two old comments, the one the
    // first server just added, and its own, hence 4.
    std::unique_ptr<ServerFunc> later = another();
    ok = ok && add(*later, "report four") == 4;
    // _exit keeps the child from running on into the parent's part of the test and the fixture's
    // teardown.
    _exit(ok ? 0 : 1);
  }
  awaitFile(ready);
  EXPECT_EQ(topic_->reindex(nullptr), 0) << "while another workstation has the index open";
  EXPECT_EQ(found("stale"), Numbers{});
  EXPECT_EQ(found("report"), (Numbers{1, 2}));
  // The number is kept because the topic is closed before the child is told to go on; the topic is
  // opened again by it once the child has ended.
  const std::int32_t number = topic_->number();
  topic_.reset();
  std::ofstream(rebuilt) << "rebuilt\n";
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the other workstation read the rebuilt index and indexed into it, and so did a later start";
  topic_ = manager_->getConfByNumber(number);
  ASSERT_NE(topic_, nullptr);
  EXPECT_EQ(found("report"), (Numbers{1, 2, 3, 4}));
}

TEST_F(TopicSearchTest, ACommentIndexedElsewhereDuringARebuildIsInTheRebuiltIndex) {
  post(100, {"report one"});
  post(200, {"report two"});
  std::unique_ptr<ServerFunc> other = another();
  std::unique_ptr<Conference> there = other->manager()->getConfByNumber(topic_->number());
  ASSERT_NE(there, nullptr);
  ASSERT_NE(there->search(*query("report")), nullptr) << "the other workstation has the index open";
  struct Meanwhile : VObject {
    std::int32_t step(std::int32_t) {
      // The inner addAppend is evaluated first, and its number goes straight to indexAppend, so
      // the comment is added and indexed by the other workstation between two steps of the
      // rebuild. Clearing topic limits this to the first report and lets the test check that it
      // happened.
      if (topic) topic->indexAppend(topic->addAppend(makeComment({"report three"})), nullptr);
      topic = nullptr;
      return 1;
    }
    Conference* topic = nullptr;
  } meanwhile;
  meanwhile.topic = there.get();
  ASSERT_EQ(topic_->reindex(std::bind_front(&Meanwhile::step, &meanwhile)), 0);
  EXPECT_EQ(meanwhile.topic, nullptr);
  EXPECT_EQ(found("report"), (Numbers{1, 2, 3}));
}

TEST_F(TopicSearchTest, ARebuildEndsWhileFourOtherWorkstationsKeepAdding) {
  for (int i = 1; i <= 40; ++i) post(100 + i, {"harbour report " + std::to_string(i)});
  ASSERT_EQ(topic().addIndexEntry(wordId("STALE"), 3), 0);
  const std::filesystem::path stop = dir_ / "stop";
  const std::int32_t number = topic_->number();
  std::vector<Child> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w](int toParent) {
      ScriptedMessageBoxes quiet;
      std::unique_ptr<ServerFunc> mine = another();
      std::unique_ptr<Conference> here = mine->manager()->getConfByNumber(number);
      if (!here) return 2;
      // The writers go on until the stop file appears. The limit of 5000 ends them even if it
      // never does.
      for (int i = 0; i < 5000 && !std::filesystem::exists(stop); ++i) {
        std::int32_t n = here->addAppend(makeComment({"harbour writer" + std::to_string(w) + "x" + std::to_string(i)}));
        if (n <= 0) return 1;
        here->indexAppend(n, nullptr);
        // Ready only after the third comment, so that the rebuild starts while all four are in
        // full swing. By then 40 + 4 * 3 = 52 comments exist, which is why the test wants more
        // than 52 at the end.
        if (i == 2) Child::tellReady(toParent);
      }
      return 0;
    });
  }
  for (Child& writer : writers) ASSERT_TRUE(writer.ready());
  int rebuilt = topic_->reindex(nullptr);
  // The result of the rebuild is checked only after the writers were told to stop and have ended,
  // so that a failure doesn't leave them running.
  std::ofstream(stop) << "stop\n";
  for (Child& writer : writers) EXPECT_EQ(writer.wait(), 0);
  EXPECT_EQ(rebuilt, 0) << "the rebuild ends however often the others add";
  EXPECT_EQ(found("stale"), Numbers{});
  Numbers all;
  for (std::int32_t n = 1; n <= topic_->lastAppendNumber(); ++n) all.push_back(n);
  ASSERT_GT(all.size(), 52u) << "the others added meanwhile";
  EXPECT_EQ(found("harbour"), all) << "every comment, those added during the rebuild too";
}

// Four workstations index long comments into one topic at once: each
// comment rewrites the topic's records of the many words they share, so
// each batch locks more of them than it would lock one by one, and the
// others' batches find them taken and try again. Every word still finds
// exactly its comments, no comment is logged unindexed and nobody is
// asked anything.
TEST_F(TopicSearchTest, WorkstationsIndexingLongCommentsAtOnceLoseNoWord) {
  constexpr int kWriters = 4, kComments = 25, kShared = 100, kOwn = 10;
  // Three letters in base 26, the lowest first: 27 gives "bba". The fixed length keeps the joined
  // "own" words distinct, since writer, comment and word each fill their own three places.
  auto lettered = [](int n) {
    std::string word;
    for (int i = 0; i < 3; ++i, n /= 26) word += static_cast<char>('a' + n % 26);
    return word;
  };
  auto text = [&](int writer, int comment) {
    std::string words;
    for (int k = 0; k < kShared; ++k) words += "shared" + lettered(k) + " ";
    for (int k = 0; k < kOwn; ++k) words += "own" + lettered(writer) + lettered(comment) + lettered(k) + " ";
    return words;
  };
  const std::int32_t number = topic_->number();
  std::vector<Child> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w](int toParent) {
      ScriptedMessageBoxes quiet;
      std::unique_ptr<ServerFunc> mine = another();
      std::unique_ptr<Conference> here = mine->manager()->getConfByNumber(number);
      if (!here) return 2;
      Child::tellReady(toParent);
      for (int i = 0; i < kComments; ++i) {
        std::int32_t n = here->addAppend(makeComment({text(w, i)}));
        if (n <= 0) return 1;
        here->indexAppend(n, nullptr);
      }
      // Code 3 tells the parent that a message box came up, that is, that a user would have been
      // asked something.
      return quiet.boxes.empty() ? 0 : 3;
    });
  }
  for (Child& writer : writers) ASSERT_TRUE(writer.ready());
  for (Child& writer : writers) EXPECT_EQ(writer.wait(), 0) << "each added and indexed all, asking nothing";
  Numbers all;
  for (std::int32_t n = 1; n <= kWriters * kComments; ++n) all.push_back(n);
  ASSERT_EQ(topic_->lastAppendNumber(), kWriters * kComments);
  for (int k : {0, kShared / 2, kShared - 1}) EXPECT_EQ(found("shared" + lettered(k)), all) << k;
  std::vector<std::int32_t> owners;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kComments; ++i) {
      // The first own word has to find one comment and the last own word the same one, so that a
      // comment indexed only in part would show.
      Numbers first = found("own" + lettered(w) + lettered(i) + lettered(0));
      ASSERT_EQ(first.size(), 1u) << w << "/" << i;
      EXPECT_EQ(found("own" + lettered(w) + lettered(i) + lettered(kOwn - 1)), first) << w << "/" << i;
      owners.push_back(first.front());
    }
  }
  std::sort(owners.begin(), owners.end());
  // One hundred comments found by their own words have to give each number from 1 to 100 once, so
  // no two of them share a number and none is missing.
  EXPECT_EQ(owners, all) << "each comment found by its own words";
  std::ifstream log(dir_ / "TDBERROR.LOG");
  std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged.find("index/topic"), std::string::npos) << logged;
}

TEST_F(TopicSearchTest, ARebuildThatCannotWriteGivesUpSayingWhyAndKeepsTheOldIndex) {
  post(100, {"harbour one"});
  post(200, {"harbour two"});
  ASSERT_EQ(topic().addIndexEntry(wordId("STALE"), 2), 0);
  // Another workstation holds a record of the index for as long as the
  // rebuild tries.
  std::unique_ptr<ServerFunc> other = another();
  std::unique_ptr<Conference> there = other->manager()->getConfByNumber(topic_->number());
  ASSERT_NE(there, nullptr);
  TDatabase* theirStore = other->database();
  std::int32_t theirIndex = static_cast<ConfFunc&>(*there).openIndexFile(true);
  // Holds the record of HARBOUR for update until endUpdate below, so the rebuild can't get at it.
  ASSERT_NE(theirStore->getUpdateRec(theirIndex, indexKey(wordId("HARBOUR"))), nullptr);
  const std::size_t boxesBefore = boxes_.boxes.size();
  EXPECT_EQ(topic_->reindex(nullptr), -1);
  // Let go before the searches, which are to show the old index: STALE is in no comment, so
  // finding it proves that no rebuilt index took its place.
  theirStore->endUpdate();
  ASSERT_EQ(boxes_.boxes.size(), boxesBefore + 1) << "one box says why";
  EXPECT_NE(boxes_.boxes.back().text.find("rebuild"), std::string::npos) << boxes_.boxes.back().text;
  std::ifstream log(dir_ / "TDBERROR.LOG");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("index/topic " + std::to_string(topic_->number()) + "/rebuild"), std::string::npos) << text;
  EXPECT_EQ(found("harbour"), (Numbers{1, 2})) << "the old index is whole";
  EXPECT_EQ(found("stale"), Numbers{2});
}

TEST_F(TopicSearchTest, ACommentThatMeetsAHeldRecordIsTriedAgainOrLogged) {
  post(100, {"harbour one"});
  std::int32_t harbour = wordId("HARBOUR");
  std::unique_ptr<ServerFunc> other = another();
  std::unique_ptr<Conference> there = other->manager()->getConfByNumber(topic_->number());
  ASSERT_NE(there, nullptr);
  TDatabase* theirStore = other->database();
  std::int32_t theirIndex = static_cast<ConfFunc&>(*there).openIndexFile(true);
  auto holdHarbour = [&] { return theirStore->getUpdateRec(theirIndex, indexKey(harbour)) != nullptr; };

  // The other workstation lets go while this one waits.
  ASSERT_TRUE(holdHarbour());
  std::uint32_t seconds = 0;
  // Replaces the clock and the pause of the lock wait. The clock stands still, so the wait can't
  // run out, and the pause itself makes the other workstation let go, so a later try succeeds.
  TDbCtree::setLockWait([&] { return seconds; }, [&] { theirStore->endUpdate(); });
  post(200, {"harbour two"});
  EXPECT_EQ(found("harbour"), (Numbers{1, 2})) << "indexed once the record was free";

  // It keeps the record, and the user stops waiting.
  ASSERT_TRUE(holdHarbour());
  // Now each look at the clock moves it on by 20 seconds and the pause does nothing, so the wait
  // runs out quickly with the record still held, and the prepared answer IDNO ends it.
  TDbCtree::setLockWait([&] { return seconds += 20; }, [] {});
  boxes_.answer(IDNO);
  std::int32_t third = post(300, {"harbour three"});
  // The functions refer to local variables of this test, so they have to be taken out again before
  // it ends.
  TDbCtree::setLockWait(nullptr, nullptr);
  theirStore->endUpdate();
  EXPECT_EQ(found("harbour"), (Numbers{1, 2}));
  std::ifstream log(dir_ / "TDBERROR.LOG");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::string named = "index/topic " + std::to_string(topic_->number()) + "/comment " + std::to_string(third);
  EXPECT_NE(text.find(named), std::string::npos) << text;

  // The topic goes before the server it came from, and both before the rebuild, which has to write
  // the records the other workstation had been holding.
  there.reset();
  other.reset();
  ASSERT_EQ(topic_->reindex(nullptr), 0);
  EXPECT_EQ(found("harbour"), (Numbers{1, 2, 3})) << "the rebuild mends what the log names";
}

TEST_F(TopicSearchTest, ADamagedIndexRecordIsNeitherReadNorOverwritten) {
  std::int32_t file = topic().openIndexFile(true);
  ASSERT_NE(file, 0);
  // Word 77 claims five comment numbers but holds one.
  const std::string damaged("\x4d\0\0\0\x05\0\0\0\x01\0\0\0", 12);
  TDatabase* db = server_->database();
  ASSERT_EQ(db->addRec(file, damaged, nullptr), 0);
  EXPECT_EQ(topic().getIndexEntry(77), nullptr);
  EXPECT_NE(topic().addIndexEntry(77, 2), 0);
  // The first four bytes are the word's id, which is the record's key. Comparing the whole record
  // byte for byte shows that the refused addIndexEntry left it as it was.
  std::unique_ptr<VString> kept = db->getRec(file, damaged.substr(0, 4));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->str(), damaged);
}

}  // namespace
