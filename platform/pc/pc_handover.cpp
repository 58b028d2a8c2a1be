// One PC across programs, the Pc's side: the state of its devices and parts that it hands a
// child program of ours, takes over from its parent at its start, and hands back at its end
// (the record is handover.h's; child_program.cpp and parent_link.cpp carry it).
#include "platform/pc/handover.h"
#include "platform/pc/pc.h"
#include "platform/pc/pc_parts.h"

namespace platform {

PcHandOver Pc::handOverState() const {
    const Parts& parts = *parts_;
    PcHandOver s;
    s.mode = video_.mode();
    s.vram.assign(video_.vram(), video_.vram() + Video::vramBytes);
    s.cells.assign(video_.cells(), video_.cells() + Video::textColumns * Video::textRows);
    s.cursorRow = video_.cursorRow();
    s.cursorColumn = video_.cursorColumn();
    s.cursorVisible = video_.cursorVisible();
    const DacState dac = dac_.state();
    s.dac = dac.levels;
    s.dacReadIndex = dac.readIndex;
    s.dacWriteIndex = dac.writeIndex;
    s.dacReadComponent = dac.readComponent;
    s.dacWriteComponent = dac.writeComponent;
    s.crtcIndex = crtc_.index();
    s.crtc = crtc_.registers();
    s.head = keyboard_.head();
    s.tail = keyboard_.tail();
    s.slots = keyboard_.slots();
    s.scriptKeys = parts.typeAhead.scriptKeys();
    s.typedKeys = parts.typeAhead.typedKeys();
    s.scriptPath = parts.script.path();
    s.scriptLinesDone = parts.script.position();
    s.shotsDir = parts.shots.folder();
    s.closed = closed_;
    // The recording is written out and added by the one handing the state over.
    if (clock_.kind() == ClockKind::Real) s.hostStartNs = clock_.hostStartNs();
    return s;
}

void Pc::takeOverScreen(const PcHandOver& s, bool tookBack) {
    video_.restore(s.mode, s.vram, s.cells);
    // The cursor is the screen's; the printing colours are the program's own.
    const int foreground = console_.foreground(), background = console_.background();
    console_.modeChanged();
    if (tookBack) console_.color(foreground, background);
    console_.locate(s.cursorRow + 1, s.cursorColumn + 1);
    video_.showCursor(s.cursorVisible);
    dac_.restore({s.dac, s.dacReadIndex, s.dacWriteIndex, s.dacReadComponent, s.dacWriteComponent});
    crtc_.restore(s.crtcIndex, s.crtc);
}

void Pc::takeOverKeyboard(const PcHandOver& s) {
    keyboard_.restore(s.head, s.tail, s.slots);
    parts_->typeAhead.restore(s.scriptKeys, s.typedKeys);
}

// The child's start: the parent's screen, keyboard and script as they were when it was started.
void Pc::takeOverFromParent() {
    Parts& parts = *parts_;
    const auto state = parts.parent.takeOver();
    if (!state) return;
    if (state->hostStartNs > 0) clock_.followHostStart(state->hostStartNs);
    options_.windowToken = state->windowToken;
    takeOverScreen(*state, false);
    takeOverKeyboard(*state);
    if (state->recording) parts.recording.resume(*state->recording);
    if (!state->shotsDir.empty()) parts.shots.setFolder(state->shotsDir);
    if (!state->scriptPath.empty()) parts.script.resume(state->scriptPath, state->scriptLinesDone);
}

// The child's end: what it leaves on the screen and in the keyboard, and how far the script is.
void Pc::handBackToParent() {
    Parts& parts = *parts_;
    if (!parts.parent.tookOver()) return;
    PcHandOver state = handOverState();
    if (backend_ && backend_->drawsInParentWindow())
        state.windowFullscreen = backend_->fullscreen();
    state.recording = parts.recording.handBack();
    parts.parent.handBack(state, backend_.get());
}

// A child of this program's: keys typed up to now are the child's too.
PcHandOver Pc::Parts::handOverToChild() {
    if (pc.backend_->interactive()) pc.backend_->pollEvents(pc);
    typeAhead.feed();
    PcHandOver state = pc.handOverState();
    state.recording = recording.handOverToChild();
    return state;
}

void Pc::Parts::stepAside() {
    pc.presentNow();
    pc.backend_->suspend();
}

void Pc::Parts::stepBack() {
    pc.backend_->resume();
}

void Pc::Parts::takeBack(const std::optional<PcHandOver>& state) {
    if (state) {
        pc.takeOverScreen(*state, true);
        pc.takeOverKeyboard(*state);
        script.setPosition(state->scriptLinesDone);
        recording.takeBack(state->recording);
        if (state->closed) pc.closePending_ = true;
    }
    pc.backend_->resume();
    if (state && state->windowFullscreen)
        pc.backend_->childLeftFullscreen(*state->windowFullscreen, pc);
    presenter.forget();
    pc.presentNow();
}

}  // namespace platform
