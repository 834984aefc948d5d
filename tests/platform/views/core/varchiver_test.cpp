// Verifies the object archive's byte format (object records, sharing and
// back-references, longs, doubles, chars, blocks, strings), that repeats
// inside a record read back as copies, and that damaged images (cut off,
// or claiming more than they hold) read as null instead of over-reading.
#include "platform/views/core/varchiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"
#include "tests/support/fuzz.h"

namespace {

using namespace std::string_literals;

// A small archivable class: a number, a text and an owned nested object.
class Sample : public VObject {
  V_CLASS(Sample);

  Sample() = default;
  explicit Sample(int n) : number(n) {}
  ~Sample() override { delete child; }
  // The archive stores no field names, so getFrom has to read the same kinds of values in the same
  // order as putTo writes them. A field added to one must be added at the same place in the other,
  // and the literal images in the tests change with it.
  void putTo(VArchiver& a) const override {
    a.putLong(number);
    a.putString(text);
    a.putObject(child);
  }
  void getFrom(VArchiver& a) override {
    number = a.getLong();
    text = a.getString();
    // The object read becomes this sample's own and is deleted with it. The old pointer is
    // overwritten without a delete, so getFrom expects a freshly created sample.
    child = a.getObject();
  }
  int number = 0;
  std::string text;
  VObject* child = nullptr;
};
// The quoted name is what the archive writes for the class and looks up when reading; the creator
// makes the empty object that getFrom then fills.
V_REGISTER(Sample, "Sample", vCreate<Sample>, &VObject::classRecord());

// Holds a borrowed object, read through the archive's temporaries.
class Borrower : public VObject {
  V_CLASS(Borrower);
  void putTo(VArchiver& a) const override { a.putObject(borrowed); }
  // A temporary stays the archive's property, so this class has no destructor that deletes it, and
  // the pointer must not be used once the archive has let go of it.
  void getFrom(VArchiver& a) override { borrowed = a.getTemporary(); }
  VObject* borrowed = nullptr;
};
V_REGISTER(Borrower, "Borrower", vCreate<Borrower>, &VObject::classRecord());

// Owns its objects, which may have been one object written more than once.
class Bag : public VObject {
  V_CLASS(Bag);
  ~Bag() override {
    // One object may stand in the list several times. Sorting brings equal pointers together so
    // that unique can drop the repeats, and each object is deleted once.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (VObject* item : items) delete item;
  }
  void putTo(VArchiver& a) const override {
    a.putLong(static_cast<std::int32_t>(items.size()));
    for (VObject* item : items) a.putObject(item);
  }
  void getFrom(VArchiver& a) override {
    // The count comes from the image and may be wrong. Checking isBad on every turn ends the loop
    // at the first damage instead of filling the bag with nulls, and a negative count reads
    // nothing.
    for (std::int32_t n = a.getLong(); n > 0 && !a.isBad(); --n) items.push_back(a.getObject());
  }
  std::vector<VObject*> items;
};
V_REGISTER(Bag, "Bag", vCreate<Bag>, &VObject::classRecord());

class Abstract : public VObject {
  V_CLASS(Abstract);
};
// Without a creator the class is known by name but no object of it can be made, so a record naming
// it reads as null.
V_REGISTER(Abstract, "Abstract", nullptr, &VObject::classRecord());

constexpr const char kLongName[] = "AClassNameThatIsMuchLongerThanFiftyCharactersInAllItsGlory";
class LongName : public VObject {
  V_CLASS(LongName);
};
// The class is registered under its 58-character name, so a null result in the failure test comes
// from the length of the name and not from an unknown class.
V_REGISTER(LongName, kLongName, vCreate<LongName>, &VObject::classRecord());

std::string bytes(const VArchiver& a) { return std::string(a.buffer().begin(), a.buffer().end()); }

void load(VArchiver& a, const std::string& image) { a.assign(image.data(), image.size()); }

// The handler is a plain function without an object, so what it records is static. Caption and
// text hold just the latest box, and the count has to be reset before each use.
struct ErrorBoxes {
  static inline std::string caption, text;
  static inline int count = 0;
  static void record(const char* c, const char* t) {
    caption = c;
    text = t;
    ++count;
  }
};

TEST(VArchiverFormat, NullObjectIsTheSingleDigitZero) {
  VArchiver a;
  a.setText(true);
  a.putObject(nullptr);
  EXPECT_EQ(bytes(a), "0");
  a.rewind();
  EXPECT_EQ(a.getObject(), nullptr);
}

TEST(VArchiverFormat, SharedObjectWrittenTwiceIsABackReference) {
  VArchiver a;
  a.setText(true);
  Sample s(7);
  a.putObject(&s);
  a.putObject(&s);
  // The letter A marks text mode, c introduces a class by name and o opens the object: number 7, a
  // string of length 0, and 0 for the null child. The second write is only O with the object's
  // number, 0.
  EXPECT_EQ(bytes(a), "AcSample\r\no7\r\n0\r\n0AO0\r\n");
  a.rewind();
  // Only the first pointer gets an owner. A back-reference at the top level to an object already
  // handed to the caller returns that same object, so a second unique_ptr would delete it twice.
  std::unique_ptr<VObject> first(a.getObject());
  VObject* second = a.getObject();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first.get(), second);
  EXPECT_EQ(static_cast<Sample*>(first.get())->number, 7);
}

