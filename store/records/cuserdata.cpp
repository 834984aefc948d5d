// A user's record and its stored form with the conversion of older ones.
#include "store/records/cuserdata.h"

#include "platform/crypto/passwordhash.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/records/cuserbig.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "store/directory/tuser.h"

namespace {

// Keeps a user's options, password field and window rectangles, and forwards picture, pen name,
// position and toolbar calls to owned parts, any of which may be null. Writing produces the
// current form without the parts. Reading also accepts older forms, where part data sits between
// the record's own fields, and fills newly made parts on the way. The stored form is a bare
// sequence, so a field read out of order, or under the wrong version test, shifts everything after
// it.
constexpr CUserData::Rect kStickersRect{500, 160, 84, 279};

void putRect(VArchiver& archive, const CUserData::Rect& rect) {
  archive.putLong(rect.left);
  archive.putLong(rect.top);
  archive.putLong(rect.width);
  archive.putLong(rect.height);
}

CUserData::Rect getRect(VArchiver& archive) {
  CUserData::Rect rect;
  rect.left = archive.getLong();
  rect.top = archive.getLong();
  rect.width = archive.getLong();
  rect.height = archive.getLong();
  return rect;
}

// Narrowing keeps the low 16 bits: a stored 65537 comes back as 1.
std::int16_t getShort(VArchiver& archive) { return static_cast<std::int16_t>(archive.getLong()); }

}  // namespace

CUserData::CUserData() : stickersRect_(kStickersRect) {}

CUserData::CUserData(const TUser& user) : CUserData() {
  setId(user.id());
  password_ = user.password();
  pict_ = std::make_unique<CUserPict>(user);
  quick_ = std::make_unique<CUserQuick>(user);
  confs_ = std::make_unique<CUserConfs>(user);
  big_ = std::make_unique<CUserBig>(user);
}

CUserData::~CUserData() = default;

// Restores the values of a newly constructed record but leaves the four parts alone. getFrom
// relies on this for fields that an older version lacks, so a new member needs its default here
// too.
void CUserData::resetFields() {
  stickersRect_ = kStickersRect;
  password_.reset();
  commentFont_.reset();
  flags_ = kDefaultFlags;
  pollSeconds_ = 5;
  id_ = THandle();
  frameRect_ = Rect();
  updatesIcon_ = 0;
  reserved_.reset();
  notifySound_ = kSoundChime;
  pictureStyle_ = kPanels;
}

// Needs id_ to be read already, since each part takes its own copy of it. Parts held before are
// deleted.
void CUserData::makeParts() {
  pict_ = std::make_unique<CUserPict>();
  quick_ = std::make_unique<CUserQuick>();
  confs_ = std::make_unique<CUserConfs>();
  big_ = std::make_unique<CUserBig>();
  pict_->setId(id_);
  quick_->setId(id_);
  confs_->setId(id_);
  big_->setId(id_);
}

bool CUserData::setPassword(std::string_view text) {
  if (text.empty()) {
    password_.reset();
    return true;
  }
  std::string verifier = makePasswordVerifier(text);
  // Never an empty field in its place: that would let any password in.
  if (verifier.empty()) return false;
  password_ = VString(verifier);
  return true;
}

bool CUserData::passwordMatches(std::string_view typed) const {
  if (password_.isEmpty()) return true;
  if (isPasswordVerifier(password_.view())) return checkPasswordVerifier(password_.view(), typed);
  return password_.view() == typed;
}

void CUserData::setPictPart(std::unique_ptr<CUserPict> part) { pict_ = std::move(part); }
void CUserData::setConfs(std::unique_ptr<CUserConfs> part) { confs_ = std::move(part); }
void CUserData::setQuickPart(std::unique_ptr<CUserQuick> part) { quick_ = std::move(part); }
void CUserData::setBigPart(std::unique_ptr<CUserBig> part) { big_ = std::move(part); }

void CUserData::setPict(std::unique_ptr<TBitMap> picture) {
  if (pict_) pict_->setPicture(std::move(picture));
}

