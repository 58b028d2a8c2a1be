/*
 * Splits text sources into lines and words, and reports faults by throwing an error that carries
 * its place. readSource loads the whole file and passes it to sourceFromString, which leaves the
 * lines without their ends; stripComment and words then work on one line at a time. Blank lines
 * stay in the list, so an index still gives the line number.
 */
#include "assets/compiler/source_error.h"

#include <fstream>
#include <iterator>

namespace assets {

namespace {

std::string format(const SourcePos& where, const std::string& reason) {
    if (where.line > 0) return where.file + ":" + std::to_string(where.line) + ": " + reason;
    return where.file + ": " + reason;
}

}  // namespace

// The base is built before the members, so the message is formed from the parameters and not from
// where_ and reason_.
SourceError::SourceError(const SourcePos& where, const std::string& reason)
    : std::runtime_error(format(where, reason)), where_(where), reason_(reason) {}

void fail(const SourcePos& where, const std::string& reason) {
    throw SourceError(where, reason);
}

SourceText sourceFromString(std::string text, const std::string& displayName) {
    SourceText source{displayName, {}};
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            source.lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last line feed is a line of its own, but a closing line feed adds no empty
    // line.
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        source.lines.push_back(std::move(line));
    }
    return source;
}

SourceText readSource(const std::filesystem::path& path, const std::string& displayName) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail({displayName, 0}, "cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return sourceFromString(std::move(text), displayName);
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string stripComment(const std::string& line) {
    // Without a '#', find gives npos and substr keeps the whole line.
    return trim(std::string_view(line).substr(0, line.find('#')));
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto start = text.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        auto end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = text.size();
        result.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return result;
}

}  // namespace assets
