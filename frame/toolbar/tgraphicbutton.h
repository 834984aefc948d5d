// TGraphicButton: a toolbar button, a draggable picture with a label, a
// status-line text and a script command. Standard buttons (0 to 17) take
// their picture and texts from the program's resources; custom buttons
// carry and store their own; gap buttons only make space; stickers are a
// picture of the resources alone, by their number.
#pragma once

#include <cstdint>
#include <functional>

#include "frame/toolbar/tmoveablegraphic.h"
#include "platform/views/pictures/vdrawtools.h"

class TGraphicButton : public TMoveableGraphic {
  V_CLASS(TGraphicButton);

  // What the button tells its client (a member of the client's bound with
  // std::bind_front), taking the button; may be empty.
  using ButtonMethod = std::function<void(TGraphicButton* button)>;

  enum Kind : int { kButton = 2, kGap = 4, kSticker = 5 };
  enum Style : int { kPictures = 0, kLabels = 1, kPicturesAndLabels = 2 };
  enum : int { kStandardCount = 18, kGapWidth = 6 };

  // A custom button without picture or texts, as the archive makes one.
  TGraphicButton();
  // Standard button `number` (of kind 2), or sticker `number` (kind 5),
  // style 0.
  TGraphicButton(VObject* client, int number, Method drop, Method click, ButtonMethod release, ButtonMethod press,
                 std::int32_t helpContext, bool fixed, int kind = kButton);
  // A gap, style 1.
  TGraphicButton(VObject* client, bool fixed);
  // A custom button with its own picture and texts, style 0.
  TGraphicButton(VObject* client, std::unique_ptr<TBitMap> picture, Method drop, Method click, ButtonMethod release,
                 ButtonMethod press, const VString& statusText, const VString& label, const VString& command,
                 std::int32_t unused, std::int32_t helpContext, bool fixed, int kind = kButton);
  // Standard buttons load their picture and texts again; custom ones copy
  // theirs. The press and release methods come along.
  TGraphicButton(const TGraphicButton& other);
  ~TGraphicButton() override;

  // Standard for 0 to 17: the picture and, for a button, the texts of
  // that number; a sticker takes the picture of any number. Every number
  // clears the press and release methods and the help context; one beyond
  // the standard buttons makes a custom button.
  void setNumber(int number);
  int number() const { return number_; }
  int kind() const { return kind_; }
  bool isGap() const { return kind_ == kGap; }
  bool isSticker() const { return kind_ == kSticker; }
  bool isStandard() const { return number_ >= 0; }
  // The style sets the size; the top-left corner stays.
  void setStyle(int style);
  int style() const { return style_; }
  static int widthFor(int style, bool gap);
  static int heightFor(int style);
  void setActions(Method drop, Method click, ButtonMethod release, ButtonMethod press);
  const ButtonMethod& releaseMethod() const { return releaseMethod_; }
  const ButtonMethod& pressMethod() const { return pressMethod_; }

  const VString& label() const { return label_; }
  void setLabel(const VString& text) { label_ = text; }
  const VString& command() const { return command_; }
  void setCommand(const VString& text) { command_ = text; }

  // Draws the face, picture and label at the rectangle less the origin.
  void draw(VDisplay* display, const VFont* font, int originX, int originY);
  void draw(VDisplay* display, int originX, int originY) override;

  // Mouse handling for the toolbar, x, y as there.
  void mouseDown(int x, int y);
  // The release method without a drag; the drop with one. The release
  // method may take the button away: nothing of it is touched after.
  void mouseUp(int x, int y, VWindow* from);
  void cancelPress();
  void dragMove(int x, int y, VWindow* from);

  // Text mode for its own fields whatever the archive's mode: the version,
  // flags, number and kind, then for a custom button its label, command,
  // picture and status text.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  static int knownKind(int kind) { return kind == kGap || kind == kSticker ? kind : kButton; }
  // Calls a copy: the release may delete the button, and its own function
  // with it.
  void callButton(ButtonMethod m) {
    if (m) m(this);
  }

  int style_ = kPictures;
  int number_ = -1;
  int kind_ = kButton;
  VString label_;
  VString command_;
  ButtonMethod releaseMethod_;
  ButtonMethod pressMethod_;
};
