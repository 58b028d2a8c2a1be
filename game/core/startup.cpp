/*
 * Checks the installation in text mode, then runs the logo scene, the splash and the intro in
 * graphics mode. STARTUPS drives the steps in a fixed order through one GameState: the
 * configuration is read first because it supplies DIRECTORY for the later paths and SOUND, which
 * decides whether the sound card is checked. A failed sound card check leaves by throwing
 * ProgramExit. MEMCHECK keeps its blocks and counters in a LogoScene and draws straight to the
 * screen, so the two frame buffers can be released while it runs.
 */
#include "game/core/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/shutdown.h"
#include "game/core/timing.h"
#include "game/graphics/blit.h"
#include "game/graphics/drawing.h"
#include "game/graphics/image_file.h"
#include "game/palette/fades.h"
#include "game/palette/palette_store.h"
#include "platform/dos/numbers.h"
#include "setup/config.h"

namespace game {

namespace {

const std::string bullet(1, '\xfe');  // the small filled square of the PC character set

// A progress label: the bullet, the text, blanks up to 36 characters.
std::string label(const std::string& text) {
    std::string line = bullet + text;
    // The fixed width lines up the progress dots behind different texts. " Loading configuration
    // file" has 27 characters, 28 with the bullet, so 8 blanks follow; a longer text is not cut.
    if (line.size() < 36) line.append(36 - line.size(), ' ');
    return line;
}

// The install folder itself: DIRECTORY without its last character (the separator).
std::string installFolder(const GameState& state) {
    // With an empty DIRECTORY, size() - 1 would wrap around to a huge number, so it is refused
    // first.
    if (state.DIRECTORY.empty()) platform::raise(platform::err::IllegalFunctionCall);
    return state.DIRECTORY.substr(0, state.DIRECTORY.size() - 1);
}

// Prints the message on the screen and, so it survives the window, on standard error.
[[noreturn]] void stopWith(GameState& state, const char* message) {
    state.pc.console().printLine(message);
    std::fprintf(stderr, "%s\n", message);
    holdScreen(state.pc);
    throw platform::ProgramExit{exitError};
}

void titleBar(platform::Console& con) {
    con.color(4, 4);
    con.locate(1, 1);
    con.print(std::string(80, '\xdb'));
    // Only the foreground is given, so the title stands on the bar's colour; its 46 characters
    // fill columns 17 to 62.
    con.color(15);
    con.locate(1, 17);
    con.printLine(startupTitle);
    con.color(15, 0);
    con.printLine();
}

void readConfiguration(GameState& state) {
    platform::Console& con = state.pc.console();
    con.print(label(" Loading configuration file"));
    setup::ConfigReader reader(state.pc.dos());
    if (reader.nextString() == setup::configMarker) {
        con.print(".");
    } else {
        con.printLine();
        con.printLine("    Configuration file corrupt!  Rerun setup.");
    }
    // The reader hands out values in sequence: marker, sound, directory, delay. Swapping two reads
    // would put one setting into another's variable.
    state.SOUND = reader.nextString();
    con.print(".");
    state.DIRECTORY = reader.nextString();
    con.print(".");
    const float delay = reader.nextNumber();
    con.printLine(".");
    state.SPEED = platform::toInt16(delay);
    con.printLine("  Sound:        " + state.SOUND);
    con.printLine("  Directory:    " + state.DIRECTORY);
    con.printLine("  Delay Factor: " + platform::printForm(state.SPEED));
}

void testFolders(GameState& state) {
    platform::Console& con = state.pc.console();
    con.print(label(" Testing config file integrity"));
    state.pc.dos().chdir(installFolder(state));
    con.print(".");
    const char* folders[] = {"data", "fmv", "font", "map", "midi", "pics", "sprites", "wav"};
    for (const char* folder : folders) {
        // DIRECTORY still ends in its separator, so the folder name is appended directly. Entering
        // the folder is the test; the last one, wav, stays current afterwards.
        state.pc.dos().chdir(state.DIRECTORY + folder);
        con.print(".");
    }
    con.printLine();
}

void checkSoundCard(GameState& state) {
    platform::Console& con = state.pc.console();
    con.printLine(bullet + " Checking DMA channels");
    // stopWith does not return, so no case runs on into the next.
    switch (GETBLASTERADDR(state.pc)) {
        case -2:
            stopWith(state, "    Bad DMA Channel specified!");
        case -1:
            stopWith(state, "    No Port Base Address Given!");
        case 0:
            stopWith(state, "    No BLASTER Environment Variable Set!");
        default:
            con.printLine("    BLASTER Environment found!");
    }
    // The music will play: the host's output gets ready while the start-up screen is shown.
    state.pc.midi().prepare();
}

// Opens a file for reading and closes it again: it exists and can be read.
void touch(platform::Pc& pc, const char* name) {
    const int number = pc.dos().freeFile();
    pc.dos().open(number, name, platform::FileMode::Input);
    pc.dos().close(number);
}

void checkEssentialFiles(GameState& state) {
    platform::Console& con = state.pc.console();
    state.pc.dos().chdir(installFolder(state));
    con.print(label(" Checking essential files") + ".");
    // Each trap is armed before its file is opened, so that a failing open goes to the handler for
    // that file. ERRTRAP takes over once both have opened.
    state.trap = ErrorTrap::PALNF;
    touch(state.pc, "tavro.pal");
    con.print(".");
    state.pc.dos().chdir(state.DIRECTORY + "data");
    state.trap = ErrorTrap::TEXTNF;
    touch(state.pc, "text.dat");
    con.printLine(".");
    state.trap = ErrorTrap::ERRTRAP;
}

// What the game's program image takes of conventional memory: its code and the state it
// allocates at start, the sprite and tile storage among it.
constexpr std::int64_t gameImageBytes = 224 * 1024;

// The free conventional memory at this moment: what DOS leaves the program, less the game's
// image and the two buffers where they are held.
std::int64_t freeConventionalMemory(const GameState& state) {
    std::int64_t held = gameImageBytes;
    // Two held buffers add 128000 bytes to the image's 229376, so 357376 bytes come off the DOS
    // figure.
    for (const Surface* buffer : {&state.BUFFER1, &state.BUFFER2})
        if (buffer->held()) held += static_cast<std::int64_t>(surfaceSize);
    return state.pc.dos().freeMemory() - held;
}

// Gives the buffers' memory back while the logo scene or the player runs.
void releaseBuffers(GameState& state) {
    // The locals take the surfaces over and are destroyed on return, which frees the storage. The
    // contents are lost, and recreateBuffers has to follow before the buffers are used again.
    Surface gone1 = std::move(state.BUFFER1);
    Surface gone2 = std::move(state.BUFFER2);
}

void recreateBuffers(GameState& state) {
    state.BUFFER1 = Surface();
    state.BUFFER2 = Surface();
}

void splash(GameState& state) {
    platform::Pc& pc = state.pc;
    pc.console().cls();
    LOADPAL(pc, state.DIRECTORY + "tavro.pal");
    FADEOUT(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "n");
    // The picture is loaded between a fade-out and a fade-in, so it is not seen arriving.
    loadImageToScreen(pc, state.DIRECTORY + "pics\\zorvan.pic");
    FADEIN(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "n");
    // After a full calibration of 20000 passes per tick this is 20000 * 8000 / 54 = 2962962
    // passes, about 8137 ms.
    DELAY(state.kernel, 8000);
    FADEOUT(state.kernel, 0, 0, 255, state.RGBPAL, state.PALMEM, "n");
}

void intro(GameState& state) {
    // The player gets a bare file name, so fmv must be the current folder when it starts.
    state.pc.dos().chdir(state.DIRECTORY + "fmv");
    releaseBuffers(state);
    CLEARINKEY(state.pc);
    state.pc.dos().shell("play zorvan.fli -m1 -t60 -d");  // its result does not matter
    recreateBuffers(state);
}

}  // namespace

std::int16_t GETBLASTERADDR(platform::Pc& pc) {
    std::string b = pc.dos().environ("BLASTER");
    for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (b.empty()) return 0;
    const std::size_t a = b.find('A');
    const std::size_t portStart = a == std::string::npos ? 0 : a + 1;
    // For "A220 I5 D1" the three characters after the first A give &H220 = 544, and the number
    // after the first D gives channel 1, so 544 is returned.
    double r = platform::val("&H" + b.substr(std::min(portStart, b.size()), 3));
    if (r == 203) r = -1;
    // The channel is looked at only for a positive port, so a result of 0 or -1 is not replaced by
    // -2.
    if (r > 0) {
        const std::size_t d = b.find('D');
        const double channel = platform::val(d == std::string::npos ? b : b.substr(d + 1));
        if (channel < 0 || channel > 7) r = -2;
    }
    // Three hexadecimal digits reach at most 4095, so the port fits 16 bits.
    return static_cast<std::int16_t>(r);
}

void STARTUPS(GameState& state) {
    platform::Pc& pc = state.pc;
    platform::Console& con = pc.console();
    pc.video().setMode(0x12);
    pc.video().setMode(0x03);
    con.cls();
    titleBar(con);
    // The first DELAY of a run measures instead of waiting. Without this call the splash's DELAY
    // would be the first, and its picture would not stay for the time asked.
    DELAY(state.kernel, 1);  // calibrates
    readConfiguration(state);
    testFolders(state);
    if (state.SOUND == "y") checkSoundCard(state);
    con.print(label(" Initializing Assembly codes"));
    INITLIB(pc);
    checkEssentialFiles(state);
    con.printLine(bullet + " Initializaton complete. ");
    con.printLine(bullet + " Free Conventional Memory: " +
                  platform::printForm(freeConventionalMemory(state)));
    con.printLine("    Press any key to continue.");
    pc.keyboard().waitKey();
    pc.video().setMode(0x13);
    // MEMCHECK moves by relative names ("pics", "..", "data"), so it must start in the install
    // folder.
    pc.dos().chdir(installFolder(state));
    releaseBuffers(state);
    MEMCHECK(state);
    recreateBuffers(state);
    splash(state);
    intro(state);
}

// ---------------------------------------------------------------------------------------------
// The logo scene

namespace {

// The larger block captured from the screen, the eyes, is 66 x 20 pixels: 1320 bytes and the block
// header, well within this size.
constexpr std::size_t logoBlockBytes = 2004;  // 501 cells of 32 bits

struct LogoScene {
    GameState& state;
    std::vector<std::uint8_t> BLINK, EYES, MOUTHO, MOUTHC;
    float MOUTH = 0;
    float blinkCounter = 0;

