// Verifies the mailbox of VIM systems over recording VIM and SMI
// libraries: the shared library, the session's opening with the system's
// name, both status tables with the system's words, unread mail without
// our own, a received message put together from its text and files by
// their markers, and sending with markers, the attachment limit,
// unresolved links and the interactive send through SMI.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "mail/mailbox/tmbvim.h"
#include "ole/toleapp.h"
#include "ole/toleobject.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// The number sits in byte 0. The enumerations below count in byte 1 of their position and an
// item's class goes into byte 7, so the three uses do not collide.
VimRef refOf(std::uint8_t n) {
  VimRef r;
  r.bytes[0] = n;
  return r;
}

// A received message as the library serves it. Each entry of `texts` is a text item of its own,
// which the mailbox joins. An empty senderAddress makes the mailbox fall back on the name.
struct StoredMessage {
  VimRef reference;
  std::string subject, senderName, senderAddress;
  std::vector<std::string> texts;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

class RecordingVim : public VimLibrary {
 public:
  std::vector<std::string> calls;
  std::map<std::string, int> results;
  // The answer to QueryCapability. The mailbox derives its kind from it, as with "NOTES", and puts
  // it before the system's status words and behind a sender's name that has no address.
  std::string implementation = "KONFERRA-INTERNET";
  bool statusWords = true;
  std::vector<StoredMessage> inbox;
  // What was sent.
  std::vector<std::string> recipients;
  std::string subject, text;
  std::vector<std::string> attachedNames;
  // Where received files were put.
  std::set<std::string> fileDirectories;

  int result(const std::string& name) {
    auto it = results.find(name);
    return it == results.end() ? 0 : it->second;
  }
  // The pointer leads into `inbox`, so it holds only until the inbox is changed. openMessage keeps
  // it in `open_`, which is why the tests fill the inbox before they open a message.
  const StoredMessage* find(const VimRef& ref) {
    for (const StoredMessage& m : inbox)
      if (m.reference == ref) return &m;
    return nullptr;
  }
  // Keeps a null apart from an empty text: the first is shown as null, the second as []. The
  // mailbox passes null for a setting that is empty, and the recorded calls have to show that.
  static std::string shown(const char* s) { return s ? "[" + std::string(s) + "]" : "null"; }

