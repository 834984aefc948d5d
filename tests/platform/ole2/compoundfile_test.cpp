// Verifies compound files as our writer makes them: round trips through our
// own reader and through two independent readers (olefile and libgsf's
// gsf), the order of names, transactions, read-only refusal, sharing
// between opens, and damaged images that must fail cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ole2/detail/compoundfile.h"
#include "platform/ole2/detail/olelockbytes.h"
#include "platform/ole2/olestorage.h"
#include "tests/support/fuzz.h"
#include "tests/support/tempdir.h"

namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Denying writers only is what lets two readers hold one file at the same time.
constexpr DWORD kReadOnly = STGM_READ | STGM_SHARE_DENY_WRITE;

// Streams by path ("a/b/c") and storages that may be empty.
struct Contents {
  std::map<std::string, std::string> streams;
  // For fill, only a storage without streams has to be named here, as a stream's path makes its
  // parents; readBack lists each storage it meets.
  std::vector<std::string> storages;
};

std::string pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  // 131 * i repeats every 256 bytes, so without the last term all 512-byte sectors would be equal
  // and a swapped pair would go unnoticed. i >> 9 adds 1 per sector: with seed 0, byte 0 is 0 and
  // byte 512 is 1.
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

// Opens (making it when asked) the storage at a path below `root`; the
// caller releases it.
IStorage* storageAt(IStorage* root, const std::string& path, bool make) {
  // The extra reference lets the loop release each level alike, the root included, and leaves the
  // caller one to release even when the path is empty.
  root->AddRef();
  IStorage* at = root;
  std::stringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    IStorage* next = nullptr;
    // Opening comes first because kCreate carries STGM_CREATE; a storage made for an earlier path
    // must be entered with its contents, not made anew.
    HRESULT hr = at->OpenStorage(part.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &next);
    if (failed(hr) && make) hr = at->CreateStorage(part.c_str(), kCreate, 0, 0, &next);
    // The parent goes before the result is looked at, so a failure leaks nothing. The child stays
    // usable, as an element does not depend on its storage's references.
    at->Release();
    if (failed(hr)) return nullptr;
    at = next;
  }
  return at;
}

// Returns void because gtest's ASSERT macros need it; a failed ASSERT leaves only this function,
// and the caller goes on.
void fill(IStorage* root, const Contents& contents) {
  for (const std::string& path : contents.storages) {
    IStorage* s = storageAt(root, path, true);
    ASSERT_NE(s, nullptr) << path;
    s->Release();
  }
  for (const auto& [path, data] : contents.streams) {
    auto slash = path.rfind('/');
    // A stream at the top has the root as its parent. The comma expression takes a reference
    // first, so that the Release at the end of the loop balances in both cases.
    IStorage* parent =
        slash == std::string::npos ? (root->AddRef(), root) : storageAt(root, path.substr(0, slash), true);
    ASSERT_NE(parent, nullptr) << path;
    IStream* stream = nullptr;
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    ASSERT_EQ(parent->CreateStream(name.c_str(), kCreate, 0, 0, &stream), S_OK) << path;
    ULONG written = 0;
    EXPECT_EQ(stream->Write(data.data(), static_cast<ULONG>(data.size()), &written), S_OK);
    EXPECT_EQ(written, data.size());
    // Both are released before the next path: an element can be open only once, so a parent still
    // held would make storageAt fail for the next stream in the same storage.
    stream->Release();
    parent->Release();
  }
}

// Adds to `out` rather than returning a value, both for the recursion and because ASSERT needs a
// void function. `prefix` is empty at the top and ends in a slash below it, so "A/" and "x" give
// "A/x".
void readBack(IStorage* storage, const std::string& prefix, Contents& out) {
  IEnumSTATSTG* elements = nullptr;
  ASSERT_EQ(storage->EnumElements(0, nullptr, 0, &elements), S_OK);
  STATSTG status;
  while (elements->Next(1, &status, nullptr) == S_OK) {
    std::string path = prefix + status.name;
    if (status.type == STGTY_STREAM) {
      IStream* stream = nullptr;
      ASSERT_EQ(storage->OpenStream(status.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
      // The buffer takes its size from the listing, so the checks below also prove that the listed
      // size and the stream's real length agree. A stream of 0 bytes must still read with S_OK.
      std::string data(static_cast<std::size_t>(status.cbSize), '\0');
      ULONG read = 0;
      EXPECT_EQ(stream->Read(data.data(), static_cast<ULONG>(data.size()), &read), S_OK);
      EXPECT_EQ(read, data.size());
      out.streams[path] = data;
      stream->Release();
    } else {
      // The path is recorded before going down, so a storage without children is listed too.
      out.storages.push_back(path);
      IStorage* child = nullptr;
      ASSERT_EQ(
          storage->OpenStorage(status.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child),
          S_OK);
      readBack(child, path + "/", out);
      child->Release();
    }
  }
  elements->Release();
}

// The image our writer makes of `contents`.
std::string imageOf(const Contents& contents) {
  ILockBytes* bytes = nullptr;
  CreateILockBytesOnMemory(&bytes);
  IStorage* root = nullptr;
  EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &root), S_OK);
  fill(root, contents);
  EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  // The image is copied only after the root's last reference is gone and before the bytes are
  // released, so it holds whatever closing the storage still writes.
  root->Release();
  std::string image = memoryLockBytesContents(bytes);
  bytes->Release();
  return image;
}

