// The error managers: every error that reaches the user goes through the
// one CErrorMgr, which picks the code's text, fills the caller's part in,
// beeps and shows a task-modal box captioned with the product name.
#pragma once

#include <cstdint>

#include "platform/views/core/vstring.h"

class TErrorMgr {
 public:
  TErrorMgr() = default;
  // Not virtual: the one manager lives in static storage.
  ~TErrorMgr() = default;
  TErrorMgr(const TErrorMgr&) = delete;
  TErrorMgr& operator=(const TErrorMgr&) = delete;

  // Formats the number with "%d" and reports it as the text.
  virtual void error(int code, long number);
  virtual void error(int code, const VString& text);
  // Fetches in advance the text shown when resources can no longer be read.
  virtual void preload() {}

  // Beeps and shows the text (trimmed; the preloaded text when nothing is
  // left) in a task-modal box.
  void show(const VString& text);
  bool isShowing() const { return showing_; }
  std::uint16_t lastCode() const { return lastCode_; }

 protected:
  // The base mapping of a code and the caller's text to the message.
  VString baseMessage(int code, const VString& text) const;
  void setLastCode(int code) { lastCode_ = static_cast<std::uint16_t>(code); }
  VString preloadedText_;

 private:
  std::uint16_t lastCode_ = 0;
  bool showing_ = false;
};

class CErrorMgr : public TErrorMgr {
 public:
  using TErrorMgr::error;
  void error(int code, const VString& text) override;
  void preload() override;
};

// The program's one error manager.
extern CErrorMgr* gErrorMgr;

// The code's text filled with the caller's text by the wsprintf rules.
VString filledText(int code, const VString& text);