  int queryCapability(std::int32_t capability, std::int32_t size, std::string& answer) override {
    calls.push_back("QueryCapability " + std::to_string(capability) + " " + std::to_string(size));
    answer = implementation;
    return result("QueryCapability");
  }
  int initialize() override {
    calls.push_back("Initialize");
    return result("Initialize");
  }
  int getMessageHeader(VimHandle, std::int32_t, const VimAttributeRequest& request, VimAddress& sender) override {
    calls.push_back("GetMessageHeader " + std::to_string(request.attribute));
    // The header is read from the open message, so asking before openMessage or after closeMessage
    // gives 5 and leaves `sender` alone.
    if (!open_) return 5;
    sender.name = open_->senderName;
    sender.address = open_->senderAddress;
    return 0;
  }
  int terminate() override {
    calls.push_back("Terminate");
    return 0;
  }
  int openSession(const char* path, const char* login, const char* password, std::int32_t version, std::int32_t value,
                  VimHandle& session) override {
    calls.push_back("OpenSession " + shown(path) + " " + shown(login) + " " + shown(password) + " " +
                    std::to_string(version) + " " + std::to_string(value));
    int r = result("OpenSession");
    session = r == 0 ? 41 : 0;
    return r;
  }
  int closeSession(VimHandle session) override {
    calls.push_back("CloseSession " + std::to_string(session));
    return result("CloseSession");
  }
  int createMessage(VimHandle, const char* type, VimHandle& message) override {
    calls.push_back("CreateMessage " + shown(type));
    message = 60;
    return result("CreateMessage");
  }
  int sendMessage(VimHandle, std::int32_t, std::int32_t) override {
    calls.push_back("SendMessage");
    return result("SendMessage");
  }
  int closeMessage(VimHandle message) override {
    calls.push_back("CloseMessage " + std::to_string(message));
    // Closing forgets the received message whatever handle is passed, so the items cannot be
    // enumerated after it.
    open_ = nullptr;
    return 0;
  }
  int setMessageHeader(VimHandle, std::int32_t attribute, std::int16_t length, const std::string& value) override {
    calls.push_back("SetMessageHeader " + std::to_string(attribute) + " " + std::to_string(length));
    subject = value;
    return 0;
  }
  int setMessageItem(VimHandle, std::int32_t itemClass, const char* type, std::int32_t flags, const char* name,
                     const VimBuffer& buffer) override {
    calls.push_back("SetMessageItem " + std::to_string(itemClass) + " " + RecordingVim::shown(type) + " " +
                    std::to_string(flags) + " " + RecordingVim::shown(name));
    // Class 62 is the message's text, and another class is taken as a file. For a file the name
    // must not be null, as a string is built from it. Whether the file exists is checked now,
    // during the call, because the mailbox may remove it later.
    if (itemClass == 62) text = buffer.data;
    else attachedNames.push_back(std::string(name) + (fs::exists(buffer.fileName) ? "" : " (no file)"));
    return 0;
  }
  int setMessageRecipient(VimHandle, std::int32_t recipientClass, const VimAddress& recipient) override {
    calls.push_back("SetMessageRecipient " + std::to_string(recipientClass) + " " +
                    std::to_string(recipient.addressClass) + " " + std::to_string(recipient.nameType));
    recipients.push_back(recipient.name);
    return result("SetMessageRecipient");
  }
  int removeMessage(VimHandle, const VimRef& reference) override {
    calls.push_back("RemoveMessage " + std::to_string(reference.bytes[0]));
    return result("RemoveMessage");
  }
  int openAddressBook(VimHandle, const char* name, VimHandle& book) override {
    calls.push_back("OpenAddressBook " + shown(name));
    book = 9;
    return std::string(name) == "" ? result("OpenAddressBook default") : 0;
  }
  int closeAddressBook(VimHandle) override {
    calls.push_back("CloseAddressBook");
    return 0;
  }
  int getABEntryAttributes(VimHandle, VimRef&, const std::string& name, std::int32_t count,
                           const VimAttributeRequest& request, std::string& value) override {
    calls.push_back("GetABEntryAttributes " + name + " " + std::to_string(count) + " " +
                    std::to_string(request.attribute) + " " + std::to_string(request.size));
    value = name + "@example.org";
    return 0;
  }
  int openMessageContainer(VimHandle, const char* name, VimHandle& container) override {
    calls.push_back("OpenMessageContainer " + shown(name));
    // The handle is set even when the call is to fail, unlike in openSession, so the mailbox has
    // to go by the status and not by the handle.
    container = 50;
    return result("OpenMessageContainer");
  }
  int closeMessageContainer(VimHandle container) override {
    calls.push_back("CloseMessageContainer " + std::to_string(container));
    return result("CloseMessageContainer");
  }
  int enumerateMessages(VimHandle, VimRef& position, std::int32_t, const std::vector<VimAttributeRequest>& request,
                        std::int32_t& count, std::int32_t, std::int32_t, std::int32_t,
                        std::vector<VimMessageEntry>& entries, bool& more) override {
    std::string asked;
    for (const auto& r : request) asked += " " + std::to_string(r.attribute) + "/" + std::to_string(r.size);
    calls.push_back("EnumerateMessages" + asked);
    // Byte 1 of the position is the index of the next message, and each call serves at most one.
    // With three messages the calls see 0, 1 and 2, and `more` is true, true and false. A byte
    // holds the index, so an inbox here has to stay below 256 messages.
    std::size_t at = position.bytes[1];
    if (at < inbox.size()) {
      VimMessageEntry entry;
      entry.reference = inbox[at].reference;
      entry.subject = inbox[at].subject;
      entry.senderName = inbox[at].senderName;
      entry.senderAddress = inbox[at].senderAddress;
      entries.push_back(entry);
      count = 1;
    } else {
      count = 0;
    }
    position.bytes[1] = static_cast<std::uint8_t>(at + 1);
    more = at + 1 < inbox.size();
    return result("EnumerateMessages");
  }
  int openMessage(VimHandle, const VimRef& reference, const char*, VimHandle& message) override {
    calls.push_back("OpenMessage " + std::to_string(reference.bytes[0]));
    // Must come before enumerateMessageItems and getMessageItem, which read through `open_`
    // without looking whether it is set. An unknown reference leaves it null and is answered with
    // 5.
    open_ = find(reference);
    message = 70;
    return open_ ? result("OpenMessage") : 5;
  }
  int enumerateMessageItems(VimHandle, VimRef& position, std::int32_t, std::int32_t& count, VimItemInfo& item,
                            std::int32_t, std::int32_t itemClass, bool& more) override {
    calls.push_back("EnumerateMessageItems " + std::to_string(itemClass));
    std::size_t at = position.bytes[1];
    // Texts and files are counted apart, each with its own position starting at 0. The mailbox
    // therefore has to enumerate once for class 62 and once for the files.
    std::size_t total = itemClass == 62 ? open_->texts.size() : open_->files.size();
    count = at < total ? 1 : 0;
    if (count) {
      item.itemClass = itemClass;
      // The item's reference carries all that getMessageItem needs: the index in byte 0 and the
      // class in byte 7. The second file of a message has 1 in byte 0.
      item.reference = refOf(static_cast<std::uint8_t>(at));
      item.reference.bytes[7] = static_cast<std::uint8_t>(itemClass);
      item.name = itemClass == 62 ? "Message Text" : open_->files[at].first;
    }
    position.bytes[1] = static_cast<std::uint8_t>(at + 1);
    more = at + 1 < total;
    return 0;
  }
  int getMessageItem(VimHandle, const VimRef& item, const char* type, std::int32_t flags, VimBuffer& buffer) override {
    calls.push_back("GetMessageItem " + shown(type) + " " + std::to_string(flags));
    std::size_t at = item.bytes[0];
    if (item.bytes[7] == 62) {
      // Such a text is answered with 7 and the buffer stays as it was. The mailbox has to go on
      // and put "[unsupported text type]" in its place instead of failing the whole message.
      if (open_->texts[at] == "<html>") return 7;
      buffer.data = open_->texts[at];
      return 0;
    }
    // The mailbox chooses the path and the library fills the file. The unnamed stream is closed at
    // the end of the statement, so the bytes are there when the call returns.
    std::ofstream(buffer.fileName, std::ios::binary) << open_->files[at].second;
    // A set, so files put into the same directory count once. One entry after two messages shows
    // that they shared it.
    fileDirectories.insert(fs::path(buffer.fileName).parent_path().string());
    return 0;
  }
  int markMessageAsRead(VimHandle, const VimRef& reference) override {
    calls.push_back("MarkMessageAsRead " + std::to_string(reference.bytes[0]));
    return result("MarkMessageAsRead");
  }
  bool hasStatusText() const override { return statusWords; }
  int statusText(VimHandle, int status, std::int32_t, std::string& first, std::int32_t, std::string& second) override {
    calls.push_back("StatusText " + std::to_string(status));
    first = "status " + std::to_string(status);
    // Only status 3 has a second text. The other statuses show that the mailbox adds no line break
    // when the second text is empty.
    second = status == 3 ? "check the password" : "";
    return 0;
  }

