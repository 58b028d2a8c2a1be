#include "platform/machine/pc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "image/font8x8.h"
#include "image/png.h"
#include "platform/host/host.h"
#include "platform/host/host_file.h"
#include "platform/host/png_file.h"
#include "platform/machine/input_script.h"

namespace platform {

namespace {

// The VGA's refresh in mode 13h and text modes: the picture is shown at most this often when
// the display does not say its own rate.
constexpr std::int64_t vgaRefreshNs = 1'000'000'000 / 70;
// A present normally costs a fraction of a millisecond and every picture is shown, up to the
// refresh. A renderer far slower than that (OpenGL rasterised in software into a large window)
// would otherwise take the program's processor: one whose present took more than
// slowPresentNs of the process's processor time (its renderer's threads included) gets at most
// one part in presentShare of it, the next present waiting (presentShare - 1) x that long.
constexpr std::int64_t slowPresentNs = 8'000'000;
constexpr std::int64_t presentShare = 8;
// A headless program on the virtual clock that polls the keyboard when no key can come any more
// (no input script, or a used-up one) is stopped once it has spent this much machine time
// polling without showing anything new, so a run never hangs.
constexpr std::int64_t scriptGraceNs = 600LL * 1'000'000'000;
// How often such a program's screen is looked at to see whether it still shows something new.
constexpr std::int64_t idleSampleNs = 250'000'000;
// Screens remembered while idle; a program that shows this many different ones is working.
constexpr std::size_t idleScreensKept = 1 << 16;

std::unique_ptr<Backend> makeBackend(const PcOptions& options) {
    BackendOptions backend;
    backend.title = options.program;
    backend.scale = options.scale;
    backend.fullscreen = options.fullscreen;
    backend.placement = options.placement;
    backend.screenshotPrefix = options.program;
    backend.windowId = options.windowId;
    backend.controllerKeys = controllerKeysFor(options.program, options.settings);
    switch (options.video) {
        case VideoKind::Window:
            return makeWindowBackend(backend);
        case VideoKind::Terminal:
            return makeTerminalBackend(backend);
        case VideoKind::Headless:
            break;
    }
    return makeHeadlessBackend();
}

std::int64_t processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t hostNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Pc::Pc(PcOptions options)
    : options_(std::move(options)),
      clock_(*this, options_.clock),
      keyboard_(*this),
      dac_(*this),
      crtc_(*this),
      video_(*this),
      console_(*this),
      dos_(*this),
      xms_(options_.xmsKb) {
    if (!options_.inputScript.empty()) {
        script_ = std::make_unique<InputScript>(InputScript::load(options_.inputScript));
        std::error_code error;
        scriptPath_ = std::filesystem::absolute(options_.inputScript, error).string();
    }
    shotsDir_ = options_.shotsDir.empty() ? dos_.currentFolder() : options_.shotsDir;
    if (!shotsDir_.empty() && shotsDir_.front() != '/')
        shotsDir_ = dos_.currentFolder() + "/" + shotsDir_;
    if (!options_.startFolder.empty()) dos_.chdir(options_.startFolder);
    // The audio device opens only when a program hands the driver a tune; music rendered into
    // a file beside a recording starts with the recording, whether or not there is music.
    const bool besideRecording = !options_.record.empty() && options_.handOverFd < 0 &&
                                 options_.audio.kind == AudioKind::Wav;
    if (besideRecording) options_.audio.wavStartNs = clock_.nowNs();
    midi_ = makeDeferredMidiDriver(options_.audio);
    if (besideRecording) midi_->prepare();
    // The PC always has its sound card, set up by its driver, whether or not the host can make
    // its music heard; a BLASTER the user set, even an empty one, is theirs.
    if (!std::getenv("BLASTER")) dos_.setEnviron("BLASTER", "A220 I5 D1 H5 T6");
    dac_.loadDefault(0x03);
    crtc_.reset(0x03);
    if (clock_.kind() == ClockKind::Virtual && options_.startNs > 0)
        clock_.virtualNs_ = options_.startNs;
    // The hand-over belongs to this program; its own children get theirs from Dos::shell.
    // A recording goes on in a child through the hand-over, not as a file of its own.
    for (const char* name : {"TAVRO_MACHINE_NS", "TAVRO_MACHINE_FD", "TAVRO_PC_FD",
                             "TAVRO_PC_LINK_FD", "TAVRO_WINDOW_ID", "TAVRO_RECORD"})
        dos_.env_.erase(name);
    takeOverFromParent();
    if (!recorder_ && !options_.record.empty()) startRecording(options_.record);
    backend_ = makeBackend(options_);
    announceScreen();
}

Pc::~Pc() {
    // The recording ends with the frame of the last refresh the run reached.
    if (recorder_) recordFrames();
    if (midi_) {
        midi_->advanceTo(clock_.nowNs());  // the music rendered up to the end of the run
        midi_->shutdown();
    }
    dos_.closeAll();
    std::fflush(stdout);
    handBackToParent();
    recorder_.reset();
    reportMachineTime();
}

// Tells the parent program the machine time this run ended at, so its clock goes on from there.
// Only a pipe is written to: a descriptor number that came from elsewhere is left alone.
void Pc::reportMachineTime() {
    const int fd = options_.endTimeFd;
    if (fd < 0 || clock_.kind() != ClockKind::Virtual) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    const std::string line = std::to_string(clock_.nowNs()) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

void Pc::useBackend(std::unique_ptr<Backend> backend) {
    backend_ = std::move(backend);
    shownState_.clear();
    presentNow();
}

void Pc::useVideo(VideoKind kind) {
    if (kind == options_.video && backend_) return;
    options_.video = kind;
    backend_.reset();
    backend_ = makeBackend(options_);
    announceScreen();
    presentNow();
}

bool Pc::interactive() const {
    return backend_ && backend_->interactive();
}

void Pc::service() {
    if (inService_ || !backend_) return;
    inService_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inService_};
    if (backend_->interactive()) {
        // Host events are fetched and the screen shown every few milliseconds of host time:
        // the PC is entered far more often (every colour-table port access, every poll).
        const std::int64_t host = hostNowNs();
        if (host - lastEventsNs_ >= 4'000'000) {
            lastEventsNs_ = host;
            backend_->pollEvents(*this);
            readParentLink();
        }
        if (host >= nextPresentHostNs_ && clock_.nowNs() >= nextPresentMachineNs_)
            presentNow(false);
    }
    if (recorder_ && clock_.nowNs() >= recorder_->nextFrameNs()) recordFrames();
    runDueScript();
    feedPendingKeys();
    midi_->advanceTo(clock_.nowNs());
    if (closePending_) {
        closePending_ = false;
        closed_ = true;
        inService_ = false;
        if (closeHandler_) closeHandler_();
        throw ProgramExit{0};
    }
}

std::int64_t Pc::nextDueNs() const {
    if (script_ && !script_->done()) return script_->peek().timeNs;
    return std::numeric_limits<std::int64_t>::max();
}

std::int64_t Pc::nextPresentNs() const {
    if (!backend_ || !backend_->interactive()) return std::numeric_limits<std::int64_t>::max();
    return nextPresentMachineNs_;
}

// Everything the picture depends on: the mode, video memory or text cells, the colour table,
// the CRTC displacement and the cursor with its blink phase.
void Pc::captureScreenState(std::vector<std::uint8_t>& state, bool withBlink,
                            std::int64_t atNs) const {
    state.clear();
    state.push_back(static_cast<std::uint8_t>(video_.mode()));
    if (video_.mode() == 0x13) {
        state.insert(state.end(), video_.vram(), video_.vram() + 64000);
        state.push_back(crtc_.reg(8));
        state.push_back(crtc_.reg(9));
    } else {
        const auto* cells = reinterpret_cast<const std::uint8_t*>(video_.cells());
        state.insert(state.end(), cells, cells + Video::textColumns * Video::textRows * 2);
        state.push_back(static_cast<std::uint8_t>(video_.cursorRow()));
        state.push_back(static_cast<std::uint8_t>(video_.cursorColumn()));
        const std::int64_t at = atNs < 0 ? clock_.nowNs() : atNs;
        const int phase = withBlink ? 1 + static_cast<int>(at / cursorBlinkNs % 2) : 1;
        state.push_back(video_.cursorVisible() ? static_cast<std::uint8_t>(phase) : 0);
    }
    state.insert(state.end(), dac_.levels().begin(), dac_.levels().end());
}

// A picture is shown at most once per display refresh of machine time (which is the host's
// time on the real clock), and only when it differs from what was shown last.
void Pc::presentNow(bool force) {
    if (!backend_ || !backend_->interactive()) return;
    const std::int64_t refresh = backend_->refreshNs() > 0 ? backend_->refreshNs() : vgaRefreshNs;
    // The refresh keeps its cadence: a present that comes a little after its time (at the
    // program's next entry into the PC) does not push the ones after it back.
    const std::int64_t now = clock_.nowNs();
    const bool onTime = now >= nextPresentMachineNs_ && now < nextPresentMachineNs_ + refresh;
    nextPresentMachineNs_ = onTime ? nextPresentMachineNs_ + refresh : now + refresh;
    captureScreenState(currentState_);
    if (!force && currentState_ == shownState_) return;
    shownState_.swap(currentState_);
    const Picture picture = render(true);
    const std::int64_t startCpu = processCpuNs();
    backend_->present(picture, textScreen());
    ++presents_;
    // On the virtual clock presents follow machine time alone, so a run shows the same. Host
    // time spent waiting (for a vsync, for the display server) costs the program nothing.
    const std::int64_t took = processCpuNs() - startCpu;
    nextPresentHostNs_ = clock_.kind() == ClockKind::Real && took > slowPresentNs
                             ? hostNowNs() + (presentShare - 1) * took
                             : 0;
}

void Pc::runDueScript() {
    while (script_ && !script_->done() && script_->peek().timeNs <= clock_.nowNs()) {
        const ScriptLine line = script_->peek();
        script_->pop();
        switch (line.kind) {
            case ScriptLine::Kind::Keys:
                pendingKeys_.insert(pendingKeys_.end(), line.keys.begin(), line.keys.end());
                break;
            case ScriptLine::Kind::Shot:
                screenshot(line.name);
                break;
            case ScriptLine::Kind::Quit:
                closePending_ = true;
                break;
        }
    }
}

void Pc::feedPendingKeys() {
    // Nothing waits almost always: this runs at every port access and item read.
    if (!pendingKeys_.empty()) {
        std::size_t fed = 0;
        while (fed < pendingKeys_.size() && keyboard_.push(pendingKeys_[fed])) ++fed;
        pendingKeys_.erase(pendingKeys_.begin(),
                           pendingKeys_.begin() + static_cast<std::ptrdiff_t>(fed));
        if (!pendingKeys_.empty()) return;
    }
    while (!hostKeys_.empty() && keyboard_.push(hostKeys_.front())) hostKeys_.pop_front();
    if (hostKeys_.empty()) hostKeysOverflowed_ = false;
}

// The BIOS buffer holds 15 keys; what the user types or pastes beyond them waits here, in
// order, and moves in as the program reads keys.
void Pc::keyPressed(BiosKey key) {
    if (pendingKeys_.empty() && hostKeys_.empty() && keyboard_.push(key)) return;
    if (hostKeys_.size() >= hostKeyLimit) {
        if (!hostKeysOverflowed_) {
            warn("too many keys typed ahead; dropping keys");
        }
        hostKeysOverflowed_ = true;
        return;
    }
    hostKeys_.push_back(key);
}

// A held key's repeats go straight into the BIOS buffer or nowhere: one that would have to
// wait (the buffer full, or keys queued before it) is dropped, as the BIOS did.
void Pc::keyRepeated(BiosKey key) {
    if (pendingKeys_.empty() && hostKeys_.empty()) keyboard_.push(key);
}
void Pc::closeRequested() {
    closePending_ = true;
}
void Pc::screenshotRequested() {
    userScreenshot();
}

// F11: a numbered recording in the user's videos folder, or the end of the one going on.
void Pc::recordingToggled() {
    if (recorder_) {
        recordFrames();
        const std::string path = recorder_->path();
        // A recording the parent started ends in the parent too, at the counts left here.
        if (tookOver_ && !endedRecording_) {
            endedRecording_ = recorder_->handOver();
            endedRecording_->ended = true;
        }
        recorder_.reset();
        warn("recording saved to " + path);
        return;
    }
    namespace fs = std::filesystem;
    std::string videos = videosFolder();
    if (videos.empty()) videos = dos_.currentFolder();
    if (!makeUserFolder(videos)) return;
    std::error_code ec;
    for (int n = 1; n < 100000; ++n) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%04d.fli", options_.program.c_str(), n);
        const fs::path path = fs::path(videos) / file;
        if (fs::exists(path, ec)) continue;
        startRecording(path.string());
        if (recorder_) warn("recording to " + path.string() + " (F11 stops)");
        return;
    }
}

void Pc::startRecording(const std::string& path) {
    recorder_ = Recorder::create(path, clock_.nowNs(), true);
    recordedState_.clear();
    if (recorder_) recordFrames();
}

void Pc::recordFrames() {
    const std::int64_t now = clock_.nowNs();
    // A text cursor blinks on through a long wait: each blink phase is looked at on its own.
    const bool blinking = !video_.graphics() && video_.cursorVisible();
    while (recorder_->framesDueBy(now) > 0) {
        const std::int64_t at = recorder_->nextFrameNs();
        captureScreenState(recordState_, true, at);
        if (recordedState_.empty() || recordState_ != recordedState_) {
            flic::Frame frame;
            renderIndexed(frame.pixels, true, at);
            frame.palette = dac_.levels();
            recorder_->add(std::move(frame));
            recordedState_.swap(recordState_);
        } else {
            recorder_->repeat(1);
        }
        const std::int64_t phaseEnds = (at / cursorBlinkNs + 1) * cursorBlinkNs - 1;
        recorder_->repeat(recorder_->framesDueBy(blinking ? std::min(now, phaseEnds) : now));
    }
}

void Pc::fullscreenChosen(bool fullscreen) {
    HostSettings next = options_.settings;
    next.fullscreen = fullscreen;
    rememberSettings(next);
}

void Pc::scaleChosen(int scale) {
    HostSettings next = options_.settings;
    next.scale = scale;
    rememberSettings(next);
}

// The window's choices go back to the settings file for the next start, when they change.
void Pc::rememberSettings(const HostSettings& settings) {
    if (options_.settingsPath.empty() || settings == options_.settings) return;
    // The player's first start of an installed copy may come before the game made the folder.
    const auto slash = options_.settingsPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0 &&
        !makeUserFolder(options_.settingsPath.substr(0, slash)))
        return;
    if (writeSettings(options_.settingsPath, settings)) options_.settings = settings;
}

