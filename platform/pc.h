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

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/handover.h"
#include "platform/midi.h"
#include "platform/recorder.h"
#include "platform/settings.h"
#include "platform/xms.h"

namespace platform {

class Pc;
class InputScript;

enum class VideoKind { Window, Terminal, Headless };

// The text cursor is shown and hidden every 16 refreshes of the 70 Hz display, as on a VGA.
inline constexpr std::int64_t cursorBlinkNs = 16 * 1'000'000'000LL / 70;
enum class ClockKind { Real, Virtual };

struct PcOptions {
    std::string program = "tavro";  // window title and screenshot prefix
    VideoKind video = VideoKind::Headless;
    ClockKind clock = ClockKind::Virtual;
    std::string inputScript;  // TAVRO_INPUT
    std::string shotsDir;     // TAVRO_SHOTS ("" = the current folder at start)
    std::string record;       // TAVRO_RECORD, a recording of the whole run ("" = none)
    AudioOptions audio{AudioKind::None, "", ""};
    int scale = 0;            // TAVRO_SCALE
    bool fullscreen = false;  // TAVRO_FULLSCREEN
    std::string placement;    // TAVRO_WINDOW, the geometry of a parent's window
    int xmsKb = 65536;        // TAVRO_XMS_KB
    std::string startFolder;  // the DOS current folder at start ("" = the process's)
    // The host settings file the window's choices are written back to ("" = none), and what
    // it held at start.
    std::string settingsPath;
    HostSettings settings;
    // Virtual clock only: the machine time the run starts at (a parent program's, handed down
    // in TAVRO_MACHINE_NS) and the file descriptor the end time is written to (TAVRO_MACHINE_FD).
    std::int64_t startNs = 0;
    int endTimeFd = -1;
    // A child program of ours: the parent's X window to draw in (TAVRO_WINDOW_ID, "" for a
    // window of its own), the file with the parent's PC state (TAVRO_PC_FD) and the link that
    // brings the keys typed in the parent's window (TAVRO_PC_LINK_FD), or -1.
    std::string windowId;
    int handOverFd = -1;
    int linkFd = -1;
    // The folder the command interpreter finds programs in ("" = the running program's own).
    std::string programFolder;
};

// Options from the host settings in `settingsPath` ("" for none) and the TAVRO_ environment
// variables, which override them; `defaultVideo` applies when TAVRO_VIDEO is not set.
// Unknown values are reported on stderr and the default is used.
PcOptions optionsFrom(const std::string& program, VideoKind defaultVideo,
                      const std::string& settingsPath);
// optionsFrom() with the running program's settings file (platform/host.h).
PcOptions optionsFromEnvironment(const std::string& program, VideoKind defaultVideo);
// Reads TAVRO_MACHINE_NS and TAVRO_MACHINE_FD, which a parent program on the virtual clock
// hands its child (Dos::shell); malformed values are ignored.
void machineTimeFromEnvironment(PcOptions& options);
// Reads TAVRO_PC_FD, TAVRO_PC_LINK_FD and TAVRO_WINDOW_ID, which a parent hands its child.
void handOverFromEnvironment(PcOptions& options);

// ---------------------------------------------------------------------------------------------
// Machine time. Waits advance it; so do the operations whose cost gave the original its pace
// (platform/cost.h). `real`: machine time follows the steady clock and costs are paid by
// sleeping. `virtual`: time advances only by waits and costs.
class Clock {
public:
    std::int64_t nowNs() const;
    // The BIOS timer-tick count (about 18.2 per second) and its low byte at 0040:006Ch.
    std::uint32_t biosTicks() const;
    std::uint8_t tickByte() const { return static_cast<std::uint8_t>(biosTicks()); }
    // Machine time of the start of BIOS tick `tick`.
    std::int64_t tickStartNs(std::uint32_t tick) const;
    // The real-time clock's periodic count, 1024 per second since start.
    std::uint64_t rtcTicks() const;
    // Spends `ns` of machine time (sleeping in real mode, while the screen stays shown).
    void wait(std::int64_t ns);
    void waitUntil(std::int64_t machineNs);
    // Charges the cost of an operation.
    void charge(std::int64_t ns);
    // Charges `count` operations of `ns` each as that many charge calls would, entering the PC
    // only when something falls due between them.
    void chargeRepeated(std::int64_t count, std::int64_t ns);
    // How many of `most` operations of `ns` each can be charged in one step from now before
    // the PC has something due (0: the next one must be charged alone).
    std::int64_t quietCharges(std::int64_t ns, std::int64_t most) const;
    ClockKind kind() const { return kind_; }

private:
    friend class Pc;
    explicit Clock(Pc& pc, ClockKind kind);
    std::int64_t hostNs() const;
    void settle();
    Pc& pc_;
    ClockKind kind_;
    std::int64_t startHostNs_ = 0;
    std::int64_t virtualNs_ = 0;
    // Real mode: costs charged since syncHostNs_ that are not paid yet.
    std::int64_t syncHostNs_ = 0;
    std::int64_t debtNs_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The BIOS type-ahead buffer: 15 keys of ASCII code + scan code between head and tail
// pointers in the BIOS data area (0040:001Ah and 0040:001Ch, offsets 1Eh..3Dh).
class Keyboard {
public:
    static constexpr std::uint16_t bufferStart = 0x1E;
    static constexpr std::uint16_t bufferEnd = 0x3E;
    static constexpr int capacity = 15;