 private:
  // The message that is open now, or null. It points into `inbox` and owns nothing.
  const StoredMessage* open_ = nullptr;
};

class RecordingSmi : public SmiLibrary {
 public:
  std::vector<std::string> calls;
  int answer = 0;
  int sendMail(std::int32_t a, std::int32_t b, std::int32_t c, const std::vector<SmiAttachment>& attachments,
               const std::string& subject, const std::string& text, std::int32_t d, std::int32_t e,
               std::int32_t f) override {
    std::string files;
    // A file with a program id is shown as name/id, one without as the name alone, so a bitmap
    // appears as FILE01.BMP.
    for (const auto& at : attachments) files += " " + at.name + (at.progId.empty() ? "" : "/" + at.progId);
    // The numbers are written without spaces between them. "010" at the end thus means 0, 1 and 0
    // for the last three arguments.
    calls.push_back("SendMail " + std::to_string(a) + std::to_string(b) + std::to_string(c) + " " +
                    std::to_string(attachments.size()) + files + " [" + subject + "] [" + text + "] " +
                    std::to_string(d) + std::to_string(e) + std::to_string(f));
    return answer;
  }
};

// Sets both finders, since reading goes through VIM and the interactive send through SMI. The
// lambdas hold `this`, so TearDown clears them before the fixture goes. Only searches for the VIM
// library are noted in `loads`.
class VimMailbox : public ::testing::Test {
 protected:
  void SetUp() override {
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    vim = std::make_shared<RecordingVim>();
    smi = std::make_shared<RecordingSmi>();
    vimLibraryFinder() = [this](std::string_view name) {
      loads.push_back(std::string(name));
      return vimPresent ? std::static_pointer_cast<VimLibrary>(vim) : nullptr;
    };
    smiLibraryFinder() = [this](std::string_view) {
      return smiPresent ? std::static_pointer_cast<SmiLibrary>(smi) : nullptr;
    };
  }
  void TearDown() override {
    vimLibraryFinder() = nullptr;
    smiLibraryFinder() = nullptr;
    gOleApp = nullptr;
  }
  std::vector<std::string> itemsOf(const TMailMessage& m) {
    std::vector<std::string> out;
    // A message without an item list gives an empty result: `items` is tested before its count is
    // asked.
    for (std::size_t i = 0; m.items && i < m.items->count(); ++i) {
      auto* s = dynamic_cast<VString*>(m.items->at(i));
      out.push_back(s ? s->str() : "(object)");
    }
    return out;
  }

