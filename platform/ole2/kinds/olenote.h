// The Note kind: a short rich-text note that lives inside the program and
// is edited in place, in the comment editor's window, with its menu in the
// frame's shared menu and its tool bar in the frame's border.
#pragma once

#include "platform/ole2/olekinds.h"

OleKind oleNoteKind();

// What DoVerb answers when the site cannot have the note active in place
// now (an icon, an editor inside a dialog): nothing happens.
constexpr HRESULT OLEOBJ_S_CANNOT_DOVERB_NOW = hresult(0x00040181);