TEST(VArchiverFormat, UnsharedObjectsTakeANumberButAreNeverFound) {
  VArchiver a;
  a.setText(true);
  Sample x(1), u(2), y(3);
  a.putObject(&x);
  a.putObject(&u, true);
  a.putObject(&y);
  a.putObject(&x);
  a.putObject(&y);
  a.putObject(&u, true);
  std::string image = bytes(a);
  // The objects x, u and y take the numbers 0, 1 and 2. The repeats of x and y become references
  // to 0 and 2, while u is written out again in full; C0 is the number of its class, counted apart
  // from the objects.
  EXPECT_NE(image.find("AO0\r\nAO2\r\nAC0\r\no2"), std::string::npos) << image;
  a.rewind();
  std::unique_ptr<VObject> rx(a.getObject()), ru(a.getObject()), ry(a.getObject());
  EXPECT_EQ(a.getObject(), rx.get());
  EXPECT_EQ(a.getObject(), ry.get());
  // The second record of u reads as an object of its own, so unlike the repeats of x and y it
  // needs its own owner.
  std::unique_ptr<VObject> ru2(a.getObject());
  EXPECT_NE(ru2.get(), ru.get());
  EXPECT_EQ(static_cast<Sample*>(ry.get())->number, 3);
  EXPECT_EQ(static_cast<Sample*>(ru2.get())->number, 2);
}

TEST(VArchiverFormat, SecondUseOfAClassIsItsNumber) {
  VArchiver a;
  Sample one(1), two(2);
  a.putObject(&one);
  a.putObject(&two);
  // B marks binary mode. The class name still ends in a line end, but numbers are four bytes,
  // lowest first. The lengths are given to std::string because the literals hold NUL bytes, which
  // would otherwise end them.
  std::string expected = "BcSample\r\no";
  expected += std::string("\x01\0\0\0", 4) + std::string("\0\0\0\0", 4) + "0";
  expected += "BC" + std::string("\0\0\0\0", 4) + "o" + std::string("\x02\0\0\0", 4) + std::string("\0\0\0\0", 4) + "0";
  EXPECT_EQ(bytes(a), expected);
}

