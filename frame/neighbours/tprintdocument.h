// What the frame's Print needs of the comment editor: the document of the
// current editor, drawn page by page onto the printer's port.
#pragma once

#include <memory>

class VPort;

// One print job's view of the editor's document. The page start begins at
// the document's start (or the selection's); each page printed from it
// leaves the next page's start, which nextPage makes the page start.
class TPrintDocument {
 public:
  virtual ~TPrintDocument();
  virtual bool hasSelection() = 0;
  // From now on the job runs from the selection's start to its end.
  virtual void useSelection() = 0;
  // The page start back at the first page's.
  virtual void rewind() = 0;
  // Draws the page that begins at the page start, fitting the width and
  // height of the port's logical units.
  virtual void printPage(VPort& port, int width, int height) = 0;
  // Moves on to the next page; false when the document (or the
  // selection) has been printed.
  virtual bool nextPage() = 0;
  // Gives the blocks out of sight back, to keep memory low; `relayout`
  // at the end of the job.
  virtual void releaseHiddenBlocks(bool relayout) = 0;
};

class TFramePrinting {
 public:
  virtual ~TFramePrinting();
  // The document of the item when it is a comment editor, else null.
  virtual std::unique_ptr<TPrintDocument> document(void* item) = 0;
};