void CUserData::setToolbarButtons(std::unique_ptr<VOrdCollect> buttons) {
  if (big_) {
    big_->setButtons(std::move(buttons));
  } else {
    // With no part to own the list, it is released and freed together with its buttons; the
    // unique_ptr alone would only delete the collection.
    freeWithContents(buttons.release());
  }
}

VOrdCollect* CUserData::getToolbarButtons() const { return big_ ? big_->buttons() : nullptr; }

const VString& CUserData::getPenName() const {
  // Static because the caller gets a reference, which must outlive this call.
  static const VString none;
  return quick_ ? quick_->penName() : none;
}

void CUserData::setLastRead(std::string_view server, std::int32_t sequence) {
  if (quick_) quick_->setLastRead(server, sequence);
}

std::int32_t CUserData::getLastRead(std::string_view server) const { return quick_ ? quick_->getLastRead(server) : 0; }

void CUserData::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(kVersion);
  archive.putObject(&id_, true);
  archive.putObject(&commentFont_, true);
  archive.putLong(pollSeconds_);
  archive.putLong(flags_);
  // A plain field of an earlier database goes out as a verifier; when none
  // can be made it stays as it was rather than becoming "no password".
  std::string verifier;
  // Only the written image changes; password_ itself keeps its text, so another write makes a
  // verifier again.
  if (!password_.isEmpty() && !isPasswordVerifier(password_.view())) verifier = makePasswordVerifier(password_.view());
  if (verifier.empty()) {
    archive.putObject(&password_, true);
  } else {
    VString field(verifier);
    archive.putObject(&field, true);
  }
  putRect(archive, stickersRect_);
  archive.putLong(pictureStyle_);
  archive.putLong(updatesIcon_);
  archive.putLong(notifySound_);
  archive.putObject(&reserved_, true);
  putRect(archive, frameRect_);
}

void CUserData::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  resetFields();
  std::int32_t version = archive.getLong();
  if (!archive.getObject(&id_)) id_ = THandle();
  // Before version 7 the parts lived inside this record.
  bool partsInside = version < kVersion;
  // A version 3 record, for example, runs: id, pen name, font, poll interval, positions, flags,
  // picture, password, toolbar, stickers rectangle. Later fields keep their reset values, and the
  // joined-topic part gets nothing but its id.
  if (partsInside) {
    makeParts();
    if (auto name = takeObjectOf<VString>(archive)) quick_->setPenName(*name);
  }
  if (!archive.getObject(&commentFont_)) commentFont_.reset();
  pollSeconds_ = getShort(archive);
  if (partsInside) quick_->getPositions(archive);
  flags_ = static_cast<std::uint16_t>(archive.getLong());
  if (partsInside) pict_->setPicture(takeObjectOf<TBitMap>(archive));
  if (version >= 1 && !archive.getObject(&password_)) password_.reset();
  if (version >= 2 && partsInside) big_->setButtons(takeObjectOf<VOrdCollect>(archive));
  if (version >= 3) stickersRect_ = getRect(archive);
  if (version >= 4) pictureStyle_ = getShort(archive);
  // Versions 5 and 6 hold one more object here; it is read and freed just to reach the next field.
  if (version >= 5 && partsInside) discardObject(archive);
  if (version >= 6) {
    updatesIcon_ = getShort(archive);
    notifySound_ = getShort(archive);
    if (!archive.getObject(&reserved_)) reserved_.reset();
    frameRect_ = getRect(archive);
  }
  // Runs last because it overrides values set above. Stored flags 0x0020 become 0x1820 with the
  // chime; without that bit the sound is the beep. Versions below 5 keep their flags as stored and
  // the default chime.
  if (version == 5) {
    flags_ |= kStatusBarShown | kTopicsMaximized;
    notifySound_ = (flags_ & kOldChime) ? kSoundChime : kSoundBeep;
  }
}

V_REGISTER(CUserData, "CUserData", vCreate<CUserData>, &VObject::classRecord());
