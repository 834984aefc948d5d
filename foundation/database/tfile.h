// TFile: a file that also gives out its system handle; the record store
// keeps the lock files of its logical files open as TFile objects.
#pragma once

#include <string>

#include "platform/views/core/vstream.h"

class TFile : public VFile {
  V_CLASS(TFile);

  TFile() = default;
  explicit TFile(std::string path) : path_(std::move(path)) {}
  ~TFile() override;

  // Opens the named file; true on success.
  bool open(Mode mode) { return VFile::open(path_, mode); }
  using VFile::open;
  // The system handle of the open file, -1 when closed.
  int handle() const { return fd(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
