// The counting element of the record tests.
#include "tests/store/support/recordimages.h"

V_REGISTER(TestCounted, "TestCounted", vCreate<TestCounted>, &VObject::classRecord());
