#include "platform/pc/screenshots.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "image/font8x8.h"
#include "platform/host/host.h"
#include "platform/host/host_file.h"
#include "platform/host/png_file.h"

namespace platform {

namespace {

std::string textDump(const Video& video) {
    std::string out;
    for (int row = 0; row < Video::textRows; ++row) {
        std::string line;
        for (int column = 0; column < Video::textColumns; ++column) {
            line += static_cast<char>(video.cells()[row * Video::textColumns + column] & 0xFF);
        }
        out += image::cp437ToUtf8(line) + "\n";
    }
    return out;
}

}  // namespace

void Screenshots::take(const std::string& name, std::int64_t nowNs) const {
    const std::string base = folder_ + "/" + name;
    if (const int error = storePng(base + ".png", screen_.render(false, nowNs)))
        warn("cannot write " + base + ".png (" + hostErrorText(error) + ")");
    if (!video_.graphics()) {
        if (const int error = replaceFile(base + ".txt", textDump(video_)))
            warn("cannot write " + base + ".txt (" + hostErrorText(error) + ")");
    }
}

// A number is taken only by a saved picture: any entry of that name (a dangling link too) is
// passed over and never written through, and a picture that cannot be saved leaves no file,
// so the next one gets the number.
void Screenshots::takeNumbered(const std::string& fallback, std::int64_t nowNs) const {
    namespace fs = std::filesystem;
    std::string pictures = picturesFolder();
    if (pictures.empty()) pictures = fallback;
    const fs::path folder = fs::path(pictures) / "Screenshots";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        warn("cannot create the folder " + folder.string() + " (" + ec.message() + ")");
        return;
    }
    const Picture picture = screen_.render(false, nowNs);
    for (int n = 1; n < 100000; ++n) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%04d.png", program_.c_str(), n);
        const fs::path path = folder / file;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) continue;
        const int error = storePng(path.string(), picture, true);
        if (error == EEXIST) continue;  // taken meanwhile by another program
        if (error == 0)
            warn("screenshot saved to " + path.string());
        else
            warn("cannot save a screenshot as " + path.string() + " (" + hostErrorText(error) +
                 ")");
        return;
    }
    warn("cannot save a screenshot in " + folder.string() + " (every number is taken)");
}

}  // namespace platform
