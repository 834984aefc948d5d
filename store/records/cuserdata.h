// CUserData: a user's record: options, window positions, the comment font
// and the user's password (as a verifier), with the four parts stored as
// records of their own (picture, pen name and update positions, joined
// topics, toolbar) held while loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/tedittextformat.h"
#include "foundation/thandle.h"
#include "platform/views/core/vstring.h"

class CUserBig;
class CUserConfs;
class CUserPict;
class CUserQuick;
class TBitMap;
class TUser;
class VOrdCollect;

class CUserData : public VObject {
  V_CLASS(CUserData);

  // Option bits.
  enum : std::uint16_t {
    kToolbarShown = 0x0001,
    kListHierarchical = 0x0002,  // clear: alphabetical
    kListAll = 0x0004,           // clear: joined topics only
    kJoinedOnly = 0x0008,        // topic windows list joined topics only
    kPicturesOff = 0x0010,       // topic windows without a picture part
    kOldChime = 0x0020,          // chime rather than beep, before version 6
    kToolbarPictures = 0x0040,   // with kToolbarText; without it pictures alone
    kToolbarText = 0x0080,
    kStickersShown = 0x0100,
    kShowNextUpdate = 0x0200,
    kFrameMaximized = 0x0400,
    kTopicsMaximized = 0x0800,
    kStatusBarShown = 0x1000,
    kAskPenName = 0x2000,  // at the next login
    kDefaultFlags = kToolbarShown | kToolbarPictures | kToolbarText | kStickersShown | kTopicsMaximized |
                    kStatusBarShown | kAskPenName,
  };
  enum : std::int16_t { kSoundNone = 0, kSoundChime = 1, kSoundBeep = 2 };
  enum : std::int16_t { kGallery = 0, kPanels = 1 };
  static constexpr std::int32_t kVersion = 7;

