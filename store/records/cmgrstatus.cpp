// The manager status and its stored versions.
#include "store/records/cmgrstatus.h"

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

// Keeps the database-wide options and owns two mail collections, which are freed together with
// their contents here and in the setters. Reading passes through those setters too, so a status
// object can be read into again. The copy methods go through the archive, which leaves the caller
// an object of its own.
CMgrStatus::~CMgrStatus() {
  freeWithContents(mailSystems_.release());
  freeWithContents(mailRouting_.release());
}

void CMgrStatus::setMailSystems(std::unique_ptr<VOrdCollect> systems) {
  // Releasing first leaves the member null, so the assignment below does not delete the old list a
  // second time.
  freeWithContents(mailSystems_.release());
  mailSystems_ = std::move(systems);
}

void CMgrStatus::setMailRouting(std::unique_ptr<VDictionary> routing) {
  freeWithContents(mailRouting_.release());
  mailRouting_ = std::move(routing);
}

std::unique_ptr<VOrdCollect> CMgrStatus::copyMailSystems() const {
  return mailSystems_ ? copyThroughArchive(*mailSystems_) : nullptr;
}

std::unique_ptr<VDictionary> CMgrStatus::copyMailRouting() const {
  return mailRouting_ ? copyThroughArchive(*mailRouting_) : nullptr;
}

void CMgrStatus::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(kVersion);
  archive.putLong(flags);
  archive.putObject(&postMasterId, true);
  archive.putObject(mailSystems_.get());
  archive.putLong(mailCheckMinutes);
  archive.putObject(&postMasterLog, true);
  archive.putObject(mailRouting_.get());
}

void CMgrStatus::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  flags = static_cast<std::uint16_t>(archive.getLong());
  postMasterId.reset();
  // Defaults are set before the version tests, since a field that an older record lacks is not
  // assigned again below.
  mailCheckMinutes = kDefaultCheckMinutes;
  postMasterLog.reset();
  setMailSystems(nullptr);
  setMailRouting(nullptr);
  if (version > 0) {
    if (!archive.getObject(&postMasterId)) postMasterId.reset();
    setMailSystems(takeObjectOf<VOrdCollect>(archive));
  }
  if (version > 1) mailCheckMinutes = static_cast<std::int16_t>(archive.getLong());
  // The version is tested first so that nothing is read from a record without this field: version
  // 2 stops after the minutes, with the log empty and the routing null.
  if (version > 2 && !archive.getObject(&postMasterLog)) postMasterLog.reset();
  if (version > 3) setMailRouting(takeObjectOf<VDictionary>(archive));
}

V_REGISTER(CMgrStatus, "CMgrStatus", vCreate<CMgrStatus>, &VObject::classRecord());
