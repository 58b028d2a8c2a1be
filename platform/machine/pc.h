// The PC the programs run on: screen, colour table, CRTC, keyboard, clocks, DOS, extended
// memory and the music driver, over interchangeable backends. Programs never talk to the host
// directly; they talk to this.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/xms.h"
#include "platform/machine/clock.h"
#include "platform/machine/crtc.h"
#include "platform/machine/dac.h"
#include "platform/machine/handover.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/pc_options.h"
#include "platform/machine/recorder.h"
#include "platform/machine/settings.h"
#include "platform/machine/video.h"
#include "platform/music/midi.h"

namespace platform {

class InputScript;

class Pc : private EventSink {
public:
    explicit Pc(PcOptions options);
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
    // Puts another music driver in place (tests record what the programs hand it).
    void replaceMidiDriver(std::unique_ptr<MidiDriver> driver) { midi_ = std::move(driver); }
    // How many keys typed on the host may wait for room in the BIOS buffer.
    static constexpr std::size_t hostKeyLimit = 512;
    const PcOptions& options() const { return options_; }

    // Called at every entry into the PC (poll, wait, port access): delivers host events and
    // input-script lines that are due, and shows the screen when a refresh period has passed.
    void service();
    // Shows the screen now (after a mode change, before a child program); unless `force`, only
    // when it differs from what was shown last.
    void presentNow(bool force = true);
    // Renders the current screen through the colour table and the CRTC displacement; the
    // text cursor is drawn when `withCursor` (the window shows it, screenshots do not).
    Picture render(bool withCursor = false) const;
    // The screen as a recording holds it: recordSize colour indices, text through the 8x8 font
    // with its lines doubled, mode 13h's pixels doubled both ways.
    // The cursor's blink is its phase at machine time `atNs` (-1: now).
    void renderIndexed(std::vector<std::uint8_t>& pixels, bool withCursor,
                       std::int64_t atNs = -1) const;
    // Whether a recording is going on, and into which file.
    const Recorder* recorder() const { return recorder_.get(); }
    // The current text screen for backends that draw text themselves.
    TextScreen textScreen() const;
    // Writes the screen as NAME.png (and NAME.txt in text mode) into the shots folder.
    void screenshot(const std::string& name);
    // What closing the window (or the script's "quit") does; the default ends the program
    // with status 0. A program sets its own way out here.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    // Blocks until a key is in the buffer, delivering events meanwhile.
    void waitForKey();
    Backend& backend() { return *backend_; }
    // Moves the screen to another backend (a program that prints only text to standard output
    // first can open its window just before it needs one).
    void useVideo(VideoKind kind);
    // Puts the screen on a backend made elsewhere (tests watch what the PC hands it, or
    // deliver host events through one of their own).
    void useBackend(std::unique_ptr<Backend> backend);
    // How many pictures were handed to the backend.
    std::int64_t presents() const { return presents_; }
    bool interactive() const;

private:
    friend class Clock;
    friend class Keyboard;
    friend class Dos;
    // One PC across programs (pc_handover.cpp, child_program.cpp).
    int runChild(const std::string& path, const std::vector<std::string>& arguments,
                 std::map<std::string, std::string> env, const std::string& folder);
    int waitForChild(int pid, int link);
    PcHandOver handOverState() const;
    // `tookBack`: a parent taking up what its child left (it keeps its printing colours).
    void takeOverScreen(const PcHandOver& state, bool tookBack);
    void takeOverKeyboard(const PcHandOver& state);
    void takeOverFromParent();
    void handBackToParent();
    void readParentLink();
    void announceScreen();
    void keyPressed(BiosKey key) override;
    void keyRepeated(BiosKey key) override;
    void closeRequested() override;
    void screenshotRequested() override;
    void fullscreenChosen(bool fullscreen) override;
    void scaleChosen(int scale) override;
    void rememberSettings(const HostSettings& settings);
    void runDueScript();
    void feedPendingKeys();
    void userScreenshot();
    void recordingToggled() override;
    void startRecording(const std::string& path);
    // The frames of the recording due by now: the screen as it is for the first, the rest the
    // same (the program drew nothing while the machine time passed them).
    void recordFrames();
    [[noreturn]] void scriptExhausted();
    bool keysCanCome() const;
    void keyTaken() { idle_.active = false; }
    void pollFoundNothing(std::int64_t pollNs);
    std::uint64_t screenFingerprint();
    void reportMachineTime();

    PcOptions options_;
    Clock clock_;
    Keyboard keyboard_;
    Dac dac_;
    Crtc crtc_;
    Video video_;
    Console console_;
    Dos dos_;
    Xms xms_;
    std::unique_ptr<MidiDriver> midi_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<InputScript> script_;
    std::vector<BiosKey> pendingKeys_;  // typed keys waiting for room in the BIOS buffer
    std::deque<BiosKey> hostKeys_;      // keys from the host's keyboard waiting likewise
    bool hostKeysOverflowed_ = false;
    // A headless run on the virtual clock polling for keys that can no longer come: the time
    // it has spent polling since it last showed something new, and the screens it has shown.
    struct Idle {
        bool active = false;
        std::int64_t pollingNs = 0;
        std::int64_t sampledNs = 0;
        std::unordered_set<std::uint64_t> seen;
    } idle_;
    std::vector<std::uint8_t> fingerprintBytes_;
    std::function<void()> closeHandler_;
    bool closePending_ = false;
    bool inService_ = false;
    // When the next present may be: a refresh after the last in machine time, and in host
    // time once a slow renderer has had its share. And how many there were.
    std::int64_t nextPresentHostNs_ = 0;
    std::int64_t nextPresentMachineNs_ = 0;
    std::int64_t presents_ = 0;
    // What the last present showed, so an unchanged screen is not shown again.
    std::vector<std::uint8_t> shownState_;
    std::vector<std::uint8_t> currentState_;
    // `withBlink`: the cursor's blink phase counts too (a present shows it; an idle check
    // looks past it), at machine time `atNs` (-1: now).
    void captureScreenState(std::vector<std::uint8_t>& state, bool withBlink = true,
                            std::int64_t atNs = -1) const;
    // The machine time at which service() next has something to do that depends on machine
    // time: the input script's next line (the end of a headless wait is decided at polls).
    std::int64_t nextDueNs() const;
    // When the next picture is due in a window (a long wait wakes for it), else never.
    std::int64_t nextPresentNs() const;
    std::int64_t lastEventsNs_ = -1'000'000'000;
    std::string shotsDir_;
    std::string scriptPath_;  // absolute, for a child to go on with
    bool tookOver_ = false;   // started from a parent's PC state, which it hands back
    bool screenAnnounced_ = false;
    bool parentWatches_ = false;
    bool closed_ = false;  // ended as closing the window does
    std::unique_ptr<Recorder> recorder_;
    std::optional<RecordingState> endedRecording_;  // a child's end of its parent's recording
    // The screen state of the recording's last frame, and the one being compared with it.
    std::vector<std::uint8_t> recordedState_;
    std::vector<std::uint8_t> recordState_;
};

}  // namespace platform