  std::shared_ptr<RecordingVim> vim;
  std::shared_ptr<RecordingSmi> smi;
  std::vector<std::string> loads;
  bool vimPresent = true, smiPresent = true;
  UserDirs dirs{"vimmailbox"};
  ScriptedMessageBoxes boxes;
  TOleApp app;
};

TEST_F(VimMailbox, StatusesBecomeResultCodesWithTheSystemsWords) {
  struct Row {
    int status, vim, smi;
  };
  // Each row is the status, the VIM code and the SMI code. The same status can differ: 22 is 27
  // for VIM and 12 for SMI. From 128 to 131 only SMI has codes of its own. 999 is in neither table
  // and gives 2 in both.
  const std::vector<Row> rows = {{0, 0, 0},    {3, 30, 2},   {11, 30, 2},  {13, 30, 2},  {23, 30, 2}, {4, 11, 11},
                                 {8, 5, 5},    {15, 14, 14}, {16, 26, 26}, {22, 27, 12}, {24, 28, 2}, {27, 29, 2},
                                 {128, 2, 21}, {129, 2, 9},  {130, 2, 10}, {131, 2, 1},  {999, 2, 2}};
  TMBVIM box;
  for (const Row& r : rows) {
    EXPECT_EQ(box.mapVimStatus(r.status), r.vim) << r.status;
    EXPECT_EQ(TMBVIM::mapSmiStatus(r.status), r.smi) << r.status;
  }
  ASSERT_EQ(box.openSession(nullptr, false), 0);
  // The mapping also sets statusText as a side effect. This part needs the open session, because
  // the name in front of the words was asked for during the opening.
  EXPECT_EQ(box.mapVimStatus(3), kMailVimLogin);
  EXPECT_EQ(box.statusText.str(), "KONFERRA-INTERNET: status 3\r\ncheck the password");
  EXPECT_EQ(box.mapVimStatus(8), kMailNoMemory);
  EXPECT_EQ(box.statusText.str(), "KONFERRA-INTERNET: status 8");
  box.closeSession();
}

TEST_F(VimMailbox, OpeningNamesTheSystemSharesTheLibraryAndUndoesAFailedStart) {
  TMBVIM box;
  box.loginName = VString("alice");
  box.password = VString("pw");
  EXPECT_EQ(box.openSession(nullptr, false), 0);
  // The order matters: the library is initialized before it is asked for its name, and the
  // container is opened in the session made just before. The path is null because dataPath is
  // empty here.
  EXPECT_EQ(vim->calls,
            (std::vector<std::string>{"Initialize", "QueryCapability 72 17", "OpenSession null [alice] [pw] 100 16",
                                      "OpenMessageContainer null"}));
  EXPECT_EQ(box.mailSystemKind, kMailVim) << "our own name is no cc:Mail or Notes";
  TMBVIM second;
  EXPECT_EQ(second.openSession(nullptr, false), 0);
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_EQ(box.closeSession(), 0);
  EXPECT_EQ(TMBVIM::libraryUsers(), 1) << "kept for the second";
  EXPECT_EQ(second.closeSession(), 0);
  EXPECT_EQ(TMBVIM::libraryUsers(), 0);

  // Notes: the data path is not passed.
  vim->calls.clear();
  vim->implementation = "NOTES";
  TMBVIM notes;
  notes.dataPath = VString("imap://mail.example.org/INBOX");
  EXPECT_EQ(notes.openSession(nullptr, false), 0);
  EXPECT_EQ(notes.mailSystemKind, kMailNotes);
  // Login and password are null because they were not set, the path although it was set. Index 2
  // is the third call of an opening, after Initialize and QueryCapability.
  EXPECT_EQ(vim->calls.at(2), "OpenSession null null null 100 16");
  notes.closeSession();

  // A container that cannot be opened ends the session and the library.
  vim->implementation = "KONFERRA-INTERNET";
  vim->calls.clear();
  // Fails the last step of the opening, when the library and the session are already there and
  // have to be undone.
  vim->results["OpenMessageContainer"] = 3;
  TMBVIM refused;
  EXPECT_EQ(refused.openSession(nullptr, false), kMailVimLogin);
  EXPECT_FALSE(refused.isOpen());
  EXPECT_EQ(refused.lastOperation.str(), "Open Session");
  // Entries 0 to 3 are the four calls of an opening. The undoing runs backwards: first the
  // session, then Terminate, as the session needs a running library.
  EXPECT_EQ(vim->calls.at(4), "CloseSession 41");
  EXPECT_EQ(vim->calls.at(5), "Terminate");
  EXPECT_EQ(TMBVIM::libraryUsers(), 0);

  // The library is asked for again only because the refused opening left no user behind.
  vimPresent = false;
  TMBVIM none;
  EXPECT_EQ(none.openSession(nullptr, false), kMailFailure);
  EXPECT_EQ(none.statusText.str(), "Unable to load library file `VIM.DLL`. It may be missing or corrupted.");
  smiPresent = false;
  // Both libraries are missing now. An interactive opening has to report the send library with its
  // own code, not with the general failure of the line before.
  EXPECT_EQ(none.openSession(nullptr, true), kMailNoSendLibrary);
  EXPECT_EQ(none.lastOperation.str(), "Open Session");
}

TEST_F(VimMailbox, MarksTheServerDidNotTakeFailTheRunsEndOrTheClose) {
  TMBVIM box;
  ASSERT_EQ(box.openSession(nullptr, false), 0);
  EXPECT_EQ(box.endReading(), 0);
  // Closing the container is where the system reports marks it did not take. The entry stays in
  // `results`, so the close of the session below meets the same failure.
  vim->results["CloseMessageContainer"] = 1;
  vim->calls.clear();
  // The run's end closes the container and opens it again for the next run.
  EXPECT_EQ(box.endReading(), kMailFailure);
  // The system's words are fetched right after the failed close, before the container is opened
  // again. The reopening succeeds, yet the first failure is still what endReading answers.
  EXPECT_EQ(vim->calls,
            (std::vector<std::string>{"CloseMessageContainer 50", "StatusText 1", "OpenMessageContainer null"}));
  EXPECT_EQ(box.statusText.str(), "KONFERRA-INTERNET: status 1");
  EXPECT_TRUE(box.isOpen());
  // A failing close must still end the session: the caller gets the code, and the mailbox is no
  // longer open.
  EXPECT_EQ(box.closeSession(), kMailFailure);
  EXPECT_EQ(box.lastOperation.str(), "Close Session");
  EXPECT_FALSE(box.isOpen());
}

TEST_F(VimMailbox, UnreadMailLeavesOutOurOwnByItsAddress) {
  vim->inbox = {{refOf(1), "Lunch", "bob@example.org", "", {}, {}},
                {refOf(2), "Echo", "PostMaster@Example.org", "", {}, {}},
                {refOf(3), "Minutes", "carol@example.org", "", {}, {}}};
  // Our address is found in two ways. In the first round the login is the address itself. In the
  // second the login is just "pm", and the address comes from the mailto: part of the data path.
  for (auto [login, path] : {std::pair<const char*, const char*>{"postmaster@example.org", ""},
                             {"pm",
                              "imap://mail.example.org/INBOX smtp://mail.example.org:587 "
                              "mailto:postmaster@example.org"}}) {
    TMBVIM box;
    box.loginName = VString(login);
    box.dataPath = VString(path);
    ASSERT_EQ(box.openSession(nullptr, false), 0);
    VOrdCollect list;
    EXPECT_EQ(box.getUnread(&list), 0);
    ASSERT_EQ(list.count(), 2u) << login;
    EXPECT_EQ(static_cast<TMailMessage*>(list.at(0))->subject.str(), "Lunch");
    EXPECT_EQ(static_cast<TMailMessage*>(list.at(1))->senderName.str(), "carol@example.org");
    // The message left out is the middle one, so the second entry must carry reference 3. An index
    // counted over the kept messages would give 2.
    EXPECT_EQ(static_cast<TMailMessage*>(list.at(1))->reference[0], 3);
    list.deleteAll();
    box.closeSession();
  }
  // The first call after the four of the first opening. Each pair is an attribute and the size
  // asked for it; the entry pins both the choice and the order of the attributes.
  EXPECT_EQ(vim->calls.at(4), "EnumerateMessages 76/8 91/257 35/1024 28673/1024 28674/1024 28675/8192");
}

TEST_F(VimMailbox, AReceivedMessageIsItsTextWithItsFilesAtTheirMarkers) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> items;
  };
  // A marker is the file's name in brackets, with or without an addition in parentheses, as in
  // [FILE02.TXT(x)]. The object replaces the marker and the text is split around it. A file whose
  // marker is missing is not lost but goes behind the text, as FILE09.TXT does.
  const std::vector<Case> cases = {
      {"no markers", {"Two files."}, {{"a.txt", "one"}, {"b.txt", "two"}}, {"Two files.", "(object)", "(object)"}},
      {"markers",
       {"See [FILE01.TXT] and [FILE02.TXT(x)] done"},
       {{"FILE01.TXT", "1"}, {"FILE02.TXT", "2"}},
       {"See ", "(object)", " and ", "(object)", " done"}},
      {"one marker missing",
       {"See [FILE01.TXT] end"},
       {{"FILE01.TXT", "1"}, {"FILE09.TXT", "9"}},
       {"See ", "(object)", " end", "(object)"}},
      {"a text of another type", {"Hi ", "<html>"}, {}, {"Hi [unsupported text type]"}},
  };
  for (const Case& c : cases) {
    vim->inbox = {{refOf(5), "s", "Bob", "", c.texts, c.files}};
    TMBVIM box;
    ASSERT_EQ(box.openSession(nullptr, false), 0);
    TMailMessage m;
    // The reference travels as a string of raw bytes. It is filled to its eight bytes first, so
    // that 5 and seven zeros compare equal to the reference in the inbox.
    m.reference.assign(8, '\0');
    m.reference[0] = 5;
    EXPECT_EQ(box.fillMessage(&m), 0) << c.name;
    EXPECT_EQ(itemsOf(m), c.items) << c.name;
    EXPECT_EQ(m.senderAddress.str(), "Bob at KONFERRA-INTERNET") << "no address: the name at the system";
    box.closeSession();
  }
}

