#include "platform/pc/pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/pc/pc_parts.h"
#include "platform/pc/settings.h"

namespace platform {

namespace {

std::unique_ptr<Backend> makeBackend(const PcOptions& options) {
    BackendOptions backend;
    backend.title = options.title.empty() ? options.program : options.title;
    backend.scale = options.scale;
    backend.fullscreen = options.fullscreen;
    backend.placement = options.placement;
    backend.screenshotPrefix = options.program;
    backend.windowId = options.windowId;
    backend.windowToken = options.windowToken;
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

}  // namespace

Pc::Parts::Parts(Pc& pc)
    : pc(pc),
      typeAhead(pc.keyboard_, hostKeyLimit),
      idle(pc.scanOut_),
      shots(pc.scanOut_, pc.video_, pc.options_.program),
      presenter(pc.scanOut_, pc.clock_),
      recording(pc.scanOut_, pc.video_, pc.dac_, pc.clock_),
      parent(pc.options_.handOverFd, pc.options_.linkFd, pc.options_.endTimeFd),
      starter(makeProgramStarter(*this)) {}

Pc::Pc(PcOptions options, std::unique_ptr<MidiDriver> midi)
    : options_(std::move(options)),
      clock_(options_.clock, this),
      keyboard_(clock_, this),
      dac_(clock_),
      crtc_(clock_),
      video_(dac_, crtc_, this),
      scanOut_(video_, dac_, crtc_),
      console_(video_, keyboard_, clock_),
      dos_(clock_, console_, options_.programFolder),
      xms_(options_.xmsKb),
      midi_(std::move(midi)),
      parts_(std::make_unique<Parts>(*this)) {
    Parts& parts = *parts_;
    dos_.setProgramStarter(parts.starter.get());
    if (!options_.inputScript.empty()) parts.script.load(options_.inputScript);
    std::string shots = options_.shotsDir.empty() ? dos_.currentFolder() : options_.shotsDir;
    if (!shots.empty() && shots.front() != '/') shots = dos_.currentFolder() + "/" + shots;
    parts.shots.setFolder(std::move(shots));
    if (!options_.startFolder.empty()) dos_.chdir(options_.startFolder);
    // The audio device opens only when a program hands the driver a tune; music rendered into
    // a file beside a recording starts with the recording, whether or not there is music.
    const bool besideRecording = !options_.record.empty() && options_.handOverFd < 0 &&
                                 options_.audio.kind == AudioKind::Wav;
    if (besideRecording) options_.audio.wavStartNs = clock_.nowNs();
    if (!midi_) midi_ = makeDeferredMidiDriver(options_.audio);
    if (besideRecording) midi_->prepare();
    // The PC always has its sound card, set up by its driver, whether or not the host can make
    // its music heard; a BLASTER the user set, even an empty one, is theirs.
    if (!std::getenv("BLASTER")) dos_.setEnviron("BLASTER", "A220 I5 D1 H5 T6");
    dac_.loadDefault(0x03);
    crtc_.reset(0x03);
    if (options_.startNs > 0) clock_.startAt(options_.startNs);
    // The hand-over belongs to this program; its own children get theirs from the starter.
    // A recording goes on in a child through the hand-over, not as a file of its own.
    for (const char* name : {"TAVRO_MACHINE_NS", "TAVRO_MACHINE_FD", "TAVRO_PC_FD",
                             "TAVRO_PC_LINK_FD", "TAVRO_WINDOW_ID", "TAVRO_RECORD"})
        dos_.unsetEnviron(name);
    takeOverFromParent();
    if (!parts.recording.recorder() && !options_.record.empty())
        parts.recording.start(options_.record);
    backend_ = makeBackend(options_);
    parts.parent.announceScreen(backend_.get());
}

Pc::~Pc() {
    Parts& parts = *parts_;
    // The recording ends with the frame of the last refresh the run reached.
    parts.recording.recordLastFrames();
    if (midi_) {
        midi_->advanceTo(clock_.nowNs());  // the music rendered up to the end of the run
        midi_->shutdown();
    }
    dos_.closeAll();
    std::fflush(stdout);
    handBackToParent();
    parts.recording.end();
    parts.parent.reportEndTime(clock_);
}

void Pc::useBackend(std::unique_ptr<Backend> backend) {
    backend_ = std::move(backend);
    parts_->presenter.forget();
    presentNow();
}

void Pc::useVideo(VideoKind kind) {
    if (kind == options_.video && backend_) return;
    options_.video = kind;
    backend_.reset();
    backend_ = makeBackend(options_);
    parts_->parent.announceScreen(backend_.get());
    presentNow();
}

void Pc::useProgramStarter(std::unique_ptr<ProgramStarter> starter) {
    parts_->starter = std::move(starter);
    dos_.setProgramStarter(parts_->starter.get());
}

bool Pc::interactive() const {
    return backend_ && backend_->interactive();
}

const Recorder* Pc::recorder() const {
    return parts_->recording.recorder();
}

std::int64_t Pc::presents() const {
    return parts_->presenter.presents();
}

Picture Pc::render(bool withCursor) const {
    return scanOut_.render(withCursor, clock_.nowNs());
}

void Pc::renderIndexed(std::vector<std::uint8_t>& pixels, bool withCursor,
                       std::int64_t atNs) const {
    scanOut_.renderIndexed(pixels, withCursor, atNs < 0 ? clock_.nowNs() : atNs);
}

void Pc::service() {
    if (inService_ || !backend_) return;
    inService_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inService_};
    Parts& parts = *parts_;
    if (backend_->interactive()) serveBackend();
    parts.recording.recordDue();
    runDueScript();
    parts.typeAhead.feed();
    midi_->advanceTo(clock_.nowNs());
    if (closePending_) {
        closePending_ = false;
        closed_ = true;
        inService_ = false;
        if (closeHandler_) closeHandler_();
        throw ProgramExit{0};
    }
}

// Host events are fetched and the screen shown every few milliseconds of host time: the PC is
// entered far more often (every colour-table port access, every poll).
void Pc::serveBackend() {
    const std::int64_t host = hostNowNs();
    if (host - lastEventsNs_ >= 4'000'000) {
        lastEventsNs_ = host;
        backend_->pollEvents(*this);
        parts_->parent.readKeys(*this);
    }
    if (parts_->presenter.due(host)) presentNow(false);
}

std::int64_t Pc::nextDueNs() const {
    return parts_->script.nextDueNs();
}

std::int64_t Pc::nextPresentNs() const {
    if (!backend_ || !backend_->interactive()) return std::numeric_limits<std::int64_t>::max();
    return parts_->presenter.nextMachineNs();
}

// Long waits sleep on the host's event queue, so a key or a close shows at once; short ones
// just sleep (the events wait for the next entry into the PC).
void Pc::sleepHost(std::int64_t ns) {
    if (ns <= 20'000'000) {
        backend_->sleep(ns);
        return;
    }
    // Waking for the next picture too, so a long wait shows every refresh.
    std::int64_t timeoutMs = std::min<std::int64_t>(ns / 1'000'000 - 1, 15);
    const std::int64_t untilPresent = nextPresentNs() - clock_.nowNs();
    if (untilPresent > 0) timeoutMs = std::min(timeoutMs, untilPresent / 1'000'000 + 1);
    backend_->waitEvents(static_cast<int>(timeoutMs), *this);
}

void Pc::presentNow(bool force) {
    if (!backend_ || !backend_->interactive()) return;
    parts_->presenter.present(*backend_, force);
}

void Pc::modeChanged() {
    console_.modeChanged();
    presentNow();
}

void Pc::runDueScript() {
    Parts& parts = *parts_;
    while (const auto line = parts.script.takeDue(clock_.nowNs())) {
        switch (line->kind) {
            case ScriptLine::Kind::Keys:
                parts.typeAhead.addScriptKeys(line->keys);
                break;
            case ScriptLine::Kind::Shot:
                screenshot(line->name);
                break;
            case ScriptLine::Kind::Quit:
                closePending_ = true;
                break;
        }
    }
}

void Pc::screenshot(const std::string& name) {
    parts_->shots.take(name, clock_.nowNs());
}

void Pc::keyPressed(BiosKey key) {
    parts_->typeAhead.hostKeyPressed(key);
}
void Pc::keyRepeated(BiosKey key) {
    parts_->typeAhead.hostKeyRepeated(key);
}
void Pc::closeRequested() {
    closePending_ = true;
}
// F12: a numbered PNG in the user's screenshot folder.
void Pc::screenshotRequested() {
    parts_->shots.takeNumbered(dos_.currentFolder(), clock_.nowNs());
}
// F11: a numbered recording in the user's videos folder, or the end of the one going on.
void Pc::recordingToggled() {
    parts_->recording.toggle(options_.program, dos_.currentFolder(), parts_->parent.tookOver());
}

void Pc::fullscreenChosen(bool fullscreen) {
    HostSettings next = options_.settings;
    next.fullscreen = fullscreen;
    keepSettings(options_.settingsPath, options_.settings, next);
}

void Pc::scaleChosen(int scale) {
    HostSettings next = options_.settings;
    next.scale = scale;
    keepSettings(options_.settingsPath, options_.settings, next);
}

void Pc::waitForKey() {
    Parts& parts = *parts_;
    if (keyboard_.head() != keyboard_.tail()) return;
    if (!parts.typeAhead.empty()) {
        parts.typeAhead.feed();
        return;
    }
    const bool scripted = parts.script.running();
    if (clock_.kind() == ClockKind::Virtual && !backend_->interactive()) {
        if (!scripted) scriptExhausted();
        clock_.waitUntil(parts.script.nextNs());
        return;
    }
    if (clock_.kind() == ClockKind::Virtual && scripted) {
        // A window with a virtual clock: scripted keys come at once, the user's as typed.
        backend_->pollEvents(*this);
        if (keyboard_.head() == keyboard_.tail()) clock_.waitUntil(parts.script.nextNs());
        return;
    }
    if (!backend_->interactive() && !scripted) scriptExhausted();
    std::int64_t waitNs = 10'000'000;
    if (scripted)
        waitNs =
            std::min(waitNs, std::max<std::int64_t>(0, parts.script.nextNs() - clock_.nowNs()));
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
           parts_->script.running() || !parts_->typeAhead.empty();
}

void Pc::keyTaken() {
    parts_->idle.reset();
}

void Pc::pollFoundNothing(std::int64_t pollNs) {
    if (keysCanCome()) {
        parts_->idle.reset();
        return;
    }
    if (parts_->idle.pollFoundNothing(clock_.nowNs(), pollNs)) scriptExhausted();
}

}  // namespace platform