// The image is copied into new memory, apart from the storage that made it. The caller releases
// the result.
ILockBytes* bytesHolding(const std::string& image) {
  ILockBytes* bytes = nullptr;
  CreateILockBytesOnMemory(&bytes);
  ULONG written = 0;
  bytes->WriteAt(0, image.data(), static_cast<ULONG>(image.size()), &written);
  return bytes;
}

Contents ourReading(const std::string& image) {
  Contents back;
  ILockBytes* bytes = bytesHolding(image);
  IStorage* root = nullptr;
  // An image that does not open fails the test here but still returns, with empty contents, so the
  // caller's comparison also reports what is missing.
  EXPECT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kReadOnly, nullptr, 0, &root), S_OK);
  if (root) {
    readBack(root, "", back);
    root->Release();
  }
  bytes->Release();
  return back;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two digits make one byte, so "412f78" gives "A/x"; an odd last digit is dropped. The names come
// as hex because a path with a slash cannot be the name of one file.
std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // A command that ends with anything but status 0 has its output marked, which keeps its own
    // error text for the failure message. Callers look for the mark or compare the whole output.
    if (pclose(pipe) != 0) out = "FAILED: " + out;
  }
  return out;
}

// What olefile finds in a file.
std::map<std::string, std::string> olefileReading(const std::string& file, const TempDir& dir) {
  std::filesystem::path out = dir / "olefile";
  std::filesystem::create_directories(out);
  std::string script = std::string(KONFERRA_SOURCE_DIR) + "/tests/platform/ole2/readcfb.py";
  // Error output is joined to the listing so that a Python traceback appears in the failure
  // message.
  std::string listing = run("/usr/bin/python3 " + script + " '" + file + "' '" + out.string() + "' 2>&1");
  EXPECT_EQ(listing.find("FAILED"), std::string::npos) << listing;
  std::map<std::string, std::string> streams;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    streams[unhex(entry.path().filename().string())] = fileText(entry.path());
  }
  return streams;
}

// What gsf finds in a file: the streams its listing names, with the sizes
// it lists, and the bytes it gives for them (asked for many at a time).
std::map<std::string, std::string> gsfReading(const std::string& file, const TempDir& dir) {
  std::string listing = run("gsf list '" + file + "' 2>&1");
  EXPECT_EQ(listing.find("FAILED"), std::string::npos) << listing;
  std::vector<std::pair<std::string, std::size_t>> files;
  std::stringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // The line is split at blanks, with the name taken as the last word and the size as the one
    // before it. A stream name with a blank in it would therefore be misread; the round trip cases
    // use none.
    std::vector<std::string> words;
    std::stringstream split(line);
    for (std::string w; split >> w;) words.push_back(w);
    // A storage without children is listed as an empty file; the root
    // of an empty file as "*root*".
    if (words.size() >= 3 && words[0] == "f" && words.back() != "*root*")
      files.emplace_back(words.back(), std::stoul(words[words.size() - 2]));
  }
  std::map<std::string, std::string> streams;
  std::filesystem::path out = dir / "gsf.out";
  // Batches of 200 keep the command line short: the case with 1,100 streams takes six calls, the
  // last one for 100 streams.
  for (std::size_t from = 0; from < files.size(); from += 200) {
    std::size_t to = std::min(files.size(), from + 200);
    std::string command = "gsf cat '" + file + "'";
    for (std::size_t i = from; i < to; ++i) command += " '" + files[i].first + "'";
    // The streams' bytes go to the file, so the only text left for run to return is the "ok" of a
    // command that succeeded.
    std::string status = run(command + " > '" + out.string() + "' 2>/dev/null && echo ok");
    EXPECT_EQ(status, "ok\n");
    std::string bytes = fileText(out);
    std::size_t at = 0;
    for (std::size_t i = from; i < to; ++i) {
      // gsf writes the streams one after another without separators, so the listed sizes are the
      // only way to cut them apart. The min keeps substr from throwing when fewer bytes came than
      // were listed; the check after the loop then reports the shortfall.
      streams[files[i].first] = bytes.substr(std::min(at, bytes.size()), files[i].second);
      at += files[i].second;
    }
    EXPECT_EQ(at, bytes.size()) << "gsf gives the sizes it lists";
  }
  return streams;
}

