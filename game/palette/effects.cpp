/*
 * Distorts the whole picture for a while and returns when the effect is over, paced by DELAY.
 * RIPPLE redraws saved one-row strips at shifting columns: advanceRipple moves the wave on for
 * each row and rippleColumn turns its phase into a column. SHAKE touches no pixels and works
 * through CRTC registers alone.
 */
#include "game/palette/effects.h"

#include <cstdlib>
#include <vector>

#include "game/core/timing.h"
#include "game/graphics/drawing.h"
#include "game/graphics/surface.h"
#include "game/palette/fades.h"
#include "platform/dos/numbers.h"

namespace game {

namespace {

constexpr int firstRow = 8;
constexpr int lastRow = 199;
constexpr int firstColumn = 5;
constexpr int lastColumn = 314;
constexpr int sweepsPerPass = 16;
constexpr int passes = 2;
constexpr int rowsPerFadeStep = 80;

// CRTC registers.
constexpr std::uint8_t presetRowScan = 8;
constexpr std::uint8_t maximumScanLine = 9;

}  // namespace

void advanceRipple(RippleWave& wave) {
    if (wave.D == 'r') wave.II += 0.01f;
    if (wave.D == 'l') wave.II -= 0.01f;
    wave.EI += wave.II;
    if (wave.II > 0.3f) wave.D = 'l';
    // From rest the first call makes the speed exactly 0.01f, which is not below the limit, so the
    // wave gets going.
    if (wave.II < 0.01f) {
        wave.D = 'r';
        wave.II = 0;
        wave.EI = 0;
    }
}

int rippleColumn(int SV, float EI) {
    const int phase = platform::toInt16(static_cast<float>(SV) + EI);
    // Row 8 at phase 0 gives |8 - 5| + 2 = 5, row 10 gives 7 and row 15 gives 2.
    return std::abs(phase % 10 - 5) + 2;
}

void RIPPLE(Kernel& kernel) {
    const SurfaceView screen = screenView(kernel.pc);
    const int width = lastColumn - firstColumn + 1;
    // The rows are saved before anything is drawn, so each shift starts from the original picture
    // and shifts do not add up.
    std::vector<std::vector<std::uint8_t>> strips;
    for (int sv = firstRow; sv <= lastRow; ++sv) {
        std::vector<std::uint8_t>& strip = strips.emplace_back(blockBytes(width, 1));
        getBlock(screen, firstColumn, sv, lastColumn, sv, strip);
    }

    RippleWave wave;
    int fade = 0;
    for (int loop = 0; loop < passes; ++loop) {
        for (int sweep = 0; sweep < sweepsPerPass; ++sweep) {
            for (int sv = firstRow; sv <= lastRow; ++sv) {
                advanceRipple(wave);
                // 2 x 16 sweeps of 192 rows make 6144 rows, hence 76 fade steps, enough to bring
                // the highest level, 63, to 0. Each FADEOUT call refills PALMEM with the dimmed
                // levels, so the colours from before the ripple are not kept there.
                if (++fade == rowsPerFadeStep) {
                    FADEOUT(kernel, 0, 0, 255, kernel.RGBPAL, kernel.PALMEM, "y");
                    fade = 0;
                }
                DELAY(kernel, 1);
                putBlock(screen, strips[static_cast<std::size_t>(sv - firstRow)],
                         rippleColumn(sv, wave.EI), sv);
            }
        }
    }
}

void SHAKE(Kernel& kernel, float DURATION) {
    platform::Crtc& crtc = kernel.pc.crtc();
    // Two scan lines per pixel row, the register's other bits cleared.
    crtc.select(maximumScanLine);
    crtc.write(1);
    // A DURATION below 1 skips the loop.
    for (std::int64_t x = 1; static_cast<double>(x) <= DURATION; ++x) {
        crtc.select(presetRowScan);
        crtc.write(static_cast<std::uint8_t>(x));
        DELAY(kernel, 1);
    }
    crtc.select(presetRowScan);
    crtc.write(0);
}

}  // namespace game