void Pc::waitForKey() {
    if (keyboard_.head() != keyboard_.tail()) return;
    if (!pendingKeys_.empty() || !hostKeys_.empty()) {
        feedPendingKeys();
        return;
    }
    const bool scripted = script_ && !script_->done();
    if (clock_.kind() == ClockKind::Virtual && !backend_->interactive()) {
        if (!scripted) scriptExhausted();
        clock_.waitUntil(script_->peek().timeNs);
        return;
    }
    if (clock_.kind() == ClockKind::Virtual && scripted) {
        // A window with a virtual clock: scripted keys come at once, the user's as typed.
        backend_->pollEvents(*this);
        if (keyboard_.head() == keyboard_.tail()) clock_.waitUntil(script_->peek().timeNs);
        return;
    }
    if (!backend_->interactive() && !scripted) scriptExhausted();
    std::int64_t waitNs = 10'000'000;
    if (scripted)
        waitNs =
            std::min(waitNs, std::max<std::int64_t>(0, script_->peek().timeNs - clock_.nowNs()));
    if (waitNs >= 1'000'000)
        clock_.wait(waitNs);
    else
        clock_.wait(1'000'000);
}

void Pc::scriptExhausted() {
    std::fflush(stdout);
    std::fprintf(stderr, "input script exhausted\n");
    throw ProgramExit{3};
}

