// The sunken edges the dialogs draw round their panels and controls: one
// pixel (grey above and left, white below and right) or two, the inner
// ring dark, as round a field.
#pragma once

#include <string>

class VDialog;
class VPort;

void sunkenEdge(VPort& port, int x, int y, int width, int height);
void sunkenField(VPort& port, int x, int y, int width, int height);
// The one-pixel edge just outside the dialog's control of that name.
void sunkenEdgeAround(VPort& port, const VDialog& dialog, const std::string& control);
// The library's bevel of line width 2 just outside the dialog's control
// of that name: sunken (dark above and left) or raised.
void bevelAround(VPort& port, const VDialog& dialog, const std::string& control, bool raised = false);
