// The XMS driver's limits, end by end: the whole free memory can be taken and not a kilobyte
// more, 64 handles and not a 65th, a move that ends at the block's end and not one byte pair
// past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dos/xms.h"

namespace {

using platform::Xms;

TEST(XmsLimits, TheFreeMemoryAndNotAKilobyteMore) {
    Xms xms(1000);
    EXPECT_EQ(xms.allocate(1001), 0);
    EXPECT_EQ(xms.lastError(), Xms::errorOutOfMemory);
    const std::uint16_t all = xms.allocate(1000);
    EXPECT_NE(all, 0);
    EXPECT_EQ(xms.largestFreeKb(), 0);
    EXPECT_EQ(xms.allocate(1), 0);
    EXPECT_EQ(xms.lastError(), Xms::errorOutOfMemory);
    EXPECT_NE(xms.allocate(0), 0);  // an empty block still takes a handle
    EXPECT_EQ(xms.allocate(-1), 0);
}

TEST(XmsLimits, SixtyFourHandlesAndNotASixtyFifth) {
    Xms xms(1000);
    std::vector<std::uint16_t> handles;
    for (int i = 0; i < 64; ++i) {
        handles.push_back(xms.allocate(1));
        ASSERT_NE(handles.back(), 0) << "handle " << i + 1;
    }
    EXPECT_EQ(xms.allocate(1), 0);
    EXPECT_EQ(xms.lastError(), Xms::errorNoHandles);
    ASSERT_TRUE(xms.release(handles[10]));
    EXPECT_NE(xms.allocate(1), 0) << "a released handle is free again";
}

TEST(XmsLimits, MovesUpToTheBlocksEnd) {
    Xms xms(1000);
    const std::uint16_t handle = xms.allocate(2);
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(xms.moveFromHost(bytes, handle, 2048 - 4, 4));
    EXPECT_TRUE(xms.moveToHost(handle, 2048 - 4, bytes, 4));
    EXPECT_FALSE(xms.moveToHost(handle, 2048 - 2, bytes, 4));
    EXPECT_EQ(xms.lastError(), Xms::errorBadOffset);
    EXPECT_FALSE(xms.moveFromHost(bytes, handle, 2048, 2));
    EXPECT_EQ(xms.lastError(), Xms::errorBadOffset);
    EXPECT_TRUE(xms.moveToHost(handle, 2048, bytes, 0));  // nothing, at the very end
}

}  // namespace
