// The setup program's dialogue: three questions on one screen, the summary, and tavro.cfg.
#pragma once

#include <string>

namespace platform {
class Pc;
}

namespace setup {

// Runs the dialogue to its end on `pc`'s text screen and writes tavro.cfg: in the folder typed
// or, when `configFolder` is given, there (the typed folder is still checked).
void runDialogue(platform::Pc& pc, const std::string& configFolder = "");

}  // namespace setup
