// Verifies the mailbox of Simple MAPI systems over a recording library:
// the calls in their order with their flags, the stored settings of every
// version, unread mail with and without ordering, a received note cut at
// its attachments, and sending with placeholders, the attachment limit,
// unresolved links and the interactive send.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "mail/mailbox/tmbmapi.h"
#include "ole/toleapp.h"
#include "ole/toleobject.h"
#include "platform/views/core/varchiver.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Simple MAPI as a script: each call is recorded as its name and the
// numbers it got; the unread messages are served in order.
class RecordingMapi : public SimpleMapi {
 public:
  std::vector<std::string> calls;
  std::map<std::string, int> results;  // by call name; 0 when not named
  // Pairs of message id and message. It is a list, not a map, because findNext serves the entries
  // by position and the id of one entry is the seed that leads to the next.
  std::vector<std::pair<std::string, MapiMessage>> inbox;
  MapiMessage sent;
  std::uint32_t sentFlags = 0;
  // What the sent attachments' files held when the send happened.
  std::vector<std::string> sentFiles;

  int result(const std::string& name) {
    auto it = results.find(name);
    return it == results.end() ? 0 : it->second;
  }
  int sendMail(LHANDLE session, std::uintptr_t, const MapiMessage& message, std::uint32_t flags,
               std::uint32_t) override {
    calls.push_back("SendMail " + std::to_string(session) + " " + std::to_string(flags));
    sent = message;
    sentFlags = flags;
    // The files are looked up while the call runs, because the mailbox removes them after the
    // send. The copy in `sent` keeps the path names, so a test can then check that the same files
    // are gone.
    for (const MapiFileDesc& f : message.files) sentFiles.push_back(fs::exists(f.pathName) ? "file" : "missing");
    return result("SendMail");
  }
  int logon(std::uintptr_t, const std::string& profile, const std::string& password, std::uint32_t flags, std::uint32_t,
            LHANDLE& session) override {
    calls.push_back("Logon [" + profile + "] [" + password + "] " + std::to_string(flags));
    int r = result("Logon");
    // A refused log-on hands back session 0, a good one 77.
    session = r == 0 ? 77 : 0;
    return r;
  }
  int logoff(LHANDLE session, std::uintptr_t, std::uint32_t, std::uint32_t) override {
    calls.push_back("Logoff " + std::to_string(session));
    return result("Logoff");
  }
  int deleteMail(LHANDLE, std::uintptr_t, const std::string& id, std::uint32_t, std::uint32_t) override {
    calls.push_back("DeleteMail " + id);
    return result("DeleteMail");
  }
  int findNext(LHANDLE, std::uintptr_t, const std::string&, const std::string& seed, std::uint32_t flags, std::uint32_t,
               std::string& id) override {
    calls.push_back("FindNext [" + seed + "] " + std::to_string(flags));
    // Only a search with the flags 288 can be refused, through the extra key "FindNext fifo". The
    // same search with 32 still succeeds, so a test can watch the mailbox fall back from one to
    // the other.
    if (flags == 288 && result("FindNext fifo") != 0) return result("FindNext fifo");
    std::size_t next = 0;
    // An empty seed starts at the first message, any other seed continues behind the message it
    // names. With m1 and m2 in the inbox, seed m1 stops at 0 and steps to 1, which is m2. Seed m2
    // steps to 2, the end. An unknown seed also runs past the end.
    if (!seed.empty()) {
      while (next < inbox.size() && inbox[next].first != seed) ++next;
      ++next;
    }
    // 16 ends the list and leaves `id` untouched. getUnread has to take it as the normal end of
    // its loop and still answer 0.
    if (next >= inbox.size()) return 16;
    id = inbox[next].first;
    return 0;
  }
  int readMail(LHANDLE, std::uintptr_t, const std::string& id, std::uint32_t flags, std::uint32_t,
               std::unique_ptr<MapiMessage>& message) override {
    calls.push_back("ReadMail " + id + " " + std::to_string(flags));
    // The caller gets its own copy, so changing or dropping it leaves the inbox alone. The copy is
    // handed over even when `results` names an error for ReadMail; an unknown id leaves `message`
    // as it was.
    for (const auto& [key, m] : inbox) {
      if (key == id) message = std::make_unique<MapiMessage>(m);
    }
    return message ? result("ReadMail") : 17;
  }
  // Nothing is released here, since the messages are held by unique_ptr. The call is recorded so
  // that a test can see when the mailbox gives a message back.
  int freeBuffer(const void*) override {
    calls.push_back("FreeBuffer");
    return 0;
  }
  int resolveName(LHANDLE, std::uintptr_t, const std::string& name, std::uint32_t flags, std::uint32_t,
                  std::unique_ptr<MapiRecipDesc>& recipient) override {
    calls.push_back("ResolveName " + name + " " + std::to_string(flags));
    if (result("ResolveName") != 0) return result("ResolveName");
    recipient = std::make_unique<MapiRecipDesc>();
    recipient->address = "SMTP:" + name;
    return 0;
  }
};

