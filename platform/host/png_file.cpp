/*
 * Encodes the picture to PNG bytes in memory before any file is opened, so a picture that cannot
 * be encoded leaves the disk as it was.
 */
#include "platform/host/png_file.h"

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/png.h"
#include "platform/host/host_file.h"

namespace platform {

int storePng(const std::string& path, const image::Picture& picture, bool asNew) {
    const std::vector<std::uint8_t> bytes = image::encodeRgbPng(picture);
    if (bytes.empty()) return EINVAL;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!asNew) return replaceFile(path, content);
    ReplacementFile file(path);
    // A failure without an error code becomes EIO, because 0 would read as success.
    if (!file.write(content) || !file.commitAsNew()) return file.error() ? file.error() : EIO;
    return 0;
}

bool writePng(const std::string& path, const image::Picture& picture) {
    return storePng(path, picture) == 0;
}

}  // namespace platform
