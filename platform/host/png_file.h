// PNG files the programs write on the host (screenshots, the data compiler's sheets), written as
// every file of theirs is: beside its place and renamed over it (host_file.h).
#pragma once

#include <string>

#include "image/picture.h"

namespace platform {

// Writes `picture` as an RGB PNG in one step: the errno of a failure, or 0.
// `asNew`: an existing entry of that name (a dangling link too) is never replaced; EEXIST.
int storePng(const std::string& path, const image::Picture& picture, bool asNew = false);
// storePng() as a yes or no.
bool writePng(const std::string& path, const image::Picture& picture);

}  // namespace platform
