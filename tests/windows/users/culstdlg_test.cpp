// Verifies the user list, the members editor and the moderator question
// over a real database: the buttons the user list offers by mode, rights
// and membership (a table); lines of users, groups and the moderator;
// joining and leaving; group mode leaving out members gone meanwhile;
// groups never offered to a group they would make a cycle with, and the
// change log of a group's new members; the members editor keeping the
// moderator (2517) and Cancel; and the moderator question refusing a
// group or an unknown name (2543) and failing, without success, where a
// topic could not take the new moderator.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/terrormgr.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/conflog.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/windows/windowshots.h"
#include "windows/controls/tmultilistbox.h"
#include "windows/users/detail/cmemdlg.h"
#include "windows/users/cmodcdlg.h"
#include "windows/users/detail/cnusrdlg.h"
#include "windows/users/culstdlg.h"

namespace {

using namespace frame_test;
using namespace windows_test;

// The frame runs as TESTER. BOB, an ordinary user, and CREW, a group that starts without members,
// are made for each test on top of the fresh database, so tests may change or delete them freely.
class UserList : public FrameOnDatabase {
 protected:
  void SetUp() override {
    // The base class starts the server and the frame; the directory used in the next lines does
    // not exist before that.
    FrameOnDatabase::SetUp();
    bob = directory().getUser(VString("BOB"));
    ASSERT_TRUE(bob);
    ASSERT_TRUE(server->manager()->addUser(*bob));
    crew = directory().getGroup(VString("CREW"));
    ASSERT_TRUE(crew);
  }
  TDirectory& directory() { return *server->directory(); }
  // A member list holding copies of the entries.
  static std::unique_ptr<VOrdCollect> listOf(std::initializer_list<const TUser*> entries) {
    // A group has to be copied as a TUserGroup, since a plain TUser copy would lose its members
    // and its kind. The list owns nothing by itself: a test ends by releasing it to
    // freeWithContents, which deletes the copies as well.
    auto list = std::make_unique<VOrdCollect>();
    for (const TUser* entry : entries) {
      list->add(entry->isKindOf(TUserGroup::classRecord()) ? new TUserGroup(*static_cast<const TUserGroup*>(entry))
                                                           : new TUser(*entry));
    }
    return list;
  }
  static std::vector<std::string> lines(TMultiListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.text(i).str());
    return out;
  }
  // A click on the line as the user makes it (with Ctrl: added to the
  // lines selected).
  static void click(VDialog& dialog, const char* list, int line, bool add = false) {
    // The list is found by its control name. The click goes to the viewport because that is the
    // widget in which Qt's item views take mouse events, and the line's rectangle is in its
    // coordinates. The dialog must be on screen first, or there is no place to click. A line of -1
    // has no item and fails here.
    auto* widget = dialog.widget()->findChild<QListWidget*>(list);
    ASSERT_TRUE(widget && widget->item(line));
    QRect place = widget->visualItemRect(widget->item(line));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier, place.center());
  }
  // Gives -1 when no line has exactly this text; passed on to click, that fails the test there.
  static int lineOf(TMultiListBox& list, const std::string& text) {
    for (int i = 0; i < list.count(); ++i) {
      if (list.text(i).str() == text) return i;
    }
    return -1;
  }
  std::unique_ptr<TUser> bob;
  std::unique_ptr<TUserGroup> crew;
};

