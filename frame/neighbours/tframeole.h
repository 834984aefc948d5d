// What the frame and the start-up need of the OLE application object.
#pragma once

#include <string>

class TFrameOle {
 public:
  virtual ~TFrameOle();
  // Starts OLE and makes the temporary root storage: 0 success, 1 the
  // libraries failed, 2 no temporary file, 3 a file-lock failure, 4 the
  // libraries are too old, 5 too new; other values fail silently.
  virtual int createRootStorage() = 0;
  virtual void openLog(const std::string& fileName) = 0;
  virtual void closeLog() = 0;
  virtual bool isLogOpen() = 0;
  // The frame's border an object active in place may use.
  virtual void appResized(int left, int top, int width, int height) = 0;
  virtual void frameActivated(bool active) = 0;
  // Every live OLE graphic shows its placeholder picture.
  virtual void freezeLiveObjects() = 0;
  // Whether the item (the frame's current editor) is an editor that holds
  // OLE objects; only such an editor takes the two commands below.
  virtual bool isOleEditor(void* item) = 0;
  // The editor's Insert Object and Paste Special commands; their results.
  virtual int insertObject(void* item) = 0;
  virtual int pasteSpecial(void* item, int mode) = 0;
};
