// The skeleton starts and stops on the headless kit.
#include "tests/unit/Harness.h"

TEST(Smoke, StartsAndStops) {
    AppHarness h;
    EXPECT_TRUE(h.started());
}
