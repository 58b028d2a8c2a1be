// Where a source goes wrong: "file:line: reason".
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace assets {

// A place in a source file; line 0 means the file as a whole.
struct SourcePos {
    std::string file;
    int line = 0;
};

// A source that cannot be compiled, or that would break a limit of the game's arrays. The
// message reads "file:line: reason" (or "file: reason" for the whole file).
class SourceError : public std::runtime_error {
public:
    SourceError(const SourcePos& where, const std::string& reason);
    const SourcePos& where() const { return where_; }
    const std::string& reason() const { return reason_; }

private:
    SourcePos where_;
    std::string reason_;
};

[[noreturn]] void fail(const SourcePos& where, const std::string& reason);

// A text source split into lines (CR LF or LF; a final line without a line end counts).
struct SourceText {
    std::string file;  // the name used in messages
    std::vector<std::string> lines;
    SourcePos at(std::size_t index) const { return {file, static_cast<int>(index) + 1}; }
};

// Reads a text source; a file that cannot be read is a SourceError.
SourceText readSource(const std::filesystem::path& path, const std::string& displayName);
SourceText sourceFromString(std::string text, const std::string& displayName);

// Text after a '#' is a comment; blanks around what is left are dropped.
std::string stripComment(const std::string& line);
std::string trim(std::string_view text);
// The words of a line, split at blanks and tabs.
std::vector<std::string> words(std::string_view text);

}  // namespace assets
