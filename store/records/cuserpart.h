// CUserPart: what the separately stored parts of a user's record share:
// the user's id, so that each part is read and written on its own, the
// head of their stored bodies and, for most, one object of their own.
#pragma once

#include <memory>

#include "foundation/thandle.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

class TUser;

class CUserPart : public VObject {
 public:
  ~CUserPart() override;

  const THandle& id() const { return id_; }
  void setId(const THandle& id) { id_ = THandle(id.first, id.second, id.third); }

 protected:
  CUserPart() = default;
  explicit CUserPart(const TUser& user);
  CUserPart(const CUserPart&) = delete;
  CUserPart& operator=(const CUserPart&) = delete;

  // The version (always 0) and the id. Callers hold the archive in text
  // mode for the whole body.
  void putHead(VArchiver& archive) const;
  void getHead(VArchiver& archive);

 private:
  THandle id_;
};

// A part that owns one object, stored after the head (the null object when
// there is none); `Free` disposes of it with whatever it owns in turn.
template <typename T, void (*Free)(T*)>
class CUserHoldingPart : public CUserPart {
 public:
  ~CUserHoldingPart() override { Free(held_.release()); }

  // An object of another class in the image is dropped.
  void getFrom(VArchiver& archive) override {
    VTextMode text(archive);
    getHead(archive);
    hold(takeObjectOf<T>(archive));
  }
  void putTo(VArchiver& archive) const override {
    VTextMode text(archive);
    putHead(archive);
    archive.putObject(held_.get());
  }

 protected:
  using CUserPart::CUserPart;

  T* held() const { return held_.get(); }
  void hold(std::unique_ptr<T> object) {
    Free(held_.release());
    held_ = std::move(object);
  }
  std::unique_ptr<T> release() { return std::move(held_); }

 private:
  std::unique_ptr<T> held_;
};
