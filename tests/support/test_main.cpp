#include <gtest/gtest.h>

#include "rig.h"

// Test binaries run inside the shared session the ctest fixture started; run by hand,
// they take DISPLAY and PULSE_SERVER from the caller's environment instead.
int main(int argc, char** argv) {
    load_shared_rig_env();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
