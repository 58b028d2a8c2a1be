// The PC the programs run on: screen, colour table, CRTC, keyboard, clocks, DOS, extended
// memory and the music driver, over interchangeable backends. Programs never talk to the host
// directly; they talk to this. The Pc composes the devices (machine/), DOS (dos/), the music
// driver and a backend with the host-side parts that live behind it in this room: the input
// script, screenshots, presents, the recording, the settings and one PC across programs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/program_starter.h"
#include "platform/dos/xms.h"
#include "platform/machine/clock.h"
#include "platform/machine/crtc.h"
#include "platform/machine/dac.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/scan_out.h"
#include "platform/machine/video.h"
#include "platform/music/midi.h"
#include "platform/pc/pc_options.h"

namespace platform {

class Recorder;
struct PcHandOver;

class Pc : private ClockHooks, private KeyboardHooks, private VideoHooks, private EventSink {
public:
    // `midi`: the music driver, when not the one `options.audio` asks for (tests record what
    // the programs hand it).
    explicit Pc(PcOptions options, std::unique_ptr<MidiDriver> midi = nullptr);
    ~Pc() override;
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    Clock& clock() { return clock_; }
    Keyboard& keyboard() { return keyboard_; }
    Dac& dac() { return dac_; }
    Crtc& crtc() { return crtc_; }
    Video& video() { return video_; }
    Console& console() { return console_; }
    Dos& dos() { return dos_; }
    Xms& xms() { return xms_; }
    MidiDriver& midi() { return *midi_; }
    // How many keys typed on the host may wait for room in the BIOS buffer.
    static constexpr std::size_t hostKeyLimit = 512;
    const PcOptions& options() const { return options_; }

    // Called at every entry into the PC (poll, wait, port access): delivers host events and
    // input-script lines that are due, and shows the screen when a refresh period has passed.
    void service() override;
    // Shows the screen now (after a mode change, before a child program); unless `force`, only
    // when it differs from what was shown last.
    void presentNow(bool force = true);
    // Renders the current screen through the colour table and the CRTC displacement; the
    // text cursor is drawn when `withCursor` (the window shows it, screenshots do not).
    Picture render(bool withCursor = false) const;
    // The screen as a recording holds it: ScanOut's indexed size, text through the 8x8 font
    // with its lines doubled, mode 13h's pixels doubled both ways.
    // The cursor's blink is its phase at machine time `atNs` (-1: now).
    void renderIndexed(std::vector<std::uint8_t>& pixels, bool withCursor,
                       std::int64_t atNs = -1) const;
    // Whether a recording is going on, and into which file.
    const Recorder* recorder() const;
    // The current text screen for backends that draw text themselves.
    TextScreen textScreen() const { return scanOut_.textScreen(); }
    // Writes the screen as NAME.png (and NAME.txt in text mode) into the shots folder.
    void screenshot(const std::string& name);
    // What closing the window (or the script's "quit") does; the default ends the program
    // with status 0. A program sets its own way out here.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    // Blocks until a key is in the buffer, delivering events meanwhile.
    void waitForKey() override;
    Backend& backend() { return *backend_; }
    // Moves the screen to another backend (a program that prints only text to standard output
    // first can open its window just before it needs one).
    void useVideo(VideoKind kind);
    // Puts the screen on a backend made elsewhere (tests watch what the PC hands it, or
    // deliver host events through one of their own).
    void useBackend(std::unique_ptr<Backend> backend);
    // Puts another way of starting the command interpreter's programs in place (by default
    // a process of its own that takes this PC over: child_program.h).
    void useProgramStarter(std::unique_ptr<ProgramStarter> starter);
    // How many pictures were handed to the backend.
    std::int64_t presents() const;
    bool interactive() const;

private:
    // The host-side parts (pc_parts.h).
    struct Parts;

    // Entering the PC, as the devices see it.
    std::int64_t nextDueNs() const override;
    void sleepHost(std::int64_t ns) override;
    void keyTaken() override;
    void pollFoundNothing(std::int64_t pollNs) override;
    void modeChanged() override;
    // What the backend reports.
    void keyPressed(BiosKey key) override;
    void keyRepeated(BiosKey key) override;
    void closeRequested() override;
    void screenshotRequested() override;
    void recordingToggled() override;
    void fullscreenChosen(bool fullscreen) override;
    void scaleChosen(int scale) override;

    void runDueScript();
    // An interactive backend's part of service(): host events, and the picture when due.
    void serveBackend();
    // When the next picture is due in a window (a long wait wakes for it), else never.
    std::int64_t nextPresentNs() const;
    [[noreturn]] void scriptExhausted();
    bool keysCanCome() const;

    // One PC across programs (pc_handover.cpp): the state a child takes over, and what this
    // program takes over from its parent at its start or from its child at the child's end.
    PcHandOver handOverState() const;
    // `tookBack`: a parent taking up what its child left (it keeps its printing colours).
    void takeOverScreen(const PcHandOver& state, bool tookBack);
    void takeOverKeyboard(const PcHandOver& state);
    void takeOverFromParent();
    void handBackToParent();

    PcOptions options_;
    Clock clock_;
    Keyboard keyboard_;
    Dac dac_;
    Crtc crtc_;
    Video video_;
    ScanOut scanOut_;
    Console console_;
    Dos dos_;
    Xms xms_;
    std::unique_ptr<MidiDriver> midi_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Parts> parts_;
    std::function<void()> closeHandler_;
    bool closePending_ = false;
    bool inService_ = false;
    bool closed_ = false;  // ended as closing the window does
    std::int64_t lastEventsNs_ = -1'000'000'000;
};

}  // namespace platform
