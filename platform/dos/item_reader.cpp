#include "platform/dos/item_reader.h"

#include "platform/dos/errors.h"
#include "platform/dos/numbers.h"

namespace platform {

namespace {
bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(int c) {
    return c == '\r' || c == '\n';
}
bool endsField(int c) {
    return c < 0 || c == ',' || isLineEnd(c);
}
bool endsNumber(int c) {
    return endsField(c) || isBlank(c);
}
bool endsQuote(int c) {
    return c < 0 || c == '"';
}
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
// string limit, so that a file with no separators is not scanned to its end.
std::string ItemReader::scanUntil(bool (*stop)(int), bool keep) {
    std::string item;
    std::size_t count = 0;
    for (int c = peek(); !stop(c); c = peek()) {
        if (++count > stringLimit) raise(err::StringTooLong);
        if (keep) item += static_cast<char>(c);
        ++pos_;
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
