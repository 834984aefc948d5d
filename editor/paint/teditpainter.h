// TEditPainter: what the window's paint draws besides the lines, each on
// the port it is given: the window's background alone (while printing
// runs), the end-of-document marker, and the frame of the selected object.
#pragma once

#include "platform/views/drag/vrectangle.h"

class TEditTextFormat;
class VPort;

class TEditPainter {
 public:
  enum : int { kEndMarkerSize = 8 };

  // The default format's background, white for the window's own.
  static void fillBackground(VPort& port, const TEditTextFormat& defaultFormat, int x, int y, int width, int height);
  // A raised square with a bevel two pixels wide, split on the diagonal.
  static void drawEndMarker(VPort& port, int x, int y);
  // Inverted, so drawing it again takes it away; dashed for a link.
  static void drawObjectFrame(VPort& port, const VRectangle& rect, bool link);
};
