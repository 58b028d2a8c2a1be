// The plainest loop doing a frame's work, beside what the decoder costs: see flic_floor.cpp.
#pragma once

#include <string>
#include <vector>

namespace flicbench {

// Prints, for each file, the decoder's and the floor's processor time for its frames after the
// first, and their ratio: the median (min-max) of `batches` batches of each, timed in turn.
int kinds(const std::vector<std::string>& paths, int batches);

}  // namespace flicbench