class TypeOneChanger : public VDataChanger {
 public:
  std::uint16_t changeType() const override { return type; }
  void setChangeType(std::uint16_t t) override { type = t; }
  // Exclusive-or with 0x20 undoes itself and swaps the case of ASCII letters, so "ab" is stored as
  // "AB". The changer also writes the closing NUL, unchanged, and getString has to consume it or
  // the next read would start one byte early.
  void putString(const char* text, std::uint32_t n, VArchiver& a) override {
    for (std::uint32_t i = 0; i < n; ++i) a.putByte(static_cast<std::uint8_t>(text[i] ^ 0x20));
    a.putByte(0);
  }
  void getString(char* buffer, std::uint32_t n, VArchiver& a) override {
    for (std::uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(a.getByte() ^ 0x20);
    a.getByte();
    // The terminator goes behind the n characters, so the buffer needs room for n + 1.
    buffer[n] = 0;
  }
  std::uint16_t type = 1;
};

TEST(VArchiverFormat, ChangeTypeIsAnnouncedOnceBeforeTheNextObject) {
  VArchiver a;
  a.setText(true);
  TypeOneChanger changer;
  a.setDataChanger(&changer);
  Sample s(1), t(2);
  s.text = "ab";
  a.putObject(&s);
  a.putObject(&t);
  std::string image = bytes(a);
  EXPECT_EQ(image.substr(0, 5), "AE1\r\n");
  // The search starts at 2 to pass the announcement's own E at index 1; finding no other shows
  // that the second object did not repeat it.
  EXPECT_EQ(image.find('E', 2), std::string::npos);
  EXPECT_NE(image.find("2\r\nAB"), std::string::npos);  // changed characters

  TypeOneChanger reader;
  // The reader starts with type 0, so the 1 found afterwards can only have come from the image, by
  // way of setChangeType.
  reader.type = 0;
  VArchiver r;
  load(r, image);
  r.setDataChanger(&reader);
  std::unique_ptr<Sample> back(static_cast<Sample*>(r.getObject()));
  EXPECT_EQ(reader.type, 1);
  EXPECT_EQ(r.changeTypeRead(), 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->text, "ab");
}

TEST(VArchiverFormat, LongsInBothModes) {
  struct Case {
    std::int32_t value;
    bool text;
    // In binary the lowest byte comes first: 258 is 0x0102 and is stored as 02 01 00 00. The
    // smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    std::string image;
  } cases[] = {
      {-5, true, "-5\r\n"},
      {0, true, "0\r\n"},
      {2147483647, true, "2147483647\r\n"},
      {-2147483647 - 1, true, "-2147483648\r\n"},
      {258, false, std::string("\x02\x01\0\0", 4)},
      {-2, false, "\xFE\xFF\xFF\xFF"},
  };
  for (const auto& c : cases) {
    VArchiver a;
    a.setText(c.text);
    a.putLong(c.value);
    EXPECT_EQ(bytes(a), c.image) << c.value;
    a.rewind();
    EXPECT_EQ(a.getLong(), c.value) << c.value;
  }
}

TEST(VArchiverFormat, TextLongsReadLikeAtol) {
  struct Case {
    std::string line;
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and a line without digits, or no data, gives 0 rather than an error.
    std::int32_t value;
  } cases[] = {{"  42\r\n", 42}, {"+7\r\n", 7}, {"12abc\r\n", 12}, {"x\r\n", 0}, {"\r\n", 0}, {"", 0}};
  for (const auto& c : cases) {
    VArchiver a;
    a.setText(true);
    load(a, c.line);
    EXPECT_EQ(a.getLong(), c.value) << c.line;
  }
  // A line longer than a number's twenty characters leaves the rest for
  // the next read.
  VArchiver a;
  a.setText(true);
  load(a, "000000000000000000042\r\n7\r\n");
  // The first read takes nineteen zeros and the 4, the second the remaining 2 with its line end,
  // and only the third reaches the 7.
  EXPECT_EQ(a.getLong(), 4);
  EXPECT_EQ(a.getLong(), 2);
  EXPECT_EQ(a.getLong(), 7);
  EXPECT_FALSE(a.isBad());
}

TEST(VArchiverFormat, DoublesReadBackExactlyAndOldSixDigitFormsStillRead) {
  VArchiver a;
  a.setText(true);
  a.putDouble(0.1);
  a.putDouble(1.0 / 3.0);
  a.rewind();
  // The comparison is exact on purpose: six digits would bring 1/3 back as 0.333333, a different
  // double.
  EXPECT_EQ(a.getDouble(), 0.1);
  EXPECT_EQ(a.getDouble(), 1.0 / 3.0);

  VArchiver old;
  old.setText(true);
  load(old, "3.14159\r\n");
  EXPECT_DOUBLE_EQ(old.getDouble(), 3.14159);

  VArchiver bin;
  bin.putDouble(-2.5);
  ASSERT_EQ(bin.buffer().size(), 8u);
  bin.rewind();
  EXPECT_EQ(bin.getDouble(), -2.5);
}

TEST(VArchiverFormat, TextCharsEscapeEverythingOutsidePrintableAscii) {
  struct Case {
    std::uint8_t c;
    // An escape is a backslash and three octal digits: 0x7F is 1 * 64 + 7 * 8 + 7, so 177. The
    // fixed width keeps a digit that follows from being taken into the escape. The backslash is
    // printable but is escaped too, since it opens an escape.
    std::string image;
  } cases[] = {{'A', "A"},   {' ', " "},      {'~', "~"},      {'\\', "\\134"},
               {0, "\\000"}, {'\n', "\\012"}, {0x7F, "\\177"}, {0xFF, "\\377"}};
  for (const auto& c : cases) {
    VArchiver a;
    a.setText(true);
    a.putChar(c.c);
    EXPECT_EQ(bytes(a), c.image) << int(c.c);
    a.rewind();
    EXPECT_EQ(a.getChar(), c.c) << int(c.c);
  }
}

TEST(VArchiverFormat, TextBlocksAreLongsWhenTheCountIsAMultipleOfFour) {
  VArchiver six;
  six.setText(true);
  // Six is no multiple of four, so the bytes go out as single characters, with the backslash
  // (0x5C) and 0x01 escaped.
  const std::uint8_t data6[6] = {'a', 'b', 0x5C, 'c', 0x01, 'd'};
  six.putBlock(data6, 6);
  EXPECT_EQ(bytes(six), "ab\\134c\\001d");
  six.rewind();
  std::uint8_t back6[6] = {};
  six.getBlock(back6, 6);
  EXPECT_EQ(std::memcmp(back6, data6, 6), 0);

  VArchiver eight;
  eight.setText(true);
  // Eight bytes make two longs, lowest byte first: 01 00 00 00 is 1 and four FF bytes are -1. As
  // the count picks the form, a text block must be read with the count it was written with.
  const std::uint8_t data8[8] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  eight.putBlock(data8, 8);
  EXPECT_EQ(bytes(eight), "1\r\n-1\r\n");
  eight.rewind();
  std::uint8_t back8[8] = {};
  eight.getBlock(back8, 8);
  EXPECT_EQ(std::memcmp(back8, data8, 8), 0);

  VArchiver bin;
  bin.putBlock(data6, 6);
  EXPECT_EQ(bin.buffer().size(), 6u);
}

TEST(VArchiverFormat, StringsAreRawWithTheirNulInEitherMode) {
  VArchiver a;
  a.setText(true);
  // The explicit length keeps the NUL inside the string. Neither it nor the backslash is escaped
  // in text mode, because the length in front tells the reader where the characters end.
  a.putString(std::string("a\0\\b", 4));
  a.putString("");
  // The empty string is its length alone, without a NUL. The literal is split because "\0"
  // directly before the digit 0 would be read as one octal escape, and the s suffix keeps the
  // embedded NULs.
  EXPECT_EQ(bytes(a),
            "4\r\na\0\\b\0"
            "0\r\n"s);
  a.rewind();
  EXPECT_EQ(a.getString(), std::string("a\0\\b", 4));
  EXPECT_EQ(a.getString(), "");
}

TEST(VArchiverFormat, ModeByteSwitchesTheReader) {
  VArchiver a;
  a.setText(true);
  Sample s(5);
  a.putObject(&s);
  VArchiver r;  // starts in binary mode
  // The image begins with A, and that letter alone turns the reader to text; the mode stays after
  // the object has been read.
  load(r, bytes(a));
  std::unique_ptr<VObject> back(r.getObject());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<Sample*>(back.get())->number, 5);
  EXPECT_TRUE(r.isText());
}

