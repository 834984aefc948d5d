// Verifies that a comment's texts read from its stored image are exactly
// those of the comment read whole: every form of part and item, shared
// objects, classes derived with bodies of their own, changed strings, and
// a damaged image, which gives no comment as the whole read does.
#include "store/search/cappendtexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/tdatachanger.h"
#include "foundation/tinteger.h"
#include "foundation/tstring.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vcollect.h"
#include "store/topics/cappend.h"

namespace {

// A content collection whose body holds a long before the items.
class MarkedItems : public VOrdCollect {
  V_CLASS(MarkedItems);
  // The long is read first because putTo writes it first. A reader that took the body for that of
  // a plain collection would mistake the mark for the start of the items.
  void getFrom(VArchiver& archive) override {
    mark = archive.getLong();
    VOrdCollect::getFrom(archive);
  }
  void putTo(VArchiver& archive) const override {
    archive.putLong(mark);
    VOrdCollect::putTo(archive);
  }
  std::int32_t mark = 7;
};
// Registers the class under its stored name, which differs from the C++ name, with the function
// that creates it and the record of its base class. An archive can then make the object from the
// name found in an image.
V_REGISTER(MarkedItems, "TestMarkedItems", vCreate<MarkedItems>, &VOrdCollect::classRecord());

// A comment with a field of its own after the comment's body.
class TaggedAppend : public CAppend {
  V_CLASS(TaggedAppend);
  // The base body comes first and the tag last, in the order of putTo. Code that read only the
  // base body would stop short of the tag, which the position check in the main test would show.
  void getFrom(VArchiver& archive) override {
    CAppend::getFrom(archive);
    tag = archive.getString();
  }
  void putTo(VArchiver& archive) const override {
    CAppend::putTo(archive);
    archive.putString(tag);
  }
  std::string tag = "tagged";
};
V_REGISTER(TaggedAppend, "TestTaggedAppend", vCreate<TaggedAppend>, &CAppend::classRecord());

// An owned copy of what CAppendTexts gives out. Its content items are string views, so they are
// copied into strings here, and the defaulted comparison covers every field in one EXPECT_EQ.
struct Texts {
  bool comment = false;
  std::int32_t number = 0;
  std::string author, extra, origin;
  std::vector<std::string> content;
  bool operator==(const Texts&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print both sides of a failed
// comparison, so it must stay in the namespace of Texts.
void PrintTo(const Texts& t, std::ostream* out) {
  *out << (t.comment ? "comment " : "no comment ") << t.number << " [" << t.author << "] [" << t.extra << "] ["
       << t.origin << "]";
  for (const std::string& item : t.content) *out << " {" << item << "}";
}

Texts of(const CAppendTexts& texts) {
  Texts t{texts.isComment(),           texts.number(),
          std::string(texts.author()), std::string(texts.extra()),
          std::string(texts.origin()), {}};
  for (std::string_view item : texts.content()) t.content.emplace_back(item);
  return t;
}

// Puts the given objects into a collection, in order. Without a second argument it makes a plain
// VOrdCollect; a case that needs another class, such as MarkedItems, passes its own.
std::unique_ptr<VOrdCollect> items(std::initializer_list<VObject*> objects, std::unique_ptr<VOrdCollect> into = {}) {
  if (!into) into = std::make_unique<VOrdCollect>();
  for (VObject* object : objects) into->add(object);
  return into;
}

// Fills every part that the cases share but leaves the content out, so that each case adds its
// own. The argument lets a derived comment, such as TaggedAppend, be filled in the same way.
std::unique_ptr<CAppend> comment(std::unique_ptr<CAppend> made = {}) {
  std::unique_ptr<CAppend> c = made ? std::move(made) : std::make_unique<CAppend>();
  c->setNumber(41);
  c->setTime(1234);
  c->insertPart(CAppend::kAuthor, std::make_unique<VString>("SUP"));
  c->insertPart(CAppend::kPenName, std::make_unique<VString>("Pen"));
  c->insertPart(CAppend::kOrigin, std::make_unique<VString>("From: mail"));
  c->insertPart(CAppend::kExtra, std::make_unique<VString>("extra words"));
  return c;
}

std::string imageOf(const CAppend& c, std::uint16_t changeType) {
  VArchiver archive;
  std::unique_ptr<TCompressor> changer;
  if (changeType != 0) {
    // The changer is declared outside this block because the archive is given only a bare pointer,
    // which must still be good when putObject runs. The 99 must match the one given to the reader
    // in the test.
    changer = std::make_unique<TCompressor>(changeType, 99);
    archive.setDataChanger(changer.get());
  }
  archive.putObject(&c);
  return std::string(archive.buffer().begin(), archive.buffer().end());
}

// Each image is read twice over: once as a whole CAppend, whose texts are then taken as the
// expected ones, and once straight into a CAppendTexts. No expected text is written out by hand,
// so a new case needs only a function that makes the comment.
TEST(CAppendTexts, TheImageGivesTheTextsOfTheCommentReadWhole) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CAppend>()> make;
  };
  const std::vector<Case> cases = {
      {"texts in every part",
       [] {
         auto c = comment();
         c->insertPart(CAppend::kContent, items({new VString("first run"), new VString("second run")}));
         return c;
       }},
      {"empty texts and an anonymous author",
       [] {
         auto c = comment();
         c->insertPart(CAppend::kAuthor, std::make_unique<VString>(""));
         c->insertPart(CAppend::kContent, items({new VString(""), new VString("kept")}));
         return c;
       }},
      {"items that are not texts, and none",
       [] {
         auto c = comment();
         auto numbers = std::make_unique<TIntegerArray>();
         numbers->append(5);
         // The number array stands between two texts, so a reader that skipped too little or too
         // much of it would lose the text after it.
         c->insertPart(CAppend::kContent, items({new VString("before"), numbers.release(), new VString("after")}));
         c->detachPart(CAppend::kExtra);
         return c;
       }},
      {"a text of a derived class",
       [] {
         auto c = comment();
         c->insertPart(CAppend::kContent, items({new TString("derived text")}));
         c->insertPart(CAppend::kOrigin, std::make_unique<TString>("derived origin"));
         return c;
       }},
      {"content that is a text, not a collection",
       [] {
         auto c = comment();
         // Content need not be a collection. A single text there must give the same result as the
         // whole read, whatever take makes of it.
         c->insertPart(CAppend::kContent, std::make_unique<VString>("not indexed"));
         return c;
       }},
      {"content of a derived collection",
       [] {
         auto c = comment();
         c->insertPart(CAppend::kContent, items({new VString("marked")}, std::make_unique<MarkedItems>()));
         return c;
       }},
      {"no parts beyond the author",
       [] {
         // Built without the helper, so that pen name, origin, extra and content are really absent
         // and not merely empty.
         auto c = std::make_unique<CAppend>();
         c->setNumber(3);
         c->insertPart(CAppend::kAuthor, std::make_unique<VString>("ONLY"));
         return c;
       }},
      {"a comment of a derived class",
       [] {
         auto c = comment(std::make_unique<TaggedAppend>());
         c->insertPart(CAppend::kContent, items({new VString("tagged content")}));
         return c;
       }},
  };
  // Three change types with eight cases make 24 images, each traced by case name and type.
  for (std::uint16_t changeType : {TDataChanger::kNone, TDataChanger::kEncipher, TDataChanger::kCompress}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", change type " + std::to_string(changeType));
      std::unique_ptr<CAppend> made = c.make();
      std::string image = imageOf(*made, changeType);
      // One reader serves all three change types. It is built without a type, unlike the changer
      // that writes the image.
      TCompressor reader(99);
      VArchiver whole;
      whole.assign(image.data(), image.size());
      whole.setDataChanger(&reader);
      std::unique_ptr<CAppend> read = takeObjectOf<CAppend>(whole.getObject());
      ASSERT_NE(read, nullptr);
      CAppendTexts expected;
      // Takes the texts from the finished object, which makes the ordinary read the measure for
      // the direct one below.
      expected.take(*read);

