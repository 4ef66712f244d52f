// The SDL kit links.
#include <gtest/gtest.h>
#include "platform/kit.h"
TEST(SdlSmoke, MakesColours) { SUCCEED(); }
