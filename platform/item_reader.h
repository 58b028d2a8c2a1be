// The sequential reader of formatted text items (BASIC's INPUT # from a file).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Reads items one after another from a text:
//  - blanks and line ends before an item are skipped;
//  - an item that starts with a double quote runs to the next double quote; the rest of that
//    line up to a comma or the line end is passed over;
//  - any other string item runs up to (not including) the next comma or line end;
//  - a number item is the decimal number at that place (VAL of the characters up to a
//    comma, a blank or the line end);
//  - a comma or line end after an item is consumed with it;
//  - reading when nothing but blanks and line ends remain is error 62 (input past end).
// A line end is CR, LF or CR LF; byte 1Ah ends the text as DOS text files do.
class ItemReader {
public:
    explicit ItemReader(std::string text) : text_(std::move(text)) { trimAtEndMark(); }
    std::string readString();
    double readNumber();
    bool atEnd();  // only blanks and line ends remain
    // Called once per item read, so the PC can charge the cost of formatted input.
    void setItemHook(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    void trimAtEndMark();
    void skipLeading();
    void finishItem();
    std::string text_;
    std::size_t pos_ = 0;
    std::function<void()> hook_;
};

}  // namespace platform