// Where two readings differ, by path and size; empty when they agree.
std::string difference(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
  // Goes through the wanted streams for those missing or different, then through the found ones
  // for extras. Sizes are printed instead of contents, which may be megabytes of binary data.
  std::string out;
  for (const auto& [path, data] : want) {
    auto it = got.find(path);
    if (it == got.end()) {
      out += "missing " + path + "; ";
    } else if (it->second != data) {
      out += "differs " + path + " (" + std::to_string(it->second.size()) + " bytes, want " +
             std::to_string(data.size()) + "); ";
    }
  }
  for (const auto& [path, data] : got) {
    if (!want.count(path)) out += "extra " + path + "; ";
  }
  return out;
}

struct RoundTrip {
  const char* name;
  Contents contents;
  bool readers = true;  // also read by olefile and gsf
};

std::vector<RoundTrip> roundTrips() {
  std::vector<RoundTrip> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"a stream of 0 bytes", {{{"Empty", ""}}, {}}});
  // Streams shorter than 4,096 bytes are kept in the mini stream, so this case and the next stand
  // on either side of the limit. 4,096 bytes fill exactly eight sectors; one byte more needs a
  // ninth.
  cases.push_back({"4,095 bytes, in the mini stream", {{{"Small", pattern(4095, 1)}}, {}}});
  cases.push_back({"4,096 bytes, in sectors", {{{"Edge", pattern(4096, 2)}}, {}}});
  cases.push_back({"4,097 bytes", {{{"Large", pattern(4097, 3)}}, {}}});
  cases.push_back({"nested storages holding equal names",
                   {{{"A/x", "first"}, {"B/x", "second"}, {"A/B/x", "third"}, {"x", pattern(5000, 4)}}, {"C"}}});
  Contents many;
  // Sizes run from 0 to 299 and start over, so all of them stay in the mini stream, empty ones
  // among them. With the root there are 1,101 directory entries, four to a sector, which makes a
  // directory of 276 sectors.
  for (int i = 0; i < 1100; ++i) many.streams["S" + std::to_string(i)] = pattern(static_cast<std::size_t>(i % 300), 5);
  cases.push_back({"more than 1,000 entries", many});
  // More than 109 FAT sectors: the rest are listed in DIFAT sectors.
  cases.push_back({"large enough for DIFAT sectors", {{{"Big", pattern(7500000, 6)}, {"tail", "t"}}, {}}});
  // The name limit counts UTF-16 units, not bytes: "Grüße" is seven bytes here but five units in
  // the file. 31 units and the terminator fill an entry's 64 bytes of name. A control character is
  // allowed, as in "\1CompObj".
  Contents names;
  names.streams["\1CompObj"] = "c";
  names.streams["Grüße"] = "umlaut";
  names.streams[std::string(31, 'n')] = "longest name";
  cases.push_back({"names beyond ASCII and at the longest", names});
  return cases;
}

TEST(CompoundFile, RoundTripsThroughOurReaderOlefileAndGsf) {
  TempDir dir("cfb-round");
  for (const RoundTrip& c : roundTrips()) {
    SCOPED_TRACE(c.name);
    std::string image = imageOf(c.contents);
    // Even an empty file has a header, a FAT sector and a directory sector: 3 * 512 = 1,536 bytes.
    ASSERT_GE(image.size(), 1536u);
    EXPECT_EQ(image.size() % 512, 0u);

    Contents back = ourReading(image);
    EXPECT_EQ(difference(back.streams, c.contents.streams), "");

    std::string file = dir.file("case.cfb");
    // The temporary stream is closed at the end of the statement, so both outside readers find the
    // complete file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << image;
    // olefileReading takes in each file it finds in this directory, so streams left from the case
    // before would be reported as extra.
    std::filesystem::remove_all(dir / "olefile");
    EXPECT_EQ(difference(olefileReading(file, dir), c.contents.streams), "") << "olefile";
    std::map<std::string, std::string> byGsf = gsfReading(file, dir);
    // gsf lists a childless storage as an empty file. Those the case names are taken out before
    // the comparison, or "C" would count as an extra stream.
    for (const std::string& storage : c.contents.storages) byGsf.erase(storage);
    EXPECT_EQ(difference(byGsf, c.contents.streams), "") << "gsf";
  }
}

