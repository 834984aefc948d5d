/*
 * Keeps two separately owned objects for the logged-in user, either of which can be absent while
 * the other stays. The readers test the object they need on each call and fall back to a shared
 * empty text or null, so they work before login and after a drop.
 */
#include "frame/login/tloggeduser.h"

#include <string>

#include "foundation/tstring.h"
#include "store/directory/tuser.h"
#include "store/records/cuserdata.h"

namespace {

// The text lives as long as the program, so the name readers can return it by reference.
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

std::unique_ptr<VString> TLoggedUser::trimAddress(const VString& address) const {
  std::string_view text = address.view(), login = name().view();
  if (text.empty()) return nullptr;
  std::size_t shared = 0;
  while (shared < text.size() && shared < login.size() &&
         text[text.size() - 1 - shared] == login[login.size() - 1 - shared])
    ++shared;
  if (shared == 0) return std::make_unique<VString>(address);
  // The first character that differs, or the start when all is shared.
  std::size_t differs = text.size() - shared;
  differs = differs > 0 ? differs - 1 : 0;
  std::size_t at = text.find('@', differs);
  if (at == std::string_view::npos) return std::make_unique<VString>(address);
  return std::make_unique<VString>(std::string(text.substr(0, at)));
}
