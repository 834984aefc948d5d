// The fixture of the desktop roads: the suite's X server, a fresh shared
// database directory for each test, workstations of test accounts, and
// the steps every road takes (the first start, the login, answering a box
// by its title, waiting for the windows a step leaves, Topic, Exit) with
// what the store holds afterwards. A new road is a TEST_F of DesktopTest
// in a file of its own, added to the tests' sources.
#pragma once

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/winmsgbox.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/desktop.h"
#include "tests/support/tempdir.h"

namespace desktop_test {

namespace fs = std::filesystem;
using desktop::Workstation;

// The whole content of a file, empty when it cannot be read.
inline std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The suite's X server, and a fresh database directory, shared as on a
// file server, for each test. The workstations run as test accounts when
// the tests run as root; as this process's user otherwise.
class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { x_ = new desktop::XServer(fs::path(KONFERRA_SHOTS_DIR) / "xvfb.log"); }
  static void TearDownTestSuite() {
    delete x_;
    x_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(x_ && x_->ok()) << "no X server";
    fs::create_directories(db());
    fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", db() / "QORVCT.CFG");
    if (desktop::runningAsRoot()) {
      ASSERT_TRUE(desktop::share(db())) << "the database directory is not shared";
    }
  }

  fs::path db() const { return top_ / "db"; }
  std::string config() const { return (db() / "QORVCT.CFG").string(); }
  // The name of the test, for the pictures and logs of its workstations.
  static std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  // A workstation of that test account (this process's user when not
  // root), its pictures named by the test and `tag`.
  std::unique_ptr<Workstation> workstation(const std::string& login, const std::string& tag) {
    std::optional<desktop::Account> as;
    if (desktop::runningAsRoot()) {
      as = desktop::testAccount(login);
      if (!as) return nullptr;
    }
    return std::make_unique<Workstation>(*x_, testName() + "-" + tag, top_ / "homes" / tag,
                                         fs::path(KONFERRA_SHOTS_DIR), as);
  }
  // The login name the program finds for a workstation of that account.
  static std::string userOf(const std::string& login) {
    if (desktop::runningAsRoot()) return upper(login);
    passwd* me = getpwuid(geteuid());
    return me ? upper(me->pw_name) : "";
  }
  bool start(Workstation& w) { return w.start({KONFERRA_PROGRAM, "-d" + db().string()}); }

  // Answers a dialog found by its title: waits for it, pictures it, sends
  // the keys and waits until it is gone.
  void answer(Workstation& w, const std::string& title, const std::vector<std::string>& keys,
              const std::string& typed = "") {
    SCOPED_TRACE(title);
    std::string box = w.window(title);
    ASSERT_FALSE(box.empty()) << "no window " << title << "; there are " << w.shown() << "\n" << w.said();
    w.shot(shotName(title));
    if (!typed.empty()) {
      ASSERT_TRUE(w.type(box, typed));
    }
    ASSERT_TRUE(w.keys(box, keys));
    ASSERT_TRUE(w.windowClosed(box)) << title << " is still there";
  }
  static std::string shotName(const std::string& title) {
    std::string name;
    for (char c : title) {
      if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::tolower(c));
      else if (!name.empty() && name.back() != '-') name += '-';
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name;
  }

