// Verifies the library calls over objects: loading by the storage's class
// through the registry of kinds, saving with the class written first,
// running and drawing through the objects' own interfaces, the three
// kinds of moniker, and the user interface's helpers (child storages,
// shading, menu descriptors).
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/ole2/olekinds.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"

namespace {

constexpr CLSID kFakeClass{0x6B6F6E66, 0x00FF, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};

// An object with persistence, running and a view, each call recorded.
class FakeObject final : public IPersistStorage, public IRunnableObject, public IViewObject {
 public:
  // Each interface is a separate base with its own address, so the cast must happen before the
  // pointer is stored in the untyped out. IUnknown is answered through the IPersistStorage base
  // each time, which gives the object one stable identity.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IPersistStorage)
      *out = static_cast<IPersistStorage*>(this);
    else if (iid == IID_IRunnableObject) *out = static_cast<IRunnableObject*>(this);
    else if (iid == IID_IViewObject) *out = static_cast<IViewObject*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // The reference counted here belongs to the caller; the refusal above returns earlier, so a
    // failed query leaves the count alone and the out pointer null.
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // At zero the object is gone, so 0 is returned as a constant; reading refs after the delete
    // would touch freed memory.
    if (--refs == 0) {
      delete this;
      return 0;
    }
    return refs;
  }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kFakeClass;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT InitNew(IStorage*) override { return note("InitNew"); }
  HRESULT Load(IStorage*) override { return note("Load"); }
  HRESULT Save(IStorage* storage, BOOL) override {
    // The class is read back from the storage while Save is running, so the recorded text shows
    // whether the caller had already written it.
    CLSID written;
    ReadClassStg(storage, &written);
    return note(written == kFakeClass ? "Save after the class" : "Save before the class");
  }
  HRESULT SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT HandsOffStorage() override { return S_OK; }
  HRESULT GetRunningClass(CLSID*) override { return E_NOTIMPL; }
  HRESULT Run(IBindCtx*) override {
    running = TRUE;
    return note("Run");
  }
  BOOL IsRunning() override { return running; }
  HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT SetContainedObject(BOOL contained) override { return note(contained ? "contained" : "not contained"); }
  HRESULT Draw(DWORD aspect, LONG, void*, void*, VPort*, VPort* port, const RECT* bounds, const RECT*, void*,
               DWORD) override {
    // The bounds are copied because the rectangle belongs to the caller, while the test looks at
    // them after the call has returned.
    drawn = {aspect, port, *bounds};
    return note("Draw");
  }
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
  HRESULT GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }

  // Answers S_OK so that a method can record its call and return in one statement.
  HRESULT note(std::string call) {
    calls.push_back(std::move(call));
    return S_OK;
  }
  // A new object starts with its creator's reference, which the creator must release.
  ULONG refs = 1;
  BOOL running = FALSE;
  std::vector<std::string> calls;
  struct {
    DWORD aspect = 0;
    VPort* port = nullptr;
    RECT bounds;
  } drawn;
};

// Set by the registered maker and not counted as a reference, so it may be followed only while
// somebody else still holds the object.
FakeObject* gLastMade = nullptr;

void registerFakeKind() {
  OleKind kind;
  kind.clsid = kFakeClass;
  kind.progId = "Konferra.Fake";
  kind.fullName = "Fake Object";
  kind.shortName = "Fake";
  // The count goes from 1 to 2 in the query and back to 1 in the release, leaving the caller as
  // sole owner. If the interface is missing, the release takes it from 1 to 0 and the object
  // deletes itself.
  kind.make = [](const IID& iid, void** out) {
    auto* object = new FakeObject;
    gLastMade = object;
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  };
  addOleKind(kind);
}