// Each row sets who is logged in, the mode, the member list and perhaps a group, and states which
// buttons must then be there. The dialog is built anew for each row and nothing is pressed, so the
// enabled states are those with no line selected.
TEST_F(UserList, TheButtonsByModeRightsAndMembership) {
  struct Want {
    bool ok;
    std::string cancel;
    bool join;
    // The text and the enabled state of the join button count only where the row expects the
    // button; otherwise they are fillers.
    std::string joinText;
    bool joinEnabled;
    bool preferences, remove, create;
  };
  struct Case {
    const char* name;
    // True makes TESTER, the frame's user, the supervisor. False gives that role to another name,
    // so TESTER is an ordinary user.
    bool supervisorLoggedIn;
    CULstDlg::Mode mode;
    // These pointers are borrowed from the fixture and from this test; the loop makes copies of
    // them for the dialog.
    std::vector<const TUser*> members;
    bool group;
    Want want;
  };
  const TUser* me = nullptr;
  // TESTER's entry must stay alive as long as the table, because rows keep the raw pointer to it.
  std::unique_ptr<TUser> tester = directory().findEntry(VString("TESTER"));
  me = tester.get();
  // The arguments come in the order of the four true or false values in the rows: may update,
  // lists members, supervisor's list, is a member.
  auto mode = [](bool mayUpdate, bool members, bool supervisor, bool member) {
    CULstDlg::Mode m;
    m.mayUpdate = mayUpdate, m.members = members, m.supervisor = supervisor, m.member = member;
    return m;
  };
  // The first two rows have the same mode and differ just in the login, which alone takes away the
  // buttons. One button serves as Update, Join and Unjoin. OK and Cancel appear together where the
  // user can join or leave; otherwise there is a single Close. Someone who is a member through a
  // group sees Unjoin disabled, since there is no line of his own to take out.
  const Case cases[] = {
      {"the supervisor's user list",
       true,
       mode(false, false, true, false),
       {},
       false,
       {false, "&Close", true, "&Update...", false, true, true, true}},
      {"an ordinary user's user list",
       false,
       mode(false, false, true, false),
       {},
       false,
       {false, "&Close", false, "", false, false, false, false}},
      {"the moderator's members",
       true,
       mode(true, true, false, true),
       {me, bob.get()},
       false,
       {false, "&Close", true, "&Update...", true, false, false, false}},
      {"a member's members",
       false,
       mode(false, true, false, true),
       {me, bob.get()},
       false,
       {true, "Cancel", true, "Un&join", true, false, false, false}},
      {"someone who is no member",
       false,
       mode(false, true, false, false),
       {bob.get()},
       false,
       {true, "Cancel", true, "&Join", true, false, false, false}},
      {"a member through a group only",
       false,
       mode(false, true, false, true),
       {bob.get(), crew.get()},
       false,
       {false, "&Close", true, "Un&join", false, false, false, false}},
      {"a group's members for the supervisor",
       true,
       mode(false, false, true, false),
       {},
       true,
       {false, "&Close", true, "&Update...", true, true, false, false}},
      {"a group's members from the members editor",
       true,
       mode(false, false, false, false),
       {},
       true,
       {false, "&Close", false, "", false, false, false, false}},
  };
  for (const Case& c : cases) {
    // The supervisor is stored in the server and outlasts the dialog, so it is set again for each
    // row, in both directions.
    ASSERT_EQ(server->setSupervisorId(VString(c.supervisorLoggedIn ? "TESTER" : "SOMEONE")), 0);
    // Outside members mode the dialog gets no member list at all, and it lists the directory or
    // the group's members instead.
    std::unique_ptr<VOrdCollect> members = c.mode.members ? listOf({}) : nullptr;
    // With a null list there is nothing to add to, so a row that names members must also set the
    // members flag of its mode.
    for (const TUser* entry : c.members) {
      members->add(entry->isKindOf(TUserGroup::classRecord()) ? new TUserGroup(*static_cast<const TUserGroup*>(entry))
                                                              : new TUser(*entry));
    }
    int ok = -1;
    CULstDlg dialog(*frame, nullptr, VString("Harbour Members"), members.get(), &ok, VString(), c.mode,
                    c.group ? crew.get() : nullptr, VDialog::kBuildOnly);
    const Want& w = c.want;
    EXPECT_EQ(dialog.isControlShown("ok"), w.ok) << c.name;
    EXPECT_EQ(dialog.text("cancel").str(), w.cancel) << c.name;
    EXPECT_TRUE(dialog.isControlShown("info")) << c.name;
    EXPECT_EQ(dialog.isControlShown("join"), w.join) << c.name;
    if (w.join) {
      EXPECT_EQ(dialog.text("join").str(), w.joinText) << c.name;
      EXPECT_EQ(dialog.isControlEnabled("join"), w.joinEnabled) << c.name;
    }
    EXPECT_EQ(dialog.isControlShown("preferences"), w.preferences) << c.name;
    EXPECT_EQ(dialog.isControlShown("delete"), w.remove) << c.name;
    EXPECT_EQ(dialog.isControlShown("new"), w.create) << c.name;
    // No line is selected after building, so there is nobody to show information about.
    EXPECT_FALSE(dialog.isControlEnabled("info")) << "nothing selected: " << c.name;
    if (c.group) {
      // A group's window makes its title from the group's name and ignores the one passed in.
      EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Group information - CREW") << c.name;
    }
    if (members) freeWithContents(members.release());
  }
}

