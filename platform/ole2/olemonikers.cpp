// Item, file and composite monikers: their display names, comparison and
// binding. A composite binds from the right: its last part binds with
// everything before it as its left.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/oleclient.h"
#include "platform/views/core/vstring.h"

namespace {

// The common part of the three kinds: it builds display names and compares through ownName and
// equalTo, which each kind supplies. Binding is left to the kinds.
class Moniker : public OleCounted<IMoniker, IID_IMoniker> {
 public:
  explicit Moniker(DWORD kind) : kind_(kind) {}

  // The left's name comes first, then this part's own: the file /a/b with an item "x" delimited by
  // "!" gives "/a/b!x". The caller frees the result with OleStdFreeString; on failure the out
  // pointer is not written.
  HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, char** name) override {
    if (!name) return E_POINTER;
    std::string text;
    if (left) {
      char* leftName = nullptr;
      if (HRESULT hr = left->GetDisplayName(context, nullptr, &leftName); failed(hr)) return hr;
      text = leftName;
      OleStdFreeString(leftName);
    }
    *name = oleStrDup(text + ownName());
    return S_OK;
  }
  HRESULT IsEqual(IMoniker* other) override {
    auto* that = dynamic_cast<Moniker*>(other);
    // The kinds are compared before equalTo runs, which is what lets each equalTo cast its
    // argument without a check. Null or a moniker of another implementation compares as S_FALSE.
    return that && that->kind_ == kind_ && equalTo(*that) ? S_OK : S_FALSE;
  }
  HRESULT IsSystemMoniker(DWORD* kind) override {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }

  virtual std::string ownName() const = 0;
  virtual bool equalTo(const Moniker& other) const = 0;

 private:
  DWORD kind_;
};

// An item inside the container its left moniker names; item names compare
// without case, as the library's do.
class ItemMoniker final : public Moniker {
 public:
  ItemMoniker(std::string delimiter, std::string item)
      : Moniker(MKSYS_ITEMMONIKER), delimiter_(std::move(delimiter)), item_(std::move(item)) {}

  std::string ownName() const override { return delimiter_ + item_; }
  bool equalTo(const Moniker& other) const override {
    // The delimiter takes no part in the comparison.
    return vCompareNoCase(item_, static_cast<const ItemMoniker&>(other).item_) == 0;
  }
  HRESULT BindToObject(IBindCtx* context, IMoniker* left, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An item means nothing without its container, so binding one alone is a syntax error.
    if (!left) return MK_E_SYNTAX;
    IOleItemContainer* container = nullptr;
    HRESULT hr = left->BindToObject(context, nullptr, IID_IOleItemContainer, reinterpret_cast<void**>(&container));
    if (failed(hr)) return hr;
    // The left was bound only to reach the container; its reference is given back whether or not
    // the item was found.
    hr = container->GetObject(item_.c_str(), 0, context, iid, out);
    container->Release();
    return hr;
  }

 private:
  std::string delimiter_, item_;
};

// A whole file by its absolute path.
class FileMoniker final : public Moniker {
 public:
  explicit FileMoniker(std::string path) : Moniker(MKSYS_FILEMONIKER), path_(std::move(path)) {}

  std::string ownName() const override { return path_; }
  bool equalTo(const Moniker& other) const override { return path_ == static_cast<const FileMoniker&>(other).path_; }
  HRESULT BindToObject(IBindCtx*, IMoniker*, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file binds, while a directory or a
    // device is reported as not found.
    if (::stat(path_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return STG_E_FILENOTFOUND;
    return bindFileSource(path_, iid, out);
  }

 private:
  std::string path_;
};

// Two monikers joined, each held by a reference until the composite goes. Either may itself be a
// composite, so longer chains are nested pairs.
class CompositeMoniker final : public Moniker {
 public:
  CompositeMoniker(IMoniker* first, IMoniker* rest) : Moniker(MKSYS_GENERICCOMPOSITE), first_(first), rest_(rest) {
    first_->AddRef();
    rest_->AddRef();
  }
  ~CompositeMoniker() override {
    first_->Release();
    rest_->Release();
  }

  HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, char** name) override {
    if (!name) return E_POINTER;
    char* head = nullptr;
    if (HRESULT hr = first_->GetDisplayName(context, left, &head); failed(hr)) return hr;
    char* tail = nullptr;
    HRESULT hr = rest_->GetDisplayName(context, nullptr, &tail);
    // The left was handed to the first part only, so its name appears once, at the front.
    if (succeeded(hr)) *name = oleStrDup(std::string(head) + tail);
    OleStdFreeString(head);
    OleStdFreeString(tail);
    return hr;
  }
  // Not used for the display name, which the override above puts together from the parts.
  std::string ownName() const override { return {}; }
  bool equalTo(const Moniker& other) const override {
    const auto& that = static_cast<const CompositeMoniker&>(other);
    return first_->IsEqual(that.first_) == S_OK && rest_->IsEqual(that.rest_) == S_OK;
  }
  // The rest binds with all that stands before it. For (file, item 1), item 2: item 2 asks the
  // inner composite for a container, which makes item 1 ask the file for one; the file is bound
  // first, then item 1 is fetched from it, then item 2 from item 1.
  HRESULT BindToObject(IBindCtx* context, IMoniker* left, const IID& iid, void** out) override {
    if (!left) return rest_->BindToObject(context, first_, iid, out);
    // With a left given, it is joined to the first part for the time of the call. Binding A, (B,
    // C) thus hands C the composite of A and B.
    IMoniker* whole = nullptr;
    if (HRESULT hr = CreateGenericComposite(left, first_, &whole); failed(hr)) return hr;
    HRESULT hr = rest_->BindToObject(context, whole, iid, out);
    whole->Release();
    return hr;
  }

 private:
  IMoniker* first_;
  IMoniker* rest_;
};

}  // namespace

HRESULT CreateItemMoniker(const char* delimiter, const char* item, IMoniker** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!item) return E_INVALIDARG;
  *out = new ItemMoniker(delimiter ? delimiter : "", item);
  return S_OK;
}

HRESULT CreateFileMoniker(const char* path, IMoniker** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only absolute paths are taken. Whether the file exists is not looked at until the moniker is
  // bound.
  if (!path || path[0] != '/') return MK_E_SYNTAX;
  *out = new FileMoniker(path);
  return S_OK;
}

HRESULT CreateGenericComposite(IMoniker* first, IMoniker* rest, IMoniker** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!first && !rest) return E_INVALIDARG;
  // With one side null the other is returned itself, with a reference added, so the caller
  // releases the result the same way in both cases.
  if (!first || !rest) {
    *out = first ? first : rest;
    (*out)->AddRef();
    return S_OK;
  }
  *out = new CompositeMoniker(first, rest);
  return S_OK;
}

HRESULT BindMoniker(IMoniker* moniker, DWORD, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!moniker) return E_INVALIDARG;
  // Bound without a context or a left, so the moniker must be complete: a lone item fails with
  // MK_E_SYNTAX.
  return moniker->BindToObject(nullptr, nullptr, iid, out);
}