// Gives a new, empty storage over memory with no class written; the caller must release it.
IStorage* memoryStorage() {
  ILockBytes* bytes = nullptr;
  EXPECT_EQ(CreateILockBytesOnMemory(&bytes), S_OK);
  IStorage* storage = nullptr;
  EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage),
            S_OK);
  // The local reference is dropped while the storage is still to be used, so this relies on the
  // storage holding one of its own.
  bytes->Release();
  return storage;
}

std::string displayName(IMoniker* moniker) {
  char* name = nullptr;
  // A fixed text instead of a null string lets a failed call show up as an ordinary mismatch in
  // the caller's comparison.
  if (failed(moniker->GetDisplayName(nullptr, nullptr, &name))) return "(failed)";
  // The text is copied before the moniker's string is freed, since the caller needs it afterwards.
  std::string text = name;
  OleStdFreeString(name);
  return text;
}

TEST(Registry, FindsKindsByClassAndProgramIdAndReplacesByClass) {
  registerFakeKind();
  ASSERT_NE(oleKindOf(kFakeClass), nullptr);
  EXPECT_EQ(oleKindOfProgId("Konferra.Fake"), oleKindOf(kFakeClass));
  // A copy is changed, not the registered entry, so that the new short name can reach the registry
  // only through addOleKind.
  OleKind renamed = *oleKindOf(kFakeClass);
  renamed.shortName = "Renamed";
  std::size_t count = oleKinds().size();
  addOleKind(renamed);
  EXPECT_EQ(oleKinds().size(), count) << "a kind of the same class replaces the old one";
  EXPECT_EQ(oleKindOf(kFakeClass)->shortName, "Renamed");
  EXPECT_EQ(oleKindOf(CLSID_NULL), nullptr);
  EXPECT_EQ(oleKindOfProgId("Nobody.Knows"), nullptr);
}