TEST_F(VimMailbox, TheFilesOfARunsMailShareOneDirectoryWhichGoesWithTheRun) {
  vim->inbox = {{refOf(5), "s", "Bob", "", {"One."}, {{"a.txt", "one"}}},
                {refOf(6), "t", "Bob", "", {"Two."}, {{"b.txt", "two"}}}};
  TMBVIM box;
  ASSERT_EQ(box.openSession(nullptr, false), 0);
  for (char at : {5, 6}) {
    // Each message is destroyed at the end of its round, but the directory must stay, since it
    // belongs to the run and not to a message.
    TMailMessage m;
    m.reference.assign(8, '\0');
    m.reference[0] = at;
    EXPECT_EQ(box.fillMessage(&m), 0);
    EXPECT_EQ(itemsOf(m).size(), 2u);
  }
  // Both files came from separate fillMessage calls, so a single entry means that the second call
  // used the directory of the first.
  ASSERT_EQ(vim->fileDirectories.size(), 1u);
  const fs::path directory = *vim->fileDirectories.begin();
  EXPECT_TRUE(fs::exists(directory));
  // The end of the run removes the directory while the session stays open; it does not wait for
  // closeSession.
  EXPECT_EQ(box.endReading(), 0);
  EXPECT_FALSE(fs::exists(directory));
  box.closeSession();
}