TEST(CompoundFile, NamesCompareByLengthThenUpperCase) {
  // Length decides first, so "zz" comes before "aaa". At equal length the upper case counts: "a"
  // is before "B" although its byte value is higher. ß has no upper case here, so "Grüße" with
  // five units is shorter than "GRÜSSE" with six, and "grüße" equals "GRÜßE".
  struct Row {
    const char* a;
    const char* b;
    int order;
  } rows[] = {
      {"abc", "ABC", 0},       {"a", "B", -1},        {"B", "a", 1}, {"zz", "aaa", -1},
      {"Grüße", "GRÜSSE", -1}, {"grüße", "GRÜßE", 0}, {"x", "x", 0},
  };
  for (const Row& r : rows) {
    int got = cfb::compareNames(r.a, r.b);
    // Only the sign of compareNames is its answer, so any value is brought to -1, 0 or 1 first.
    EXPECT_EQ((got > 0) - (got < 0), r.order) << r.a << " against " << r.b;
  }
  EXPECT_FALSE(cfb::validName(""));
  EXPECT_FALSE(cfb::validName(std::string(32, 'n')));
  EXPECT_FALSE(cfb::validName("a/b"));
  EXPECT_TRUE(cfb::validName(std::string(31, 'n')));
}

TEST(CompoundFile, ANameIsOneElementWhateverItsCase) {
  ILockBytes* bytes = nullptr;
  CreateILockBytesOnMemory(&bytes);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &root), S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(root->CreateStream("Contents", kCreate, 0, 0, &s), S_OK);
  s->Release();
  // Without STGM_CREATE an existing name is refused instead of replaced, and the other spelling
  // counts as the same name.
  EXPECT_EQ(root->CreateStream("CONTENTS", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), STG_E_FILEALREADYEXISTS);
  // `s` still held the released stream's address; a failed call must clear it so that a caller
  // cannot use it by mistake.
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(root->OpenStream("contents", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
  IStream* again = nullptr;
  EXPECT_EQ(root->OpenStream("Contents", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &again), STG_E_ACCESSDENIED)
      << "an open element is opened once";
  // An open element cannot be destroyed. The same call succeeds below once the stream is released.
  EXPECT_EQ(root->DestroyElement("Contents"), STG_E_ACCESSDENIED);
  s->Release();
  EXPECT_EQ(root->DestroyElement("CONTENTS"), S_OK);
  EXPECT_EQ(root->OpenStream("Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s), STG_E_FILENOTFOUND);
  root->Release();
  bytes->Release();
}

TEST(CompoundFile, TransactedStoragesCommitAndRevert) {
  ILockBytes* bytes = nullptr;
  CreateILockBytesOnMemory(&bytes);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate | STGM_TRANSACTED, 0, &root), S_OK);
  // Taken right after creation, because creating the storage may itself write; what matters is
  // that fill changes nothing from here on.
  std::string created = memoryLockBytesContents(bytes);
  fill(root, {{{"kept", "one"}}, {}});
  EXPECT_EQ(memoryLockBytesContents(bytes), created) << "nothing lands before the commit";
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  fill(root, {{{"dropped", "two"}}, {}});
  IStream* open = nullptr;
  // The stream is kept open across the Revert. What it was opened on is then gone, so reading must
  // report STG_E_REVERTED, yet the caller still has to release it.
  ASSERT_EQ(root->OpenStream("dropped", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &open), S_OK);
  ASSERT_EQ(root->Revert(), S_OK);
  char c;
  EXPECT_EQ(open->Read(&c, 1, nullptr), STG_E_REVERTED);
  open->Release();

  // A transacted child commits into its parent, which commits to the file.
  IStorage* child = nullptr;
  ASSERT_EQ(root->CreateStorage("child", kCreate | STGM_TRANSACTED, 0, 0, &child), S_OK);
  fill(child, {{{"inner", "three"}, {"gone", "four"}}, {}});
  ASSERT_EQ(child->Commit(STGC_DEFAULT), S_OK);
  // "gone" was committed into the parent one step earlier, so destroying it is an uncommitted
  // change, and the child's Revert must bring it back.
  ASSERT_EQ(child->DestroyElement("gone"), S_OK);
  ASSERT_EQ(child->Revert(), S_OK);
  // Its own revert leaves the child usable, back at its last commit.
  IStream* restored = nullptr;
  EXPECT_EQ(child->OpenStream("gone", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &restored), S_OK);
  if (restored) restored->Release();
  // A write that succeeds shows that the child can still be changed after its own Revert, not only
  // read.
  EXPECT_EQ(child->SetClass(CLSID_NULL), S_OK);
  child->Release();
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  // Released without a Commit, so this stream must be absent from the expected contents below, as
  // must "dropped".
  fill(root, {{{"uncommitted", "five"}}, {}});
  root->Release();

  Contents back = ourReading(memoryLockBytesContents(bytes));
  std::map<std::string, std::string> expected{{"kept", "one"}, {"child/inner", "three"}, {"child/gone", "four"}};
  EXPECT_EQ(back.streams, expected);
  bytes->Release();
}

// A write lands at the stream's position: over what is there, past the
// end with the gap read as zeros, or appended.
TEST(CompoundFile, AStreamWritesAtItsPosition) {
  ILockBytes* bytes = nullptr;
  CreateILockBytesOnMemory(&bytes);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &root), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(root->CreateStream("s", kCreate, 0, 0, &stream), S_OK);
  // Each step works on what the one before left. At step four the stream has 8 bytes, so writing
  // at 10 leaves bytes 8 and 9 as zeros and makes 11. Those texts carry their length because a
  // plain literal would end at the first zero byte.
  struct Step {
    std::int64_t at;
    std::string_view bytes;
    std::string_view after;
  } steps[] = {
      {0, "abcdef", "abcdef"},
      {2, "XY", "abXYef"},
      {4, "1234", "abXY1234"},
      {10, "Z", std::string_view("abXY1234\0\0Z", 11)},
      {11, "", std::string_view("abXY1234\0\0Z", 11)},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(stream->Seek(step.at, STREAM_SEEK_SET, nullptr), S_OK);
    // Starts at a value no step writes, so the empty write in the last step must really set the
    // count to 0.
    ULONG written = 99;
    ASSERT_EQ(stream->Write(step.bytes.data(), static_cast<ULONG>(step.bytes.size()), &written), S_OK);
    EXPECT_EQ(written, step.bytes.size());
    // The buffer is larger than any expected content, so the count read also gives the stream's
    // length. Reading less than was asked for must still return S_OK.
    std::string back(32, '?');
    ULONG read = 0;
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Read(back.data(), static_cast<ULONG>(back.size()), &read), S_OK);
    back.resize(read);
    EXPECT_EQ(back, step.after) << "after writing at " << step.at;
  }
  stream->Release();
  root->Release();
  bytes->Release();
}

