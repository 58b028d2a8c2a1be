#include "platform/pc.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/font8x8.h"
#include "platform/input_script.h"
#include "platform/png.h"

namespace platform {

namespace {

// The VGA's refresh in mode 13h and text modes: the picture is shown at most this often when
// the display does not say its own rate.
constexpr std::int64_t vgaRefreshNs = 1'000'000'000 / 70;
// A renderer that takes long to show a picture (software rasterising into a large window) is
// given at most one part in presentShare of the host's time and of a processor: after a
// present that took T (the longer of the time passed and the processor time the process
// spent, its renderer's threads included), the next waits (presentShare - 1) x T. A display
// driven by a graphics card is not slowed by this; its refresh comes first.
constexpr std::int64_t presentShare = 8;
// After the input script's last line, a program that keeps polling (rather than waiting for a
// key) in virtual time is stopped once this much machine time has passed, so a test never hangs.
constexpr std::int64_t scriptGraceNs = 600LL * 1'000'000'000;

std::unique_ptr<Backend> makeBackend(const PcOptions& options) {
    BackendOptions backend;
    backend.title = options.program;
    backend.scale = options.scale;
    backend.fullscreen = options.fullscreen;
    backend.placement = options.placement;
    backend.screenshotPrefix = options.program;
    switch (options.video) {
        case VideoKind::Window: return makeWindowBackend(backend);
        case VideoKind::Terminal: return makeTerminalBackend(backend);
        case VideoKind::Headless: break;
    }
    return makeHeadlessBackend();
}

std::int64_t processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t hostNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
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
    if (!options_.inputScript.empty()) script_ = std::make_unique<InputScript>(InputScript::load(options_.inputScript));
    shotsDir_ = options_.shotsDir.empty() ? dos_.currentFolder() : options_.shotsDir;
    midi_ = makeMidiDriver(options_.audio);
    // The sound card the programs find in their environment, as its driver set it up.
    if (midi_->canPlay() && dos_.environ("BLASTER").empty()) dos_.setEnviron("BLASTER", "A220 I5 D1 H5 T6");
    dac_.loadDefault(0x03);
    crtc_.reset(0x03);
    backend_ = makeBackend(options_);
}

Pc::~Pc() {
    if (midi_) {
        midi_->advanceTo(clock_.nowNs());  // the music rendered up to the end of the run
        midi_->shutdown();
    }
    dos_.closeAll();
    std::fflush(stdout);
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
    presentNow();
}

bool Pc::interactive() const { return backend_ && backend_->interactive(); }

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
        }
        if (host >= nextPresentHostNs_ && clock_.nowNs() >= nextPresentMachineNs_)
            presentNow(false);
    }
    runDueScript();
    feedPendingKeys();
    midi_->advanceTo(clock_.nowNs());
    if (closePending_) {
        closePending_ = false;
        inService_ = false;
        if (closeHandler_) closeHandler_();
        throw ProgramExit{0};
    }
    // A program that keeps polling after the input script's last line, with nobody to press a
    // key, is stopped once the grace time has passed.
    if (script_ && script_->done() && pendingKeys_.empty() && clock_.kind() == ClockKind::Virtual &&
        !backend_->interactive() && clock_.nowNs() > lastScriptNs_ + scriptGraceNs) {
        inService_ = false;
        scriptExhausted();
    }
}

std::int64_t Pc::nextDueNs() const {
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    if (!script_) return never;
    if (!script_->done()) return script_->peek().timeNs;
    // The grace time ends at the first entry after lastScriptNs_ + scriptGraceNs.
    if (clock_.kind() == ClockKind::Virtual && !interactive())
        return lastScriptNs_ + scriptGraceNs + 1;
    return never;
}

// Everything the picture depends on: the mode, video memory or text cells, the colour table,
// the CRTC displacement and the cursor with its blink phase.
void Pc::captureScreenState(std::vector<std::uint8_t>& state) const {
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
        state.push_back(video_.cursorVisible() ? static_cast<std::uint8_t>(1 + (clock_.nowNs() / cursorBlinkNs) % 2) : 0);
    }
    state.insert(state.end(), dac_.levels().begin(), dac_.levels().end());
}