      CAppendTexts texts;
      for (int again = 0; again < 2; ++again) {  // the room kept from the last read changes nothing
        VArchiver archive;
        archive.assign(image.data(), image.size());
        archive.setDataChanger(&reader);
        // Getting back the address that was passed in means that the texts object was filled in
        // place of a new comment. Null would mean that the read had failed.
        ASSERT_EQ(archive.getObject(&texts), &texts);
        EXPECT_FALSE(archive.isBad());
        EXPECT_EQ(of(texts), of(expected));
        EXPECT_EQ(archive.position(), whole.position()) << "the whole image is read";
      }
    }
  }
}

TEST(CAppendTexts, ASharedTextIsReadAgainAsTheWholeReadCopiesIt) {
  // The same pointer is added twice. The archive stores the second one as a reference to the
  // first, so the reader must find the earlier text again to give three items rather than two.
  auto c = comment();
  auto content = std::make_unique<VOrdCollect>();
  auto* shared = new VString("said twice");
  content->add(shared);
  content->add(new VString("between"));
  content->add(shared);
  c->insertPart(CAppend::kContent, std::move(content));
  std::string image = imageOf(*c, TDataChanger::kNone);
  // The collection holds one object twice: it is released item by item.
  auto* items = static_cast<VOrdCollect*>(c->part(CAppend::kContent));
  // Without this, destroying the comment would meet the same string twice. The image was made
  // before, so it still holds all three entries.
  items->removeSame(shared);
  ASSERT_NE(image.find('O'), std::string::npos) << "the image refers back to the first";

  VArchiver archive;
  archive.assign(image.data(), image.size());
  CAppendTexts texts;
  ASSERT_EQ(archive.getObject(&texts), &texts);
  EXPECT_EQ(of(texts).content, (std::vector<std::string>{"said twice", "between", "said twice"}));
}

TEST(CAppendTexts, ADamagedImageOrAnotherClassGivesNoComment) {
  auto c = comment();
  c->insertPart(CAppend::kContent, items({new VString("a run of text")}));
  std::string image = imageOf(*c, TDataChanger::kNone);
  CAppendTexts texts;
  // The cuts leave out just the last byte, about half of the image, and all but its first three
  // bytes. The same texts object is used for each, so a failed read must not spoil the next.
  for (std::size_t cut : {image.size() - 1, image.size() / 2, std::size_t{3}}) {
    VArchiver archive;
    archive.assign(image.data(), cut);
    EXPECT_EQ(archive.getObject(&texts), nullptr) << "cut at " << cut;
    // The ordinary read of the same bytes must fail too, which shows that the direct one is no
    // stricter.
    VArchiver whole;
    whole.assign(image.data(), cut);
    EXPECT_EQ(whole.getObject(), nullptr) << "cut at " << cut;
  }

  VArchiver other;
  VString text("a plain text");
  other.putObject(&text);
  // Writing leaves the archive at its end, so it goes back to the start before reading.
  other.seek(0);
  ASSERT_EQ(other.getObject(&texts), &texts) << "read whole, as its own class";
  // An intact object of another class is not damage: the read succeeds and the archive stays good,
  // and only isComment tells that there are no texts to use.
  EXPECT_FALSE(texts.isComment());
  EXPECT_FALSE(other.isBad());
}

}  // namespace
