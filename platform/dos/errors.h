// Errors of the PC, numbered as the BASIC run-time errors the programs were written against.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int StringTooLong = 15;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadRecordNumber = 63;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
}  // namespace err

// The standard message of a BASIC error number ("File not found"); "Unprintable error" for
// numbers without one.
const char* errorMessage(int code);

// A run-time error of the PC. Every platform failure is one of these.
class BasicError : public std::runtime_error {
public:
    explicit BasicError(int code, std::string detail = {});
    int code() const { return code_; }
    // What the host said, for the user's terminal ("" when there is nothing beyond the code).
    const std::string& detail() const { return detail_; }

private:
    int code_;
    std::string detail_;
};

[[noreturn]] void raise(int code);
[[noreturn]] void raise(int code, std::string detail);

// Ends the program with an exit status, unwinding so that the PC restores the host terminal
// and closes the window. Thrown by the programs' own ways out and by the PC itself (a closed
// window, an exhausted input script).
struct ProgramExit {
    int status = 0;
};

}  // namespace platform