TEST(VArchiverFormat, RewindKeepsTheModeAndTheData) {
  VArchiver a;
  a.setText(true);
  a.putLong(3);
  // A long written by itself carries no mode letter, so the "3\r\n" reads back as 3 only if the
  // archive remembers that it is in text mode.
  a.rewind();
  EXPECT_TRUE(a.isText());
  EXPECT_EQ(a.getLong(), 3);
}

TEST(VArchiverFailures, UnreadableRecordsGiveNull) {
  ErrorBoxes::count = 0;
  VErrorBoxHandler old = vSetErrorBoxHandler(ErrorBoxes::record);
  struct Case {
    const char* name;
    std::string image;
    // Most failures are silent; a box is expected only where a known class is not followed by the
    // o of its definition.
    int boxes;
  } cases[] = {
      {"unknown class", "AcNoSuchClass\r\no", 0},
      {"unknown class number", "AC3\r\no", 0},
      {"back-reference out of range", "AO5\r\n", 0},
      {"negative back-reference", "AO-1\r\n", 0},
      {"abstract class", "AcAbstract\r\no", 0},
      {"end inside the tags", "AB", 0},
      {"unknown tag", "AX", 0},
      {"empty image", "", 0},
      {"over-long class name", std::string("Ac") + kLongName + "\r\no", 0},
      {"missing object definition", "AcSample\r\nx", 1},
  };
  for (const auto& c : cases) {
    // The count starts again for each case, but caption and text are left alone, so the checks
    // after the loop see those of the one case that raised a box.
    ErrorBoxes::count = 0;
    VArchiver a;
    load(a, c.image);
    EXPECT_EQ(a.getObject(), nullptr) << c.name;
    EXPECT_EQ(ErrorBoxes::count, c.boxes) << c.name;
  }
  EXPECT_EQ(ErrorBoxes::caption, "ERROR!");
  EXPECT_EQ(ErrorBoxes::text, "VArchiver expected an object definition");
  // The handler is global to the class library, so the earlier one is put back for the tests that
  // run after this.
  vSetErrorBoxHandler(old);
}

