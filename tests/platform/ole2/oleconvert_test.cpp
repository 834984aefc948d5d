// Verifies the OLE 1 stream form of an embedded object: the bytes written
// for a storage (header, the storage as a compound file, no presentation),
// the storage read back element by element, program identifiers of the
// kinds, refused writes, damaged and foreign streams answered with an
// error without reading past them or asking for more than they hold, and
// a few thousand mutated and truncated streams that never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ole2/oleconvert.h"
#include "platform/ole2/oleprogid.h"
#include "tests/platform/ole2/olekindstesting.h"

namespace {

using olekinds_testing::contents;
using olekinds_testing::MemoryStorage;

// An OLE 1 stream in memory: Get gives at most what is left (-1 for
// nothing), Put takes at most what the limit leaves.
struct MemoryOleStream : OLESTREAM {
  // The table is shared by all streams; the callbacks are static and find their own object by
  // casting the OLESTREAM pointer back.
  MemoryOleStream() { lpstbl = &kCallbacks; }
  explicit MemoryOleStream(std::string bytes) : MemoryOleStream() { data = std::move(bytes); }

  static DWORD get(OLESTREAM* stream, void* buffer, DWORD count) {
    auto* self = static_cast<MemoryOleStream*>(stream);
    // Noted before the count is cut to what is left, so it records what the reader asked for, even
    // when the request exceeds the data.
    self->largestGet = std::max<std::size_t>(self->largestGet, count);
    std::size_t n = std::min<std::size_t>(count, self->data.size() - self->at);
    // Nothing left and a request for nothing both answer -1; returning here also leaves the
    // position unchanged.
    if (n == 0) return static_cast<DWORD>(-1);
    std::memcpy(buffer, self->data.data() + self->at, n);
    self->at += n;
    return static_cast<DWORD>(n);
  }
  static DWORD put(OLESTREAM* stream, const void* buffer, DWORD count) {
    auto* self = static_cast<MemoryOleStream*>(stream);
    // The inner minimum keeps the subtraction from wrapping if the data is already past the limit.
    // With a limit of 9 and 8 bytes held, a put of 4 takes 1 byte and answers 1, which the writer
    // must notice as a short write.
    std::size_t n = std::min<std::size_t>(count, self->putLimit - std::min(self->putLimit, self->data.size()));
    self->data.append(static_cast<const char*>(buffer), n);
    return static_cast<DWORD>(n);
  }
  static constexpr OLESTREAMVTBL kCallbacks = {&get, &put};

  std::string data;
  std::size_t at = 0;
  // The largest size stands for no limit; a test lowers it to make writing fail partway.
  std::size_t putLimit = std::string::npos;
  std::size_t largestGet = 0;
};

// Shifts fix the order as low byte first on any machine: 0x501 becomes the bytes 01 05 00 00.
std::string u32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// A length-prefixed string with its NUL.
std::string lp(const std::string& text) { return u32(static_cast<std::uint32_t>(text.size() + 1)) + text + '\0'; }

// A failed ASSERT leaves only this helper, not the test that called it, so the test would carry on
// with an incomplete storage.
void putStream(IStorage* storage, const char* name, const std::string& bytes) {
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(name, olekinds_testing::kCreate, 0, 0, &stream), S_OK) << name;
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  stream->Release();
}

