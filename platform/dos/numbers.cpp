#include "platform/dos/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/dos/errors.h"

namespace platform {

double roundHalfEven(double value) {
    return std::nearbyint(value);
}  // default mode: to even

std::int16_t toInt16(double value) {
    const double r = roundHalfEven(value);
    // The range is tested after rounding: 32767.4 passes as 32767, 32767.5 becomes 32768 and
    // raises. The negated test also catches NaN, for which every comparison is false.
    if (!(r >= -32768.0 && r <= 32767.0)) raise(err::Overflow);
    return static_cast<std::int16_t>(r);
}

std::int32_t toInt32(double value) {
    const double r = roundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) raise(err::Overflow);
    return static_cast<std::int32_t>(r);
}

std::int16_t checkInt16(std::int64_t value) {
    if (value < -32768 || value > 32767) raise(err::Overflow);
    return static_cast<std::int16_t>(value);
}

namespace {

// The shortest digit string (1 to 7 digits) and decimal exponent that give `value` back as a
// float: value = 0.d1d2d3... x 10^exponent.
void shortestDigits(float value, std::string& digits, int& exponent) {
    char buffer[64];
    for (int precision = 1; precision <= 7; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
        // Stops at the first precision that reads back as the same float, so 0.1 needs one digit.
        // The seventh is taken without that test: 16777216 gives 1.677722e+07.
        if (precision == 7 || std::strtof(buffer, nullptr) == value) break;
    }
    // buffer: d.dddde[+-]xx
    digits.clear();
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    // The point moves from behind the first digit to before it, which adds one: 5e-02 is 0.5 x
    // 10^-1. The caller must have dealt with NaN and infinity, whose text has no 'e' to stop at.
    exponent = std::atoi(p + 1) + 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::string singleWriteForm(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Also catches negative zero, which is written without a sign.
    if (value == 0.0f) return "0";
    std::string sign = value < 0 ? "-" : "";
    std::string digits;
    int exponent = 0;
    shortestDigits(std::fabs(value), digits, exponent);
    const int count = static_cast<int>(digits.size());
    std::string out;
    // Plain notation covers exponents -1 to 7: 0.05 gives ".05" and 1234567 stays whole, but 0.005
    // gives "5E-03" and 10000000 gives "1E+07".
    if (exponent >= -1 && exponent <= 7) {
        if (exponent <= 0) {
            out = "." + std::string(-exponent, '0') + digits;
        } else if (count <= exponent) {
            // Zeros fill the places up to the point: 1200 has digits "12" and exponent 4, so two
            // are added.
            out = digits + std::string(exponent - count, '0');
        } else {
            out = digits.substr(0, exponent) + "." + digits.substr(exponent);
        }
    } else {
        out = digits.substr(0, 1);
        if (count > 1) out += "." + digits.substr(1);
        const int e = exponent - 1;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        out += buffer;
    }
    return sign + out;
}

std::string integerWriteForm(std::int64_t value) {
    return std::to_string(value);
}

std::string printForm(float value) {
    std::string digits = singleWriteForm(value);
    // A minus sign takes the place of the leading blank: 12.5 gives " 12.5 " and -12.5 gives
    // "-12.5 ".
    if (digits[0] == '-') return digits + " ";
    return " " + digits + " ";
}

std::string printForm(std::int64_t value) {
    if (value < 0) return std::to_string(value) + " ";
    return " " + std::to_string(value) + " ";
}

namespace {

// The common case, a few plain digits ("063"), needs no number text: up to nine digits are
// exact as they stand. False for anything else.
bool plainDigits(std::string_view text, double& value) {
    if (text.empty() || text.size() > 9) return false;
    std::int32_t digits = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    for (; at != end && static_cast<unsigned char>(*at - '0') <= 9; ++at)
        digits = digits * 10 + (*at - '0');
    value = digits;
    return at == end;
}

// "&H1F", "&O17" or "&17" (blanks already left out): the digits up to the first that is not
// one of the base's.
double radixValue(const std::string& s) {
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
    int base = kind == 'H' ? 16 : 8;
    std::size_t i = (kind == 'H' || kind == 'O') ? 2 : 1;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        const int c = std::toupper(static_cast<unsigned char>(s[i]));
        int d = (c >= '0' && c <= '9')                 ? c - '0'
                : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : 99;
        if (d >= base) break;
        v = v * base + d;
        if (v > 0xFFFFFFFF) break;
    }
    // &H values of up to four digits are 16-bit signed integers, as in BASIC.
    if (v <= 0xFFFF)
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

// A sign, digits with a point, and an exponent after E or D, as far as they go (blanks already
// left out); 0 without a digit.
double decimalValue(const std::string& s) {
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
    bool anyDigit = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        number += s[i++];
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            number += s[i++];
            anyDigit = true;
        }
    }
    if (!anyDigit) return 0.0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
        bool expDigit = false;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            exponent += s[j++];
            expDigit = true;
        }
        if (expDigit) number += exponent;
    }
    const double v = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(v)) raise(err::Overflow);
    return v;
}

}  // namespace

double val(std::string_view text) {
    double plain = 0;
    if (plainDigits(text, plain)) return plain;
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;
    if (s.size() >= 2 && s[0] == '&') return radixValue(s);
    return decimalValue(s);
}

}  // namespace platform