TEST_F(UserList, TheLinesAndTheSelection) {
  std::unique_ptr<VOrdCollect> members = listOf({bob.get(), crew.get()});
  int ok = 0;
  CULstDlg::Mode mode;
  mode.members = true;
  mode.mayUpdate = true;
  CULstDlg dialog(*frame, nullptr, VString("Harbour Members"), members.get(), &ok, VString("BOB"), mode, nullptr,
                  VDialog::kBuildOnly);
  // BOB's mark comes from the moderator's name given to the constructor, the mark of CREW from the
  // kind of its entry.
  EXPECT_EQ(lines(dialog.list()), (std::vector<std::string>{"BOB - Moderator", "CREW [Group]"}));
  // The window must be shown and laid out before lines can be clicked.
  showExposed(dialog.widget());
  save(framed(dialog), "culstdlg.png");
  // This is a plain click, so it replaces the selection; the button's text then follows the kind
  // of the one line selected.
  click(dialog, "list", lineOf(dialog.list(), "CREW [Group]"));
  EXPECT_EQ(dialog.text("info").str(), "Group &info...");
  EXPECT_TRUE(dialog.isControlEnabled("info"));
  EXPECT_FALSE(dialog.isControlEnabled("preferences"));
  click(dialog, "list", lineOf(dialog.list(), "BOB - Moderator"));
  EXPECT_EQ(dialog.text("info").str(), "User &info...");
  freeWithContents(members.release());
}

// TESTER, the frame's own user, is the one who leaves and joins. BOB is in the list to show that
// the other lines are left alone.
TEST_F(UserList, JoiningAndLeavingTwiceRestoresTheList) {
  std::unique_ptr<TUser> tester = directory().findEntry(VString("TESTER"));
  std::unique_ptr<VOrdCollect> members = listOf({tester.get(), bob.get()});
  int ok = 0;
  CULstDlg::Mode mode;
  mode.members = true;
  mode.member = true;
  CULstDlg dialog(*frame, nullptr, VString("Harbour Members"), members.get(), &ok, VString(), mode, nullptr,
                  VDialog::kBuildOnly);
  std::vector<std::string> before = lines(dialog.list());
  ASSERT_TRUE(dialog.press("join"));
  EXPECT_EQ(dialog.text("join").str(), "&Join");
  // The caller's own collection shrinks with the press, without an OK, and the button turns into
  // its opposite.
  EXPECT_EQ(members->count(), 1u);
  EXPECT_EQ(dialog.list().count(), 1);
  ASSERT_TRUE(dialog.press("join"));
  EXPECT_EQ(dialog.text("join").str(), "Un&join");
  // The lines are compared with their order, so whoever joins again must appear in the old place
  // and not just somewhere.
  EXPECT_EQ(lines(dialog.list()), before);
  freeWithContents(members.release());
}

