// Verifies the routing table's dialog over a real database, driven by the
// user's clicks: an address added through the prompt, the topic picker and
// the question (each of which can stop it), an address in another case
// taking the old one's place, Remove and Topic with their questions, OK
// storing a changed table and Cancel storing nothing.
#include "tests/mail/maildialogs_test.h"

#include "foundation/thandle.h"
#include "mail/dialogs/croutdlg.h"
#include "platform/views/core/vcollect.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"

namespace {

using namespace mail_test;

// Drives the routing dialog against the table the server's ConfManager stores, so the tests check
// both what the dialog asks and what is left in the store afterwards. SetUp creates the two
// topics, route() replaces the stored table with one known entry, open() builds a dialog on it,
// and stored() reads the table back as text. Order matters: the table has to be stored before
// open(), and the answers to prompts and questions have to be prepared before the press or click
// that brings them up, because that call returns only after they have been dealt with.
class RoutingInformation : public MailDialogs {
 protected:
  void SetUp() override {
    MailDialogs::SetUp();
    std::unique_ptr<Conference> root = manager().getRootConf();
    ASSERT_TRUE(root);
    for (const char* name : {"Sales", "Support"}) {
      ASSERT_EQ(frame->createTopic(VString(name), root.get(), &manager(), false), CTopView::kTopicCreated);
    }
  }
  ConfManager& manager() { return *server->manager(); }
  // The result of openConfByName is used without a null check, so the name has to be one of the
  // topics SetUp created.
  CHandle topic(const char* name) { return manager().openConfByName(VString(name))->handle(); }
  std::unique_ptr<CRoutDlg> open() {
    // kBuildOnly makes the dialog without running it, so control comes back to the test, which
    // shows the widget and then presses the controls itself.
    auto dialog = std::make_unique<CRoutDlg>(*frame, &manager(), frame->topicTree(), VDialog::kBuildOnly);
    showExposed(dialog->widget());
    return dialog;
  }
  // The stored table as address -> topic name.
  std::vector<std::string> stored() {
    std::vector<std::string> out;
    std::unique_ptr<VDictionary> table = manager().mailRouting();
    // A null table counts as an empty one, so a test that removed the last address gets an empty
    // list either way.
    for (std::size_t i = 0; table && i < table->count(); ++i) {
      VAssoc* pair = table->pairAt(i);
      // The casts are unchecked and rely on the table holding VString keys and CHandle values, as
      // route() puts in.
      auto* handle = static_cast<CHandle*>(pair->value);
      // The handle is turned back into a name through the frame's loaded topics; a handle that
      // matches none of them is written as "?".
      Conference* loaded = frame->findLoadedConf(*handle);
      out.push_back(static_cast<VString*>(pair->key)->str() + " -> " + (loaded ? loaded->name().str() : "?"));
    }
    if (table) table->clear(true);
    return out;
  }
  void route(const char* address, const char* topicName) {
    auto table = std::make_unique<VDictionary>();
    // The key and the value are allocated here and given to the dictionary, which is then moved to
    // the manager as a whole. Storing replaces the former table, so entries left by an earlier
    // case disappear.
    table->atKeyPut(new VString(address), new CHandle(topic(topicName)));
    ASSERT_EQ(manager().setMailRouting(std::move(table)), 0);
  }
};

// Answers the prompt with the text (null: Cancel), then the picker with
// the topic (null: Cancel).
void answerAdd(const char* address, const char* topicName) {
  // The handler runs later, inside the press that opens the prompt, so it captures the pointers by
  // value; the strings they point to must still exist then.
  whenModal([address, topicName](QWidget* prompt) {
    if (!address) {
      clickButton(prompt, "cancel");
      return;
    }
    retype(prompt, "edit", address);
    // The picker's handler is set only for an address that leads to a picker. An empty one ends in
    // a beep, and the handler would be left waiting for a dialog that does not come.
    if (*address) {
      whenModal([topicName](QWidget* picker) {
        if (topicName) clickLine(picker, "topics", topicName);
        clickButton(picker, topicName ? "ok" : "cancel");
      });
    }
    clickButton(prompt, "ok");
  });
}

TEST_F(RoutingInformation, AddingAnAddress) {
  struct Case {
    const char* name;
    const char* address;
    const char* topic;
    int answer;  // to "Route mail from ..."
    std::vector<std::string> after;
    std::size_t questions;
    bool beep;
  };
  const Case cases[] = {
      {"the prompt cancelled", nullptr, nullptr, IDYES, {"old@example.org -> Support"}, 0, false},
      {"an empty address beeps", "", nullptr, IDYES, {"old@example.org -> Support"}, 0, true},
      {"the picker cancelled", "bob@example.org", nullptr, IDYES, {"old@example.org -> Support"}, 0, false},
      {"No to the question", "bob@example.org", "Sales", IDNO, {"old@example.org -> Support"}, 1, false},
      {"Yes", "bob@example.org", "Sales", IDYES, {"old@example.org -> Support", "bob@example.org -> Sales"}, 1, false},
      {"the same address in another case takes the old one's place",
       "OLD@Example.org",
       "Sales",
       IDYES,
       {"OLD@Example.org -> Sales"},
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not for each case, so the table and the recorded boxes
    // and beeps are reset here.
    route("old@example.org", "Support");
    boxes.boxes.clear();
    boxes.beeps.clear();
    // Only a question that comes takes an answer.
    if (c.questions) boxes.answer(c.answer);
    auto dialog = open();
    EXPECT_FALSE(dialog->isControlEnabled("remove")) << "nothing selected yet";
    EXPECT_FALSE(dialog->isControlEnabled("topic"));
    answerAdd(c.address, c.topic);
    ASSERT_TRUE(dialog->press("add"));
    ASSERT_EQ(boxes.boxes.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(boxes.boxes[0].text, std::string("Route mail from `") + c.address + "` to topic `Sales`?");
      EXPECT_EQ(boxes.boxes[0].style, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    }
    EXPECT_EQ(!boxes.beeps.empty(), c.beep);
    // OK is pressed even where the adding was stopped, so the comparison shows that the dialog's
    // own table stayed as it was, not merely that nothing was saved.
    ASSERT_TRUE(dialog->press("ok"));
    EXPECT_EQ(stored(), c.after);
  }
}

TEST_F(RoutingInformation, RemoveAndTopicAskFirst) {
  route("old@example.org", "Support");
  auto dialog = open();
  clickLine(dialog->widget(), "list", "old@example.org");
  EXPECT_TRUE(dialog->isControlEnabled("remove"));
  boxes.answer(IDNO);
  ASSERT_TRUE(dialog->press("remove"));
  EXPECT_EQ(lines(dialog->widget(), "list"), (std::vector<std::string>{"old@example.org"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Remove routing information for `old@example.org`?");
  EXPECT_EQ(boxes.boxes[0].caption, "Konferra");

  // A double click asks whether to change the topic; Yes leads to the
  // picker and its question.
  boxes.answer(IDYES);
  // Two answers are queued: the first is for the question about changing topics, the second for
  // the routing question after the picker.
  boxes.answer(IDYES);
  whenModal([](QWidget* picker) {
    clickLine(picker, "topics", "Sales");
    clickButton(picker, "ok");
  });
  clickLine(dialog->widget(), "list", "old@example.org", true);
  // The recorded boxes add up over the test: index 0 is the earlier Remove question, 1 and 2
  // belong to this double click.
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(
      boxes.boxes[1].text,
      "Messages from `old@example.org` are currently routed to `Support` topic. Would you like to change topics?");
  EXPECT_EQ(boxes.boxes[2].text, "Route mail from `old@example.org` to topic `Sales`?");
  EXPECT_TRUE(dialog->isControlEnabled("topic")) << "the line selected again";
  EXPECT_EQ(stored(), (std::vector<std::string>{"old@example.org -> Support"})) << "nothing stored before OK";

  boxes.answer(IDYES);
  clickLine(dialog->widget(), "list", "old@example.org");
  ASSERT_TRUE(dialog->press("remove"));
  EXPECT_TRUE(lines(dialog->widget(), "list").empty());
  EXPECT_FALSE(dialog->isControlEnabled("remove"));
  ASSERT_TRUE(dialog->press("cancel"));
  EXPECT_EQ(stored(), (std::vector<std::string>{"old@example.org -> Support"})) << "Cancel stores nothing";

  // A second dialog starts from the stored table, so the address removed and then cancelled above
  // is there to be removed again, this time with OK.
  auto again = open();
  boxes.answer(IDYES);
  clickLine(again->widget(), "list", "old@example.org");
  ASSERT_TRUE(again->press("remove"));
  ASSERT_TRUE(again->press("ok"));
  EXPECT_TRUE(stored().empty());
}

TEST_F(RoutingInformation, ATopicThatIsGoneIsNamedSo) {
  auto table = std::make_unique<VDictionary>();
  // This handle belongs to neither topic made in SetUp, so the dialog has an address to show but
  // no topic name for it.
  table->atKeyPut(new VString("lost@example.org"), new CHandle(999, 9, 9, 9));
  ASSERT_EQ(manager().setMailRouting(std::move(table)), 0);
  auto dialog = open();
  // No ends the change before the picker opens, so no modal handler is needed.
  boxes.answer(IDNO);
  clickLine(dialog->widget(), "list", "lost@example.org");
  ASSERT_TRUE(dialog->press("topic"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Messages from `lost@example.org` are currently routed to `non-existent or unknown` topic. Would you like "
            "to change topics?");
  save(framed(*dialog), "croutdlg.png");
}

}  // namespace