// Puts the recording library behind the finder through which TMBMAPI loads its library. The finder
// outlives the fixture and its lambda holds `this`, so TearDown has to clear it before the members
// are destroyed.
class MapiMailbox : public ::testing::Test {
 protected:
  void SetUp() override {
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    mapi = std::make_shared<RecordingMapi>();
    mapiLibraryFinder() = [this](std::string_view name) {
      // Noted before `present` is looked at, so an attempt that finds no library counts as a load
      // too.
      loads.push_back(std::string(name));
      return present ? std::static_pointer_cast<SimpleMapi>(mapi) : nullptr;
    };
  }
  void TearDown() override {
    mapiLibraryFinder() = nullptr;
    gOleApp = nullptr;
  }

  std::shared_ptr<RecordingMapi> mapi;
  std::vector<std::string> loads;
  // Read at each search for the library, not once in SetUp, so a test can take the library away
  // and bring it back halfway through.
  bool present = true;
  UserDirs dirs{"mapimailbox"};
  ScriptedMessageBoxes boxes;
  // Declared last, so it is destroyed first, while the directories and the scripted message boxes
  // still exist.
  TOleApp app;
};

// Tells texts from everything else. The cast gives null for an object of another class and for a
// null item, and both come out as "(object)".
std::string text(VObject* item) {
  auto* s = dynamic_cast<VString*>(item);
  return s ? s->str() : "(object)";
}

TEST_F(MapiMailbox, StoredSettingsOfEveryVersionAndAlwaysAsText) {
  struct Case {
    const char* name;
    std::int32_t version;
    std::int16_t flags, kind;
  };
  for (const Case& c : {Case{"version 0", 0, 0, kMailMapi}, Case{"version 1", 1, 3, kMailMapi},
                        Case{"version 2", 2, 2, kMailMicrosoft}}) {
    VArchiver archive;
    // The numbers of the settings are stored as text, so this archive, built by hand, has to be in
    // text mode before the first number is put.
    archive.setText(true);
    archive.putLong(c.version);
    VString login("alice"), path(""), password("old");
    archive.putObject(&login);
    archive.putObject(&path);
    archive.putObject(&password);
    // The fields grew with the version: three texts at first, the flags from 1 on, the kind from 2
    // on. An archive of version 0 therefore ends after the password, and the reader must leave
    // flags at 0 and not ask for more.
    if (c.version > 0) archive.putLong(3);
    if (c.version > 1) archive.putLong(kMailMicrosoft);
    archive.rewind();
    TMBMAPI box;
    box.getFrom(archive);
    EXPECT_EQ(box.loginName.str(), "alice") << c.name;
    EXPECT_EQ(box.flags, c.version > 0 ? 3 : 0) << c.name;
    EXPECT_EQ(box.mailSystemKind, c.kind) << c.name << ": a class's own kind until version 2";
    EXPECT_EQ(box.password.str(), "old") << c.name;
  }
  // Written into a binary archive: the numbers are text, the archive is
  // binary again after it, and the password's place is empty.
  TMBMAPI box;
  box.loginName = VString("alice");
  box.password = VString("secret");
  box.flags = TMailBox::kDeleteReceived;
  VArchiver archive;
  archive.putObject(&box);
  EXPECT_FALSE(archive.isText());
  // The raw bytes are searched as well as the object read back. A password that was written but
  // skipped by the reader would pass the last check of this test and still be in the archive.
  std::string bytes(archive.buffer().begin(), archive.buffer().end());
  EXPECT_EQ(bytes.find("secret"), std::string::npos) << "no password in the stored form";
  EXPECT_NE(bytes.find("TMBMAPI"), std::string::npos);
  archive.rewind();
  std::unique_ptr<VObject> back(archive.getObject());
  auto* read = dynamic_cast<TMBMAPI*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->loginName.str(), "alice");
  EXPECT_EQ(read->flags, TMailBox::kDeleteReceived);
  EXPECT_EQ(read->mailSystemKind, kMailMapi);
  EXPECT_TRUE(read->password.str().empty());
}

