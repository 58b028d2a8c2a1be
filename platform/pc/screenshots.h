// Screenshots: the input script's `shot NAME` into the shots folder, and F12's numbered
// pictures in the user's screenshot folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/scan_out.h"
#include "platform/machine/video.h"

namespace platform {

class Screenshots {
public:
    // F12's pictures are named after `program` ("tavro-0001.png").
    Screenshots(const ScanOut& screen, const Video& video, std::string program)
        : screen_(screen), video_(video), program_(std::move(program)) {}
    // The folder `shot` writes into (TAVRO_SHOTS, or the current folder at start).
    const std::string& folder() const { return folder_; }
    void setFolder(std::string folder) { folder_ = std::move(folder); }
    // NAME.png (1:1 through the colour table) and, in text mode, NAME.txt.
    void take(const std::string& name, std::int64_t nowNs) const;
    // The next free number in the user's screenshot folder (under `fallback` when the user has
    // no pictures folder).
    void takeNumbered(const std::string& fallback, std::int64_t nowNs) const;

private:
    const ScanOut& screen_;
    const Video& video_;
    std::string program_;
    std::string folder_;
};

}  // namespace platform
