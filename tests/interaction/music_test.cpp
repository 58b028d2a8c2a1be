// The music start: the sound setting, the file name rule, the length test and the driver calls.
#include "interaction_rig.h"

#include "game/interaction/music.h"
#include "platform/music/midi.h"

using namespace interaction_test;

namespace {

// A driver that records what the game handed it.
class RecordingDriver : public platform::MidiDriver {
public:
    // The bytes are copied out of the span, so a test can still compare them after the play call
    // has returned.
    void take(std::span<const std::uint8_t> image) override {
        taken.assign(image.begin(), image.end());
    }
    void start() override { ++starts; }
    bool canPlay() const override { return true; }
    void shutdown() override {}
    std::vector<std::uint8_t> taken;
    int starts = 0;
};

// Call bootWithDriver before play or any use of driver, which is null until then.
struct MusicRig : Rig {
    RecordingDriver* driver = nullptr;
    void bootWithDriver() {
        auto recording = std::make_unique<RecordingDriver>();
        // The raw pointer is taken before the move, because recording is empty once boot has been
        // given the driver.
        driver = recording.get();
        boot("", std::move(recording));
        pc().dos().chdir(treePath("midi"));
        state().SOUND = "y";
    }
    void play(const std::string& name, std::size_t blockCells) {
        // Cells are 16 bits, so 6 cells give 12 bytes, enough for the 9 of "MThd tune".
        block.assign(blockCells, 0);
        game::LOADANDPLAYMIDI(state(), name, block);
    }
    std::vector<std::int16_t> block;
};

}  // namespace

TEST(Music, PlaysTheFileFromTheMusicBlock) {
    MusicRig rig;
    rig.writeTree("midi/rumbo.MID", "MThd tune");
    rig.bootWithDriver();
    rig.play("rumbo", 6);  // no dot: ".MID" is added
    EXPECT_EQ(rig.driver->starts, 1);
    EXPECT_EQ(std::string(rig.driver->taken.begin(), rig.driver->taken.end()), "MThd tune");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.block.data()), 9), "MThd tune");
}

TEST(Music, NothingPlaysWithoutASoundCardOrAUsableFile) {
    struct Case {
        const char* what;
        const char* sound;
        std::size_t bytes;
        bool exists;
    };
    const Case cases[] = {
        {"sound n", "n", 100, true},
        {"missing file", "y", 0, false},
        {"empty file", "y", 0, true},
        {"65536 bytes", "y", 65536, true},
    };
    for (const Case& c : cases) {
        MusicRig rig;
        // Puts a midi folder in the tree even when no tune is written, since bootWithDriver
        // changes into it.
        rig.writeTree("midi/.keep", "");
        if (c.exists) rig.writeTree("midi/rumbo.MID", std::string(c.bytes, 'x'));
        rig.bootWithDriver();
        rig.state().SOUND = c.sound;
        // 32769 cells are 65538 bytes, more than the largest file here, so a block that is too
        // small can't be why nothing plays.
        rig.play("rumbo.MID", 32769);
        EXPECT_EQ(rig.driver->starts, 0) << c.what;
        // The empty file is expected to be gone afterwards, and the missing one must not have been
        // created.
        EXPECT_EQ(std::filesystem::exists(rig.treePath("midi/rumbo.MID")), c.exists && c.bytes > 0)
            << c.what;
    }
}

TEST(Music, AFileOf65535BytesPlaysWhole) {
    MusicRig rig;
    rig.writeTree("midi/big.mid", std::string(65535, 'm'));
    rig.bootWithDriver();
    // 32768 cells, or 65536 bytes: the odd length rounded up to whole cells, with one byte to
    // spare.
    rig.play("big.mid", 65535 / 2 + 1);
    EXPECT_EQ(rig.driver->starts, 1);
    EXPECT_EQ(rig.driver->taken.size(), 65535u);
}