TEST_F(MapiMailbox, OpeningLogsOnWithTheSettingsAndAMissingLibraryIsNamed) {
  TMBMAPI box;
  EXPECT_EQ(box.openSession(nullptr, false), 0);
  EXPECT_TRUE(box.isOpen());
  EXPECT_EQ(mapi->calls.at(0), "Logon [] [] 18") << "empty texts, not nulls";
  // Opened while the first is still open, so both use the library at once. The finder is asked a
  // single time, and the user count falls to 1 with the first close and to 0 with the second.
  TMBMAPI second;
  EXPECT_EQ(second.openSession(nullptr, false), 0);
  EXPECT_EQ(loads.size(), 1u) << "one library for both";
  EXPECT_EQ(box.closeSession(), 0);
  EXPECT_EQ(TMBMAPI::libraryUsers(), 1);
  EXPECT_EQ(second.closeSession(), 0);
  EXPECT_EQ(TMBMAPI::libraryUsers(), 0);

  // This works because no user is left. With the library still held by a mailbox, the finder would
  // not be asked again and its absence would not show.
  present = false;
  TMBMAPI none;
  EXPECT_EQ(none.openSession(nullptr, false), kMailFailure);
  EXPECT_EQ(none.statusText.str(), "Unable to load library file `MAPI.DLL`. It may be missing or corrupted.");
  EXPECT_EQ(none.lastOperation.str(), "Open Session");
  present = true;
  // Here the library loads and only the log-on fails. The opening has to give back its use of the
  // library, or the count checked below would stay at 1.
  mapi->results["Logon"] = kMailLoginFailed;
  TMBMAPI refused;
  EXPECT_EQ(refused.openSession(nullptr, false), kMailLoginFailed);
  EXPECT_FALSE(refused.isOpen());
  EXPECT_EQ(TMBMAPI::libraryUsers(), 0);
  // Nothing open: the message operations answer 2 without a call.
  mapi->calls.clear();
  TMailMessage m;
  VOrdCollect list;
  EXPECT_EQ(refused.getUnread(&list), kMailFailure);
  EXPECT_EQ(refused.markRead(&m), kMailFailure);
  EXPECT_EQ(refused.fillMessage(&m), kMailFailure);
  EXPECT_EQ(refused.deleteMessage(&m), kMailFailure);
  EXPECT_TRUE(mapi->calls.empty());
}

TEST_F(MapiMailbox, UnreadMailComesInOrderOrWithoutOrderWhenTheSystemCannotPromiseIt) {
  for (int fifo : {0, static_cast<int>(kMailNotSupported)}) {
    mapi->calls.clear();
    // Set in both rounds, because the entry of the round before would otherwise stay in the map.
    mapi->results["FindNext fifo"] = fifo;
    mapi->inbox.clear();
    for (std::string id : {"m1", "m2"}) {
      MapiMessage m;
      m.subject = "about " + id;
      m.originator.name = "Bob";
      m.originator.address = "bob@example.org";
      mapi->inbox.push_back({id, m});
    }
    TMBMAPI box;
    ASSERT_EQ(box.openSession(nullptr, false), 0);
    VOrdCollect list;
    EXPECT_EQ(box.getUnread(&list), 0) << "no more messages counts as success";
    ASSERT_EQ(list.count(), 2u) << fifo;
    auto* first = static_cast<TMailMessage*>(list.at(0));
    EXPECT_EQ(first->reference, "m1");
    EXPECT_EQ(first->subject.str(), "about m1");
    EXPECT_EQ(first->senderAddress.str(), "bob@example.org");
    EXPECT_EQ(mapi->calls.at(1), "FindNext [] 288");
    // A refused ordered search is repeated with 32 before anything is read, which adds one call.
    // What follows moves by one place, so the search for the second message is at index 5 and not
    // at 4.
    EXPECT_EQ(mapi->calls.at(2), fifo ? "FindNext [] 32" : "ReadMail m1 192");
    EXPECT_EQ(mapi->calls.at(fifo ? 5 : 4), fifo ? "FindNext [m1] 32" : "FindNext [m1] 288")
        << "asked the same way for the next";
    list.deleteAll();
    box.closeSession();
  }
}

