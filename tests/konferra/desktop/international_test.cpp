// Verifies the roads of text beyond ASCII in the real program on an X
// server: Japanese composed through a real input method (IBus, as Qt on
// the desktop uses it, with a small engine of the test's own that always
// gives the same characters for the same keys), Russian typed key by key,
// and a topic with Chinese and Japanese comments printed to a PDF file.
// The store is read afterwards, the PDF's text with the poppler tools.
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/core/vcollect.h"
#include "store/topics/cappend.h"
#include "tests/konferra/desktop/desktoptest.h"
#include "tests/store/support/conferencefixture.h"
#include "tests/support/pdfread.h"

namespace {

namespace fs = std::filesystem;
using desktop::Helper;
using desktop::Workstation;
using desktop_test::DesktopTest;

// The engine's name, as its component tells it.
constexpr const char kEngine[] = "konferra-road";

// The component that tells the IBus daemon of the engine and how to start
// it.
std::string component(const fs::path& engine) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<component>
  <name>org.freedesktop.IBus.KonferraRoad</name>
  <description>The desktop roads' input method</description>
  <exec>/usr/bin/python3 )" +
         engine.string() + R"(</exec>
  <version>1</version>
  <author>Konferra</author>
  <license>none</license>
  <homepage>none</homepage>
  <textdomain>none</textdomain>
  <engines>
    <engine>
      <name>)" +
         kEngine + R"(</name>
      <language>ja</language>
      <license>none</license>
      <author>Konferra</author>
      <icon></icon>
      <layout>default</layout>
      <longname>Road</longname>
      <description>Letters compose; Space converts; Return commits</description>
      <rank>0</rank>
    </engine>
  </engines>
</component>
)";
}

// A real input method for one workstation, on the test's display, as its
// account: a session bus of its own, the IBus daemon with the road's
// engine alone, and that engine chosen before the program starts, so that
// the program's input context takes it when it gets the focus.
class InputMethod {
 public:
  InputMethod(const Workstation& w, const fs::path& log) : log_(log) {
    const fs::path home = w.home(), dir = home / "ibus";
    fs::create_directories(dir / "component");
    fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "tests" / "konferra" / "desktop" / "inputmethod.py",
                  dir / "inputmethod.py", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "component" / "road.xml") << component(dir / "inputmethod.py");
    if (const std::optional<desktop::Account>& as = w.account()) {
      for (const fs::path& p : {dir, dir / "component"}) {
        if (::chown(p.c_str(), as->uid, as->gid) != 0) ADD_FAILURE() << "cannot give " << p;
      }
    }
    address_ = dir / "address";
    std::vector<std::string> env = w.ownEnvironment();
    // The settings stay in memory: no dconf, no files outside the home.
    env.push_back("GSETTINGS_BACKEND=memory");
    bus_ = std::make_unique<Helper>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=9"},
        env, w.account(), home, log_, true);
    if (bus_->told().empty()) {
      ADD_FAILURE() << "the session bus told no address";
      return;
    }
    program_ = {"DBUS_SESSION_BUS_ADDRESS=" + bus_->told(), "IBUS_ADDRESS_FILE=" + address_.string()};
    env.insert(env.end(), program_.begin(), program_.end());
    env.push_back("IBUS_COMPONENT_PATH=" + (dir / "component").string());
    daemon_ = std::make_unique<Helper>(
        std::vector<std::string>{"/usr/bin/ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                                 "--config=disable", "--cache=none", "--verbose"},
        env, w.account(), home, log_);
    // The daemon writes its address once it serves.
    if (!desktop::waitUntil([&] { return fs::exists(address_) && fs::file_size(address_) > 0; }, 20000)) {
      ADD_FAILURE() << "the IBus daemon wrote no address";
      return;
    }
    // The address is written a moment before the daemon takes calls, and
    // the command's status tells of the keyboard layout it sets after:
    // chosen again until the daemon names the engine as the one in use.
    bool chosen = desktop::waitUntil(
        [&] {
          Helper({"/usr/bin/ibus", "engine", kEngine}, env, w.account(), home, log_).waitExit(10000);
          Helper now({"/bin/sh", "-c", "exec /usr/bin/ibus engine >&9"}, env, w.account(), home, log_, true);
          return now.told() == kEngine;
        },
        20000, 100);
    if (!chosen) {
      ADD_FAILURE() << "the engine was not chosen";
      return;
    }
    program_.push_back("QT_IM_MODULE=ibus");
    ok_ = true;
  }
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  bool ok() const { return ok_; }
  // What the program needs in its environment to use it.
  const std::vector<std::string>& environment() const { return program_; }
  const fs::path& log() const { return log_; }

 private:
  fs::path log_, address_;
  std::unique_ptr<Helper> bus_, daemon_;
  std::vector<std::string> program_;
  bool ok_ = false;
};

