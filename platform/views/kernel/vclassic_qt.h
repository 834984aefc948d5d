// The classic look of the program's controls, whatever the desktop's
// theme: the classic style, the classic grey palette and the small pinned
// dialog font. Only the platform layers include this.
#pragma once

#include <QFont>
#include <QPalette>

class QWidget;
class VFont;

// The classic style on the widget and on every widget inside it.
void vClassicStyle(QWidget* widget);
// A dialog's whole look: its face filled with the classic palette, the
// dialog font and the classic style on what it holds (call once its
// controls are made).
void vClassicDialog(QWidget* dialog);
QPalette vClassicPalette(QPalette palette);
// The font (null: "Helv" 8) drawn without smoothing, as the small screen
// fonts were.
QFont vDialogFont(const VFont* font);