    explicit LogoScene(GameState& s)
        : state(s),
          BLINK(logoBlockBytes),
          EYES(logoBlockBytes),
          MOUTHO(logoBlockBytes),
          MOUTHC(logoBlockBytes) {}

    void put(const std::vector<std::uint8_t>& block, int x, int y) {
        putBlock(screenView(state.pc), block, x, y);
    }

    // MOUTH counts painted columns. At 150 the block from mouth.pic is drawn, at 300 the mouth
    // captured from check.pic, and 301 restarts the count, so a cycle lasts 301 columns.
    void mouthStep() {
        if (MOUTH == 150) put(MOUTHO, 95, 64);
        if (MOUTH == 300) put(MOUTHC, 97, 64);
        if (MOUTH == 301) MOUTH = 0;
    }

    // Counts 1 to 249 draw the block from blink.pic, 250 draws nothing, and 251 to 1751 draw the
    // captured eyes; 1751 also resets the counter.
    void eyesStep() {
        if (blinkCounter < 250) put(BLINK, 76, 37);
        if (blinkCounter > 250) put(EYES, 78, 37);
        if (blinkCounter > 1750) blinkCounter = 0;
    }

    // One pixel column of the painting: its mouth and eyes steps follow.
    void countPixel() {
        MOUTH += 1;
        for (float at : {150.0f, 300.0f, 301.0f})
            if (MOUTH == at) mouthStep();
        blinkCounter += 1;
        if (blinkCounter < 250) eyesStep();
        if (blinkCounter > 250) eyesStep();
        if (blinkCounter > 1750) eyesStep();
    }

