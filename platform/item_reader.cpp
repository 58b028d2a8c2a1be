/*
 * Takes items off a text held in memory, with pos_ as the only cursor. A read skips to its item,
 * cuts it out and lets finishItem() swallow one separator, so the next read starts just behind it.
 * atEnd() scans with a copy of the cursor and consumes nothing.
 */
#include "platform/item_reader.h"

#include "platform/errors.h"
#include "platform/numbers.h"

namespace platform {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void ItemReader::trimAtEndMark() {
    const auto mark = text_.find('\x1a');
    // Cutting the text once lets the later scans test only its size.
    if (mark != std::string::npos) text_.resize(mark);
}

void ItemReader::skipLeading() {
    while (pos_ < text_.size() && (isBlank(text_[pos_]) || isLineEnd(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) raise(err::InputPastEnd);
    if (hook_) hook_();
}

// After an item: blanks, then one comma or one line end (CR LF counts as one).
void ItemReader::finishItem() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return;
    // Only one comma goes, so in a,,b the second readString() stops at once and returns an empty
    // string.
    if (text_[pos_] == ',') {
        ++pos_;
    } else if (text_[pos_] == '\r') {
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (text_[pos_] == '\n') {
        ++pos_;
    }
}

bool ItemReader::atEnd() {
    std::size_t p = pos_;
    while (p < text_.size() && (isBlank(text_[p]) || isLineEnd(text_[p]))) ++p;
    return p >= text_.size();
}

std::string ItemReader::readString() {
    skipLeading();
    std::string item;
    if (text_[pos_] == '"') {
        const std::size_t close = text_.find('"', pos_ + 1);
        // Without a closing quote the item takes the rest of the text, line ends included.
        const std::size_t end = close == std::string::npos ? text_.size() : close;
        item = text_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = close == std::string::npos ? text_.size() : close + 1;
        // The rest of the line up to a comma or the line end is passed over.
        while (pos_ < text_.size() && text_[pos_] != ',' && !isLineEnd(text_[pos_])) ++pos_;
    } else {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && !isLineEnd(text_[pos_])) ++pos_;
        // Blanks before the comma stay in the item.
        item = text_.substr(start, pos_ - start);
    }
    finishItem();
    return item;
}

double ItemReader::readNumber() {
    skipLeading();
    // A blank ends a number too, so 12 34 gives 12 and then 34.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && !isBlank(text_[pos_]) && !isLineEnd(text_[pos_])) ++pos_;
    const double v = val(std::string_view(text_).substr(start, pos_ - start));
    finishItem();
    return v;
}

}  // namespace platform
