// CInfoDlg: a topic's information and the user's own look of it. Everybody
// may set their own colour and picture for the topic; whoever may change
// the topic (its moderator or the supervisor, as the caller decides) also
// edits the moderator, type, anonymous policy, expiry, description and the
// topic's default colour and picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "frame/services/ttopicref.h"
#include "platform/views/kernel/vdialog.h"

class CInfo;
class CTopView;
class Conference;
class TBitMap;
class VComboBox;
class VRadioButton;
class VScrollBar;
class VTextEditor;

class CInfoDlg : public VDialog {
  V_CLASS(CInfoDlg);

  static constexpr std::int32_t kHelpContext = 50;
  // Days shown, greyed, while nothing expires.
  static constexpr int kNeverDays = 9999;

  // Runs the member list of the topic's window and gives the topic object
  // anew (the list may replace it; null when it is gone); none greys the
  // Members button.
  using MembersAction = std::function<Conference*()>;

  // Runs modally over the owner (the topic window); `ok` is 1 after OK,
  // else 0. A new topic takes the chosen colour and picture as its
  // defaults on OK. A topic gone meanwhile ends the dialog on OK with
  // error 2546, storing nothing.
  CInfoDlg(CTopView& frame, Conference* topic, VWindow* owner, bool editable, int* ok, bool newTopic,
           MembersAction members = {});
  CInfoDlg(CTopView& frame, Conference* topic, VWindow* owner, bool editable, int* ok, bool newTopic,
           MembersAction members, BuildOnly);
  ~CInfoDlg() override;

  void ok() override;
  void paint(VPort& port) override;

  // The buttons' work, for the buttons and the tests.
  void newPicture();
  void useDefaults();
  void setDefaults();
  void members();
  void help();
  // Takes this picture as if New... had read it; null is refused.
  void takeNewPicture(std::unique_ptr<TBitMap> picture);

  // The colour the scroll bars make.
  std::uint32_t chosenColour() const;
  void setColour(std::uint32_t colour);
  bool usesDefaults() const { return useDefaults_; }
  // The picture the frame shows.
  const TBitMap* shownPicture() const;

 private:
  void build();
  void colourMoved();
  void expiryToggled();
  // The user's colour and picture into the user's record for the topic.
  void storeUserLook();

  CTopView& frame_;
  TTopicRef topic_;
  VString name_;
  bool editable_;
  int* okFlag_;
  bool newTopic_;
  MembersAction membersAction_;
  std::unique_ptr<CInfo> info_;
  bool root_ = false;
  bool useDefaults_ = false;
  bool realPicture_ = false;
  bool pictureChanged_ = false;
  std::unique_ptr<TBitMap> pendingDefault_;
  std::unique_ptr<TBitMap> current_;
  std::unique_ptr<TBitMap> new_;
  VString description_;
  VEditLine* moderator_ = nullptr;
  VEditLine* days_ = nullptr;
  VCheckBox* expire_ = nullptr;
  std::unique_ptr<VRadioButton> public_, private_;
  std::unique_ptr<VComboBox> anonymous_;
  std::unique_ptr<VScrollBar> red_, green_, blue_;
  std::unique_ptr<VTextEditor> descriptionEdit_;
};
