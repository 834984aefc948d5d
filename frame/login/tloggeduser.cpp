#include "frame/login/tloggeduser.h"

#include "foundation/tstring.h"
#include "store/directory/tuser.h"
#include "store/records/cuserdata.h"

namespace {

const VString& emptyText() {
  static const VString empty;
  return empty;
}

}  // namespace

TLoggedUser::TLoggedUser() = default;

TLoggedUser::~TLoggedUser() = default;

void TLoggedUser::set(std::unique_ptr<TUser> user, std::unique_ptr<CUserData> record) {
  user_ = std::move(user);
  record_ = std::move(record);
}

void TLoggedUser::dropUser() { user_.reset(); }

void TLoggedUser::dropRecord() { record_.reset(); }

const VString& TLoggedUser::name() const { return user_ ? user_->name() : emptyText(); }

const VString& TLoggedUser::penName() const { return record_ ? record_->getPenName() : emptyText(); }

TEditTextFormat* TLoggedUser::commentFont() const { return record_ ? &record_->commentFont() : nullptr; }