TEST(OleLoad, MakesTheStoragesKindAndRefusesAnUnknownClass) {
  // Kinds stay registered from one test to the next. Registering again is harmless, because a kind
  // of the same class is replaced, and it puts back the short name if another test changed it.
  registerFakeKind();
  IStorage* storage = memoryStorage();
  // A non-null start value makes the later null check prove that a failed load clears the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(OleLoad(storage, IID_IPersistStorage, nullptr, &out), REGDB_E_CLASSNOTREG) << "no class written yet";
  EXPECT_EQ(out, nullptr);
  const CLSID stranger{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  WriteClassStg(storage, stranger);
  EXPECT_EQ(OleLoad(storage, IID_IPersistStorage, nullptr, &out), REGDB_E_CLASSNOTREG);

  WriteClassStg(storage, kFakeClass);
  // The object is asked for by an interface other than the one that loads it, so OleLoad has to
  // load through IPersistStorage and still hand out IRunnableObject.
  ASSERT_EQ(OleLoad(storage, IID_IRunnableObject, nullptr, &out), S_OK);
  auto* runnable = static_cast<IRunnableObject*>(out);
  EXPECT_EQ(gLastMade->calls, std::vector<std::string>{"Load"});
  EXPECT_EQ(gLastMade->refs, 1u) << "the caller holds the only reference";
  EXPECT_EQ(OleLoad(storage, IID_IOleLink, nullptr, &out), E_NOINTERFACE) << "an interface the object lacks";
  // Released through the pointer from the successful load; gLastMade may have changed with the
  // attempt after it.
  runnable->Release();
  storage->Release();
}

TEST(OleSave, WritesTheClassBeforeTheObject) {
  IStorage* storage = memoryStorage();
  auto* object = new FakeObject;
  // The storage starts without a class, so the class that Save finds there can only have come from
  // OleSave.
  ASSERT_EQ(OleSave(object, storage, TRUE), S_OK);
  EXPECT_EQ(object->calls, std::vector<std::string>{"Save after the class"});
  object->Release();
  storage->Release();
}

TEST(OleRun, GoesThroughTheRunnableInterface) {
  auto* object = new FakeObject;
  // The cast names one of the three interface bases. Getting from there to IRunnableObject takes a
  // QueryInterface, whose reference must be returned for the count below to be 1.
  EXPECT_EQ(OleRun(static_cast<IPersistStorage*>(object)), S_OK);
  EXPECT_EQ(OleSetContainedObject(static_cast<IPersistStorage*>(object), TRUE), S_OK);
  EXPECT_EQ(object->calls, (std::vector<std::string>{"Run", "contained"}));
  EXPECT_EQ(object->refs, 1u) << "every interface asked for is given back";
  object->Release();
}

TEST(OleDraw, DrawsThroughTheViewWithTheAspectAndBounds) {
  auto* object = new FakeObject;
  VBitMap target(10, 10, false);
  VPort port(&target);
  RECT bounds{1, 2, 8, 9};
  ASSERT_EQ(OleDraw(static_cast<IPersistStorage*>(object), DVASPECT_ICON, &port, &bounds), S_OK);
  EXPECT_EQ(object->drawn.aspect, DVASPECT_ICON);
  EXPECT_EQ(object->drawn.port, &port);
  EXPECT_EQ(object->drawn.bounds, bounds);
  object->Release();
}

TEST(Monikers, NameCompareAndCompose) {
  IMoniker *item = nullptr, *sameItem = nullptr, *file = nullptr, *composite = nullptr, *alone = nullptr;
  ASSERT_EQ(CreateItemMoniker("\\", "Object 1", &item), S_OK);
  ASSERT_EQ(CreateItemMoniker("\\", "OBJECT 1", &sameItem), S_OK);
  ASSERT_EQ(CreateFileMoniker("/home/ann/plan.odt", &file), S_OK);
  ASSERT_EQ(CreateGenericComposite(file, item, &composite), S_OK);
  ASSERT_EQ(CreateGenericComposite(nullptr, item, &alone), S_OK);

  struct Row {
    IMoniker* moniker;
    std::string name;
    DWORD kind;
  } rows[] = {
      {item, "\\Object 1", MKSYS_ITEMMONIKER},
      {file, "/home/ann/plan.odt", MKSYS_FILEMONIKER},
      {composite, "/home/ann/plan.odt\\Object 1", MKSYS_GENERICCOMPOSITE},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(displayName(r.moniker), r.name);
    // Cleared for each row, so that a kind left over from the previous moniker cannot pass for an
    // answer.
    DWORD kind = 0;
    r.moniker->IsSystemMoniker(&kind);
    EXPECT_EQ(kind, r.kind) << r.name;
  }
  EXPECT_EQ(alone, item) << "composing with nothing answers the other moniker";
  EXPECT_EQ(item->IsEqual(sameItem), S_OK) << "item names compare without case";
  EXPECT_EQ(item->IsEqual(file), S_FALSE);
  // Built from the same file but the item in capitals, so the composites are equal only if their
  // parts are compared by the items' own rule, without case.
  IMoniker* again = nullptr;
  CreateGenericComposite(file, sameItem, &again);
  EXPECT_EQ(composite->IsEqual(again), S_OK);
  IMoniker* relative = nullptr;
  EXPECT_EQ(CreateFileMoniker("plan.odt", &relative), MK_E_SYNTAX) << "a file moniker names an absolute path";
  // Here alone and item are the same object with two references, one from each creating call, so
  // both entries must be released. The refused relative moniker is not in the list.
  for (IMoniker* m : {item, sameItem, file, composite, alone, again}) m->Release();
}

TEST(Monikers, BindingFailsWithTheLinkErrors) {
  IMoniker *missing = nullptr, *item = nullptr;
  CreateFileMoniker("/nonexistent/konferra/source.txt", &missing);
  CreateItemMoniker("\\", "Object 1", &item);
  // Again non-null at first, to show that a failed bind clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(BindMoniker(missing, 0, IID_IOleObject, &out), STG_E_FILENOTFOUND);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(BindMoniker(item, 0, IID_IOleObject, &out), MK_E_SYNTAX) << "an item needs its container";
  missing->Release();
  item->Release();
}

TEST(Helpers, ChildStorageIsTransactedAndReplacesOneOfTheSameName) {
  IStorage* parent = memoryStorage();
  IStorage* child = OleStdCreateChildStorage(parent, "Object 1");
  ASSERT_NE(child, nullptr);
  STATSTG status;
  // Without the name there is no string in the status for the test to free.
  child->Stat(&status, STATFLAG_NONAME);
  // Only these three flags are compared; the mask keeps other mode bits from mattering.
  EXPECT_EQ(status.grfMode & (STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE),
            STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
  // The child is open for exclusive use and is closed first, so the second call meets a name that
  // is taken but not an element still in use.
  child->Release();
  IStorage* again = OleStdCreateChildStorage(parent, "Object 1");
  EXPECT_NE(again, nullptr) << "a child of that name is replaced";
  if (again) again->Release();
  EXPECT_EQ(OleStdCreateChildStorage(nullptr, "x"), nullptr);
  parent->Release();
}

TEST(Helpers, StringsAndMenuDescriptors) {
  char* copy = oleStrDup("Konferra Note");
  EXPECT_STREQ(copy, "Konferra Note");
  OleStdFreeString(copy);
  OleSharedMenu menu;
  EXPECT_EQ(OleCreateMenuDescriptor(nullptr, nullptr), nullptr);
  // Only the shared menu is required: the same call with a null menu gave null above, while the
  // null second argument is accepted in both.
  HOLEMENU descriptor = OleCreateMenuDescriptor(&menu, nullptr);
  EXPECT_NE(descriptor, nullptr);
  OleDestroyMenuDescriptor(descriptor);
  auto* object = new FakeObject;
  // The object has no IOleObject, and the helper reports that as a null result, so there is
  // nothing to release but the object itself.
  EXPECT_EQ(OleStdQueryInterface(static_cast<IPersistStorage*>(object), IID_IOleObject), nullptr);
  object->Release();
}

TEST(Shading, HatchesTheObjectOrOnlyItsBorder) {
  struct Row {
    const char* name;
    DWORD flags;
    bool middleHatched;
  } rows[] = {{"whole object", OLEUI_SHADEOBJECT, true}, {"border inside", OLEUI_SHADEBORDERIN, false}};
  for (const Row& r : rows) {
    VBitMap target(40, 40, false);
    // On a white ground the black pixels counted below can come only from the shading.
    QImage white(40, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    target.setImage(white, 24);
    VPort port(&target);
    RECT rect{4, 4, 36, 36};
    // With a border of 4, the rectangle from 4 to 36 leaves an inside from 8 to 32. The middle
    // square tested below, 12 to 28, lies clear of the border.
    OleUIDrawShading(&rect, &port, r.flags, 4);
    // The right and bottom edges are excluded, so the square from 4 to 8 covers 16 pixels.
    auto blackIn = [&](int x0, int y0, int x1, int y1) {
      int black = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) black += target.image()->pixel(x, y) == qRgb(0, 0, 0);
      return black;
    };
    // The four strips overlap at the corners and count those pixels twice, which does no harm when
    // the sum must be 0.
    EXPECT_EQ(blackIn(0, 0, 40, 4) + blackIn(0, 36, 40, 40) + blackIn(0, 0, 4, 40) + blackIn(36, 0, 40, 40), 0)
        << r.name << ": nothing outside the rectangle";
    // One in four of 16 pixels is 4. The corner square belongs to the border as well as to the
    // whole object, so both rows expect the same number.
    EXPECT_EQ(blackIn(4, 4, 8, 8), 4) << r.name << ": one pixel in four along the diagonals";
    EXPECT_EQ(blackIn(12, 12, 28, 28) > 0, r.middleHatched) << r.name;
  }
}

}  // namespace
