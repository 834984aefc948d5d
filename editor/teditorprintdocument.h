// The editor's document as the frame's Print job sees it: pages printed one
// at a time through printRange, from the document's (or the selection's)
// start.
#pragma once

#include <memory>

#include "editor/model/teditposition.h"
#include "frame/neighbours/tprintdocument.h"

class TEditor;

class TEditorPrintDocument : public TPrintDocument {
 public:
  explicit TEditorPrintDocument(TEditor& editor) : editor_(editor) {}
  bool hasSelection() override;
  void useSelection() override;
  void rewind() override;
  void printPage(VPort& port, int width, int height) override;
  bool nextPage() override;
  void releaseHiddenBlocks(bool relayout) override;

 private:
  TEditor& editor_;
  std::unique_ptr<TEditPosition> from_, to_;  // the selection's ends, when it is printed
  std::unique_ptr<TEditPosition> page_;       // this page's start; null at the document's start
  std::unique_ptr<TEditPosition> next_;       // the next page's start; null after the last
};

// The frame's way to the document of its current editor: a comment editor
// window prints, any other item does not.
class TEditorPrinting : public TFramePrinting {
 public:
  std::unique_ptr<TPrintDocument> document(void* item) override;
};
