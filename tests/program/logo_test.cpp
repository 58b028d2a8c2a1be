// The logo scene with the real data: the painted picture ends as check.dat says, the face with
// its mouth closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/test_pc.h"
#include "game/core/startup.h"
#include "game/core/timing.h"
#include "platform/dos/item_reader.h"
#include "platform/dos/numbers.h"

namespace {
const std::string gameFolder = TAVRO_GAME_DIR;
}

TEST(LogoScene, TheFinalPictureIsCheckDat) {
    for (const char* file :
         {"pics/check.pic", "pics/blink.pic", "pics/mouth.pic", "data/check.dat", "tavro.pal"})
        if (!std::filesystem::exists(gameFolder + "/" + file))
            GTEST_SKIP() << file << " is not built";
    testing_pc::ScratchFolder scratch;
    // The painting takes about 16 s of machine time; the key comes after it.
    platform::Pc pc(testing_pc::scriptedOptions(scratch, "30000 key Space\n", "keys.txt"));
    game::GameState state(pc);
    game::DELAY(state.kernel, 1);
    pc.dos().chdir(gameFolder);
    game::MEMCHECK(state);
    EXPECT_GE(pc.clock().nowNs(), 10'000'000'000LL) << "the painting takes its time";

    std::ifstream in(gameFolder + "/data/check.dat", std::ios::binary);
    platform::ItemReader colours(std::string(std::istreambuf_iterator<char>(in), {}));
    const std::uint8_t* screen = pc.video().vram();
    for (int y = 59; y <= 170; ++y) {
        for (int x = 158; x <= 320; ++x) {
            const int c = static_cast<int>(platform::roundHalfEven(colours.readNumber())) & 0xFF;
            if (x == 320) continue;  // outside the screen: read, not drawn
            ASSERT_EQ(screen[y * 320 + x], c) << x << "," << y;
            if (y == 170) {
                for (int below = 171; below < 200; ++below) {
                    ASSERT_EQ(screen[below * 320 + x], c) << x << "," << below;
                }
            }
        }
    }
}