// A picture is shown at most once per display refresh of machine time (which is the host's
// time on the real clock), and only when it differs from what was shown last.
void Pc::presentNow(bool force) {
    if (!backend_ || !backend_->interactive()) return;
    const std::int64_t refresh = backend_->refreshNs() > 0 ? backend_->refreshNs() : vgaRefreshNs;
    nextPresentMachineNs_ = clock_.nowNs() + refresh;
    captureScreenState(currentState_);
    if (!force && currentState_ == shownState_) return;
    shownState_.swap(currentState_);
    const Picture picture = render(true);
    const std::int64_t start = hostNowNs();
    const std::int64_t startCpu = processCpuNs();
    backend_->present(picture, textScreen());
    ++presents_;
    // On the virtual clock presents follow machine time alone, so a run shows the same.
    const std::int64_t end = hostNowNs();
    const std::int64_t took = std::max(end - start, processCpuNs() - startCpu);
    if (clock_.kind() == ClockKind::Real) nextPresentHostNs_ = end + (presentShare - 1) * took;
}

void Pc::runDueScript() {
    while (script_ && !script_->done() && script_->peek().timeNs <= clock_.nowNs()) {
        const ScriptLine line = script_->peek();
        script_->pop();
        lastScriptNs_ = line.timeNs;
        switch (line.kind) {
            case ScriptLine::Kind::Keys:
                pendingKeys_.insert(pendingKeys_.end(), line.keys.begin(), line.keys.end());
                break;
            case ScriptLine::Kind::Shot: screenshot(line.name); break;
            case ScriptLine::Kind::Quit: closePending_ = true; break;
        }
    }
}

void Pc::feedPendingKeys() {
    std::size_t fed = 0;
    while (fed < pendingKeys_.size() && keyboard_.push(pendingKeys_[fed])) ++fed;
    pendingKeys_.erase(pendingKeys_.begin(), pendingKeys_.begin() + static_cast<std::ptrdiff_t>(fed));
}

void Pc::keyPressed(BiosKey key) { keyboard_.push(key); }
void Pc::closeRequested() { closePending_ = true; }
void Pc::screenshotRequested() { userScreenshot(); }

void Pc::waitForKey() {
    if (keyboard_.head() != keyboard_.tail()) return;
    if (!pendingKeys_.empty()) {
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
    if (scripted) waitNs = std::min(waitNs, std::max<std::int64_t>(0, script_->peek().timeNs - clock_.nowNs()));
    if (waitNs >= 1'000'000) clock_.wait(waitNs);
    else clock_.wait(1'000'000);
}

void Pc::scriptExhausted() {
    std::fflush(stdout);
    std::fprintf(stderr, "input script exhausted\n");
    throw ProgramExit{3};
}

namespace {

std::string textDump(const Video& video) {
    std::string out;
    for (int row = 0; row < Video::textRows; ++row) {
        std::string line;
        for (int column = 0; column < Video::textColumns; ++column) {
            line += static_cast<char>(video.cells()[row * Video::textColumns + column] & 0xFF);
        }
        out += cp437ToUtf8(line) + "\n";
    }
    return out;
}

}  // namespace

void Pc::screenshot(const std::string& name) {
    const std::string base = shotsDir_ + "/" + name;
    if (!writePng(base + ".png", render(false))) std::fprintf(stderr, "%s: cannot write %s.png\n", options_.program.c_str(), base.c_str());
    if (!video_.graphics()) {
        std::ofstream txt(base + ".txt", std::ios::binary);
        txt << textDump(video_);
        if (!txt) std::fprintf(stderr, "%s: cannot write %s.txt\n", options_.program.c_str(), base.c_str());
    }
}

// F12: a numbered PNG in the user's screenshot folder.
void Pc::userScreenshot() {
    namespace fs = std::filesystem;
    fs::path folder;
    const char* home = std::getenv("HOME");
    std::string pictures;
    if (home) {
        std::ifstream dirs(std::string(home) + "/.config/user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            const std::string key = "XDG_PICTURES_DIR=\"";
            if (line.rfind(key, 0) == 0 && line.size() > key.size()) {
                pictures = line.substr(key.size(), line.size() - key.size() - 1);
                const std::string homeVar = "$HOME";
                if (pictures.rfind(homeVar, 0) == 0) pictures = std::string(home) + pictures.substr(homeVar.size());
            }
        }
        if (pictures.empty()) pictures = std::string(home) + "/Pictures";
    } else {
        pictures = dos_.currentFolder();
    }
    folder = fs::path(pictures) / "Screenshots";
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (int n = 1; n < 100000; ++n) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%04d.png", options_.program.c_str(), n);
        const fs::path path = folder / file;
        if (fs::exists(path, ec)) continue;
        if (writePng(path.string(), render(false))) std::fprintf(stderr, "%s: screenshot saved to %s\n", options_.program.c_str(), path.c_str());
        else std::fprintf(stderr, "%s: cannot save a screenshot in %s\n", options_.program.c_str(), folder.c_str());
        return;
    }
}

}  // namespace platform