TEST_F(UserList, UpdateInMembersModeRunsTheMembersEditorAfterwards) {
  std::unique_ptr<VOrdCollect> members = listOf({bob.get()});
  int ok = -1;
  CULstDlg::Mode mode;
  mode.members = true;
  mode.mayUpdate = true;
  CULstDlg dialog(*frame, nullptr, VString("Harbour Members"), members.get(), &ok, VString("BOB"), mode, nullptr,
                  VDialog::kBuildOnly);
  // In members mode Update only notes that the editor is wanted. The caller starts it with a
  // second call once this dialog is done, so the two never have to be open together.
  ASSERT_TRUE(dialog.press("join"));
  EXPECT_TRUE(dialog.wantsMembersEditor());
  // The editor offers every entry; CREW is added and confirmed.
  whenModal([](QWidget* box) {
    // The cast proves that the window that came up is the members editor. A failed ASSERT leaves
    // just this lambda.
    auto* editor = dynamic_cast<CMemDlg*>(VWindow::fromWidget(box));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->widget()->windowTitle().toStdString(), "Harbour Members");
    // The line is searched by its text, because its number depends on the entries the directory
    // holds.
    for (int line = 0; line < editor->names().count(); ++line) {
      if (editor->names().text(line).str() == "CREW [Group]") click(*editor, "names", line, true);
    }
    clickButton(box, "add");
    clickButton(box, "ok");
  });
  // The editor runs modally and returns when it is closed, so the steps that answer it had to be
  // set up beforehand.
  dialog.runMembersEditor();
  EXPECT_EQ(ok, 1);
  // BOB was there and CREW was added, both in the collection the test passed in.
  ASSERT_EQ(members->count(), 2u);
  freeWithContents(members.release());
}

TEST_F(UserList, DetailsOfAGroupShowItsMembersWithoutTheSupervisorsButtons) {
  // The member is stored in the directory first, and the candidates are copied afterwards, so the
  // copy of CREW already has BOB in it.
  crew->addMember(bob->id());
  ASSERT_EQ(directory().updateEntry(*crew), 0);
  std::unique_ptr<VOrdCollect> candidates = listOf({bob.get(), crew.get()});
  std::unique_ptr<VOrdCollect> members = listOf({});
  int ok = 0;
  CMemDlg editor(*frame, nullptr, VString("Edit"), members.get(), &ok, VString(), candidates.get(),
                 VDialog::kBuildOnly);
  showExposed(editor.widget());
  click(editor, "names", lineOf(editor.names(), "CREW [Group]"), true);
  ASSERT_TRUE(editor.isControlEnabled("details"));
  // The details open a second modal dialog, and the press returns only after it closes. That is
  // why its checks and the click that ends it are scheduled first.
  whenModal([](QWidget* box) {
    auto* list = dynamic_cast<CULstDlg*>(VWindow::fromWidget(box));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->widget()->windowTitle().toStdString(), "Group information - CREW");
    // The frame's user could update groups elsewhere, but opened from the editor the window is for
    // looking only, as in the last row of the button table.
    EXPECT_FALSE(list->isControlShown("join"));
    EXPECT_EQ(list->entries().size(), 1u);
    clickButton(box, "cancel");
  });
  ASSERT_TRUE(editor.press("details"));
  freeWithContents(members.release());
  freeWithContents(candidates.release());
}

TEST_F(UserList, AGroupsMembersLeaveOutWhoIsGone) {
  std::unique_ptr<TUser> gone = directory().getUser(VString("GONE"));
  crew->addMember(bob->id());
  // A group keeps the ids of its members. Storing it before GONE is removed leaves an id in the
  // group that no longer leads to an entry.
  crew->addMember(gone->id());
  ASSERT_EQ(directory().updateEntry(*crew), 0);
  ASSERT_EQ(directory().removeEntry(gone.get()), 0);
  // The group is read back, so the dialog works on what the directory holds and not on the object
  // changed above.
  std::unique_ptr<TUser> stored = directory().findEntry(VString("CREW"));
  int ok = 0;
  CULstDlg::Mode mode;
  CULstDlg dialog(*frame, nullptr, VString(), nullptr, &ok, VString(), mode, static_cast<TUserGroup*>(stored.get()),
                  VDialog::kBuildOnly);
  // The stored group has two ids and BOB is the one that can still be resolved. The missing one is
  // left out quietly, with no empty line and no null among the entries.
  ASSERT_EQ(dialog.entries().size(), 1u);
  EXPECT_EQ(dialog.entries()[0]->name().str(), "BOB");
}

