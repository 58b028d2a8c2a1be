#include "platform/host/host_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t readPiece = 4096;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// A name no other writer picks: the process, a count and random bits. Hidden, so that a
// temporary file a crash left behind does not show among the user's files.
std::string temporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> count{0};
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random =
            static_cast<std::uint64_t>(std::rand()) << 32 ^ static_cast<std::uint64_t>(std::rand());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.%016llx", static_cast<long>(::getpid()),
                  count.fetch_add(1), static_cast<unsigned long long>(random));
    // The whole name stays within a folder entry's limit however long the target's is.
    std::string base = baseOf(target).substr(0, 160);
    const std::string folder = folderOf(target);
    return (folder == "/" ? "" : folder) + "/." + base + suffix;
}

int writeAllAt(int fd, std::string_view bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Puts the temporary file at `target` only when nothing has that name: the kernel's no-replace
// rename, else a hard link, else a check and a rename where neither exists.
int renameAsNew(const std::string& temporary, const std::string& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return EEXIST;
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

HostText readHostText(const std::string& path, std::size_t limit) {
    HostText result;
    const auto refused = [&](std::string problem) {
        result.outcome = HostText::Outcome::Refused;
        result.problem = std::move(problem);
        result.text.clear();
        return result;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        return refused(hostErrorText(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return refused(hostErrorText(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(kindOf(st.st_mode));
    }
    const std::string tooLarge = "is larger than " + std::to_string(limit / 1024) + " KB";
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return refused(tooLarge);
    }
    // Read in pieces up to one byte past the bound, so a file that grows meanwhile is caught.
    char piece[readPiece];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refused(hostErrorText(error));
        }
        if (n == 0) break;
        result.text.append(piece, static_cast<std::size_t>(n));
        if (result.text.size() > limit) {
            ::close(fd);
            return refused(tooLarge);
        }
    }
    ::close(fd);
    result.outcome = HostText::Outcome::Read;
    return result;
}

std::string shownInMessage(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string hostErrorText(int error) {
    return error == notARegularFile ? "not a regular file" : std::strerror(error);
}

// A link to a file stays a link; anything but a regular file is never replaced.
// The old file's status, when there is one, is kept in `old`.
bool ReplacementFile::useTarget(struct stat& old, bool& exists) {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(target_.c_str(), real)) target_ = real;
    }
    exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error_ = notARegularFile;
        return false;
    }
    return true;
}

// O_EXCL with O_NOFOLLOW: an entry already at `name`, a link above all, is never opened.
bool ReplacementFile::create(const std::string& name, const struct stat* like) {
    fd_ =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    error_ = 0;
    temporary_ = name;
    if (like) {
        // An ordinary user may keep only the group.
        if (::fchown(fd_, like->st_uid, like->st_gid) != 0)
            (void)!::fchown(fd_, static_cast<uid_t>(-1), like->st_gid);
        (void)!::fchmod(fd_, like->st_mode & 07777);
    }
    return true;
}

// The new version keeps the mode of the file it replaces unless `like` says otherwise.
ReplacementFile::ReplacementFile(std::string target, const struct stat* like)
    : target_(std::move(target)) {
    struct stat old {};
    bool exists = false;
    if (!useTarget(old, exists)) return;
    if (!like && exists) like = &old;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (create(temporaryNameFor(target_), like) || error_ != EEXIST) return;
    }
}

ReplacementFile::ReplacementFile(std::string target, const struct stat* like,
                                 std::string temporaryName)
    : target_(std::move(target)) {
    struct stat old {};
    bool exists = false;
    if (!useTarget(old, exists)) return;
    create(temporaryName, like ? like : exists ? &old : nullptr);
}

ReplacementFile::~ReplacementFile() {
    abandon();
}

bool ReplacementFile::failed(int error) {
    if (error_ == 0) error_ = error;
    abandon();
    return false;
}

bool ReplacementFile::write(std::string_view bytes) {
    return writeAt(bytes, end_);
}

bool ReplacementFile::writeAt(std::string_view bytes, std::uint64_t offset) {
    if (fd_ < 0) return false;
    if (const int error = writeAllAt(fd_, bytes, offset)) return failed(error);
    end_ = std::max<std::uint64_t>(end_, offset + bytes.size());
    return true;
}

bool ReplacementFile::finish(bool replace) {
    if (fd_ < 0) return false;
    if (::fsync(fd_) != 0) return failed(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error_ = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    const int error = replace ? (::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno)
                              : renameAsNew(temporary_, target_);
    if (error) {
        error_ = error;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    // The new name lasts through a crash once the folder itself is on the disk.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool ReplacementFile::commit() {
    return finish(true);
}

bool ReplacementFile::commitAsNew() {
    return finish(false);
}

void ReplacementFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

int replaceFile(const std::string& target, std::string_view content, const struct stat* like) {
    ReplacementFile file(target, like);
    if (!file.write(content) || !file.commit()) return file.error() ? file.error() : EIO;
    return 0;
}

}  // namespace platform