TEST(VArchiverFailures, AnImageThatEndsInsideARecordIsDamaged) {
  // The image holds Sample 1 with the text "ab" and its NUL, and as its child Sample 2 with no
  // text and no child. It has nothing to spare at the end: the last 0 is the inner null child.
  const std::string whole = "AcSample\r\no1\r\n2\r\nab\0AC0\r\no2\r\n0\r\n0"s;
  VArchiver good;
  load(good, whole);
  std::unique_ptr<VObject> read(good.getObject());
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(good.isBad());
  // Every cut of the image, inside the tags, a line, a string or a nested
  // object, reads as null and marks the archive damaged.
  for (const std::string& cut : cutsOf(whole, 1)) {
    VArchiver a;
    load(a, cut);
    EXPECT_EQ(a.getObject(), nullptr) << cut.size();
    EXPECT_TRUE(a.isBad()) << cut.size();
  }
  // Both an ended image and a damaged one give null, so a caller has to ask isBad to tell them
  // apart.
  VArchiver empty;
  EXPECT_EQ(empty.getObject(), nullptr);
  EXPECT_FALSE(empty.isBad()) << "an image may end before a record";
}

TEST(VArchiverFailures, LengthsBeyondTheDataReadAsNull) {
  struct Case {
    const char* name;
    std::string image;
  } cases[] = {
      {"string longer than the image", "AcSample\r\no1\r\n99999\r\nabc"},
      {"huge string length", "AcSample\r\no1\r\n2147483647\r\n"},
      {"nested string too long", "AcSample\r\no1\r\n0\r\nAC0\r\no2\r\n50\r\nxy"},
  };
  for (const auto& c : cases) {
    VArchiver a;
    load(a, c.image);
    EXPECT_EQ(a.getObject(), nullptr) << c.name;
    EXPECT_TRUE(a.isBad()) << c.name;
    // Once bad, the archive goes on returning null, so a caller may check after several reads;
    // rewind clears the mark.
    EXPECT_EQ(a.getObject(), nullptr) << c.name;
    a.rewind();
    EXPECT_FALSE(a.isBad()) << c.name;
  }
}