TEST_F(UserList, NoGroupIsOfferedToAGroupItWouldMakeACycleWith) {
  // OUTER holds MIDDLE, MIDDLE holds CREW; SIDE holds nothing.
  std::unique_ptr<TUserGroup> middle = directory().getGroup(VString("MIDDLE"));
  std::unique_ptr<TUserGroup> outer = directory().getGroup(VString("OUTER"));
  std::unique_ptr<TUserGroup> side = directory().getGroup(VString("SIDE"));
  // Members are kept by id and each group is stored as soon as it has its member, so the chain can
  // be followed through the directory.
  middle->addMember(crew->id());
  ASSERT_EQ(directory().updateEntry(*middle), 0);
  outer->addMember(middle->id());
  ASSERT_EQ(directory().updateEntry(*outer), 0);
  std::unique_ptr<VOrdCollect> all = frame->allUserEntries();
  // The names are sorted because the test is about who is offered and not in which order.
  auto names = [](const std::vector<TUser*>& entries) {
    std::vector<std::string> out;
    for (TUser* entry : entries) out.push_back(entry->name().str());
    std::sort(out.begin(), out.end());
    return out;
  };
  // CREW itself, MIDDLE, which holds it, and OUTER, which holds it through MIDDLE, are missing.
  // Checking direct members alone would wrongly offer OUTER.
  EXPECT_EQ(names(CULstDlg::groupCandidates(*frame, *crew, *all)), (std::vector<std::string>{"BOB", "SIDE", "TESTER"}));
  // No group holds OUTER, so just OUTER itself is left out. MIDDLE is offered although it is a
  // member already: nesting downwards makes no cycle.
  EXPECT_EQ(names(CULstDlg::groupCandidates(*frame, *outer, *all)),
            (std::vector<std::string>{"BOB", "CREW", "MIDDLE", "SIDE", "TESTER"}));
  freeWithContents(all.release());
}

TEST_F(UserList, AGroupsNewMembersAreStoredAndLoggedForEveryUser) {
  std::unique_ptr<TUserGroup> middle = directory().getGroup(VString("MIDDLE"));
  std::unique_ptr<TUser> tester = directory().findEntry(VString("TESTER"));
  // TESTER is put into MIDDLE and stored before the list is made, so he reaches CREW solely
  // through the nested group.
  middle->addMember(tester->id());
  ASSERT_EQ(directory().updateEntry(*middle), 0);
  // Setting up the users and groups may have written to the log, so the last number is kept and
  // reading starts one after it.
  std::int32_t before = server->manager()->lastLogSeqno();
  std::unique_ptr<VOrdCollect> members = listOf({bob.get(), middle.get()});
  EXPECT_TRUE(CULstDlg::applyGroupMembers(*frame, *crew, *members));
  // The result tells whether something was changed. A second call that stored and logged again
  // would also double the users found in the log below.
  EXPECT_FALSE(CULstDlg::applyGroupMembers(*frame, *crew, *members)) << "nothing changed the second time";
  std::unique_ptr<TUser> stored = directory().findEntry(VString("CREW"));
  // The group stores its two direct members, BOB and MIDDLE; MIDDLE is not replaced by the users
  // in it.
  EXPECT_EQ(static_cast<TUserGroup*>(stored.get())->members().count(), 2u);
  std::int32_t from = before + 1;
  std::unique_ptr<VOrdCollect> log = server->manager()->readLog(from);
  std::vector<std::int32_t> users;
  for (std::size_t i = 0; i < log->count(); ++i) {
    auto* record = static_cast<ConfLog*>(log->at(i));
    // Records of other types are skipped. In a group change the id is the first part of the user's
    // id, which the wanted values use too.
    if (record->type == kLogGroupChange) users.push_back(record->id);
  }
  std::sort(users.begin(), users.end());
  std::vector<std::int32_t> want{bob->id().first, tester->id().first};
  std::sort(want.begin(), want.end());
  // The log has one record for each user reached and none for MIDDLE itself.
  EXPECT_EQ(users, want) << "BOB himself, TESTER through MIDDLE";
  freeWithContents(log.release());
  freeWithContents(members.release());
}

