// VString: binary-safe byte strings.
#include "platform/views/vstring.h"

#include "platform/views/varchiver.h"

// Holds a byte string as an object that can be compared, copied and archived. Equality goes
// through compare, so strings that differ only in ASCII case are equal, and an object of another
// class, or null, is never equal.
VString::~VString() = default;

bool VString::isEqual(const VObject* other) const { return compare(other) == 0; }

int VString::compare(const VObject* other) const {
  if (!other || !other->isKindOf(VString::classRecord())) return 1;
  return vCompareNoCase(text_, static_cast<const VString*>(other)->text_);
}

bool VString::copyFrom(const VObject* other) {
  if (!other || !other->isKindOf(VString::classRecord())) return false;
  text_ = static_cast<const VString*>(other)->text_;
  return true;
}

void VString::getFrom(VArchiver& archive) { text_ = archive.getString(); }
void VString::putTo(VArchiver& archive) const { archive.putString(text_); }

int vCompareNoCase(std::string_view a, std::string_view b) {
  // Only a to z are folded; other bytes compare by unsigned value, so UTF-8 letters beyond ASCII
  // stay case-sensitive. "ab" against "ABC" ties for two bytes, then the shorter gives -1.
  auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int x = fold(static_cast<unsigned char>(a[i]));
    int y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

V_REGISTER(VString, "VString", vCreate<VString>, &VObject::classRecord());
