// Numbers as BASIC keeps them: rounding, checked 16-bit integers, the numeric print and
// write forms, and VAL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);

// CINT: a float rounded half to even into a 16-bit signed integer; error 6 out of range.
std::int16_t toInt16(double value);
// CLNG: the same into a 32-bit signed integer.
std::int32_t toInt32(double value);
// An integer result that must fit 16 bits (error 6 otherwise).
std::int16_t checkInt16(std::int64_t value);

// The digits of a single-precision value as WRITE # puts them: at most 7 significant
// digits, the shortest that give the value back, no leading zero before the point, no
// trailing zeros, an exponent ("1E+07", "1.5E-03") only outside 0.01 .. 9999999.
std::string singleWriteForm(float value);
std::string integerWriteForm(std::int64_t value);

// The numeric print form: a blank or a minus sign, the digits, one trailing blank.
std::string printForm(float value);
std::string printForm(std::int64_t value);
inline std::string printForm(int value) {
    return printForm(static_cast<std::int64_t>(value));
}
inline std::string printForm(std::int16_t value) {
    return printForm(static_cast<std::int64_t>(value));
}

// VAL: the number at the start of `text`. Blanks, tabs and line feeds anywhere are ignored;
// an optional sign, digits, an optional fraction and exponent (E or D); "&H" hexadecimal and
// "&O" octal. The conversion stops at the first character that cannot continue the number,
// and no digits give 0.
double val(std::string_view text);

}  // namespace platform