TEST_F(UserList, TheMembersEditorKeepsTheModerator) {
  std::unique_ptr<TUser> carol = directory().getUser(VString("CAROL"));
  std::unique_ptr<TUser> tester = directory().findEntry(VString("TESTER"));
  std::unique_ptr<VOrdCollect> candidates = listOf({bob.get(), carol.get(), tester.get(), crew.get()});
  // CREW is the one candidate who is not a member, so it alone appears among the names to add.
  std::unique_ptr<VOrdCollect> members = listOf({bob.get(), carol.get(), tester.get()});
  // Cancel has to come first: it leaves the members as they were, and the second round starts from
  // the same three. After OK, CAROL and TESTER would be missing and the expected lines would not
  // fit.
  for (bool confirm : {false, true}) {
    // New boxes for each round let the count start at zero.
    ScriptedMessageBoxes boxes;
    int ok = -1;
    CMemDlg editor(*frame, nullptr, VString("Harbour Members"), members.get(), &ok, VString("BOB"), candidates.get(),
                   VDialog::kBuildOnly);
    EXPECT_EQ(lines(editor.names()), std::vector<std::string>{"CREW [Group]"});
    EXPECT_FALSE(editor.isControlEnabled("add"));
    showExposed(editor.widget());
    if (confirm) save(framed(editor), "cmemdlg.png");
    // Ctrl adds each line to the selection, so the moderator and the two others are removed in one
    // go.
    for (int line = 0; line < editor.memberList().count(); ++line) click(editor, "members", line, true);
    ASSERT_TRUE(editor.press("remove"));
    // The refusal concerns BOB alone: CAROL and TESTER go in the same press, and one message is
    // shown.
    EXPECT_EQ(lines(editor.memberList()), std::vector<std::string>{"BOB - Moderator"});
    EXPECT_EQ(editor.memberList().selCount(), 0) << "the moderator's line is deselected";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(gErrorMgr->lastCode(), 2517);
    click(editor, "names", lineOf(editor.names(), "CREW [Group]"), true);
    ASSERT_TRUE(editor.press("add"));
    ASSERT_TRUE(editor.press(confirm ? "ok" : "cancel"));
    // The value starts at -1, so the 0 after Cancel is really written by the editor.
    EXPECT_EQ(ok, confirm ? 1 : 0);
    std::vector<std::string> now;
    for (std::size_t i = 0; i < members->count(); ++i) now.push_back(static_cast<TUser*>(members->at(i))->name().str());
    std::sort(now.begin(), now.end());
    // Removing and adding work on the editor's own state. The caller's list takes them over with
    // OK, as BOB and CREW, and keeps its three members after Cancel.
    EXPECT_EQ(now, confirm ? (std::vector<std::string>{"BOB", "CREW"})
                           : (std::vector<std::string>{"BOB", "CAROL", "TESTER"}));
  }
  freeWithContents(members.release());
  freeWithContents(candidates.release());
}