// Elements hold no reference on the storage they were opened in: the
// storage's last Release ends it (an owner may force that), while what was
// opened in it stays usable and the file is written when the last goes.
TEST(CompoundFile, ElementsOutliveTheLastReferenceToTheirStorage) {
  ILockBytes* bytes = nullptr;
  CreateILockBytesOnMemory(&bytes);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &root), S_OK);
  IStorage* child = nullptr;
  ASSERT_EQ(root->CreateStorage("child", kCreate, 0, 0, &child), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(child->CreateStream("late", kCreate, 0, 0, &stream), S_OK);
  // A count of 0 proves that neither the open stream nor the child holds a hidden reference on the
  // storage above it.
  EXPECT_EQ(child->Release(), 0u);
  EXPECT_EQ(root->Release(), 0u);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("written last", 12, &written), S_OK);
  // The stream is the last thing open, so this Release is what brings the whole file, with its
  // parent storages, into the bytes; they must not be read before it.
  stream->Release();
  std::map<std::string, std::string> expected{{"child/late", "written last"}};
  EXPECT_EQ(ourReading(memoryLockBytesContents(bytes)).streams, expected);
  bytes->Release();
}

TEST(CompoundFile, AReadOnlyStorageRefusesEveryWrite) {
  ILockBytes* bytes = bytesHolding(imageOf({{{"s", "data"}, {"sub/t", "more"}}, {}}));
  IStorage* root = nullptr;
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kReadOnly, nullptr, 0, &root), S_OK);
  IStream* s = nullptr;
  IStorage* sub = nullptr;
  EXPECT_EQ(root->CreateStream("new", kCreate, 0, 0, &s), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStorage("new", kCreate, 0, 0, &sub), STG_E_ACCESSDENIED);
  // Asking for write access is refused when the stream is opened, not only at the first Write.
  EXPECT_EQ(root->OpenStream("s", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement("s"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->RenameElement("s", "r"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->SetClass(IID_IStream), STG_E_ACCESSDENIED);
  // A stream opened for reading must refuse changes by itself as well, to its bytes and to its
  // length.
  ASSERT_EQ(root->OpenStream("s", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
  EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->SetSize(0), STG_E_ACCESSDENIED);
  s->Release();
  // Taken just before the Release, so the comparison shows that closing a read-only storage writes
  // nothing back.
  std::string before = memoryLockBytesContents(bytes);
  root->Release();
  EXPECT_EQ(memoryLockBytesContents(bytes), before);
  bytes->Release();
}

TEST(CompoundFile, ClassAndUserTypeTravelInTheStorage) {
  ILockBytes* bytes = nullptr;
  CreateILockBytesOnMemory(&bytes);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &root), S_OK);
  const CLSID note{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(WriteClassStg(root, note), S_OK);
  ASSERT_EQ(WriteFmtUserTypeStg(root, 2, "Konferra Notiz"), S_OK);
  root->Release();

  std::string image = memoryLockBytesContents(bytes);
  bytes->Release();
  // The storage is opened from a fresh copy of the image, so the class and type can come only from
  // what was written.
  bytes = bytesHolding(image);
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kReadOnly, nullptr, 0, &root), S_OK);
  CLSID read;
  ASSERT_EQ(ReadClassStg(root, &read), S_OK);
  EXPECT_EQ(read, note);
  CLIPFORMAT format = 0;
  std::string type;
  ASSERT_EQ(ReadFmtUserTypeStg(root, &format, &type), S_OK);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(type, "Konferra Notiz");
  root->Release();
  bytes->Release();

  TempDir dir("cfb-compobj");
  std::string file = dir.file("compobj.cfb");
  std::ofstream(file, std::ios::binary) << image;
  std::string clsid =
      run("/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); print(o.root.clsid)\" '" + file +
          "'");
  // The first three parts of a class id are stored as little-endian numbers and the last eight
  // bytes as they stand. An independent reader shows the same id only if the writer kept to that;
  // print adds the line break.
  EXPECT_EQ(clsid, "12345678-9ABC-DEF0-0102-030405060708\n");
}