    void fadeAway() {
        Kernel& k = state.kernel;
        FADEOUT(k, 0, 0, 255, k.RGBPAL, k.PALMEM, "n");
    }
};

}  // namespace

void MEMCHECK(GameState& state) {
    platform::Pc& pc = state.pc;
    platform::Dos& dos = pc.dos();
    pc.video().setMode(0x13);
    LogoScene scene(state);
    dos.chdir("pics");
    loadImage(pc, "blink.pic", scene.BLINK);
    loadImage(pc, "mouth.pic", scene.MOUTHO);
    pc.console().cls();
    dos.chdir("..");
    LOADPAL(pc, "tavro.pal");
    dos.chdir("pics");
    loadImageToScreen(pc, "check.pic");
    // Both captures must come before the first mouth or eyes step draws over the picture. Their
    // corners (97, 64) and (78, 37) are the positions where the steps put the blocks back.
    getBlock(screenView(pc), 97, 64, 125, 85, scene.MOUTHC);
    getBlock(screenView(pc), 78, 37, 143, 56, scene.EYES);
    dos.chdir("..");
    CLEARINKEY(pc);
    dos.chdir("data");
    // The file below takes the fixed number 1 rather than a free one, so a file still holding that
    // number must be closed first.
    dos.closeAll();
    dos.open(1, "check.dat", platform::FileMode::Input);
    platform::ItemReader& colours = dos.file(1).items();
    for (int y = 59; y <= 170; ++y) {
        for (int x = 158; x <= 320; ++x) {
            // The file holds 163 numbers per row. Column 320 lies off the surface and draws
            // nothing, but its number must still be read to keep the next row aligned.
            const double c = colours.readNumber();
            // Each line fills its column from row y to the bottom, and the next row paints over
            // all but its top pixel. Row y thus keeps its own colours, and the rows below 170 keep
            // those of row 170.
            drawLine(screenView(pc), x, 200, x, y, platform::toInt16(c));
            scene.countPixel();
            if (!pc.keyboard().inkey().empty()) {
                scene.fadeAway();  // check.dat stays open; the next LOADPAL closes it
                return;
            }
        }
    }
    dos.closeAll();
    // The painting counts 112 * 163 = 18256 columns, which leaves MOUTH at 196 with the mouth.pic
    // block showing, so the captured mouth is put back. blinkCounter rests at 746, so the waiting
    // loop keeps redrawing the captured eyes.
    scene.put(scene.MOUTHC, 97, 64);
    while (pc.keyboard().inkey().empty()) scene.eyesStep();
    scene.fadeAway();
}

}  // namespace game
