// The registry entries of the file-holding kinds.
#pragma once

#include "platform/ole2/kinds/olefileobject.h"

OleKind olePackageKind();
OleKind olePictureKind();
