// Verifies the naming of objects in a run of its own: the first object of
// a run is number 1, the next 2.
#include <gtest/gtest.h>

#include "ole/toleobject.h"

namespace {

TEST(ObjectNames, TheFirstObjectOfTheRunIsNumberOne) {
  TOleObject first;
  EXPECT_EQ(first.objectName().str(), "Konferra OLE Object 1");
  TOleObject second;
  EXPECT_EQ(second.objectName().str(), "Konferra OLE Object 2");
}

}  // namespace