TEST(CompoundFile, ATemporaryFileIsTheUsersAndGoesOnRelease) {
  TempDir runtime("cfb-runtime");
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  std::string keep = previous ? previous : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  IStorage* root = nullptr;
  // EXPECT and not ASSERT: a failed ASSERT would leave the test here, with the environment still
  // pointing at a directory about to be removed. The null check waits until the variable is
  // restored.
  EXPECT_EQ(StgCreateDocfile(nullptr, 0x04000012, 0, &root), S_OK);
  if (previous) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  ASSERT_NE(root, nullptr);
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(runtime.path())) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(files[0].c_str(), &info), 0);
  // Only the user may read or write the file, since it can hold parts of a private document.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  IStorage* doc = nullptr;
  EXPECT_EQ(root->CreateStorage("Konferra OLE 2.0 Document 3", 0x12, 0, 0, &doc), S_OK);
  doc->Release();
  // The flags differ from those of the first call only in the bit 0x04000000. Without it a file
  // that has no name given by the caller would stay behind, so the call is refused.
  EXPECT_EQ(StgCreateDocfile(nullptr, 0x12, 0, &doc), STG_E_INVALIDFLAG) << "a nameless file must go on release";
  root->Release();
  EXPECT_FALSE(std::filesystem::exists(files[0]));
}

// Opens of one file share as their modes say, between any two opens.
TEST(CompoundFile, ReadersShareAndWritersExclude) {
  TempDir dir("cfb-share");
  std::string file = dir.file("shared.cfb");
  IStorage* made = nullptr;
  ASSERT_EQ(StgCreateDocfile(file.c_str(), kCreate, 0, &made), S_OK);
  made->Release();

  IStorage *first = nullptr, *second = nullptr, *writer = nullptr;
  ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, kReadOnly, nullptr, 0, &first), S_OK);
  EXPECT_EQ(StgOpenStorage(file.c_str(), nullptr, kReadOnly, nullptr, 0, &second), S_OK) << "two readers";
  // The refusal holds as long as either reader is open; the same call succeeds once both are
  // released.
  EXPECT_EQ(StgOpenStorage(file.c_str(), nullptr, 0x12, nullptr, 0, &writer), STG_E_SHAREVIOLATION);
  first->Release();
  second->Release();
  ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, 0x12, nullptr, 0, &writer), S_OK);
  EXPECT_EQ(StgOpenStorage(file.c_str(), nullptr, kReadOnly, nullptr, 0, &first), STG_E_SHAREVIOLATION);
  // `first` still held the address of the reader released above, so this checks that a refused
  // open clears the pointer.
  EXPECT_EQ(first, nullptr);
  writer->Release();
}

// --- damaged images ------------------------------------------------------------------