TEST_F(UserList, TheModeratorQuestion) {
  std::unique_ptr<Conference> root = server->manager()->getRootConf();
  std::unique_ptr<Conference> harbour = server->manager()->createConf(VString("Harbour"), root.get(), VString("BOB"));
  std::unique_ptr<Conference> quay = server->manager()->createConf(VString("Quay"), root.get(), VString("BOB"));
  std::unique_ptr<TUser> carol = directory().getUser(VString("CAROL"));
  // The dialog gets plain pointers to the topics; harbour and quay stay their owners for the whole
  // test.
  std::vector<Conference*> topics{harbour.get(), quay.get()};
  struct Case {
    std::string typed;
    std::string says;
  };
  // A group, a name that is nobody's, and the user being deleted himself.
  for (Case c : {Case{"crew", "`CREW` may not be used as moderator.\nIt is not an individual's login name."},
                 Case{"nobody", "`NOBODY` may not be used as moderator.\nIt is not an individual's login name."},
                 Case{" bob ", "`BOB` is the user being deleted and may not be the new moderator."}}) {
    // With new boxes for each name, exactly one message can be asked for.
    ScriptedMessageBoxes boxes;
    int ok = -1;
    CModCDlg dialog(*frame, nullptr, VString("`BOB` moderates"), topics, &ok, VDialog::kBuildOnly);
    showExposed(dialog.widget());
    QLineEdit* name = dialog.widget()->findChild<QLineEdit*>("name");
    // The names are typed in small letters, one with spaces around it. The messages show that they
    // are trimmed and turned into capitals before they are looked up.
    QTest::keyClicks(name, QString::fromStdString(c.typed));
    ASSERT_TRUE(dialog.press("ok"));
    EXPECT_EQ(ok, 0) << c.typed;
    // The dialog has not been closed, so its result is still the one it starts with; a wrong name
    // can be corrected.
    EXPECT_EQ(dialog.result(), VDialog::kCancel) << "the dialog stays: " << c.typed;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.typed;
    EXPECT_EQ(boxes.boxes[0].text, c.says);
    // The whole name is selected, so typing the next one replaces it.
    EXPECT_EQ(name->selectedText(), name->text()) << c.typed;
    // A refused name must leave both topics with BOB, which is read anew from each topic.
    for (Conference* topic : topics) EXPECT_EQ(topic->getInfo()->name.str(), "BOB") << c.typed;
  }
  {
    int ok = -1;
    CModCDlg dialog(*frame, nullptr, VString("`BOB` moderates"), topics, &ok, VDialog::kBuildOnly);
    save(framed(dialog), "cmodcdlg.png");
    QTest::keyClicks(dialog.widget()->findChild<QLineEdit*>("name"), " carol ");
    ASSERT_TRUE(dialog.press("ok"));
    EXPECT_EQ(ok, 1);
    // Both topics must have changed. CAROL was never added to them here, so the change of
    // moderator also makes her a member.
    for (Conference* topic : topics) {
      EXPECT_EQ(topic->getInfo()->name.str(), "CAROL");
      EXPECT_TRUE(topic->isMember(*carol));
    }
  }
  // A topic gone meanwhile cannot take the new moderator: no success.
  ASSERT_EQ(server->manager()->deleteConf(*quay), 0);
  ScriptedMessageBoxes boxes;
  int ok = -1;
  // CAROL moderates now, so BOB is an acceptable answer this time and the failure can come from
  // the deleted topic alone.
  CModCDlg dialog(*frame, nullptr, VString("`CAROL` moderates"), topics, &ok, VDialog::kBuildOnly);
  QTest::keyClicks(dialog.widget()->findChild<QLineEdit*>("name"), "BOB");
  ASSERT_TRUE(dialog.press("ok"));
  // One failed topic is enough to deny success, even though the other could be changed.
  EXPECT_EQ(ok, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Quay"), std::string::npos) << boxes.boxes[0].text;
  // The message names just the topic that failed, so a reader knows which one still needs a
  // moderator.
  EXPECT_EQ(boxes.boxes[0].text.find("Harbour"), std::string::npos) << boxes.boxes[0].text;
}

}  // namespace

namespace {

using namespace frame_test;

// The moderator question as the program asks it, answered by the test.
class ModeratorQuestion : public TFrameUsers {
 public:
  // The frame needs a complete set of user dialogs, but this test expects just the moderator
  // question. The others do nothing and report that nothing was done.
  bool preferences(CTopView&, const VString&, CUserData&) override { return false; }
  bool chooseFont(CTopView&, TEditTextFormat&) override { return false; }
  bool userInfo(CTopView&, const VString&, CUserData&, bool) override { return false; }
  void userList(CTopView&) override {}
  // Keys and click are scheduled before the dialog is made, because without kBuildOnly the
  // constructor runs it until it is closed. By the time the value is returned, ok holds the
  // answer, and 0 would mean that no new moderator was set.
  bool changeModerator(CTopView& frame, const VString& prompt, const std::vector<Conference*>& topics) override {
    whenModal([](QWidget* box) {
      QTest::keyClicks(box->findChild<QLineEdit*>("name"), "carol");
      clickButton(box, "ok");
    });
    int ok = 0;
    CModCDlg dialog(frame, nullptr, prompt, topics, &ok);
    return ok != 0;
  }
  bool topicMembers(CTopView&, Conference&, bool, VWindow*) override { return false; }
  bool renameTopic(CTopView&, Conference&, VWindow*) override { return false; }
};

class UsersOnDatabase : public FrameOnDatabase {
 protected:
  // The frame gets its usual neighbours from the base class, with the user dialogs replaced by the
  // ones above. The question is a member of the fixture, so the pointer stays valid during the
  // test.
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.users = &question;
    return n;
  }
  ModeratorQuestion question;
};

