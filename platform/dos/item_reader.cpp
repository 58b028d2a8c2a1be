#include "platform/dos/item_reader.h"

#include <cstdint>

#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace platform {

namespace {
// Character classes, looked up rather than compared: every character of every file the game
// reads is classed here.
enum CharClass : std::uint8_t { Blank = 1, LineEnd = 2, Comma = 4, Quote = 8 };
struct CharClasses {
    std::uint8_t of[256];
};
constexpr CharClasses charClasses = [] {
    CharClasses classes{};
    for (const unsigned char c : {' ', '\t'}) classes.of[c] = Blank;
    for (const unsigned char c : {'\r', '\n'}) classes.of[c] = LineEnd;
    classes.of[static_cast<unsigned char>(',')] = Comma;
    classes.of[static_cast<unsigned char>('"')] = Quote;
    return classes;
}();
// `c` is a character (0..255).
bool inClass(int c, std::uint8_t classes) {
    return (charClasses.of[c] & classes) != 0;
}
bool isBlank(int c) {
    return c >= 0 && charClasses.of[c] == Blank;
}
bool isLineEnd(int c) {
    return c >= 0 && charClasses.of[c] == LineEnd;
}
// What ends an item besides the end of the text, each of a type of its own so that a scan calls
// it directly.
constexpr auto endsField = [](int c) { return inClass(c, Comma | LineEnd); };
constexpr auto endsNumber = [](int c) { return inClass(c, Comma | LineEnd | Blank); };
constexpr auto endsQuote = [](int c) { return inClass(c, Quote); };
constexpr char endMark = '\x1a';
}  // namespace

ItemReader::ItemReader(std::string text) : text_(std::move(text)), ended_(true) {
    const auto mark = text_.find(endMark);
    if (mark != std::string::npos) text_.resize(mark);
}

// Replaces the used piece with the next one; false when the text has ended.
bool ItemReader::fill() {
    while (!ended_) {
        text_.resize(pieceSize);
        const std::size_t got = source_(text_.data(), text_.size());
        text_.resize(got);
        pos_ = 0;
        if (got == 0) ended_ = true;
        const auto mark = text_.find(endMark);
        if (mark != std::string::npos) {
            text_.resize(mark);
            ended_ = true;
        }
        if (!text_.empty()) return true;
    }
    return false;
}

int ItemReader::peek() {
    if (pos_ >= text_.size() && !fill()) return -1;
    return static_cast<unsigned char>(text_[pos_]);
}

void ItemReader::skipBlanksAndLineEnds() {
    for (int c = peek(); isBlank(c) || isLineEnd(c); c = peek()) ++pos_;
}

void ItemReader::skipLeading() {
    skipBlanksAndLineEnds();
    if (peek() < 0) raise(err::InputPastEnd);
    if (hook_) hook_();
}

// The characters up to the first one `stop` accepts (kept or passed over); error 15 past the
// string limit, so that a file with no separators is not scanned to its end. Each piece in hand
// is scanned in one step: this runs for every character of every file the game reads.
template <class Stop>
std::string ItemReader::scanUntil(Stop stop, bool keep) {
    std::string item;
    std::size_t count = 0;
    // The end of the text ends every item.
    for (int c = peek(); c >= 0 && !stop(c); c = peek()) {
        const char* const start = text_.data() + pos_;
        const char* const pieceEnd = text_.data() + text_.size();
        const char* end = start;
        while (end != pieceEnd && !stop(static_cast<unsigned char>(*end))) ++end;
        const auto run = static_cast<std::size_t>(end - start);
        if (count + run > stringLimit) {
            pos_ += stringLimit - count;
            raise(err::StringTooLong);
        }
        count += run;
        if (keep) item.append(start, run);
        pos_ += run;
    }
    return item;
}

// After an item: blanks, then one comma or one line end (CR LF counts as one).
void ItemReader::finishItem() {
    while (isBlank(peek())) ++pos_;
    const int c = peek();
    if (c == ',' || c == '\n') {
        ++pos_;
    } else if (c == '\r') {
        ++pos_;
        if (peek() == '\n') ++pos_;
    }
}

bool ItemReader::atEnd() {
    // The blanks and line ends passed here would be skipped by the next read anyway.
    skipBlanksAndLineEnds();
    return peek() < 0;
}

std::string ItemReader::readString() {
    skipLeading();
    std::string item;
    if (peek() == '"') {
        ++pos_;
        item = scanUntil(endsQuote, true);
        if (peek() == '"') ++pos_;
        // The rest of the line up to a comma or the line end is passed over.
        scanUntil(endsField, false);
    } else {
        item = scanUntil(endsField, true);
    }
    finishItem();
    return item;
}

double ItemReader::readNumber() {
    skipLeading();
    const std::string item = scanUntil(endsNumber, true);
    const double v = val(item);
    finishItem();
    return v;
}

}  // namespace platform