std::uint32_t at32(const std::string& s, std::size_t p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[p + static_cast<std::size_t>(i)]);
  return v;
}
void set32(std::string& s, std::size_t p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[p + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
// The header takes the first 512 bytes, so sector 0 starts at 512 and sector 2 at 1,536. Widening
// before the addition keeps the largest sector number from wrapping to 0.
std::size_t sectorAt(std::uint32_t n) { return (std::size_t{n} + 1) * 512; }

// Reads an image all the way through, as a viewer would.
HRESULT readWhole(const std::string& image) {
  ILockBytes* bytes = bytesHolding(image);
  IStorage* root = nullptr;
  HRESULT hr = StgOpenStorageOnILockBytes(bytes, nullptr, kReadOnly, nullptr, 0, &root);
  if (root) {
    Contents back;
    readBack(root, "", back);
    root->Release();
  }
  bytes->Release();
  return hr;
}

TEST(CompoundFile, DamagedImagesFailCleanly) {
  // Covers the ways a stream can lie in the file: 9,000 bytes in sectors of their own, 700 in the
  // mini stream, and one stream inside a storage.
  const std::string good = imageOf({{{"big", pattern(9000, 7)}, {"small", pattern(700, 8)}, {"sub/s", "x"}}, {}});
  // The header holds the number of the first FAT sector at byte 76 and that of the first directory
  // sector at byte 48. The damages below find their targets from these two.
  const std::uint32_t fat = at32(good, 76), dir = at32(good, 48);
  struct Damage {
    const char* name;
    std::function<void(std::string&)> spoil;
  };
  // The FAT's entry for sector n is at 4 * n in its sector. Directory entry e starts at 128 * e
  // and holds the name's length in bytes at 64, the type at 66, the left and right siblings at 68
  // and 72, the child at 76 and the size at 120. A name length of 66 is thus one unit more than
  // the 64 bytes before it can hold.
  std::vector<Damage> damages = {
      {"not a compound file", [](std::string& s) { s[0] = 'X'; }},
      {"cut to the header", [](std::string& s) { s.resize(512); }},
      {"cut inside the directory", [&](std::string& s) { s.resize(sectorAt(dir) + 100); }},
      {"a FAT chain that loops", [&](std::string& s) { set32(s, sectorAt(fat) + 4 * 3, 2); }},
      {"a sector number out of range", [&](std::string& s) { set32(s, sectorAt(fat) + 4 * 1, 0x00FFFFFF); }},
      {"a directory start out of range", [](std::string& s) { set32(s, 48, 0x7FFFFFF0); }},
      {"a FAT sector out of range", [](std::string& s) { set32(s, 76, 0xFFFFFFF0); }},
      {"a directory entry that is its own sibling", [&](std::string& s) { set32(s, sectorAt(dir) + 128 + 68, 1); }},
      {"a child pointing back at the root's tree",
       [&](std::string& s) {
         // Entry 0 is the root, and a sector holds four entries. The storage is found by its type,
         // 1, wherever the writer put it; giving it the root's own child makes the tree contain
         // itself.
         for (std::uint32_t e = 1; e < 4; ++e) {
           if (s[sectorAt(dir) + 128 * e + 66] == 1)
             set32(s, sectorAt(dir) + 128 * e + 76, at32(s, sectorAt(dir) + 76));
         }
       }},
      {"a mini stream past the end", [&](std::string& s) { set32(s, sectorAt(dir) + 120, 0x00F00000); }},
      {"a stream longer than its chain",
       [&](std::string& s) {
         // "big" is the stream, type 2, with a size of 9,000. Its chain has 18 sectors, or 9,216
         // bytes, far fewer than the 90,000 now claimed.
         for (std::uint32_t e = 1; e < 4; ++e) {
           if (s[sectorAt(dir) + 128 * e + 66] == 2 && at32(s, sectorAt(dir) + 128 * e + 120) == 9000)
             set32(s, sectorAt(dir) + 128 * e + 120, 90000);
         }
       }},
      {"a name longer than an entry holds", [&](std::string& s) { s[sectorAt(dir) + 128 + 64] = 66; }},
      {"DIFAT sectors promised but absent",
       [](std::string& s) {
         // The header itself lists 109 FAT sectors. With 200 claimed, 91 must be named in DIFAT
         // sectors, but the chain said to hold them ends before it begins.
         set32(s, 44, 200);
         set32(s, 72, 1);
         set32(s, 68, 0xFFFFFFFE);
       }},
  };
  for (const Damage& d : damages) {
    // Each damage works on its own copy, so an image has exactly one thing wrong with it.
    std::string image = good;
    d.spoil(image);
    HRESULT hr = readWhole(image);
    EXPECT_TRUE(hr == STG_E_DOCFILECORRUPT || hr == STG_E_INVALIDHEADER) << d.name << ": " << std::hex << hr;
  }
  // The cuts are taken from the header and the first three sectors only. "big" alone needs 18
  // sectors, so none of them can be a complete file.
  for (const std::string& cut : cutsOf(good.substr(0, 2048), 0)) EXPECT_TRUE(failed(readWhole(cut)));
}

// Each storage's children as written form a red-black tree in the
// format's order of names: a black root, no red node with a red child, as
// many black nodes on every path, and names ascending in order.
TEST(CompoundFile, ChildrenAreWrittenAsARedBlackTree) {
  // Seven nodes can fill three levels exactly and eight cannot, so the sizes include both even and
  // uneven trees, and the smallest ones.
  for (std::size_t count : {1u, 2u, 3u, 7u, 8u, 100u, 1100u}) {
    SCOPED_TRACE(count);
    Contents contents;
    // Zero to six x's make the lengths differ, so that the order by length shows: "nx8" must come
    // before "nxxxxxx6". All streams are empty, as only the directory matters here.
    for (std::size_t i = 0; i < count; ++i) contents.streams["n" + std::string(i % 7, 'x') + std::to_string(i)] = "";
    const std::string image = imageOf(contents);
    const std::size_t dir = sectorAt(at32(image, 48));  // written contiguously
    auto entry = [&](std::uint32_t id) { return dir + 128 * std::size_t{id}; };
    auto nameOf = [&](std::uint32_t id) {
      std::u16string units;
      // The stored length counts bytes and includes the terminator, which the loop leaves out:
      // "n0" has length 6, so units are read at 0 and 2 only.
      for (std::size_t i = 0; i + 2 < static_cast<unsigned char>(image[entry(id) + 64]); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(image[entry(id) + i]) |
                                       static_cast<unsigned char>(image[entry(id) + i + 1]) << 8);
      return cfb::utf8Of(units);
    };
    std::vector<std::string> inOrder;
    // The black height below a node, or -1 where a rule is broken.
    std::function<int(std::uint32_t, bool)> check = [&](std::uint32_t id, bool parentRed) -> int {
      // An absent child counts as one black node, so a single black node without children has
      // height 2.
      if (id == 0xFFFFFFFF) return 1;
      // Colour 0 is red and 1 is black.
      bool red = image[entry(id) + 67] == 0;
      if (red && parentRed) return -1;
      int left = check(at32(image, entry(id) + 68), red);
      // Recorded between the two subtrees, so the names come out in the tree's own order and can
      // be compared with the format's.
      inOrder.push_back(nameOf(id));
      int right = check(at32(image, entry(id) + 72), red);
      // Both sides must have the same black height. A rule broken further down arrives as -1 and
      // is passed up to the top.
      if (left < 0 || right < 0 || left != right) return -1;
      return left + (red ? 0 : 1);
    };
    std::uint32_t top = at32(image, entry(0) + 76);
    ASSERT_NE(top, 0xFFFFFFFF);
    EXPECT_EQ(image[entry(top) + 67], 1) << "a black root";
    EXPECT_GT(check(top, false), 0);
    // check takes in each node it reaches, so an equal count means that no stream is missing from
    // the tree.
    ASSERT_EQ(inOrder.size(), count);
    for (std::size_t i = 1; i < inOrder.size(); ++i) EXPECT_LT(cfb::compareNames(inOrder[i - 1], inOrder[i]), 0);
  }
}

// A directory of thousands of siblings in one chain, and storages nested
// thousands deep: the one is read, the other refused, neither exhausts the
// stack.
TEST(CompoundFile, DeepTreesNeitherCrashNorHang) {
  Contents wide;
  // All names have six characters, from "e10000" to "e12999", so their order by name is also the
  // order in which fill makes them.
  for (int i = 0; i < 3000; ++i) wide.streams["e" + std::to_string(10000 + i)] = "";
  std::string image = imageOf(wide);
  const std::uint32_t dir = at32(image, 48);
  // Relink every entry as the right child of the one before: a list.
  std::size_t entries = 0;
  for (std::size_t e = 1;; ++e) {
    std::size_t at = sectorAt(dir) + 128 * e;  // the directory is contiguous as written
    // Ends at the end of the image or at the first entry of type 0, which is an unused one.
    if (at + 128 > image.size() || image[at + 66] == 0) break;
    set32(image, at + 68, 0xFFFFFFFF);
    set32(image, at + 72, 0xFFFFFFFF);
    // Links the entry before to this one. Its right side was cleared one round earlier, so the
    // last entry keeps no right sibling and the chain ends there.
    if (e > 1) set32(image, at - 128 + 72, static_cast<std::uint32_t>(e));
    ++entries;
  }
  ASSERT_EQ(entries, 3000u);
  // The root's child becomes entry 1, the head of the chain. A reader going down by recursion
  // would now be 3,000 calls deep.
  set32(image, sectorAt(dir) + 76, 1);
  EXPECT_EQ(ourReading(image).streams, wide.streams);

  std::string path;
  for (int i = 0; i < 2000; ++i) path += (i ? "/d" : "d");
  Contents deep;
  // 300 names of one letter with 299 slashes between them are 599 characters, so this cuts the
  // path to 300 nested storages.
  deep.storages.push_back(path.substr(0, 2 * 300 - 1));
  image = imageOf(deep);
  EXPECT_EQ(readWhole(image), STG_E_DOCFILECORRUPT) << "storages nest too deep to take apart safely";
}

TEST(CompoundFile, MutatedImagesNeverCrashTheReader) {
  std::vector<std::string> seeds = {
      imageOf({{{"big", pattern(5000, 9)}, {"small", "tiny"}, {"a/b/c", pattern(300, 1)}}, {}}),
      imageOf({{{"x", pattern(70000, 2)}}, {"s/t"}}),
  };
  // The length is given because the bytes include a zero; taken as a plain literal they would end
  // after the first four.
  Damager damager(20261227, seeds, {8, std::string_view("\xFF\xFE\xFD\xFC\x00\x01\x02\x05", 8), true});
  int opened = 0;
  for (int i = 0; i < 3000; ++i) {
    // An image that opens is also read through, so a stream that then fails to read fails the test
    // even without a crash.
    if (succeeded(readWhole(damager.next()))) ++opened;
  }
  // Were all the images refused at opening, the loop would never have tested the reading of
  // directories and streams.
  EXPECT_GT(opened, 0) << "some damage leaves a readable file";
}

}  // namespace
