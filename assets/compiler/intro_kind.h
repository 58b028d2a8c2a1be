// The intro kind: the frames of assets/src/pictures/intro.cpp through the FLI encoder into
// fmv/zorvan.fli, and a contact sheet of every tenth frame.
#pragma once

#include "assets/compiler/build.h"

namespace assets {

void compileIntro(Build& build);  // pictures/intro.cpp (code) -> fmv/zorvan.fli

}  // namespace assets
