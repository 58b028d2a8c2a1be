#include "platform/dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>

#include <algorithm>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/errors.h"
#include "platform/dos/host_paths.h"
#include "platform/host/host.h"
#include "platform/host/host_file.h"
#include "platform/machine/clock.h"
#include "platform/machine/cost.h"

extern char** environ;

namespace platform {

using namespace hostpath;

namespace {

int openErrorCode(int error) {
    // clang-format off
    switch (error) {
        case ENOENT: return err::FileNotFound;
        case ENOTDIR: return err::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ENXIO:  // a FIFO without a reader, a device without its hardware
        case ETXTBSY: return err::PathFileAccessError;
        case EMFILE:
        case ENFILE: return err::TooManyFiles;
        case ENOSPC: return err::DiskFull;
        case ENAMETOOLONG: return err::BadFileName;
        default: return err::DeviceIoError;
    }
    // clang-format on
}

// What the host says about `host`, for the user's terminal: the file and the reason.
std::string hostReason(const std::string& host, int error) {
    return host + ": " + hostErrorText(error);
}

// The reason an entry that is not a regular file is no file to DOS.
std::string notAFileReason(const std::string& host) {
    struct stat st {};
    const bool folder = ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return hostReason(host, folder ? EISDIR : notARegularFile);
}

// Opens a host file for a DOS file mode. Only regular files are files to DOS: anything else
// (a FIFO, a device, a folder) is error 75, found before any read and without waiting, since
// the open itself never blocks (O_NONBLOCK, cleared again once the file is known to be regular).
std::FILE* openRegularFile(const std::string& host, FileMode mode) {
    int flags = O_RDONLY;
    const char* streamMode = "rb";
    switch (mode) {
        case FileMode::Input:
        case FileMode::ReadOnly:
            break;
        case FileMode::Output:
            flags = O_WRONLY | O_CREAT | O_TRUNC;
            streamMode = "wb";
            break;
        case FileMode::Append:
            flags = O_WRONLY | O_CREAT | O_APPEND;
            streamMode = "ab";
            break;
        case FileMode::Binary:
            flags = O_RDWR | O_CREAT;
            streamMode = "r+b";
            break;
    }
    const int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        raise(openErrorCode(error), hostReason(host, error));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise(err::PathFileAccessError, notAFileReason(host));
    }
    std::FILE* stream = nullptr;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        stream = ::fdopen(fd, streamMode);
    if (!stream) {
        const int error = errno;
        ::close(fd);
        raise(openErrorCode(error), hostReason(host, error));
    }
    return stream;
}

std::string programFolderOfProcess() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    return parentOf(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Open files

DosFile::~DosFile() {
    if (stream_) std::fclose(stream_);
}

std::size_t DosFile::read(void* destination, std::size_t count) {
    if (!stream_ || mode_ == FileMode::Input) raise(err::BadFileMode);
    return std::fread(destination, 1, count, stream_);
}

void DosFile::write(const void* source, std::size_t count) {
    if (!stream_ || mode_ == FileMode::ReadOnly || mode_ == FileMode::Input)
        raise(err::BadFileMode);
    if (std::fwrite(source, 1, count, stream_) != count)
        raise(errno == ENOSPC ? err::DiskFull : err::DeviceIoError);
}

void DosFile::seek(std::uint64_t position) {
    if (!stream_ || mode_ == FileMode::Input) raise(err::BadFileMode);
    if (std::fseek(stream_, static_cast<long>(position), SEEK_SET) != 0)
        raise(err::BadRecordNumber);
}

std::uint64_t DosFile::position() const {
    if (!stream_ || mode_ == FileMode::Input) return 0;
    const long p = std::ftell(stream_);
    return p < 0 ? 0 : static_cast<std::uint64_t>(p);
}

std::uint64_t DosFile::length() const {
    if (!stream_) return 0;
    std::fflush(stream_);
    struct stat st {};
    if (::fstat(::fileno(stream_), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// The next piece of an Input file's text for its item reader.
std::size_t DosFile::readText(char* buffer, std::size_t capacity) {
    if (!stream_) return 0;
    const std::size_t got = std::fread(buffer, 1, capacity, stream_);
    if (got == 0 && std::ferror(stream_)) raise(err::DeviceIoError);
    return got;
}

ItemReader& DosFile::items() {
    if (!items_) raise(err::BadFileMode);
    return *items_;
}

void DosFile::close() {
    if (!stream_) return;
    std::FILE* stream = stream_;
    stream_ = nullptr;
    const bool flushed = std::fflush(stream) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!flushed || !closed)
        raise((flushed ? errno : flushError) == ENOSPC ? err::DiskFull : err::DeviceIoError);
}

// ---------------------------------------------------------------------------------------------
// Folders and names

Dos::Dos(Clock& clock, Console& console, const std::string& programFolder)
    : clock_(clock), console_(console) {
    char buffer[PATH_MAX];
    cwd_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    programFolder_ = programFolder.empty() ? programFolderOfProcess() : programFolder;
    for (char** e = ::environ; e && *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos && eq > 0) env_[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
}

std::string Dos::resolve(std::string_view path) const {
    if (path.empty()) raise(err::BadFileName);
    std::string current = isSeparator(path[0]) ? "/" : cwd_;
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (isSeparator(c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& name = parts[i];
        const bool last = i + 1 == parts.size();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            current = parentOf(current);
            continue;
        }
        // A name found as written needs no more look-ups (what holds it must be a folder): the
        // common case, and the game opens its data files by name all the time.
        std::string exact = join(current, name);
        if (pathExists(exact)) {
            current = std::move(exact);
            continue;
        }
        if (!isDirectory(current)) raise(err::PathNotFound);
        const std::string found = findEntryIgnoringCase(current, name);
        if (found.empty()) {
            if (!last) raise(err::PathNotFound);
            return join(current, name);
        }
        current = join(current, found);
    }
    return current;
}

void Dos::chdir(std::string_view path) {
    if (path.empty()) raise(err::IllegalFunctionCall);
    const std::string host = resolve(path);
    if (!isDirectory(host)) raise(err::PathNotFound);
    cwd_ = host.size() > 1 && host.back() == '/' ? host.substr(0, host.size() - 1) : host;
}

bool Dos::fileExists(std::string_view path) const {
    try {
        return isRegularFile(resolve(path));
    } catch (const BasicError&) {
        return false;
    }
}

bool Dos::folderExists(std::string_view path) const {
    try {
        return isDirectory(resolve(path));
    } catch (const BasicError&) {
        return false;
    }
}

std::optional<std::uint64_t> Dos::fileSize(std::string_view path) const {
    const std::string host = resolve(path);
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        raise(openErrorCode(errno));
    }
    if (!S_ISREG(st.st_mode)) raise(err::PathFileAccessError);
    return static_cast<std::uint64_t>(st.st_size);
}

// ---------------------------------------------------------------------------------------------
// Files by number

int Dos::freeFile() const {
    for (int n = 1; n <= 255; ++n)
        if (!files_.count(n)) return n;
    raise(err::TooManyFiles);
}

DosFile& Dos::open(int number, std::string_view path, FileMode mode) {
    if (number < 1 || number > 255) raise(err::BadFileNameOrNumber);
    if (files_.count(number)) raise(err::FileAlreadyOpen);
    const std::string host = resolve(path);
    auto file = std::unique_ptr<DosFile>(new DosFile());
    file->mode_ = mode;
    const EntryKind kind = entryKind(host);
    if (kind == EntryKind::Other) raise(err::PathFileAccessError, notAFileReason(host));
    if (kind == EntryKind::Missing && (mode == FileMode::Input || mode == FileMode::ReadOnly))
        raise(err::FileNotFound, hostReason(host, ENOENT));
    file->stream_ = openRegularFile(host, mode);
    if (mode == FileMode::Input) {
        DosFile* text = file.get();
        file->items_ = std::make_unique<ItemReader>([text](char* buffer, std::size_t capacity) {
            return text->readText(buffer, capacity);
        });
        file->items_->setItemHook([&clock = clock_] { clock.charge(cost::itemReadNs); });
    }
    DosFile& result = *file;
    files_[number] = std::move(file);
    return result;
}

DosFile& Dos::file(int number) {
    const auto it = files_.find(number);
    if (it == files_.end()) raise(err::BadFileNameOrNumber);
    return *it->second;
}

void Dos::close(int number) {
    const auto it = files_.find(number);
    if (it == files_.end()) return;
    std::unique_ptr<DosFile> file = std::move(it->second);
    files_.erase(it);
    file->close();
}

void Dos::closeAll() {
    while (!files_.empty()) {
        try {
            close(files_.begin()->first);
        } catch (const BasicError&) {
            // A file that fails to flush while everything is closed has been reported by the
            // write that failed; closing the rest goes on.
        }
    }
}

void Dos::kill(std::string_view path) {
    const std::string host = resolve(path);
    if (!isRegularFile(host)) raise(err::FileNotFound);
    if (::unlink(host.c_str()) != 0) raise(err::PathFileAccessError);
}

void Dos::rename(std::string_view from, std::string_view to) {
    const std::string source = resolve(from);
    if (!isRegularFile(source)) raise(err::FileNotFound);
    const std::string target = resolve(to);
    if (std::rename(source.c_str(), target.c_str()) != 0) raise(err::PathFileAccessError);
}

// ---------------------------------------------------------------------------------------------
// Whole-file writes

namespace {

int writeErrorCode(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return err::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return err::PathFileAccessError;
        default:
            return err::DeviceIoError;
    }
}

// Writes all of `bytes` at `offset`; the errno of the failure, or 0.
int writeAt(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Rewrites the regular file `target` in place with `content`. Only the part the new content
// covers is overwritten before the length is set, so that part is saved first and written
// back, with the old length, when anything fails. The errno of a failure, or 0.
int rewriteInPlace(const std::string& target, std::string_view content) {
    const int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EACCES;
    }
    std::string saved(
        std::min<std::uint64_t>(content.size(), static_cast<std::uint64_t>(st.st_size)), '\0');
    std::size_t got = 0;
    while (got < saved.size()) {
        const ssize_t n =
            ::pread(fd, saved.data() + got, saved.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != saved.size()) {
        ::close(fd);
        return EIO;  // nothing written yet
    }
    int error = writeAt(fd, content, 0);
    if (!error && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (error) {
        // The saved bytes fit where they came from, so they can be written back in full.
        writeAt(fd, saved, 0);
        (void)!::ftruncate(fd, st.st_size);
        ::fsync(fd);
    }
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

}  // namespace

void Dos::writeWholeFile(std::string_view path, std::string_view content) {
    std::string target = resolve(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) raise(openErrorCode(errno), hostReason(target, errno));
    if (exists && !S_ISREG(old.st_mode))
        raise(err::PathFileAccessError, target + ": not a regular file");
    // A link stays a link: the file it leads to is the one replaced, in its own folder.
    if (exists) {
        char real[PATH_MAX];
        if (::realpath(target.c_str(), real)) target = real;
    }
    const std::string folder = parentOf(target);
    // A read-only file stays as it is, as DOS refused to open it for writing. A file that
    // nobody may write is the read-only attribute's equivalent, which held for every user.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        raise(err::PathFileAccessError, target + ": the file is read-only");
    int error = EACCES;
    if (::access(folder.c_str(), W_OK | X_OK) == 0) {
        ReplacementFile file(target, exists ? &old : nullptr);
        if (file.write(content) && file.commit()) return;
        error = file.error();
    }
    // No temporary file can be made or renamed here: the file itself is rewritten, as DOS did.
    if (exists && (error == EACCES || error == EPERM)) {
        error = rewriteInPlace(target, content);
        if (!error) return;
    }
    raise(writeErrorCode(error), hostReason(target, error));
}

std::vector<std::string> Dos::findFiles(std::string_view pattern) const {
    std::string folder = cwd_;
    std::string_view name = pattern;
    const auto slash = pattern.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        folder = resolve(pattern.substr(0, slash + 1).empty() ? "/" : pattern.substr(0, slash + 1));
        name = pattern.substr(slash + 1);
        if (!isDirectory(folder)) raise(err::PathNotFound);
    }
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) raise(err::PathNotFound);
    while (const dirent* entry = ::readdir(dir)) {
        if (wildcardMatch(name, entry->d_name) && isRegularFile(join(folder, entry->d_name)))
            found.push_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// ---------------------------------------------------------------------------------------------
// Environment and memory

std::string Dos::environ(std::string_view name) const {
    const auto it = env_.find(std::string(name));
    if (it != env_.end()) return it->second;
    const std::string wanted = lower(name);
    for (const auto& [key, value] : env_)
        if (lower(key) == wanted) return value;
    return "";
}

void Dos::setEnviron(const std::string& name, const std::string& value) {
    env_[name] = value;
}

std::int64_t Dos::freeMemory() const {
    return conventionalBytes - residentBytes;
}

}  // namespace platform