// The test goes the whole way through the program: user and group are made in the dialog, the
// group gets its member, a private topic takes the group in, and deleting the user hands his topic
// on. Each part needs what the one before it stored.
TEST_F(UsersOnDatabase, AUserInAGroupSeesThePrivateTopicAndLeavesItsModerationWhenDeleted) {
  TDirectory& directory = *server->directory();
  ConfManager& manager = *server->manager();
  // The supervisor makes DAVE (whose information dialog is confirmed) and
  // the group DIVERS.
  for (bool group : {false, true}) {
    int ok = 0, madeGroup = 0;
    VString groupName;
    CNUsrDlg dialog(*frame, nullptr, &ok, &madeGroup, groupName, VDialog::kBuildOnly);
    if (group) dialog.widget()->findChild<QRadioButton*>("group")->click();
    QTest::keyClicks(dialog.widget()->findChild<QLineEdit*>("name"), group ? "divers" : "dave");
    // A new user brings up his information dialog while the press is still running, so its OK is
    // scheduled first. A group brings up none, and an answer scheduled for it would be left over
    // for a later dialog.
    if (!group) whenModal([](QWidget* info) { clickButton(info, "ok"); });
    ASSERT_TRUE(dialog.press("ok"));
    ASSERT_EQ(ok, 1);
  }
  // The names were typed in small letters and are found in capitals.
  std::unique_ptr<TUser> dave = directory.findEntry(VString("DAVE"));
  std::unique_ptr<TUser> divers = directory.findEntry(VString("DIVERS"));
  ASSERT_TRUE(dave && divers);
  auto members = std::make_unique<VOrdCollect>();
  members->add(new TUser(*dave));
  // DIVERS was found as a general entry; the cast is right because it was made as a group above.
  ASSERT_TRUE(CULstDlg::applyGroupMembers(*frame, static_cast<TUserGroup&>(*divers), *members));
  freeWithContents(members.release());
  // A private topic moderated by DAVE, with the group as a member.
  std::unique_ptr<Conference> root = manager.getRootConf();
  std::unique_ptr<Conference> wreck = manager.createConf(VString("Wreck"), root.get(), VString("DAVE"));
  // The information is fetched, changed and given back as a whole. The name in it is the
  // moderator's, the same field that is checked after the deletion.
  std::unique_ptr<CInfo> info = wreck->getInfo();
  info->kind = CInfo::kPrivate;
  info->name = VString("DAVE");
  ASSERT_EQ(wreck->putInfo(std::move(info)), 0);
  // The group is read again after its members were stored, so the topic gets it with DAVE in it.
  std::unique_ptr<TUser> group = directory.findEntry(VString("DIVERS"));
  ASSERT_EQ(wreck->addMember(*group), 0);
  std::unique_ptr<TUser> carol = directory.getUser(VString("CAROL"));
  EXPECT_TRUE(wreck->canAccess(*dave)) << "a member through the group";
  // CAROL is kept out for now, which gives the last check of this test its meaning.
  EXPECT_FALSE(wreck->canAccess(*carol));
  // Deleting DAVE asks for the new moderator, CAROL, first.
  boxes.answer(IDYES);
  // The yes answers the message box, and CAROL's name is typed by the question above while this
  // call is still running.
  EXPECT_TRUE(frame->deleteUser(*dave));
  EXPECT_FALSE(directory.findEntry(VString("DAVE")));
  // The topic is read after DAVE has left the directory, so it must not be left with a moderator
  // who is gone.
  EXPECT_EQ(wreck->getInfo()->name.str(), "CAROL");
  EXPECT_TRUE(wreck->canAccess(*carol));
}

}  // namespace