TEST(VArchiverFailures, DeepNestingIsRefused) {
  std::string image;
  // Every record is the child of the one before, so each level is another nested call of getObject
  // and Sample::getFrom. The first names the class and the rest use its number, 0.
  for (int i = 0; i < 5000; ++i) image += i == 0 ? "AcSample\r\no0\r\n0\r\n" : "AC0\r\no0\r\n0\r\n";
  VArchiver a;
  load(a, image);
  EXPECT_EQ(a.getObject(), nullptr);
  EXPECT_TRUE(a.isBad());
}

TEST(VArchiverOwnership, ANestedBackReferenceReadsACopy) {
  // Sample(1) whose child is Sample(2), followed by a Sample(3) whose child
  // refers back to object 1 (the first child): it reads as a copy, since
  // the first child has its owner.
  VArchiver a;
  load(a,
       "AcSample\r\no1\r\n0\r\nAC0\r\no2\r\n0\r\n0"
       "AC0\r\no3\r\n0\r\nAO1\r\n");
  std::unique_ptr<Sample> one(static_cast<Sample*>(a.getObject()));
  std::unique_ptr<Sample> three(static_cast<Sample*>(a.getObject()));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(three, nullptr);
  ASSERT_NE(one->child, nullptr);
  ASSERT_NE(three->child, nullptr);
  // Both parents delete their child when they are destroyed, so a shared pointer here would be
  // deleted twice.
  EXPECT_NE(three->child, one->child);
  EXPECT_EQ(static_cast<Sample*>(three->child)->number, 2);
  // The read in question is that of Sample(3), which counts as new although a back-reference was
  // resolved inside it.
  EXPECT_TRUE(a.lastReadWasNew());
  EXPECT_FALSE(a.isBad());
}

TEST(VArchiverOwnership, ARecordHoldingOneObjectTwiceKeepsTheRepeat) {
  Sample leaf(4);
  leaf.text = "leaf";
  leaf.child = new Sample(5);
  VOrdCollect list;
  list.add(&leaf);
  list.add(&leaf);
  Bag bag;
  bag.items = {&list, &list};
  VArchiver a;
  a.setText(true);
  a.putObject(&bag);
  std::string image = bytes(a);
  // The bag is object 0 and the list object 1, so AO1 is the list's second place in the bag and
  // AO3 the leaf's second place in the list.
  EXPECT_NE(image.find("AO3\r\n"), std::string::npos) << "the writer refers back: " << image;
  EXPECT_NE(image.find("AO1\r\n"), std::string::npos) << image;
  // The list and the leaf live on the stack. The bag must forget the list before its destructor
  // runs, since that would delete it.
  bag.items.clear();
  list.clear();

  a.rewind();
  std::unique_ptr<Bag> back(static_cast<Bag*>(a.getObject()));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->items.size(), 2u);
  ASSERT_NE(back->items[1], nullptr);
  EXPECT_NE(back->items[0], back->items[1]);
  for (VObject* o : back->items) {
    const auto& items = static_cast<const VOrdCollect&>(*o);
    ASSERT_EQ(items.count(), 2u);
    EXPECT_NE(items.at(0), items.at(1)) << "no object has two owners";
    for (VObject* item : items) {
      const auto& sample = static_cast<const Sample&>(*item);
      EXPECT_EQ(sample.number, 4);
      EXPECT_EQ(sample.text, "leaf");
      ASSERT_NE(sample.child, nullptr);
      EXPECT_EQ(static_cast<const Sample*>(sample.child)->number, 5);
    }
  }
  // The bag deletes the two lists but not what they hold, so the samples are deleted here, while
  // the lists still exist.
  for (VObject* o : back->items) static_cast<VOrdCollect*>(o)->deleteAll();
}

