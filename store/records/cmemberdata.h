// CMemberData: one member (a user or a group) of a topic.
#pragma once

#include "foundation/thandle.h"

class CMemberData : public VObject {
  V_CLASS(CMemberData);

  static constexpr std::int32_t kVersion = 3;

  CMemberData() = default;
  explicit CMemberData(const THandle& id) { setId(id); }
  ~CMemberData() override;

  const THandle& id() const { return id_; }
  void setId(const THandle& id) { id_ = THandle(id.first, id.second, id.third); }

  // Another member record of the same id.
  bool isEqual(const VObject* other) const override;
  // Reads older versions, which carried a text after the id.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  THandle id_;
};