// A note's storage with a stream in the mini stream, one in ordinary
// sectors and a storage inside.
void fillObject(IStorage* storage) {
  ASSERT_EQ(WriteClassStg(storage, CLSID_KonferraNote), S_OK);
  putStream(storage, "Contents", "a short note");
  // A compound file keeps streams below 4096 bytes in the mini stream, so 9000 bytes are enough to
  // force ordinary sectors.
  std::string big(9000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
  putStream(storage, "\2OlePres000", big);
  IStorage* inner = nullptr;
  ASSERT_EQ(storage->CreateStorage("Parts", olekinds_testing::kCreate, 0, 0, &inner), S_OK);
  // The length is given because the data begins with a NUL; without it the string would end up
  // empty.
  putStream(inner, "First", std::string("\0\1\2", 3));
  inner->Release();
}

std::string streamOf(IStorage* storage) {
  MemoryOleStream out;
  // EXPECT is used since ASSERT cannot return from a function that has a result; after a failure
  // the caller gets whatever was written so far.
  EXPECT_EQ(OleConvertIStorageToOLESTREAM(storage, &out), S_OK);
  return out.data;
}

std::string noteStream() {
  MemoryStorage object;
  fillObject(object.storage);
  return streamOf(object.storage);
}

TEST(Ole1Streams, AnObjectIsWrittenAsHeaderCompoundFileAndNoPresentationAndReadBackWhole) {
  MemoryStorage object;
  fillObject(object.storage);
  const std::string bytes = streamOf(object.storage);

  // Version, format 2 for an embedded object, class name, then empty topic and item names, which
  // are a zero length with no NUL. With the 14 bytes of the class name that makes 4 + 4 + 4 + 14 +
  // 4 + 4 = 34 bytes.
  const std::string header = u32(0x501) + u32(2) + lp("Konferra.Note") + u32(0) + u32(0);
  // Makes sure the size word and the 8 bytes of the presentation part exist before they are copied
  // out below.
  ASSERT_GT(bytes.size(), header.size() + 4 + 8);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  std::uint32_t native = 0;
  // The size word follows the 34-byte header and so is not aligned, which is why it is copied out
  // instead of read through a pointer.
  std::memcpy(&native, bytes.data() + header.size(), 4);
  EXPECT_EQ(header.size() + 4 + native + 8, bytes.size()) << "nothing after the presentation part";
  // The native part must start with the compound file signature, right after its size word.
  EXPECT_EQ(bytes.substr(header.size() + 4, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  EXPECT_EQ(bytes.substr(bytes.size() - 8), u32(0x501) + u32(0)) << "no presentation";

  MemoryStorage back;
  MemoryOleStream in(bytes);
  ASSERT_EQ(OleConvertOLESTREAMToIStorage(&in, back.storage, nullptr), S_OK);
  // The reader must also consume the presentation part, leaving the stream at its end for whatever
  // a container stored next.
  EXPECT_EQ(in.at, bytes.size());
  EXPECT_EQ(contents(back.storage), contents(object.storage));
}

TEST(Ole1Streams, AStorageWithoutClassTakesTheHeadersAndItsOwnClassWins) {
  struct Case {
    const char* name;
    CLSID stored;
    std::string className;
    CLSID expected;
  } cases[] = {
      {"no class of its own: the header's", CLSID_NULL, "Konferra.Picture", CLSID_KonferraPicture},
      {"its own class against another header's", CLSID_KonferraNote, "Konferra.Picture", CLSID_KonferraNote},
      {"no class anywhere that a kind has", CLSID_NULL, "Paint.Picture", CLSID_NULL},
  };
  for (const Case& c : cases) {
    MemoryStorage native;
    fillObject(native.storage);
    // Replaces the note's class that fillObject wrote; CLSID_NULL stands for a storage with no
    // class.
    ASSERT_EQ(WriteClassStg(native.storage, c.stored), S_OK);
    // The bytes are taken straight from memory below, so the changes have to be committed to them
    // first.
    ASSERT_EQ(native.storage->Commit(STGC_DEFAULT), S_OK);
    const std::string image = memoryLockBytesContents(native.bytes);
    // The stream is put together by hand because the converter takes the header's name from the
    // storage's class, and these cases need the two to disagree or the storage to have none.
    const std::string bytes = u32(0x501) + u32(2) + lp(c.className) + u32(0) + u32(0) +
                              u32(static_cast<std::uint32_t>(image.size())) + image + u32(0x501) + u32(0);
    MemoryStorage back;
    MemoryOleStream in(bytes);
    // Even a class name that no kind has is no reason to refuse the stream: the storage is read
    // and simply keeps the null class.
    ASSERT_EQ(OleConvertOLESTREAMToIStorage(&in, back.storage, nullptr), S_OK) << c.name;
    CLSID clsid;
    ASSERT_EQ(ReadClassStg(back.storage, &clsid), S_OK);
    EXPECT_EQ(clsid, c.expected) << c.name;
  }
}

TEST(Ole1Streams, ProgramIdentifiersAreTheKindsOwnBothWays) {
  for (const OleKind& kind : oleKinds()) {
    char* progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kind.clsid, &progId), S_OK) << kind.progId;
    EXPECT_STREQ(progId, kind.progId.c_str());
    OleStdFreeString(progId);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(kind.progId.c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, kind.clsid) << kind.progId;
  }
  const CLSID foreign{0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // A start value that is not null shows that the failed lookup clears the result.
  char* progId = reinterpret_cast<char*>(1);
  EXPECT_EQ(ProgIDFromCLSID(foreign, &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);
  // The name in small letters is refused, so program identifiers are matched with case. The null
  // needs its cast for the list to have a single element type.
  for (const char* name : {"Word.Document.6", "konferra.note", "", static_cast<const char*>(nullptr)}) {
    // Starts as a real class, so that a lookup which fails without clearing the result is caught.
    CLSID clsid = CLSID_KonferraNote;
    EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING) << (name ? name : "null");
    EXPECT_EQ(clsid, CLSID_NULL);
  }
}

TEST(Ole1Streams, AWriteFailsWhenTheStreamTakesLessOrTheClassHasNoIdentifier) {
  const std::size_t whole = noteStream().size();
  // The limits fall in different parts: 0 and 3 stop the version word, 9 the length of the class
  // name, and 40 the native data, which begins at 34 + 4 = 38. The last one lacks a single byte of
  // the presentation part.
  for (std::size_t limit : {std::size_t{0}, std::size_t{3}, std::size_t{9}, std::size_t{40}, whole / 2, whole - 1}) {
    MemoryStorage object;
    fillObject(object.storage);
    MemoryOleStream out;
    out.putLimit = limit;
    EXPECT_EQ(OleConvertIStorageToOLESTREAM(object.storage, &out), CONVERT10_E_OLESTREAM_PUT) << limit;
  }
  MemoryStorage foreign;
  fillObject(foreign.storage);
  // Written after fillObject, which had set the note's class; the content stays valid and only the
  // class has no program identifier.
  ASSERT_EQ(WriteClassStg(foreign.storage, CLSID{0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}), S_OK);
  MemoryOleStream out;
  EXPECT_EQ(OleConvertIStorageToOLESTREAM(foreign.storage, &out), REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(out.data.empty()) << "nothing is written for it";
  EXPECT_EQ(OleConvertIStorageToOLESTREAM(nullptr, &out), E_INVALIDARG);
  OLESTREAM noCallbacks;
  EXPECT_EQ(OleConvertIStorageToOLESTREAM(foreign.storage, &noCallbacks), E_INVALIDARG);
}

TEST(Ole1Streams, DamagedAndForeignStreamsAnswerAnErrorWithoutReadingPastThem) {
  MemoryStorage object;
  fillObject(object.storage);
  // Without the commit the image copied below might lack the elements just created.
  ASSERT_EQ(object.storage->Commit(STGC_DEFAULT), S_OK);
  const std::string image = memoryLockBytesContents(object.bytes);
  std::string brokenImage = image;
  // The first directory sector far past the end of the file.
  std::memcpy(brokenImage.data() + 48, u32(0x00FFFFF0).data(), 4);

  // The parts of a stream in the order they are written, with defaults that make a valid embedded
  // object once the class name and native data are filled in.
  struct Stream {
    std::uint32_t version = 0x501;
    std::uint32_t format = 2;
    std::string className;
    std::string topic = u32(0), item = u32(0);
    std::string native;
    // Negative means the true size of the native data. The type is wider than the word written, so
    // that 0xFFFFFFFF can be claimed as a size without being taken for -1.
    std::int64_t nativeSize = -1;
    std::string presentation = u32(0x501) + u32(0);
  };
  // Joins the parts without checking them, so that lengths and contents may contradict each other.
  auto bytesOf = [](const Stream& s) {
    return u32(s.version) + u32(s.format) + s.className + s.topic + s.item +
           u32(s.nativeSize < 0 ? static_cast<std::uint32_t>(s.native.size())
                                : static_cast<std::uint32_t>(s.nativeSize)) +
           s.native + s.presentation;
  };
  Stream valid;
  valid.className = lp("Konferra.Note");
  valid.native = image;
  // Changes a copy of the valid stream, so each case differs from it only in what its own line
  // says and the expected error can be traced to that.
  auto with = [&](auto change) {
    Stream s = valid;
    change(s);
    return s;
  };
  // FMT answers content that is present but unacceptable, GET a stream that runs out. An oversized
  // name length is refused outright as FMT, whereas an oversized native size is found out by
  // reading and ends as GET.
  struct Case {
    const char* name;
    Stream stream;
    HRESULT expected;
  } cases[] = {
      {"a valid stream", valid, S_OK},
      {"any writer's version", with([](Stream& s) { s.version = 0xDEADBEEF; }), S_OK},
      {"a topic and an item", with([](Stream& s) { s.topic = lp("report"), s.item = lp("1"); }), S_OK},
      {"a named presentation", with([](Stream& s) { s.presentation = u32(0x501) + u32(5) + lp("METAFILEPICT"); }),
       S_OK},
      {"a link", with([](Stream& s) { s.format = 1; }), CONVERT10_E_OLESTREAM_FMT},
      {"format 0", with([](Stream& s) { s.format = 0; }), CONVERT10_E_OLESTREAM_FMT},
      {"no class name", with([](Stream& s) { s.className = u32(0); }), CONVERT10_E_OLESTREAM_FMT},
      {"a class name of 4 GB", with([](Stream& s) { s.className = u32(0xFFFFFFFF) + "Konferra.Note"; }),
       CONVERT10_E_OLESTREAM_FMT},
      {"a class name without its NUL", with([](Stream& s) { s.className = u32(4) + "Note"; }),
       CONVERT10_E_OLESTREAM_FMT},
      {"a class name of a NUL alone", with([](Stream& s) { s.className = u32(1) + std::string(1, '\0'); }),
       CONVERT10_E_OLESTREAM_FMT},
      {"a topic name too long", with([](Stream& s) { s.topic = u32(5000) + std::string(5000, 'x'); }),
       CONVERT10_E_OLESTREAM_FMT},
      {"native data longer than the stream", with([](Stream& s) { s.nativeSize = s.native.size() + 100; }),
       CONVERT10_E_OLESTREAM_GET},
      {"native data of 4 GB", with([](Stream& s) { s.nativeSize = 0xFFFFFFFF; }), CONVERT10_E_OLESTREAM_GET},
      {"native data that is no compound file", with([](Stream& s) { s.native = "Dear all, the figures follow."; }),
       CONVERT10_E_OLESTREAM_FMT},
      {"no native data", with([](Stream& s) { s.native.clear(); }), CONVERT10_E_OLESTREAM_FMT},
      {"a damaged compound file", with([&](Stream& s) { s.native = brokenImage; }), CONVERT10_E_OLESTREAM_FMT},
      {"no presentation part", with([](Stream& s) { s.presentation.clear(); }), CONVERT10_E_OLESTREAM_GET},
      {"half a presentation part", with([](Stream& s) { s.presentation = u32(0x501); }), CONVERT10_E_OLESTREAM_GET},
      {"an unknown presentation", with([](Stream& s) { s.presentation = u32(0x501) + u32(7); }),
       CONVERT10_E_OLESTREAM_FMT},
      {"a named presentation cut short",
       with([](Stream& s) { s.presentation = u32(0x501) + u32(5) + u32(13) + "META"; }), CONVERT10_E_OLESTREAM_GET},
  };
  for (const Case& c : cases) {
    const std::string bytes = bytesOf(c.stream);
    MemoryStorage back;
    MemoryOleStream in(bytes);
    EXPECT_EQ(OleConvertOLESTREAMToIStorage(&in, back.storage, nullptr), c.expected) << c.name;
    EXPECT_LE(in.at, bytes.size()) << c.name;
    // Reading in pieces of at most 64 KB means that a claimed size of 4 GB runs into the end of
    // the stream early instead of becoming one huge request.
    EXPECT_LE(in.largestGet, 64u * 1024) << c.name << ": no more asked for at once than a piece";
    if (c.expected == S_OK) {
      // The accepted variations touch only the header or the presentation part, so the storage
      // must come out the same as the original.
      EXPECT_EQ(contents(back.storage), contents(object.storage)) << c.name;
    }
  }
  MemoryStorage back;
  OLESTREAM noCallbacks;
  EXPECT_EQ(OleConvertOLESTREAMToIStorage(&noCallbacks, back.storage, nullptr), E_INVALIDARG);
  MemoryOleStream in(bytesOf(valid));
  EXPECT_EQ(OleConvertOLESTREAMToIStorage(&in, nullptr, nullptr), E_INVALIDARG);
}

TEST(Ole1Streams, MutatedAndTruncatedStreamsNeverCrash) {
  const std::string valid = noteStream();
  // A fixed seed repeats the same sequence on each run with the same library, so a failing round
  // can be found again by its number.
  std::mt19937 random(20261227);
  // Gives 0 to n - 1; n must be at least 1, since n - 1 would wrap at 0.
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  // Among them are the values on both sides of the sign change, 0x7FFFFFFF and 0x80000000, and
  // some near the top of the range, where adding to a length wraps around.
  const std::uint32_t words[] = {0, 1, 5, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 512, 4096, 0xFFFFFFFA};
  int read = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = valid;
    switch (round % 4) {
      case 0:  // a few bytes flipped anywhere
        // The mask is 1 to 255 and never 0, so each step really changes a byte, though a later
        // step may hit the same one again.
        for (std::size_t n = 1 + below(8); n > 0; --n) bytes[below(bytes.size())] ^= static_cast<char>(1 + below(255));
        break;
      case 1:  // cut short
        // The new size is below the old one, so at least one byte is missing, and the stream may
        // even be empty.
        bytes.resize(below(bytes.size()));
        break;
      case 2: {  // a word set to a value lengths and sector numbers trip on
        // Subtracting 4 keeps the whole word inside the stream, and the mask rounds the offset
        // down to a multiple of 4.
        std::size_t at = below(bytes.size() - 4) & ~std::size_t{3};
        std::memcpy(bytes.data() + at, u32(words[below(std::size(words))]).data(), 4);
        break;
      }
      default: {  // one of the header's and the compound file's head words
        // The first 640 bytes take in the 34-byte header, the size word and the compound file's
        // own 512-byte header, which ends at 550. Offsets are not rounded, as the words there are
        // not aligned to 4 in the stream.
        std::size_t at = below(std::min<std::size_t>(bytes.size() - 4, 640));
        std::memcpy(bytes.data() + at, u32(words[below(std::size(words))]).data(), 4);
        break;
      }
    }
    MemoryStorage back;
    MemoryOleStream in(bytes);
    HRESULT hr = OleConvertOLESTREAMToIStorage(&in, back.storage, nullptr);
    // ASSERT ends the test at the first bad round and prints its number, instead of repeating the
    // failure for the rounds after it.
    ASSERT_LE(in.at, bytes.size()) << round;
    ASSERT_LE(in.largestGet, 64u * 1024) << round;
    if (succeeded(hr)) {
      ++read;
      // A changed stream may still be accepted, for example when only the version or stream data
      // was hit. Walking the whole storage puts its damaged structures to use too; the result is
      // not compared because it may rightly differ.
      contents(back.storage);
    } else {
      ++refused;
    }
  }
  // Both outcomes must occur, or the changes would be exercising only the refusals or only the
  // successful reads.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