  // The first start, as the supervisor of account `login`: the database is
  // created, the installation questions and the pen name answered, and the
  // main window shows with the root topic's window.
  void firstStart(Workstation& w, const std::string& login, const std::string& pen) {
    ASSERT_TRUE(start(w));
    // No is the default: Yes by its mnemonic.
    ASSERT_NO_FATAL_FAILURE(answer(w, "^Database not found$", {"alt+y"}));
    // The supervisor's ID is proposed, selected; the user's own name
    // replaces it.
    ASSERT_NO_FATAL_FAILURE(answer(w, "^Installation$", {"Return"}, login));
    ASSERT_NO_FATAL_FAILURE(answer(w, "^Installation$", {"Return"}, "Acme Widgets"));
    ASSERT_NO_FATAL_FAILURE(loggedIn(w, login, pen));
  }
  // The pen name asked (the user's name proposed, selected) and answered,
  // or the proposal taken when `pen` is empty; and the main window with the
  // root topic's and the Stickers window.
  void loggedIn(Workstation& w, const std::string& login, const std::string& pen) {
    ASSERT_NO_FATAL_FAILURE(answer(w, "^" + userOf(login) + "$", {"Return"}, pen));
    ASSERT_NO_FATAL_FAILURE(settles(w, {kHome, "Stickers"}));
    w.shot("frame");
  }
  // Waits until the workstation shows just these windows; pictures the
  // screen when it does not.
  void settles(Workstation& w, const std::vector<std::string>& titles) {
    if (w.showsOnly(titles)) return;
    FAIL() << "the windows are " << w.shown() << "\n" << w.said() << "picture " << w.shot("unsettled");
  }
  // Topic, Exit: the program ends by itself, sound.
  void exit(Workstation& w) {
    std::string frame = w.window(kFrameTitle);
    ASSERT_FALSE(frame.empty()) << w.shown();
    ASSERT_TRUE(w.keys(frame, {"alt+t", "x"}));
    std::optional<int> status = w.waitExit(20000);
    ASSERT_TRUE(status.has_value()) << "still running: " << w.shown();
    EXPECT_EQ(*status, 0) << w.said();
  }

  // Pixels of that colour inside the window, -1 when the screen could not
  // be read.
  static int pixelsOf(const Workstation& w, const std::string& window, std::uint32_t colour) {
    std::optional<desktop::Screen> screen = x_->grab();
    std::optional<desktop::Geometry> place = w.geometry(window);
    if (!screen || !place) return -1;
    int found = 0;
    for (int y = std::max(0, place->y); y < std::min(screen->height, place->y + place->height); ++y) {
      for (int x0 = std::max(0, place->x); x0 < std::min(screen->width, place->x + place->width); ++x0) {
        if (screen->at(x0, y) == colour) ++found;
      }
    }
    return found;
  }
  // Alice logged in, the Stickers window closed (it would stand over the
  // conversation) and General opened from the topic list: the root
  // topic's window fills the frame, so General's does too.
  void openGeneral(Workstation& alice) {
    ASSERT_TRUE(start(alice));
    ASSERT_NO_FATAL_FAILURE(loggedIn(alice, "kfalice", "Alice"));
    ASSERT_TRUE(alice.click(alice.window("^Stickers$"), 18, 7));
    ASSERT_NO_FATAL_FAILURE(settles(alice, {kHome}));
    ASSERT_TRUE(alice.keys(alice.window(kHomeTitle), {"ctrl+o"}));
    // The first line has the caret but is not selected.
    ASSERT_NO_FATAL_FAILURE(answer(alice, "^Directory$", {"Down", "Up", "Return"}));
    ASSERT_NO_FATAL_FAILURE(settles(alice, {kGeneral}));
  }
  // Ctrl+D: the comment sent shows in the conversation with its header;
  // the frame's caption tells of the new comment, the poll having found
  // it as any other.
  void send(Workstation& alice, const std::string& frame, const std::string& caption, const std::string& name) {
    int before = pixelsOf(alice, frame, kNewHeader);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(alice.keys(frame, {"ctrl+d"}));
    bool shown =
        desktop::waitUntil([&] { return pixelsOf(alice, frame, kNewHeader) >= before + kHeaderPixels; }, 20000, 100);
    std::string picture = alice.shot(name).string();
    EXPECT_TRUE(shown) << "no new header in " << picture << "\n" << alice.said();
    ASSERT_NO_FATAL_FAILURE(settles(alice, {caption}));
  }

