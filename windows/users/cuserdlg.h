// CUserDlg: one user's information: the pen name, the description and the
// picture (the e-mail settings come with the mail dialogs). Read-only
// unless its opener says otherwise; on OK the record and the directory
// entry carry the changes, and the opener stores the record.
#pragma once

#include <memory>

#include "platform/views/kernel/vdialog.h"

class CTopView;
class CUserData;
class TBitMap;
class TUser;
class VTextEditor;

class CUserDlg : public VDialog {
  V_CLASS(CUserDlg);

  // The square the picture is shown in, at (kPictureMargin, kPictureMargin).
  static constexpr int kPictureArea = 196;
  static constexpr int kPictureMargin = 5;

  // Runs modally; without a record the dialog says so and does not open.
  // `ok` is 1 after OK.
  CUserDlg(CTopView& frame, VWindow* owner, const VString& userName, CUserData* record, int* ok, bool readOnly);
  CUserDlg(CTopView& frame, VWindow* owner, const VString& userName, CUserData* record, int* ok, bool readOnly,
           BuildOnly);
  ~CUserDlg() override;

  void ok() override;
  void paint(VPort& port) override;
  // The picture chooser; a picture read becomes the new one.
  void choosePicture();
  void takeNewPicture(std::unique_ptr<TBitMap> picture);
  // The picture shown: the new one, the record's, else "defaultuser".
  const TBitMap* shownPicture() const;
  bool opened() const { return opened_; }

 private:
  CTopView& frame_;
  CUserData* record_;
  int* okFlag_;
  bool readOnly_;
  bool opened_ = false;
  TUser* entry_ = nullptr;
  std::unique_ptr<TUser> ownedEntry_;
  std::unique_ptr<TBitMap> new_;
  std::unique_ptr<TBitMap> default_;
  VEditLine* penName_ = nullptr;
  std::unique_ptr<VTextEditor> description_;
  VString shownDescription_;
};
