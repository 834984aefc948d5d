// Verifies the definitions handed to the engine: registration by name, the
// one index and one segment each, and ownership of the name.
#include "platform/isam/ctifiledef.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TCtIFileDef, RegisteredUnderTheirNames) {
  for (const char* name : {"TCtIFileDef", "TCtIidxDef", "TCtIsegDef"}) {
    const VClass* c = VClass::find(name);
    ASSERT_NE(c, nullptr) << name;
    std::unique_ptr<VObject> made(c->make());
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->isA(), c) << name;
  }
}

TEST(TCtIFileDef, HoldsOneIndexWithOneSegment) {
  TCtIFileDef def(std::make_unique<VString>("B17"), 4, 4096, 5, 1024, 1);
  EXPECT_STREQ(def.name, "B17");
  EXPECT_EQ(def.dataFileNumber, -1);
  EXPECT_EQ(def.indexCount, 0);

  TCtIidxDef* index = def.addIndex(4, 0, 0, 0);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(def.indexCount, 1);
  EXPECT_EQ(def.addIndex(8, 0, 0, 0), nullptr);
  EXPECT_EQ(def.index->keyLength, 4);

  ASSERT_NE(index->addSegment(0, 4, 0), nullptr);
  EXPECT_EQ(index->segmentCount, 1);
  EXPECT_EQ(index->addSegment(4, 4, 0), nullptr);
  EXPECT_EQ(index->segment->length, 4);
}
