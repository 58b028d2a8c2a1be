// The web page's screen and keyboard: the picture scaled with the window's rule into the
// page's canvas, keys and pads from the page, and the program handing the browser its turn.
#pragma once

#include <memory>

#include "platform/backends/backend.h"

namespace platform::web {

// The page's backend; the window and the terminal both come here in the browser.
std::unique_ptr<Backend> makePageBackend(const BackendOptions& options);

}  // namespace platform::web
