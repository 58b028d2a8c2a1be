// The Pc's host-side parts, each with its own narrow task: what the Pc composes besides the
// devices. Only the Pc's own sources include this; the programs see pc.h alone.
#pragma once

#include <memory>
#include <optional>

#include "platform/pc/child_program.h"
#include "platform/pc/child_start.h"
#include "platform/pc/handover.h"
#include "platform/pc/idle_watch.h"
#include "platform/pc/parent_link.h"
#include "platform/pc/pc.h"
#include "platform/pc/presenter.h"
#include "platform/pc/recording.h"
#include "platform/pc/screenshots.h"
#include "platform/pc/script_runner.h"
#include "platform/pc/type_ahead.h"

namespace platform {

struct Pc::Parts final : ChildHost {
    explicit Parts(Pc& pc);

    // Around a child program the command interpreter starts (ChildHost).
    PcHandOver handOverToChild() override;
    void stepAside() override;
    void stepBack() override;
    void takeBack(const std::optional<PcHandOver>& state) override;
    void closedMeanwhile() override { pc.closePending_ = true; }
    Backend& backend() override { return *pc.backend_; }
    Clock& clock() override { return pc.clock_; }

    Pc& pc;
    TypeAhead typeAhead;
    ScriptRunner script;
    IdleWatch idle;
    Screenshots shots;
    Presenter presenter;
    Recording recording;
    ParentLink parent;
    std::unique_ptr<ProgramStarter> starter;
};

}  // namespace platform
