// What the frame needs of the comment header of the windows folder: the
// header line of a comment as the topic window draws it, for answers to
// other programs.
#pragma once

#include "platform/views/core/vstring.h"

class CAppend;

class TCommentHeaders {
 public:
  virtual ~TCommentHeaders();
  // The header's text ("[ " pen name, date, time, "#" number ... " ]").
  virtual VString headerText(const CAppend& comment) = 0;
};
