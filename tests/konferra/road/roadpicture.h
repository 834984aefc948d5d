// The picture the road's first comment carries: a small map, drawn the
// same way by the workstation that puts it into its comment and by the
// test that finds it in the store.
#pragma once

#include <memory>

#include "foundation/pictures/tbitmap.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"

namespace road_test {

constexpr int kMapWidth = 64, kMapHeight = 40;

inline std::unique_ptr<TBitMap> mapPicture() {
  auto map = std::make_unique<TBitMap>(kMapWidth, kMapHeight, false);
  VPort port(map.get());
  vFillBox(port, 0, 0, kMapWidth, kMapHeight, vRgb(0, 128, 128));
  vFillBox(port, 0, 18, kMapWidth, 4, vRgb(255, 255, 255));  // the street
  vFillBox(port, 8, 4, 14, 10, vRgb(128, 0, 0));             // the office
  vFillBox(port, 42, 26, 14, 10, vRgb(255, 255, 0));         // the canteen
  return map;
}

}  // namespace road_test
