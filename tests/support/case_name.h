// Names for the cases of parameterised suites: a name made from free text keeps its letters
// and digits and turns every other run of characters into one '_', so a case can be named on
// the command line (--gtest_filter, ctest -R) and keeps its name from run to run.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>

namespace case_name {

inline std::string fromText(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

// A signed number as a name part: -3 is "minus3".
inline std::string number(long long value) {
    return value < 0 ? "minus" + std::to_string(-value) : std::to_string(value);
}

// A decimal as a name part: 72.5 is "72_5", -0.25 is "minus0_25".
inline std::string decimal(double value) {
    std::ostringstream text;
    text << (value < 0 ? -value : value);
    return (value < 0 ? "minus" : "") + fromText(text.str());
}

}  // namespace case_name
