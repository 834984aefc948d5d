// What the tests of data brought into comments share: a started OLE
// application object, the clipboard and its archive, files to drop, the
// message boxes shown, and the items an editor's comment holds, in words.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <fstream>
#include <string>

#include "editor/input/tclipboardarchive.h"
#include "editor/teditor.h"
#include "foundation/pictures/tbitmap.h"
#include "ole/toleapp.h"
#include "ole/toleobject.h"
#include "platform/ole2/oledata.h"
#include "platform/ole2/olekinds.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/kernel/vwindow.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vclipdata.h"
#include "platform/win/winmsgbox.h"
#include "tests/platform/ole2/olekindstesting.h"
#include "tests/support/tempdir.h"

namespace oledata_testing {

using olekinds_testing::pngBytes;

// A data object of a test's own: it gives data and says what it offers;
// everything else it refuses. (Its base names an interface id of internal
// linkage, so it cannot have external linkage itself.)
namespace {
class TestOffer : public OleCounted<IDataObject, IID_IDataObject> {
 public:
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};
}  // namespace

class Pane : public VView {
 public:
  Pane() : VView(nullptr, 0, 0, 400, 300) {}
};

// One item in words: "object Picture", "link File", "picture 8x6",
// "text <the text>", or its class name.
inline std::string describeItem(VObject* item) {
  if (auto* object = dynamic_cast<TOleObject*>(item)) {
    CLSID clsid;
    IOleObject* ole = object->getOleObject();
    if (!ole || failed(ole->GetUserClassID(&clsid))) return "object without OLE object";
    const OleKind* kind = oleKindOf(clsid);
    return std::string(object->isLink() ? "link " : "object ") + (kind ? kind->shortName : "?");
  }
  if (auto* picture = dynamic_cast<TBitMap*>(item)) {
    int width = 0, height = 0;
    picture->getSize(width, height);
    return "picture " + std::to_string(width) + "x" + std::to_string(height);
  }
  if (VString* run = textRun(item)) return "text " + run->str();
  return item ? item->isA()->name() : "null";
}

// The items of a collection or the one item, "; " between them; empty
// runs left out.
inline std::string describeItems(VObject* items) {
  std::string words;
  auto add = [&](VObject* one) {
    if (VString* run = textRun(one); run && run->length() == 0) return;
    words += (words.empty() ? "" : "; ") + describeItem(one);
  };
  if (items && items->isKindOf(VOrdCollect::classRecord())) {
    for (VObject* one : *static_cast<VOrdCollect*>(items)) add(one);
  } else if (items) {
    add(items);
  }
  return words;
}

// The item's static items in words; they are deleted.
inline std::string takeWords(TOleObject& item) {
  std::unique_ptr<VObject> made = item.takeStaticItems();
  std::string words = describeItems(made.get());
  if (made && made->isKindOf(VOrdCollect::classRecord())) static_cast<VOrdCollect*>(made.get())->deleteAll();
  return words;
}

inline std::string describeComment(TEditor& editor) {
  TEditBlock* block = editor.editBlock();
  if (!block) return "(no block)";
  std::string words;
  for (std::size_t i = 0; i < block->itemCount(); ++i) {
    VObject* item = block->at(i);
    if (VString* run = textRun(item); run && run->length() == 0) continue;
    if (isFormatItem(item)) continue;
    words += (words.empty() ? "" : "; ") + describeItem(item);
  }
  return words;
}

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gOleApp = &app_;
    ASSERT_EQ(app_.createRootStorage(), TOleApp::kStarted);
    vSetClipboardWindow(&clipWindow_);
    QApplication::clipboard()->clear();
    releaseClipboardFile();
    createClipboardFile();
    std::ofstream(files_ / "photo.png", std::ios::binary) << pngBytes(8, 6, qRgb(255, 0, 0));
    std::ofstream(files_ / "report.pdf", std::ios::binary) << "%PDF-1.4 a short report";
  }
  void TearDown() override {
    QApplication::clipboard()->clear();
    releaseClipboardFile();
    vSetClipboardWindow(nullptr);
    TOleObject::setMemoryProbe(nullptr);
    gOleApp = nullptr;
  }
  std::string file(const char* name) { return files_.file(name); }
  // How many boxes showed a text that begins so.
  int shown(const std::string& text) const {
    int n = 0;
    for (const auto& box : boxes_.boxes) n += box.text.rfind(text, 0) == 0;
    return n;
  }
  static constexpr const char* kTooLarge = "Graphic object is too large - please try another one.";
  static constexpr const char* kNoPaste = "Could not perform paste operation";
  static constexpr const char* kNoMemory = "Operation failed - out of memory.";

  UserDirs user_{"oledata"};
  TempDir files_{"oledatafiles"};
  ScriptedMessageBoxes boxes_;
  VBitMap clipWindow_{4, 4, false};
  TOleApp app_;
};

}  // namespace oledata_testing
