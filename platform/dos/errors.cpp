/*
 * Gives each BASIC error number its message and throws failures as BasicError. Both raise
 * functions build the exception, whose constructor asks errorMessage for the text, so a handler
 * finds the number in code(), the standard message in what() and the host's own words in detail().
 */
#include "platform/dos/errors.h"

namespace platform {

// The results are string literals, so the pointer stays valid for the whole run and must not be
// freed.
const char* errorMessage(int code) {
    // clang-format off
    switch (code) {
        case 1: return "NEXT without FOR";
        case 2: return "Syntax error";
        case 3: return "RETURN without GOSUB";
        case 4: return "Out of DATA";
        case err::IllegalFunctionCall: return "Illegal function call";
        case err::Overflow: return "Overflow";
        case err::OutOfMemory: return "Out of memory";
        // Bare numbers are those that errors.h does not name. Two labels of equal value do not
        // compile, so a new err constant has to replace its number here.
        case 8: return "Label not defined";
        case err::SubscriptOutOfRange: return "Subscript out of range";
        case 10: return "Duplicate definition";
        case err::DivisionByZero: return "Division by zero";
        case err::TypeMismatch: return "Type mismatch";
        case 14: return "Out of string space";
        case err::StringTooLong: return "String too long";
        case 16: return "String formula too complex";
        case 20: return "RESUME without error";
        case 24: return "Device timeout";
        case 25: return "Device fault";
        case 27: return "Out of paper";
        case 50: return "FIELD overflow";
        case 51: return "Internal error";
        case err::BadFileNameOrNumber: return "Bad file name or number";
        case err::FileNotFound: return "File not found";
        case err::BadFileMode: return "Bad file mode";
        case err::FileAlreadyOpen: return "File already open";
        case 56: return "FIELD statement active";
        case err::DeviceIoError: return "Device I/O error";
        case err::FileAlreadyExists: return "File already exists";
        case 59: return "Bad record length";
        case err::DiskFull: return "Disk full";
        case err::InputPastEnd: return "Input past end of file";
        case err::BadRecordNumber: return "Bad record number";
        case err::BadFileName: return "Bad file name";
        case err::TooManyFiles: return "Too many files";
        case 68: return "Device unavailable";
        case 69: return "Communication-buffer overflow";
        case err::PermissionDenied: return "Permission denied";
        case 71: return "Disk not ready";
        case 72: return "Disk-media error";
        case 73: return "Advanced feature unavailable";
        case 74: return "Rename across disks";
        case err::PathFileAccessError: return "Path/File access error";
        case err::PathNotFound: return "Path not found";
        default: return "Unprintable error";
    }
    // clang-format on
}

// The detail is not part of what(): raise(53, "x") reports "File not found", and a handler that
// wants "x" must ask detail().
BasicError::BasicError(int code, std::string detail)
    : std::runtime_error(errorMessage(code)), code_(code), detail_(std::move(detail)) {}

void raise(int code) {
    throw BasicError(code);
}

// The text is taken by value and moved along, so a temporary is not copied on its way into the
// exception.
void raise(int code, std::string detail) {
    throw BasicError(code, std::move(detail));
}

}  // namespace platform