// Whether a key can still reach the program: from the user, or from the input script.
bool Pc::keysCanCome() const {
    return clock_.kind() != ClockKind::Virtual || !backend_ || backend_->interactive() ||
           (script_ && !script_->done()) || !pendingKeys_.empty() || !hostKeys_.empty();
}

// A poll that found the buffer empty, and what it cost. A headless program on the virtual
// clock that polls when no key can come any more is waiting for one with nothing else to do
// once its screen stops showing anything new: a still picture, or the same few pictures over
// and over (a blinking pair, a colour cycle, a looping animation). When the machine time it
// has spent in such polls reaches the grace time it ends as a blocking wait does. A program
// still drawing new pictures (an animation playing through) is working, and so is one whose
// time goes mostly into other work (walking a map off the screen) with a poll now and then.
void Pc::pollFoundNothing(std::int64_t pollNs) {
    if (keysCanCome()) {
        idle_.active = false;
        return;
    }
    const std::int64_t now = clock_.nowNs();
    if (!idle_.active) {
        idle_.active = true;
        idle_.pollingNs = 0;
        idle_.sampledNs = now - idleSampleNs;
        idle_.seen.clear();
    }
    if (now - idle_.sampledNs >= idleSampleNs) {
        idle_.sampledNs = now;
        if (idle_.seen.size() >= idleScreensKept) idle_.seen.clear();
        if (idle_.seen.insert(screenFingerprint()).second) idle_.pollingNs = 0;
    }
    idle_.pollingNs += pollNs;
    if (idle_.pollingNs >= scriptGraceNs) scriptExhausted();
}

