// CDataDesc: a described data record (flags and three texts), kept
// readable and writable for databases that hold one.
#pragma once

#include <cstdint>

#include "platform/views/core/vstring.h"

class CDataDesc : public VObject {
  V_CLASS(CDataDesc);

  CDataDesc() = default;
  ~CDataDesc() override;

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::uint16_t flags = 0;
  VString first;
  VString second;
  VString third;
};
