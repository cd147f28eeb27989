// A frame larger than the build can address is refused with its size, not wrapped to a small one
// (filterhost's limits keep such sizes from it; the frame still guards itself for other callers).
#include <gtest/gtest.h>

#include <string>

#include "plugin_host/frame.h"

TEST(Frame, BeyondWhatTheBuildAddressesIsRefused) {
    if (sizeof(void*) > 4) GTEST_SKIP() << "a 64-bit build addresses 4 GB";
    try {
        plugin_host::Frame frame(32768, 32768);
        FAIL() << "a 4 GB frame was made on a 32-bit build";
    } catch (const plugin_host::FrameTooLarge& e) {
        EXPECT_STREQ(e.what(), "cannot make a frame of 32768x32768 (4096 MB): more than this build can address");
    }
}