// A hash of what the screen shows (the cursor's blink left out).
std::uint64_t Pc::screenFingerprint() {
    captureScreenState(fingerprintBytes_, false);
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(fingerprintBytes_.data()), fingerprintBytes_.size()));
}

namespace {

std::string textDump(const Video& video) {
    std::string out;
    for (int row = 0; row < Video::textRows; ++row) {
        std::string line;
        for (int column = 0; column < Video::textColumns; ++column) {
            line += static_cast<char>(video.cells()[row * Video::textColumns + column] & 0xFF);
        }
        out += image::cp437ToUtf8(line) + "\n";
    }
    return out;
}

}  // namespace

void Pc::screenshot(const std::string& name) {
    const std::string base = shotsDir_ + "/" + name;
    if (const int error = storePng(base + ".png", render(false)))
        warn("cannot write " + base + ".png (" + hostErrorText(error) + ")");
    if (!video_.graphics()) {
        if (const int error = replaceFile(base + ".txt", textDump(video_)))
            warn("cannot write " + base + ".txt (" + hostErrorText(error) + ")");
    }
}

// F12: a numbered PNG in the user's screenshot folder. A number is taken only by a saved
// picture: any entry of that name (a dangling link too) is passed over and never written
// through, and a picture that cannot be saved leaves no file, so the next one gets the number.
void Pc::userScreenshot() {
    namespace fs = std::filesystem;
    std::string pictures = picturesFolder();
    if (pictures.empty()) pictures = dos_.currentFolder();
    const fs::path folder = fs::path(pictures) / "Screenshots";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const Picture picture = render(false);
    for (int n = 1; n < 100000; ++n) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%04d.png", options_.program.c_str(), n);
        const fs::path path = folder / file;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) continue;
        const int error = storePng(path.string(), picture, true);
        if (error == EEXIST) continue;  // taken meanwhile by another program
        if (error == 0)
            warn("screenshot saved to " + path.string());
        else
            warn("cannot save a screenshot in " + folder.string() + " (" + hostErrorText(error) +
                 ")");
        return;
    }
    warn("cannot save a screenshot in " + folder.string() + " (every number is taken)");
}

}  // namespace platform
