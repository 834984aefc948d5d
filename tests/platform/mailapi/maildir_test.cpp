// Verifies the Maildir of our own: delivery through tmp/ into new/, unread
// mail in new/ and unflagged cur/, reading moves to cur/ with the S flag
// (other flags kept), deleting unlinks, and names cannot leave the Maildir.
#include "platform/mailapi/maildir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/mailapi/mailsource.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Sorted, since a directory is walked in no fixed order. A directory that does not exist throws,
// so each use also shows that it is there.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Maildir, DeliverListReadAndDelete) {
  TempDir dir("konferra-maildir");
  fs::path box = dir / "Maildir";
  std::string first, second;
  // The Maildir does not exist yet: the first delivery makes it, cur/ included, for the streams
  // below create files but no directories.
  ASSERT_TRUE(deliverToMaildir(box, "From: Ann <ann@example.org>\nMessage-ID: <a@x>\n\nfirst\n", &first).ok());
  ASSERT_TRUE(deliverToMaildir(box, "From: bob@example.org\n\nsecond\n", &second).ok());
  EXPECT_TRUE(filesIn(box / "tmp").empty());
  EXPECT_EQ(filesIn(box / "new").size(), 2u);
  // A message read elsewhere, with another flag, and one already seen.
  std::ofstream(box / "cur" / "100.seen:2,S") << "From: c@example.org\n\nseen\n";
  std::ofstream(box / "cur" / "101.flagged:2,F") << "From: d@example.org\n\nflagged\n";

  std::unique_ptr<MailSource> source = makeMailSource({"maildir:" + box.string(), "", "", ""}, MailWaits());
  ASSERT_TRUE(source->open().ok());
  std::vector<UnreadMail> unread;
  ASSERT_TRUE(source->listUnread(unread).ok());
  std::vector<std::string> names;
  for (const UnreadMail& m : unread) names.push_back(m.ref.name);
  std::sort(names.begin(), names.end());
  // References carry the name without its flags, so 101.flagged:2,F is listed as 101.flagged and
  // can be asked for by that name after its flags change. 100.seen is left out for its S.
  std::vector<std::string> expected = {"101.flagged", first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  auto ann = std::find_if(unread.begin(), unread.end(), [&](const UnreadMail& m) { return m.ref.name == first; });
  ASSERT_NE(ann, unread.end());
  EXPECT_EQ(ann->senderAddress, "ann@example.org");
  EXPECT_EQ(ann->messageId, "<a@x>");

  std::string bytes;
  ASSERT_TRUE(source->fetch({0, 0, first}, bytes).ok());
  EXPECT_EQ(bytes, "From: Ann <ann@example.org>\nMessage-ID: <a@x>\n\nfirst\n");
  ASSERT_TRUE(source->markRead({0, 0, first}).ok());
  // The new flag joins the old one: F becomes FS, while the message that came out of new/ gets its
  // first flag part, :2,S.
  ASSERT_TRUE(source->markRead({0, 0, "101.flagged"}).ok());
  EXPECT_TRUE(fs::exists(box / "cur" / (first + ":2,S")));
  EXPECT_TRUE(fs::exists(box / "cur" / "101.flagged:2,FS"));
  // A message read is still there to fetch.
  ASSERT_TRUE(source->fetch({0, 0, first}, bytes).ok());

  ASSERT_TRUE(source->remove({0, 0, second}).ok());
  EXPECT_TRUE(filesIn(box / "new").empty());
  unread.clear();
  ASSERT_TRUE(source->listUnread(unread).ok());
  EXPECT_TRUE(unread.empty());
  // Removing what is already gone is reported as not found, not passed over as done.
  EXPECT_EQ(source->remove({0, 0, second}).failure, MailFailure::kNotFound);
}

TEST(Maildir, NamesThatWouldLeaveTheMaildirAreNotFound) {
  TempDir dir("konferra-maildir");
  fs::path box = dir / "Maildir";
  ASSERT_TRUE(deliverToMaildir(box, "x\n").ok());
  std::ofstream(dir / "outside") << "secret";
  std::unique_ptr<MailSource> source = makeMailSource({"maildir:" + box.string(), "", "", ""}, MailWaits());
  std::string bytes;
  // From new/ or cur/ the first name leads to the file written above, which really exists, so a
  // plain joining of paths would find it. The others would come out at directories.
  for (const char* name : {"../../outside", "", ".", "..", "../new"}) {
    EXPECT_EQ(source->fetch({0, 0, name}, bytes).failure, MailFailure::kNotFound) << name;
    EXPECT_EQ(source->remove({0, 0, name}).failure, MailFailure::kNotFound) << name;
  }
  EXPECT_TRUE(fs::exists(dir / "outside"));
  // A Maildir that is not there fails the open, where a delivery would have made it.
  EXPECT_EQ(makeMailSource({"maildir:" + (dir / "none").string(), "", "", ""}, MailWaits())->open().failure,
            MailFailure::kNoConnection);
}

}  // namespace
