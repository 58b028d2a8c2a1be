// What a PC is made with: its backend and clock, the input script, the recording, the music
// output and what a parent program hands down; from the host settings and TAVRO_ variables.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/clock.h"
#include "platform/music/midi.h"
#include "platform/pc/settings.h"

namespace platform {

enum class VideoKind { Window, Terminal, Headless };

struct PcOptions {
    std::string program = "tavro";  // the program's own name: screenshot prefix, controller keys
    std::string title;              // the window's title ("" = the program's name)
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
    std::string windowToken;  // what that window carries, from the parent's hand-over record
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
// optionsFrom() with the running program's settings file (platform/host/host.h).
PcOptions optionsFromEnvironment(const std::string& program, VideoKind defaultVideo);
// Reads TAVRO_MACHINE_NS and TAVRO_MACHINE_FD, which a parent program on the virtual clock
// hands its child (child_program.h); malformed values are ignored.
void machineTimeFromEnvironment(PcOptions& options);
// Reads TAVRO_PC_FD, TAVRO_PC_LINK_FD and TAVRO_WINDOW_ID, which a parent hands its child.
void handOverFromEnvironment(PcOptions& options);

}  // namespace platform