    // Whether a key is waiting (INT 16h AH=01h). Charges a keyboard poll.
    bool keyWaiting();
    // Reads a key without waiting (removes it), or nothing. Charges a keyboard poll.
    std::optional<BiosKey> poll();
    // Reads a key without waiting and without charging a poll (for a loop whose own cost
    // already stands for its keyboard checks).
    std::optional<BiosKey> read() { return take(); }
    // INKEY$: "" when no key waits, one character, or a zero byte and the scan code.
    std::string inkey();
    // Waits for a key and reads it (INT 16h AH=00h).
    BiosKey waitKey();
    // The head and tail words; the buffer is empty when they are equal.
    std::uint16_t head() const { return head_; }
    std::uint16_t tail() const { return tail_; }
    void setHead(std::uint16_t head);
    void setTail(std::uint16_t tail);
    // Puts a key at the tail as the keyboard interrupt does; false when the buffer is full.
    bool push(BiosKey key);

private:
    friend class Pc;
    explicit Keyboard(Pc& pc) : pc_(pc) {}
    std::optional<BiosKey> take();
    static std::uint16_t next(std::uint16_t p) { return p + 2 >= bufferEnd ? bufferStart : p + 2; }
    Pc& pc_;
    std::uint16_t head_ = bufferStart;
    std::uint16_t tail_ = bufferStart;
    std::array<BiosKey, 16> slots_{};
};

// ---------------------------------------------------------------------------------------------
// The colour table (DAC): 256 entries of 6-bit red, green, blue behind ports 3C7h (read
// index), 3C8h (write index) and 3C9h (data), with the auto-advance after each triple.
class Dac {
public:
    void setReadIndex(std::uint8_t index);   // OUT 3C7h
    void setWriteIndex(std::uint8_t index);  // OUT 3C8h
    void writeData(std::uint8_t level);      // OUT 3C9h; the low 6 bits are kept
    std::uint8_t readData();                 // IN 3C9h
    // Levels through 3C9h in turn, as that many writeData or readData calls: the same cost and
    // the same result, with the PC entered once for a run of them rather than at each (and
    // still at every moment something falls due in between, such as an input-script line).
    void writeLevels(std::span<const std::uint8_t> levels);
    void readLevels(std::span<std::uint8_t> levels);
    // The whole table, three levels per entry, for rendering (no port cost).
    const std::array<std::uint8_t, 768>& levels() const { return levels_; }
    void loadDefault(int mode);  // the BIOS palette of a mode

private:
    friend class Pc;
    explicit Dac(Pc& pc) : pc_(pc) {}
    Pc& pc_;
    std::array<std::uint8_t, 768> levels_{};
    std::uint8_t readIndex_ = 0, writeIndex_ = 0;
    int readComponent_ = 0, writeComponent_ = 0;
};

// CRTC registers 8 (preset row scan) and 9 (maximum scan line) behind ports 3D4h/3D5h. They
// displace the presented picture; video memory is unchanged.
class Crtc {
public:
    void select(std::uint8_t index);  // OUT 3D4h
    void write(std::uint8_t value);   // OUT 3D5h
    std::uint8_t read();              // IN 3D5h
    std::uint8_t reg(int index) const { return regs_[index & 31]; }
    void reset(int mode);

private:
    friend class Pc;
    explicit Crtc(Pc& pc) : pc_(pc) {}
    Pc& pc_;
    std::uint8_t index_ = 0;
    std::array<std::uint8_t, 32> regs_{};
};

// ---------------------------------------------------------------------------------------------
// Video memory and the BIOS modes 03h (80x25 colour text), 12h (640x480x16, switched through
// only) and 13h (320x200x256, 64000 bytes at A000h).
class Video {
public:
    static constexpr int textColumns = 80;
    static constexpr int textRows = 25;

    void setMode(int mode);             // INT 10h AH=00h: clears the screen and resets colours
    int mode() const { return mode_; }  // the byte at 0040:0049h
    bool graphics() const { return mode_ == 0x13 || mode_ == 0x12; }
    // Mode 13h memory: 64000 bytes, pixel (x, y) at y * 320 + x.
    std::uint8_t* vram() { return vram_.data(); }
    const std::uint8_t* vram() const { return vram_.data(); }
    // Text cells: low byte character, high byte attribute.
    std::uint16_t* cells() { return cells_.data(); }
    const std::uint16_t* cells() const { return cells_.data(); }
    std::uint16_t& cell(int row, int column) { return cells_[row * textColumns + column]; }
    void setCursor(int row, int column) {
        cursorRow_ = row;
        cursorColumn_ = column;
    }
    int cursorRow() const { return cursorRow_; }  // 0-based
    int cursorColumn() const { return cursorColumn_; }
    void showCursor(bool visible) { cursorVisible_ = visible; }
    bool cursorVisible() const { return cursorVisible_; }
    // Draws one character of the 8x8 font at pixel (x, y) of the 13h screen.
    void drawGlyph8(int x, int y, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg);

private:
    friend class Pc;
    explicit Video(Pc& pc);
    Pc& pc_;
    int mode_ = 0x03;
    std::vector<std::uint8_t> vram_;
    std::vector<std::uint16_t> cells_;
    int cursorRow_ = 0, cursorColumn_ = 0;
    bool cursorVisible_ = true;
};

// ---------------------------------------------------------------------------------------------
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
    // One PC across programs (platform/handover.cpp).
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
