// The File link kind: a whole file named by its absolute path (a file
// moniker), with the source's presentation cached; and the object a file
// moniker binds to.
#pragma once

#include "platform/ole2/olekinds.h"

OleKind oleFileLinkKind();