  // A database the test made through the store, its supervisor the
  // account `login`, with these topics under the root, the supervisor a
  // member of each.
  void installed(const std::string& login, const std::vector<std::string>& topics) {
    {
      std::unique_ptr<ServerFunc> server = frame_test::installServer(db(), userOf(login), "Acme Widgets");
      ASSERT_EQ(server->status(), 0);
      ConfManager& m = *server->manager();
      std::unique_ptr<Conference> root = m.getRootConf();
      std::unique_ptr<TUser> supervisor = server->directory()->findEntry(VString(userOf(login)));
      ASSERT_TRUE(supervisor);
      for (const std::string& name : topics) {
        std::unique_ptr<Conference> topic = m.createConf(VString(name), root.get(), VString(userOf(login)));
        ASSERT_TRUE(topic) << name;
        ASSERT_EQ(topic->addMember(*supervisor), 0) << name;
      }
    }
    if (desktop::runningAsRoot()) {
      ASSERT_TRUE(desktop::share(db()));
    }
  }

  // What the store holds once the workstations ended.
  struct Stored {
    std::string supervisor, company;
    std::map<std::string, std::string> pens;  // user: pen name, of those asked for
    bool topic = false;                       // whether the topic asked for is there
  };
  Stored stored(const std::vector<std::string>& users, const std::string& topic = "") {
    Stored out;
    ScriptedMessageBoxes quiet;
    ServerFunc server(config());
    EXPECT_EQ(server.status(), 0);
    if (server.status() != 0) return out;
    out.supervisor = server.supervisorId().str();
    out.company = server.companyName().str();
    for (const std::string& name : users) {
      std::unique_ptr<TUser> entry = server.directory()->findEntry(VString(name));
      if (!entry) continue;
      std::unique_ptr<CUserData> record = server.manager()->getUser(entry->id(), kPartQuick, nullptr);
      out.pens[name] = record ? record->getPenName().str() : "(no record)";
    }
    if (!topic.empty()) out.topic = server.manager()->openConfByName(VString(topic)) != nullptr;
    return out;
  }

  // The comments of a topic as the store holds them: each its pen name
  // and the text of its runs, "Alice: Lunch at one".
  std::vector<std::string> comments(const std::string& topic) {
    std::vector<std::string> out;
    ScriptedMessageBoxes quiet;
    ServerFunc server(config());
    EXPECT_EQ(server.status(), 0);
    if (server.status() != 0) return out;
    std::unique_ptr<Conference> conference = server.manager()->openConfByName(VString(topic));
    EXPECT_TRUE(conference) << topic;
    if (!conference) return out;
    std::unique_ptr<VOrdCollect> read =
        conference->getAppends(conference->firstAppendNumber(), conference->lastAppendNumber());
    for (std::size_t i = 0; read && i < read->count(); ++i) {
      auto* comment = static_cast<CAppend*>(read->at(i));
      const VString* pen = comment->textPart(CAppend::kPenName);
      std::string text = (pen ? pen->str() : "") + ":";
      auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent));
      for (std::size_t k = 0; items && k < items->count(); ++k) {
        if (auto* run = dynamic_cast<VString*>(items->at(k))) text += " " + run->str();
      }
      out.push_back(text);
    }
    if (read) read->deleteAll();
    return out;
  }

  // The red of a header of a comment new to the reader, and of the end
  // marks, which are a few pixels each.
  static constexpr std::uint32_t kNewHeader = 0xFF0000;
  static constexpr int kHeaderPixels = 1000;
  static constexpr const char* kGeneral = "Konferra - [General]";
  static constexpr const char* kHome = "Konferra - [HOME]";
  static constexpr const char* kHomeTitle = "^Konferra - \\[HOME\\]$";
  // The main window, whatever topic window it shows.
  static constexpr const char* kFrameTitle = "^Konferra( |$)";
  static inline desktop::XServer* x_ = nullptr;
  TempDir top_{"desktop"};
};

}  // namespace desktop_test