TEST(VArchiverOwnership, ReferencesToAnObjectStillBeingReadAndCopiesWithoutEndAreRefused) {
  // Sample(1) whose child refers back to Sample(1) itself.
  VArchiver self;
  load(self, "AcSample\r\no1\r\n0\r\nAO0\r\n");
  std::unique_ptr<Sample> one(static_cast<Sample*>(self.getObject()));
  ASSERT_NE(one, nullptr);
  // The reference to the unfinished object 0 reads as null, and the outer sample itself is still
  // returned. A real pointer would make the sample its own child, to be deleted by its own
  // destructor.
  EXPECT_EQ(one->child, nullptr);

  // Each inner bag refers twice to the one before: reading every copy
  // would take 2^40 reads of the first.
  std::string image = "AcBag\r\no41\r\nAcSample\r\no0\r\n0\r\n0";
  for (int i = 1; i <= 40; ++i) image += "AC0\r\no2\r\nAO" + std::to_string(i) + "\r\nAO" + std::to_string(i) + "\r\n";
  VArchiver bomb;
  load(bomb, image);
  EXPECT_EQ(bomb.getObject(), nullptr);
  EXPECT_TRUE(bomb.isBad());
}

TEST(VArchiverOwnership, TemporariesStayValidForLaterBackReferences) {
  // Two borrowers: the second refers back to the first one's temporary,
  // which the archive keeps alive until rewind.
  VArchiver a;
  // The first borrower is object 0 and its sample object 1, which is what AO1 in the second
  // borrower names. Sharing one pointer is allowed here because neither borrower deletes it.
  load(a, "AcBorrower\r\noAcSample\r\no9\r\n0\r\n0AC0\r\noAO1\r\n");
  std::unique_ptr<Borrower> first(static_cast<Borrower*>(a.getObject()));
  std::unique_ptr<Borrower> second(static_cast<Borrower*>(a.getObject()));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first->borrowed, nullptr);
  EXPECT_EQ(second->borrowed, first->borrowed);
  EXPECT_EQ(static_cast<Sample*>(second->borrowed)->number, 9);
  // A caller cannot take over an object the archive keeps: it gets a copy.
  VArchiver b;
  // The same reference now stands at the top level, where getObject hands ownership to the caller,
  // so it cannot return the archive's own object.
  load(b, "AcBorrower\r\noAcSample\r\no9\r\n0\r\n0AO1\r\n");
  std::unique_ptr<Borrower> borrower(static_cast<Borrower*>(b.getObject()));
  std::unique_ptr<VObject> copy(b.getObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), borrower->borrowed);
  EXPECT_EQ(static_cast<Sample*>(copy.get())->number, 9);
}

TEST(VArchiverBuffer, ReserveAddsRoomBeyondTheOldCapacity) {
  VArchiver a;
  a.reserve(100);
  // A request above the capacity gets 1000 bytes more than it asked for; with 1100 in place, the
  // request for 50 sets the capacity to just that, without extra room.
  EXPECT_EQ(a.capacity(), 1100u);
  a.reserve(50);
  EXPECT_EQ(a.capacity(), 50u);
}

}  // namespace
