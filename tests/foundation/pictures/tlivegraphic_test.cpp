// Verifies live graphics against a provider over a small stream store: the
// null handle for a new graphic and the identity copied back, no call
// without a provider, the placeholder and the size it reports, and which
// destructions and removals delete the stored stream — never a pasted
// copy's.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/pictures/tlivegraphic.h"
#include "foundation/pictures/vclipboard.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vclipdata.h"

namespace {

// Streams by value; a stream that exists can be opened and removed.
struct StreamStore {
  // Lookups go by whether the key is there, through count and erase. The bool is written as true
  // and its value is not read.
  std::map<std::int32_t, bool> exists;
  std::int32_t next = 100;
  // Counts calls of remove on a fake stream, including one that finds its entry already gone, so
  // zero shows that nothing even tried.
  int removes = 0;
};

// Holds a reference to the store, so the store must outlive every fake stream. The handle's last
// three fields are fixed at 1, 2 and 3, which lets a test predict a whole handle from its value
// alone.
class FakeStream : public TLiveObject {
 public:
  FakeStream(StreamStore& store, std::int32_t value) : store_(store), handle_(value, 1, 2, 3) {}
  const TSHandle& handle() const override { return handle_; }
  // Erases by key and reports whether an entry was there: a second call on the same stream still
  // counts but returns false.
  bool remove() override {
    ++store_.removes;
    return store_.exists.erase(handle_.value) > 0;
  }

 private:
  StreamStore& store_;
  TSHandle handle_;
};

class Provider : public VObject {
 public:
  explicit Provider(StreamStore& store) : store_(store) {}
  // A null handle asks for a new stream, numbered 100, 101 and so on; any other handle opens a
  // stream only if the store has its value. When there is nothing to give, live is left as it came
  // in, and that is how the caller learns of failure. Each request is recorded first, with -1
  // standing for the null handle.
  void provide(std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
    calls.push_back({context, handle ? handle->value : -1});
    if (!handle) {
      if (!refuseNew) {
        std::int32_t value = store_.next++;
        store_.exists[value] = true;
        live = std::make_unique<FakeStream>(store_, value);
      }
    } else if (store_.exists.count(handle->value)) {
      live = std::make_unique<FakeStream>(store_, handle->value);
    }
  }
  struct Call {
    std::int32_t context, value;
  };
  std::vector<Call> calls;
  bool refuseNew = false;

