// Reading and writing the programs' own files on the host: the settings, the user-dirs file,
// tavro.cfg, screenshots and rendered music.
//
// A host file is read only when it is a regular file of a bounded size, in pieces, and never
// waits (a FIFO or a device is refused before anything is read). Every file is written through
// a temporary file created exclusively beside it under a name of its own, synced, and renamed
// over it: a failure leaves the old file as it was and no partial one, a link planted at a
// temporary name is never followed, and two programs writing one file leave one of the two
// complete files (the later rename wins).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct stat;

namespace platform {

// The size bound of a host text file: the programs' own files are a few hundred bytes.
inline constexpr std::size_t hostTextLimit = 64 * 1024;

struct HostText {
    enum class Outcome { Read, Missing, Refused };
    Outcome outcome = Outcome::Missing;
    std::string text;     // Read: the file's bytes
    std::string problem;  // Refused: what is wrong with it ("is a folder", "is a FIFO", ...)
};

// The bytes of `path` when it is a regular file of at most `limit` bytes; Missing when there is
// no such file; Refused, with the reason, for anything else. Never blocks.
HostText readHostText(const std::string& path, std::size_t limit = hostTextLimit);

// `text` fit for a one-line message: control bytes (NUL among them) shown as \xNN escapes.
std::string shownInMessage(std::string_view text);

// The error of a target that exists and is not a regular file (a device, a FIFO, a folder):
// those are never replaced.
inline constexpr int notARegularFile = 1 << 20;

// A new version of one file, written beside it and put in its place in one step.
class ReplacementFile {
public:
    // Creates the temporary file in `target`'s folder. A target that is a link to a file stays
    // a link: the file it leads to is the one replaced, in its own folder. The new file takes
    // the mode of `like` (a status), else of the file it replaces, and its owner and group as
    // far as the user may.
    explicit ReplacementFile(std::string target, const struct stat* like = nullptr);
    // As above, with the temporary file's name given: EEXIST when anything has that name.
    ReplacementFile(std::string target, const struct stat* like, std::string temporaryName);
    ~ReplacementFile();  // a file not committed is removed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The errno of the first failure, 0 while everything succeeded.
    int error() const { return error_; }
    bool ok() const { return error_ == 0; }
    // Appends `bytes`; writes `bytes` at `offset` (a header filled in at the end).
    bool write(std::string_view bytes);
    bool writeAt(std::string_view bytes, std::uint64_t offset);
    // Syncs the file and renames it over the target. False (error() says why) when anything
    // failed on the way; the temporary file is then gone and the target untouched.
    bool commit();
    // As commit(), but never replaces an existing entry of the target's name: EEXIST then.
    bool commitAsNew();
    // Removes the temporary file; the target stays as it was.
    void abandon();

private:
    bool useTarget(struct stat& old, bool& exists);
    bool create(const std::string& name, const struct stat* like);
    bool finish(bool replace);
    bool failed(int error);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    int error_ = 0;
    std::uint64_t end_ = 0;
};

// Replaces `target` with `content` through a ReplacementFile: the errno of a failure, or 0.
int replaceFile(const std::string& target, std::string_view content,
                const struct stat* like = nullptr);

// The error's text, for messages.
std::string hostErrorText(int error);

}  // namespace platform