// The text of each comment in a topic (its first item), in order, read
// through the store once the workstations ended.
std::vector<std::string> commentsIn(const std::string& config, const std::string& name) {
  std::vector<std::string> out;
  ScriptedMessageBoxes quiet;
  ServerFunc server(config);
  EXPECT_EQ(server.status(), 0);
  if (server.status() != 0) return out;
  std::unique_ptr<Conference> topic = server.manager()->openConfByName(VString(name));
  EXPECT_TRUE(topic) << name;
  if (!topic || topic->lastAppendNumber() == 0) return out;
  std::unique_ptr<VOrdCollect> read = topic->getAppends(1, topic->lastAppendNumber());
  for (std::size_t i = 0; read && i < read->count(); ++i)
    out.push_back(commentText(*static_cast<CAppend*>(read->at(i))));
  if (read) freeWithContents(read.release());
  return out;
}

// The main window showing World; told <updated> while the user has
// comments to read.
constexpr const char kWorldTitle[] = "^Konferra( <updated>)? - \\[World\\]$";

// A place in the conversation's empty part, on the screen.
constexpr int kConversationX = 400, kConversationY = 600;

// The steps of these roads: World, the one topic under the root, opened
// from the topic list; a comment started in it; and waiting for what a
// step shows on the screen.
class InternationalTest : public DesktopTest {
 protected:
  void openWorld(Workstation& w) {
    ASSERT_TRUE(w.keys(w.window(kFrameTitle), {"ctrl+o"}));
    // The list is alphabetical, World after HOME.
    ASSERT_NO_FATAL_FAILURE(answer(w, "^Directory$", {"End", "Return"}));
    topic_ = w.window(kWorldTitle);
    ASSERT_FALSE(topic_.empty()) << w.shown();
    ASSERT_NO_FATAL_FAILURE(settles(w, {w.title(topic_), "Stickers"}));
    screen_ = x_->grab();
    ASSERT_TRUE(screen_);
  }
  // Clicks the conversation's Comment button: the editor opens below it.
  void startComment(Workstation& w) {
    // The button's place on the screen, the frame where it always is.
    constexpr int kButtonX = 69, kButtonY = 231;
    std::optional<desktop::Geometry> at = w.geometry(topic_);
    ASSERT_TRUE(at);
    ASSERT_TRUE(w.click(topic_, kButtonX - at->x, kButtonY - at->y));
    ASSERT_NO_FATAL_FAILURE(shows(w, "the editor did not open"));
  }
  // Waits until the screen shows more than a caret's blink of change since
  // the last step.
  void shows(Workstation& w, const std::string& otherwise) {
    constexpr std::size_t kMoreThanACaret = 150;
    bool changed = desktop::waitUntil(
        [&] {
          std::optional<desktop::Screen> now = x_->grab();
          if (!now || desktop::differing(*screen_, *now) <= kMoreThanACaret) return false;
          screen_ = std::move(now);
          return true;
        },
        20000, 50);
    if (!changed) FAIL() << otherwise << ": " << w.shot("unchanged");
  }

  std::string topic_;  // World's frame
  std::optional<desktop::Screen> screen_;
};

// Alice, her workstation's input method a Japanese one, opens World,
// starts a comment and composes "nihongo": the letters show at the caret
// as she types, Space turns them into 日本語, Return hands them to the
// editor, Ctrl+D sends. The store has the characters, nothing more.
TEST_F(InternationalTest, JapaneseComposedThroughAnInputMethodIsSent) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"World"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  InputMethod im(*alice, fs::path(KONFERRA_SHOTS_DIR) / (testName() + "-ibus.log"));
  ASSERT_TRUE(im.ok()) << "see " << im.log();
  alice->setEnvironment(im.environment());
  ASSERT_TRUE(start(*alice));
  // Letters would compose: the pen name proposed is taken.
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", ""));
  ASSERT_NO_FATAL_FAILURE(openWorld(*alice));
  ASSERT_NO_FATAL_FAILURE(startComment(*alice));
  ASSERT_TRUE(alice->type(topic_, "nihongo"));
  ASSERT_NO_FATAL_FAILURE(shows(*alice, "nothing composed shows"));
  alice->shot("composing");
  ASSERT_TRUE(alice->keys(topic_, {"space"}));
  ASSERT_NO_FATAL_FAILURE(shows(*alice, "the conversion does not show"));
  alice->shot("converted");
  ASSERT_TRUE(alice->keys(topic_, {"Return", "ctrl+d"}));
  ASSERT_NO_FATAL_FAILURE(shows(*alice, "nothing was sent"));
  alice->shot("sent");
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(commentsIn(config(), "World"), std::vector<std::string>{"日本語"});
}