 private:
  StreamStore& store_;
};

// An embedded item that, like the program's object items, archives its
// stream handle with its picture.
class StoredItem : public TLiveGraphic {
  V_CLASS(StoredItem);
  StoredItem() = default;
  // The picture goes first and the handle after it; getFrom has to read in the same order.
  void putTo(VArchiver& archive) const override {
    TLiveGraphic::putTo(archive);
    archive.putObject(streamHandle(), true);
  }
  // When no handle object comes out of the archive, the handle keeps the value it had.
  void getFrom(VArchiver& archive) override {
    TLiveGraphic::getFrom(archive);
    if (VObject* handle = archive.getTemporary()) streamHandle()->copyFrom(handle);
  }
};
V_REGISTER(StoredItem, "StoredItem", vCreate<StoredItem>, &TLiveGraphic::classRecord());

class LiveGraphic : public ::testing::Test {
 protected:
  // Binds the address of the fixture's provider, so a graphic holding the result must not outlive
  // the fixture. Locals of a test body meet this.
  TLiveGraphic::Provider provide() { return std::bind_front(&Provider::provide, &provider); }
  // Declared before provider, which is built with a reference to it.
  StreamStore store;
  Provider provider{store};
};

TEST_F(LiveGraphic, NewGraphicAsksWithANullHandleAndKeepsTheNewIdentity) {
  TLiveGraphic graphic;
  EXPECT_EQ(graphic.flags(), TLiveGraphic::kDetached | TLiveGraphic::kLiveWanted);
  graphic.setSource(nullptr, provide(), 7);
  ASSERT_TRUE(graphic.loadObject());
  ASSERT_EQ(provider.calls.size(), 1u);
  EXPECT_EQ(provider.calls[0].context, 7);
  EXPECT_EQ(provider.calls[0].value, -1);
  // 100 is the first value the store hands out, and 1, 2, 3 are the fake stream's fixed fields, so
  // this compares the full identity and not just the value.
  TSHandle made(100, 1, 2, 3);
  EXPECT_TRUE(graphic.streamHandle()->isEqual(&made));
  EXPECT_TRUE(graphic.loadObject());
  EXPECT_EQ(provider.calls.size(), 1u) << "a held object is not asked for again";
}

TEST_F(LiveGraphic, WithoutProviderNothingIsCalled) {
  TLiveGraphic noProvider;
  noProvider.setSource(nullptr, TLiveGraphic::Provider(), 0);
  EXPECT_FALSE(noProvider.loadObject());
  // Unlike a provider that finds no stream, a missing provider does not switch the graphic out of
  // live mode.
  EXPECT_TRUE(noProvider.isLive()) << "keeps showing its picture";
  EXPECT_TRUE(provider.calls.empty());
}

TEST_F(LiveGraphic, NoStreamLoadsThePlaceholderAndSizesInPixelsFromThen) {
  TLiveGraphic graphic;
  graphic.placeholderName() = "topic";
  // With a value set, the graphic passes its handle instead of null, so the provider looks for
  // stream 55 and does not create one.
  graphic.streamHandle()->value = 55;  // a stream that is not there
  graphic.setSource(nullptr, provide(), 0);
  int w, h;
  EXPECT_FALSE(graphic.loadObject());
  EXPECT_EQ(provider.calls.at(0).value, 55);
  EXPECT_FALSE(graphic.isLive());
  graphic.getSize(w, h);
  EXPECT_EQ(w, 110);
  EXPECT_EQ(h, 69);
  EXPECT_FALSE(graphic.loadObject());
  EXPECT_EQ(provider.calls.size(), 1u) << "falls back once";
}

TEST_F(LiveGraphic, SizeIsTheDisplaySizeWhileLive) {
  TLiveGraphic graphic;
  // The 100 by 50 pixel image is reported as 96 by 48: while live, the size is not the pixel
  // count.
  graphic.setImage(*TBitMap(100, 50, false).image(), 32);
  int w, h;
  graphic.getSize(w, h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 48);
  graphic.beginRelease();
  EXPECT_FALSE(graphic.isLive());
  graphic.endRelease();
  EXPECT_TRUE(graphic.isLive());
}

// The inner blocks make each destructor run before the store is examined. The first graphic keeps
// the default detached flag, so stream 100 stays; the second clears it, so its stream 101 goes.
// The last check shows that removing 101 left 100 alone.
TEST_F(LiveGraphic, DestructionKeepsADetachedStreamAndRemovesAnOwnedOne) {
  {
    TLiveGraphic detached;
    detached.setSource(nullptr, provide(), 0);
    detached.loadObject();
  }
  EXPECT_EQ(store.exists.count(100), 1u);
  {
    TLiveGraphic attached;
    attached.setDetached(false);
    attached.setSource(nullptr, provide(), 0);
    attached.loadObject();
  }
  EXPECT_EQ(store.exists.count(101), 0u);
  EXPECT_EQ(store.exists.count(100), 1u);
}

// Stream 9 is not in the store, so the provider opens nothing and there is no object to call
// remove on; hence the count stays at 0 and not merely the result false. For stream 40, loadAndRun
// succeeds and leaves the store without it.
TEST_F(LiveGraphic, RemoveStoredDeletesOnlyWhatItCanOpen) {
  TLiveGraphic missing;
  missing.streamHandle()->value = 9;
  missing.setSource(nullptr, provide(), 0);
  EXPECT_FALSE(missing.removeStored());
  EXPECT_EQ(store.removes, 0);
  store.exists[40] = true;
  TLiveGraphic stored;
  stored.streamHandle()->value = 40;
  stored.setSource(nullptr, provide(), 0);
  EXPECT_TRUE(stored.loadAndRun());
  EXPECT_EQ(store.exists.count(40), 0u);
}

class ClipboardCopies : public LiveGraphic {
 protected:
  void SetUp() override { vSetClipboardWindow(&window_); }
  // The window is a fixture member, so the global pointer is reset before the fixture is destroyed
  // and the pointer would dangle.
  void TearDown() override { vSetClipboardWindow(nullptr); }
  VBitMap window_{4, 4, false};
};

TEST_F(ClipboardCopies, APastedCopyNeverRemovesTheOriginalsStream) {
  StoredItem original;
  original.setDetached(false);
  original.setSource(nullptr, provide(), 0);
  // Loading comes before the copy is put on the clipboard, so that the archived handle already
  // carries the stream's value.
  ASSERT_TRUE(original.loadObject());
  std::int32_t value = original.streamHandle()->value;
  VClipBoard clipboard;
  ASSERT_TRUE(clipboard.put(&original, 0, true, 0));
  {
    std::unique_ptr<VObject> pasted = clipboard.get(0);
    ASSERT_TRUE(pasted && pasted->isKindOf(StoredItem::classRecord()));
    auto& copy = static_cast<StoredItem&>(*pasted);
    EXPECT_TRUE(copy.isCopy());
    EXPECT_EQ(copy.streamHandle()->value, value);
    // Without the copy mark, clearing the detached flag would make the destructor delete the
    // stream, as it does for an ordinary graphic.
    copy.setDetached(false);  // as the editor does with its items
    copy.setSource(nullptr, provide(), 0);
    EXPECT_TRUE(copy.loadObject()) << "the copy still shows the object";
    EXPECT_FALSE(copy.removeStored());
  }
  // Checked after the copy is destroyed but while the original still lives, since the original is
  // attached and its own destruction may remove the stream.
  EXPECT_EQ(store.exists.count(value), 1u);
  EXPECT_EQ(store.removes, 0);
}

TEST_F(ClipboardCopies, ACopyThatMakesItsOwnStreamOwnsIt) {
  StoredItem blank;  // nothing stored yet: the copy gets a stream of its own
  VClipBoard clipboard;
  ASSERT_TRUE(clipboard.put(&blank, 0, true, 0));
  std::unique_ptr<VObject> pasted = clipboard.get(0);
  auto& copy = static_cast<StoredItem&>(*pasted);
  ASSERT_TRUE(copy.isCopy());
  copy.setSource(nullptr, provide(), 0);
  ASSERT_TRUE(copy.loadObject());
  // The archived handle named no stream, so loading had the provider make one. That clears the
  // copy mark, and removeStored is then allowed to delete the stream.
  EXPECT_FALSE(copy.isCopy());
  EXPECT_TRUE(copy.removeStored());
}

}  // namespace
