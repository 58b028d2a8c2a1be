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
//  - reading when nothing but blanks and line ends remain is error 62 (input past end);
//  - an item (or the passed-over rest of a quoted one) longer than a BASIC string, 32767
//    characters, is error 15 (string too long).
// A line end is CR, LF or CR LF; byte 1Ah ends the text as DOS text files do.
//
// The text comes whole or from a source read in pieces, so a file is never held whole: at
// most one piece and one item are in memory, and no scan goes further than the string limit.
class ItemReader {
public:
    // Fills up to `capacity` bytes at `buffer`; 0 at the end of the text.
    using Source = std::function<std::size_t(char* buffer, std::size_t capacity)>;
    static constexpr std::size_t stringLimit = 32767;
    static constexpr std::size_t pieceSize = 4096;

    explicit ItemReader(std::string text);
    explicit ItemReader(Source source) : source_(std::move(source)) {}
    std::string readString();
    double readNumber();
    bool atEnd();  // only blanks and line ends remain
    // Called once per item read, so the PC can charge the cost of formatted input.
    void setItemHook(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    int peek();  // the next character (0..255), or -1 at the end of the text
    bool fill();
    void skipBlanksAndLineEnds();
    void skipLeading();
    void finishItem();
    template <class Stop>
    std::string scanUntil(Stop stop, bool keep);
    Source source_;
    std::string text_;  // the current piece
    std::size_t pos_ = 0;
    bool ended_ = false;  // the source is used up or the end mark was found
    std::function<void()> hook_;
};

}  // namespace platform
