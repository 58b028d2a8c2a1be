// The least a frame can cost, beside what the decoder costs: see flic_floor.cpp.
#pragma once

#include <string>
#include <vector>

namespace flicbench {

// Prints, for each file, the decoder's and the floor's cost of its frames after the first.
int kinds(const std::vector<std::string>& paths, int rounds);

}  // namespace flicbench