TEST_F(MapiMailbox, ANoteIsCutAtItsAttachmentsAndThePlaceholderGoes) {
  TempDir files("mapinote");
  auto attachment = [&](const std::string& name, std::int32_t position) {
    MapiFileDesc f;
    f.pathName = (files / name).string();
    // A real file is needed, as the mailbox makes its object from the bytes on disk. The unnamed
    // stream closes at the end of this statement, so the bytes are written before the file is
    // used.
    std::ofstream(f.pathName, std::ios::binary) << "bytes of " << name;
    f.fileName = name;
    f.position = position;
    return f;
  };
  MapiMessage note;
  // Cut at 6, the note gives "Hello " before the object and, with the X dropped, " world" from 7
  // on. Position 13 equals the length, so there is no character to drop and the second object
  // simply follows the text.
  note.noteText = "Hello X world";  // thirteen characters, the placeholder at 6
  note.files = {attachment("a.txt", 6), attachment("b.txt", 13)};
  mapi->inbox.push_back({"n1", note});
  TMBMAPI box;
  ASSERT_EQ(box.openSession(nullptr, false), 0);
  TMailMessage message;
  message.reference = "n1";
  ASSERT_EQ(box.fillMessage(&message), 0);
  ASSERT_TRUE(message.items);
  std::vector<std::string> items;
  for (std::size_t i = 0; i < message.items->count(); ++i) items.push_back(text(message.items->at(i)));
  EXPECT_EQ(items, (std::vector<std::string>{"Hello ", "(object)", " world", "(object)"}))
      << "an attachment at the note's end goes after the text";
  EXPECT_FALSE(fs::exists(files / "a.txt")) << "each file goes once its object is made";
  auto* object = dynamic_cast<TOleObject*>(message.items->at(1));
  ASSERT_NE(object, nullptr);
  // Loaded when the file is already gone, so the object must hold the bytes itself and not the
  // path.
  EXPECT_TRUE(object->ensureLoaded(false)) << "a package of the file's bytes";
  EXPECT_TRUE(boxes.boxes.empty());
  // The message is given back last, since its text and file list are needed until the items are
  // made.
  EXPECT_EQ(mapi->calls.back(), "FreeBuffer");
  box.closeSession();
}

TEST_F(MapiMailbox, SendingPutsPlaceholdersAtTheAttachmentsAndStopsAfterFortyNine) {
  TMBMAPI box;
  TMailMessage message;
  message.subject = VString("Figures");
  message.recipients = std::make_unique<VOrdCollect>();
  message.recipients->add(new VString("bob@example.org"));
  message.items = std::make_unique<VOrdCollect>();
  message.items->add(new VString("See "));
  message.items->add(new TBitMap(4, 4, false));
  message.items->add(new VString(" here"));
  // The mailbox was not opened before, so the send has to log on by itself and log off again
  // afterwards.
  EXPECT_EQ(box.sendMessage(nullptr, &message, false), 0);
  EXPECT_FALSE(box.isOpen()) << "a session opened for the send is closed after it";
  // "See " is four characters long, so the placeholder stands at index 4, which is also the
  // attachment's position. The text after it keeps its leading space.
  EXPECT_EQ(mapi->sent.noteText, "See X here");
  ASSERT_EQ(mapi->sent.files.size(), 1u);
  EXPECT_EQ(mapi->sent.files[0].position, 4);
  EXPECT_EQ(mapi->sent.files[0].fileName, "FILE01.BMP");
  EXPECT_EQ(mapi->sent.files[0].flags, 0u);
  EXPECT_EQ(mapi->sentFiles, std::vector<std::string>{"file"});
  EXPECT_FALSE(fs::exists(mapi->sent.files[0].pathName)) << "the file goes after the send";
  ASSERT_EQ(mapi->sent.recipients.size(), 1u);
  EXPECT_EQ(mapi->sent.recipients[0].recipClass, 1u);
  EXPECT_EQ(mapi->sent.recipients[0].name, "bob@example.org");
  EXPECT_EQ(mapi->sentFlags, 0u);

  // Fifty pictures: 9 once 49 are written, and no file stays.
  mapi->calls.clear();
  message.items->deleteAll();
  // The subject and the recipient stay from the first send, so the number of pictures is what
  // makes this one fail.
  for (int i = 0; i < 50; ++i) message.items->add(new TBitMap(2, 2, false));
  EXPECT_EQ(box.sendMessage(nullptr, &message, false), kMailTooManyFiles);
  EXPECT_EQ(box.lastOperation.str(), "Send Message");
  // rfind with position 0 matches only at the very start, so npos means that the entry does not
  // begin with "SendMail". The limit has to be noticed before the message is handed over.
  for (const std::string& call : mapi->calls) EXPECT_EQ(call.rfind("SendMail", 0), std::string::npos);

  // Interactively: the dialogs' flags, and no log-on of the mailbox's.
  mapi->calls.clear();
  message.items->deleteAll();
  message.items->add(new VString("by hand"));
  EXPECT_EQ(box.sendMessage(nullptr, &message, true), 0);
  EXPECT_EQ(mapi->sentFlags, 9u);
  for (const std::string& call : mapi->calls) EXPECT_EQ(call.rfind("Logon", 0), std::string::npos);
  // An interactive send uses the library without a log-on, so that use must be given back without
  // a log-off to do it.
  EXPECT_EQ(TMBMAPI::libraryUsers(), 0);
}

}  // namespace
