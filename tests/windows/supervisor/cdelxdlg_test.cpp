// Verifies the run that deletes expired comments: over a real database
// every topic loses exactly its comments older than its own expiry; No
// deletes nothing and shows nothing; the user stops between topics; failed
// topics are counted and reported; the percentage rises steadily over many
// topics; and the topic tree handed over is deleted with its topics.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/store/support/conferencefixture.h"
#include "tests/store/support/installed.h"
#include "tests/windows/windowshots.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "platform/views/core/vowned.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/confshell.h"
#include "windows/supervisor/cdelxdlg.h"

namespace {

using namespace windows_test;

constexpr std::int32_t kDay = 86400;

// The running dialog, found as a person would: by its title.
CDelXDlg* runningDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle() == "Delete expired appends")
      return dynamic_cast<CDelXDlg*>(VWindow::fromWidget(w));
  }
  return nullptr;
}

// Reads the outcome, then presses OK.
struct Outcome {
  std::string message, box;
};
void readOutcomeAndPressOk(Outcome& outcome) {
  whenModal([&outcome](QWidget*) {
    auto* dialog = static_cast<CDelXDlg*>(VDialog::running());
    outcome.message = dialog->text("message").str();
    outcome.box = dialog->percentBox()->text().str();
    EXPECT_FALSE(dialog->isControlEnabled("cancel"));
    EXPECT_TRUE(dialog->press("ok"));
  });
}

class ExpiredOverADatabase : public InstalledServer {
 protected:
  // A topic with an expiry and comments of the ages given (oldest first).
  std::unique_ptr<Conference> topic(const char* name, Conference* parent, std::int16_t days,
                                    const std::vector<std::int32_t>& ages) {
    auto made = server_->manager()->createConf(VString(name), parent, VString());
    EXPECT_NE(made, nullptr) << name;
    std::unique_ptr<CInfo> info = made->getInfo();
    info->expireDays = days;
    EXPECT_EQ(made->putInfo(std::move(info)), 0) << name;
    std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
    for (std::int32_t age : ages) {
      TestClock::now = now - age;
      EXPECT_GT(made->addAppend(makeComment("SUP", "aged " + std::to_string(age))), 0) << name;
    }
    return made;
  }
  std::vector<std::string> kept(Conference& t) {
    std::vector<std::string> out;
    OwnedObject all(t.getAppends(1, t.lastAppendNumber()).release());
    auto* comments = static_cast<VOrdCollect*>(all.get());
    for (std::size_t i = 0; comments && i < comments->count(); ++i)
      out.push_back(commentText(*static_cast<CAppend*>(comments->at(i))));
    return out;
  }
  TestClock clock_{0};
};