  struct Rect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };

  // Defaults, no parts.
  CUserData();
  // A new user's record: defaults, the entry's id and password field as it
  // is, and four new parts for the entry (the pen name its login name).
  explicit CUserData(const TUser& user);
  ~CUserData() override;
  CUserData(const CUserData&) = delete;
  CUserData& operator=(const CUserData&) = delete;

  const THandle& id() const { return id_; }
  void setId(const THandle& id) { id_ = THandle(id.first, id.second, id.third); }

  // --- options --------------------------------------------------------------
  std::uint16_t flags() const { return flags_; }
  void setFlags(std::uint16_t flags) { flags_ = flags; }
  void setOptionFlag(std::uint16_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
  bool getOptionFlag(std::uint16_t bits) const { return (flags_ & bits) != 0; }

  void setToolbarShown(bool on) { setOptionFlag(kToolbarShown, on); }
  bool getToolbarShown() const { return getOptionFlag(kToolbarShown); }
  void setListType(bool hierarchical) { setOptionFlag(kListHierarchical, hierarchical); }
  bool getListType() const { return getOptionFlag(kListHierarchical); }
  void setListInclude(bool all) { setOptionFlag(kListAll, all); }
  bool getListInclude() const { return getOptionFlag(kListAll); }
  // The frame option is View > Joined Only.
  void setFrameOption(bool joinedOnly) { setOptionFlag(kJoinedOnly, joinedOnly); }
  bool getFrameOption() const { return getOptionFlag(kJoinedOnly); }
  void setPicturesOff(bool off) { setOptionFlag(kPicturesOff, off); }
  bool getPicturesOff() const { return getOptionFlag(kPicturesOff); }
  void setToolbarPictures(bool on) { setOptionFlag(kToolbarPictures, on); }
  bool getToolbarPictures() const { return getOptionFlag(kToolbarPictures); }
  void setToolbarText(bool on) { setOptionFlag(kToolbarText, on); }
  bool getToolbarText() const { return getOptionFlag(kToolbarText); }
  void setStickersShown(bool on) { setOptionFlag(kStickersShown, on); }
  bool getStickersShown() const { return getOptionFlag(kStickersShown); }
  void setShowNextUpdate(bool on) { setOptionFlag(kShowNextUpdate, on); }
  bool getShowNextUpdate() const { return getOptionFlag(kShowNextUpdate); }
  void setFrameMaximized(bool on) { setOptionFlag(kFrameMaximized, on); }
  bool getFrameMaximized() const { return getOptionFlag(kFrameMaximized); }
  void setTopicsMaximized(bool on) { setOptionFlag(kTopicsMaximized, on); }
  bool getTopicsMaximized() const { return getOptionFlag(kTopicsMaximized); }
  void setStatusBarShown(bool on) { setOptionFlag(kStatusBarShown, on); }
  bool getStatusBarShown() const { return getOptionFlag(kStatusBarShown); }
  void setAskPenName(bool on) { setOptionFlag(kAskPenName, on); }
  bool getAskPenName() const { return getOptionFlag(kAskPenName); }

  // --- values ---------------------------------------------------------------
  std::int16_t pollSeconds() const { return pollSeconds_; }
  void setPollSeconds(std::int16_t seconds) { pollSeconds_ = seconds; }
  std::int16_t getPictureStyle() const { return pictureStyle_; }
  void setPictureStyle(std::int16_t style) { pictureStyle_ = style; }
  std::int16_t notifySound() const { return notifySound_; }
  void setNotifySound(std::int16_t sound) { notifySound_ = sound; }
  // 0 shimmer, anything else a red background.
  std::int16_t updatesIcon() const { return updatesIcon_; }
  void setUpdatesIcon(std::int16_t icon) { updatesIcon_ = icon; }
  const Rect& stickersRect() const { return stickersRect_; }
  void setStickersRect(const Rect& rect) { stickersRect_ = rect; }
  const Rect& frameRect() const { return frameRect_; }
  void setFrameRect(const Rect& rect) { frameRect_ = rect; }
  TEditTextFormat& commentFont() { return commentFont_; }
  const TEditTextFormat& commentFont() const { return commentFont_; }
  // Kept and stored; nothing else uses it.
  const VString& reserved() const { return reserved_; }

  // --- password -------------------------------------------------------------
  // Stores the verifier of the text; an empty text means no password.
  // False (and the field unchanged) when no verifier could be made.
  bool setPassword(std::string_view text);
  // The check of a login: an empty field accepts any text; a field that an
  // earlier database wrote as plain text compares exactly, case counting.
  bool passwordMatches(std::string_view typed) const;
  // The stored field, verifier or plain text of an earlier database.
  const VString& passwordField() const { return password_; }
  // Puts a field in place as it is (copying between records and entries).
  void setPasswordField(const VString& field) { password_ = field; }

  // --- parts ----------------------------------------------------------------
  // Each setter deletes the part held before; null is allowed.
  void setPictPart(std::unique_ptr<CUserPict> part);
  void setConfs(std::unique_ptr<CUserConfs> part);
  void setQuickPart(std::unique_ptr<CUserQuick> part);
  void setBigPart(std::unique_ptr<CUserBig> part);
  CUserPict* pictPart() const { return pict_.get(); }
  CUserConfs* confsPart() const { return confs_.get(); }
  CUserQuick* quickPart() const { return quick_.get(); }
  CUserBig* bigPart() const { return big_.get(); }

  // Through the parts; without the part loaded nothing is kept and 0, null
  // or an empty text comes back.
  void setPict(std::unique_ptr<TBitMap> picture);
  void setToolbarButtons(std::unique_ptr<VOrdCollect> buttons);
  VOrdCollect* getToolbarButtons() const;
  const VString& getPenName() const;
  void setLastRead(std::string_view server, std::int32_t sequence);
  std::int32_t getLastRead(std::string_view server) const;

  // Writes version 7, without the parts (they are records of their own).
  // Reads versions 0 to 7; a record older than 7 held its parts inside and
  // reading it makes new parts from them, while reading a version-7 record
  // leaves the parts held as they are.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  void resetFields();
  void makeParts();

  std::unique_ptr<CUserPict> pict_;
  std::unique_ptr<CUserQuick> quick_;
  std::unique_ptr<CUserConfs> confs_;
  std::unique_ptr<CUserBig> big_;
  Rect stickersRect_;
  VString password_;
  TEditTextFormat commentFont_;
  std::uint16_t flags_ = kDefaultFlags;
  std::int16_t pollSeconds_ = 5;
  THandle id_;
  Rect frameRect_;
  std::int16_t updatesIcon_ = 0;
  VString reserved_;
  std::int16_t notifySound_ = kSoundChime;
  std::int16_t pictureStyle_ = kPanels;
};
