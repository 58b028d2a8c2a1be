// The player program: banner, command line, checks, the file found and opened, playback in
// mode 13h and the way back, with one error exit for every failure.
#pragma once

#include <string>
#include <vector>

namespace platform {
class Pc;
enum class VideoKind;
}  // namespace platform

namespace player {

// Runs the player with the program's arguments on `pc` (whose console prints the texts) and
// returns the exit status: 0 after playing, -? and -i; 1 after an error; 2 after the usage
// text. The screen moves to `playVideo` just before the switch to mode 13h, so a window opens
// only when there is something to play. platform::ProgramExit passes through, after the video
// mode is restored.
int run(platform::Pc& pc, const std::vector<std::string>& arguments, platform::VideoKind playVideo);

}  // namespace player