TEST_F(ExpiredOverADatabase, EveryTopicLosesItsOwnExpiredCommentsAndNoOthers) {
  auto root = server_->manager()->getRootConf();
  auto daily = topic("Daily", root.get(), 1, {3 * kDay, 2 * kDay, 3600});
  auto weekly = topic("Weekly", root.get(), 7, {10 * kDay, 3 * kDay});
  auto lasting = topic("Forever", root.get(), 0, {400 * kDay});
  auto notes = topic("Notes", daily.get(), 2, {5 * kDay, 3600});
  boxes_.answer(IDYES);
  Outcome outcome;
  readOutcomeAndPressOk(outcome);
  CDelXDlg dialog(nullptr, server_->manager());
  EXPECT_EQ(kept(*daily), std::vector<std::string>{"aged 3600"});
  EXPECT_EQ(kept(*weekly), std::vector<std::string>{"aged 259200"});
  EXPECT_EQ(kept(*lasting), std::vector<std::string>{"aged 34560000"}) << "no expiry keeps all";
  EXPECT_EQ(kept(*notes), std::vector<std::string>{"aged 3600"}) << "a subtopic with its own period";
  EXPECT_EQ(dialog.topics(), 5) << "the root and four topics";
  EXPECT_EQ(outcome.message, "5 topics processed.");
  EXPECT_EQ(outcome.box, "All topics were processed successfully.");
  ASSERT_FALSE(boxes_.boxes.empty());
  EXPECT_EQ(boxes_.boxes.back().caption, "Delete expired appends");
  EXPECT_EQ(boxes_.boxes.back().text, resString(150));
  EXPECT_EQ(boxes_.boxes.back().style, unsigned{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
}

TEST_F(ExpiredOverADatabase, NoDeletesNothingAndShowsNothing) {
  auto root = server_->manager()->getRootConf();
  auto daily = topic("Daily", root.get(), 1, {3 * kDay, 2 * kDay});
  boxes_.answer(IDNO);
  CDelXDlg dialog(nullptr, server_->manager());
  EXPECT_FALSE(dialog.widget()->isVisible());
  EXPECT_EQ(dialog.processed(), 0);
  EXPECT_EQ(kept(*daily).size(), 2u);
}

// Topics with scripted answers, counted while they live; the number makes
// the handle by which the tree tells them apart.
class ScriptedTopic : public ConfShell {
 public:
  ScriptedTopic(const std::string& name, int number, int answer, std::function<void(ScriptedTopic&)> during)
      : answer_(answer), during_(std::move(during)) {
    setName(VString(name));
    handle_ = CHandle(number, 1, 1, 1);
    ++alive;
  }
  ~ScriptedTopic() override { --alive; }
  int deleteExpiredAppends(std::uint32_t reference) override {
    references.push_back(reference);
    if (during_) during_(*this);
    return answer_;
  }
  static inline int alive = 0;
  static inline std::vector<std::uint32_t> references;

 private:
  int answer_;
  std::function<void(ScriptedTopic&)> during_;
};

// A manager whose tree is the scripted topics: "Root", with as many
// children as the first fan-out, each with as many as the second, and so
// on; the topics are numbered in the order of the walk, the root 0.
class ScriptedManager : public RecordingManager {
 public:
  ScriptedManager(std::vector<int> fanOuts, std::function<int(int)> answer, std::function<void(ScriptedTopic&)> during)
      : RecordingManager(nullptr),
        fanOuts_(std::move(fanOuts)),
        answer_(std::move(answer)),
        during_(std::move(during)) {}
  std::unique_ptr<Tree> detachTree() override {
    auto tree = std::make_unique<Tree>();
    number_ = 0;
    auto* root = new ScriptedTopic("Root", number_, answer_(number_), during_);
    ++number_;
    tree->add(nullptr, root);
    grow(*tree, root, 0);
    return tree;
  }

 private:
  void grow(Tree& tree, ScriptedTopic* parent, std::size_t level) {
    if (level >= fanOuts_.size()) return;
    for (int i = 0; i < fanOuts_[level]; ++i) {
      // Two digits keep the names in the walk's order.
      auto* child =
          new ScriptedTopic(parent->name().str() + "/" + std::to_string(10 + i), number_, answer_(number_), during_);
      ++number_;
      tree.add(parent, child);
      grow(tree, child, level + 1);
    }
  }
  std::vector<int> fanOuts_;
  int number_ = 0;
  std::function<int(int)> answer_;
  std::function<void(ScriptedTopic&)> during_;
};

TEST(ExpiredComments, StoppingBetweenTopicsAndFailuresAreReported) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // the stop questions' answers, in turn
    int stopAfter;             // the topic during which Cancel is clicked, 0 for none
    std::vector<int> failing;  // the topics that fail
    std::int32_t processed;
    std::string message, box;
  };
  const Case cases[] = {
      {"stopped after 3 of 10", {IDYES}, 3, {}, 3, "3 topics processed.", "Delete halted. 7 topics NOT processed."},
      {"No to the stop question goes on",
       {IDNO},
       3,
       {},
       10,
       "10 topics processed.",
       "All topics were processed successfully."},
      {"failures are counted",
       {},
       0,
       {2, 5},
       10,
       "10 topics processed, 2 of them with errors.",
       "Delete finished. 2 topics could NOT be processed."},
      {"failures before a stop",
       {IDYES},
       4,
       {1},
       4,
       "4 topics processed, 1 of them with errors.",
       "Delete halted. 6 topics NOT processed."},
  };
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    boxes.answer(IDYES);
    for (int a : c.answers) boxes.answer(a);
    ScriptedTopic::references.clear();
    int calls = 0;
    auto failing = c.failing;
    ScriptedManager manager(
        {9}, [failing](int i) { return std::find(failing.begin(), failing.end(), i + 1) != failing.end() ? -1 : 0; },
        [&calls, &c](ScriptedTopic&) {
          // The click arrives while the topic is deleting; the dialog
          // sees it in the pass over waiting messages after the topic.
          if (++calls == c.stopAfter) {
            QTimer::singleShot(0, [] {
              CDelXDlg* d = runningDialog();
              ASSERT_NE(d, nullptr);
              QTest::mouseClick(d->widget()->findChild<QPushButton*>("cancel"), Qt::LeftButton);
            });
          }
        });
    Outcome outcome;
    readOutcomeAndPressOk(outcome);
    {
      CDelXDlg dialog(nullptr, &manager);
      EXPECT_EQ(dialog.processed(), c.processed) << c.name;
      EXPECT_EQ(ScriptedTopic::references.size(), static_cast<std::size_t>(c.processed))
          << "no topic after the stop: " << c.name;
    }
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_EQ(outcome.box, c.box) << c.name;
    EXPECT_EQ(ScriptedTopic::alive, 0) << "the tree went with its topics: " << c.name;
    EXPECT_EQ(boxes.boxes.size(), 1 + c.answers.size()) << c.name;
    if (!c.answers.empty()) {
      EXPECT_EQ(boxes.boxes.back().text, resString(8001)) << c.name;
    }
  }
}

TEST(ExpiredComments, ThePercentageRisesSteadilyOverAThousandTopicsFromMidnight) {
  ScriptedMessageBoxes boxes;
  boxes.answer(IDYES);
  std::vector<int> seen;
  bool shot = false;
  // A root, 9 topics, 90 below them and 900 below those.
  ScriptedManager manager(
      {9, 10, 10}, [](int) { return 0; },
      [&](ScriptedTopic&) {
        CDelXDlg* d = runningDialog();
        ASSERT_NE(d, nullptr);
        seen.push_back(d->percentBox()->percent());
        if (!shot) {
          shot = true;
          EXPECT_FALSE(d->isControlEnabled("ok")) << "OK waits for the end";
          EXPECT_EQ(d->text("message").str(), "Deleting appends from `Root`");
          save(framed(*d), "cdelxdlg.png");
        }
      });
  Outcome outcome;
  readOutcomeAndPressOk(outcome);
  CDelXDlg dialog(nullptr, &manager);
  ASSERT_EQ(seen.size(), 1000u);
  EXPECT_EQ(seen.front(), 0);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_LE(seen[i] - seen[i - 1], 1) << "at topic " << i;
  }
  EXPECT_EQ(seen.back(), 99) << "before the last topic is done";
  EXPECT_EQ(outcome.box, "All topics were processed successfully.");
  // Every topic counts back from this day's midnight.
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  std::uint32_t midnight = static_cast<std::uint32_t>(std::mktime(&local));
  for (std::uint32_t r : ScriptedTopic::references) ASSERT_EQ(r, midnight);
}

}  // namespace