// Alice types Russian into a comment key by key, her keyboard's keys
// for its letters added before the program starts, and sends it: the
// store has exactly the text.
TEST_F(InternationalTest, RussianTypedKeyByKeyIsSentAsTyped) {
  const std::string russian = "Привет, мир";
  ASSERT_TRUE(x_->addKeys(russian));
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"World"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));
  ASSERT_NO_FATAL_FAILURE(openWorld(*alice));
  ASSERT_NO_FATAL_FAILURE(startComment(*alice));
  ASSERT_TRUE(alice->type(topic_, russian));
  ASSERT_NO_FATAL_FAILURE(shows(*alice, "nothing typed shows"));
  alice->shot("typed");
  ASSERT_TRUE(alice->keys(topic_, {"ctrl+d"}));
  ASSERT_NO_FATAL_FAILURE(shows(*alice, "nothing was sent"));
  alice->shot("sent");
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(commentsIn(config(), "World"), std::vector<std::string>{russian});
}

// World holds a comment in Chinese and one in Japanese, written through the
// store; Alice's printer is a PDF file, named in her win.ini before the
// program starts. She opens World, chooses Topic, Print, and answers the
// print dialog with Return: the file has both comments' characters, as
// pdftotext reads them back.
TEST_F(InternationalTest, ATopicInChineseAndJapanesePrintsToPdf) {
  const std::vector<std::string> comments = {"会议在三点开始。", "日本語の会議は三時です。"};
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"World"}));
  {
    ScriptedMessageBoxes quiet;
    ServerFunc server(config());
    ASSERT_EQ(server.status(), 0);
    std::unique_ptr<Conference> world = server.manager()->openConfByName(VString("World"));
    ASSERT_TRUE(world);
    for (const std::string& text : comments) ASSERT_GT(world->addAppend(makeComment(userOf("kfalice"), text)), 0);
  }
  if (desktop::runningAsRoot()) {
    ASSERT_TRUE(desktop::share(db()));
  }
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  const fs::path pdf = alice->home() / "world.pdf", settings = alice->home() / "config" / "konferra";
  fs::create_directories(settings);
  std::ofstream(settings / "win.ini") << "[windows]\nDevice=PDF,PDF," << pdf.string() << "\n";
  if (const std::optional<desktop::Account>& as = alice->account()) {
    for (const fs::path& p : {settings, settings / "win.ini"}) ASSERT_EQ(::chown(p.c_str(), as->uid, as->gid), 0) << p;
  }
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^" + userOf("kfalice") + "$", {"Return"}, "Alice"));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {"Konferra <updated> - [HOME]", "Stickers"}));
  ASSERT_NO_FATAL_FAILURE(openWorld(*alice));
  // Print prints the view with the focus: a click into the conversation
  // gives it.
  std::optional<desktop::Geometry> at = alice->geometry(topic_);
  ASSERT_TRUE(at);
  ASSERT_TRUE(alice->click(topic_, kConversationX - at->x, kConversationY - at->y));
  ASSERT_TRUE(alice->keys(topic_, {"alt+t", "p"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Print$", {"Return"}));
  std::vector<std::string> pages;
  // The file is whole once it reads as pages.
  EXPECT_TRUE(desktop::waitUntil(
      [&] {
        pages = pdfread::pages(pdf.string());
        return !pages.empty();
      },
      20000, 100))
      << "no PDF " << pdf << "\n"
      << alice->said();
  // The frame was disabled while it printed: once she is back in it, Print
  // Setup shows over World, and cancelled leaves her there.
  ASSERT_TRUE(alice->keys(topic_, {"alt+t", "r"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Print$", {"Escape"}));
  std::string picture = alice->shot("after-setup").string();
  EXPECT_FALSE(alice->window(kWorldTitle, 5000).empty()) << alice->shown() << " " << picture;
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  ASSERT_FALSE(pages.empty());
  fs::copy_file(pdf, fs::path(KONFERRA_SHOTS_DIR) / (testName() + ".pdf"), fs::copy_options::overwrite_existing);
  // pdftotext puts a blank where one run of characters ends and the next
  // begins (the editor draws word by word, and Japanese words change
  // script), blanks the page does not show: the texts are compared
  // without them.
  auto unspaced = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  std::string text;
  for (const std::string& page : pages) text += unspaced(page);
  for (const std::string& comment : comments)
    EXPECT_NE(text.find(comment), std::string::npos) << comment << " in\n" << text;
  EXPECT_NE(text.find("Topic:World"), std::string::npos) << "the header";
}

}  // namespace