TEST_F(VimMailbox, SendingMarksItsAttachmentsAndStopsAfterFortyNine) {
  TempDir dir("vimsend");
  const fs::path source = dir / "plan.txt";
  std::ofstream(source) << "plan";
  TMBVIM box;
  TMailMessage message;
  message.subject = VString("Plan");
  message.recipients = std::make_unique<VOrdCollect>();
  message.recipients->add(new VString("bob@example.org"));
  message.items = std::make_unique<VOrdCollect>();
  message.items->add(new VString("See "));
  message.items->add(new TBitMap(4, 4, false));
  // A link cannot travel: its place says so and the send answers 100.
  auto* link = new TOleObject(nullptr, app.appDocument());
  ASSERT_TRUE(link->createObject(TOleObject::kCreateLinkToFile, CLSID_NULL, source.c_str(), false, nullptr));
  message.items->add(link);
  // The code does not mean that nothing was sent. The checks below show that the recipient, the
  // subject, the text and the picture reached the library all the same.
  EXPECT_EQ(box.sendMessage(nullptr, &message, false), kMailUnresolvedLinks);
  EXPECT_FALSE(box.isOpen());
  EXPECT_EQ(vim->recipients, std::vector<std::string>{"bob@example.org"});
  EXPECT_EQ(vim->subject, "Plan");
  // The picture's marker is its file name in brackets. The link gets a note with its kind instead
  // and no file, so attachedNames holds one name for the two objects.
  EXPECT_EQ(vim->text, "See [FILE01.BMP][unresolved Konferra.FileLink link]");
  EXPECT_EQ(vim->attachedNames, std::vector<std::string>{"FILE01.BMP"});
  EXPECT_NE(std::find(vim->calls.begin(), vim->calls.end(), "SetMessageRecipient 97 101 55"), vim->calls.end());
  EXPECT_NE(std::find(vim->calls.begin(), vim->calls.end(), "SetMessageHeader 91 4"), vim->calls.end());

  // Fifty pictures: 9, and no VIM message made.
  vim->calls.clear();
  message.items->deleteAll();
  for (int i = 0; i < 50; ++i) message.items->add(new TBitMap(2, 2, false));
  EXPECT_EQ(box.sendMessage(nullptr, &message, false), kMailTooManyFiles);
  EXPECT_EQ(box.lastOperation.str(), "Send Message");
  // The attachments are counted before the VIM message is created, so reaching the limit leaves no
  // half-made message in the system.
  for (const std::string& call : vim->calls) EXPECT_EQ(call.rfind("CreateMessage", 0), std::string::npos);

  // By hand, through SMI: no recipients, the attachments and the text.
  message.items->deleteAll();
  message.items->add(new VString("Hello "));
  message.items->add(new TBitMap(2, 2, false));
  EXPECT_EQ(box.sendMessage(nullptr, &message, true), 0);
  ASSERT_EQ(smi->calls.size(), 1u);
  // One attachment and the text with its marker are passed. The recipient set above does not
  // appear, as the SMI call has no argument for it; the user gives it in the dialog.
  EXPECT_EQ(smi->calls[0], "SendMail 000 1 FILE01.BMP [Plan] [Hello [FILE01.BMP]] 010");
  // SMI status 131 is mapped to 1 by the table checked in the first test, while the VIM table
  // would give 2. The send therefore has to use the SMI table here.
  smi->answer = 131;
  EXPECT_EQ(box.sendMessage(nullptr, &message, true), kMailCancelled);
}

}  // namespace
