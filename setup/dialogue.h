// The setup program's dialogue: three questions on one screen, the summary, and tavro.cfg.
#pragma once

namespace platform {
class Pc;
}

namespace setup {

// Runs the dialogue to its end on `pc`'s text screen and writes tavro.cfg.
void runDialogue(platform::Pc& pc);

}  // namespace setup
