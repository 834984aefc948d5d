// What the OLE tests share: an object active in place that counts its
// references and records its calls, and the lines of the event log.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ole2/oleobjects.h"

// Plays the object active in a frame, for tests that drive the frame's side. Activation and resize
// calls are turned into short strings in the order they arrive, and the public fields choose some
// of the answers; the test then reads the strings and the reference count. Separately, logLines
// turns a log file into strings that can be compared.
class ActiveObject final : public IOleInPlaceActiveObject {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return queryOnly(static_cast<IOleInPlaceActiveObject*>(this), IID_IOleInPlaceActiveObject, iid, out);
  }
  ULONG AddRef() override { return ++refs; }
  // Does not delete at zero, so a test can hold the object on its stack and read refs afterwards.
  ULONG Release() override { return --refs; }
  HRESULT GetWindow(HWND* w) override {
    *w = nullptr;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(MSG*) override { return translates ? S_OK : S_FALSE; }
  HRESULT OnFrameWindowActivate(BOOL active) override {
    calls.push_back(active ? "frame active" : "frame inactive");
    return S_OK;
  }
  HRESULT OnDocWindowActivate(BOOL active) override {
    calls.push_back(active ? "doc active" : "doc inactive");
    return S_OK;
  }
  HRESULT ResizeBorder(const RECT* r, IOleInPlaceUIWindow* window, BOOL frame) override {
    // A border of 1, 2, 300, 200 in a frame becomes "resize 1,2 300x200 frame"; the last two
    // numbers are right and bottom, not a size.
    calls.push_back("resize " + std::to_string(r->left) + "," + std::to_string(r->top) + " " +
                    std::to_string(r->right) + "x" + std::to_string(r->bottom) + (frame ? " frame" : " doc"));
    resizedBy = window;
    return resizeResult;
  }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  ULONG refs = 1;
  bool translates = false;
  HRESULT resizeResult = S_OK;
  std::vector<std::string> calls;
  IOleInPlaceUIWindow* resizedBy = nullptr;
};

// The log's lines without their line ends.
inline std::vector<std::string> logLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
