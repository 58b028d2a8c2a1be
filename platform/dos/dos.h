// DOS services: files and folders with DOS names, the current folder, the environment, free
// memory and the command interpreter. Both "\" and "/" separate folders, and every component
// of a name is matched without regard to letter case. Failures raise BasicError with the
// BASIC error numbers (53 file not found, 76 path not found, 75 access error, ...).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/item_reader.h"

namespace platform {

class Clock;
class Console;
class ProgramStarter;

enum class FileMode {
    Input,     // sequential text reading, in pieces as the items are read
    Output,    // create or truncate, write
    Append,    // create or extend, write at the end
    Binary,    // read and write at any position; creates an empty file when none exists
    ReadOnly,  // binary reading that needs no write access and creates nothing
};

class DosFile {
public:
    ~DosFile();
    FileMode mode() const { return mode_; }
    // Binary access. read() returns the number of bytes read (fewer at the end).
    std::size_t read(void* destination, std::size_t count);
    void write(const void* source, std::size_t count);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void seek(std::uint64_t position);
    std::uint64_t position() const;
    std::uint64_t length() const;
    // Sequential items of an Input file.
    ItemReader& items();
    // Flushes and closes; raises the error of a failed write (error 61 disk full, 57 I/O).
    void close();

private:
    friend class Dos;
    DosFile() = default;
    std::size_t readText(char* buffer, std::size_t capacity);
    FileMode mode_ = FileMode::Input;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<ItemReader> items_;
};

class Dos {
public:
    // Reading a formatted item charges `clock`; the command interpreter prints on `console`
    // and finds programs in `programFolder` ("" = the running program's own folder).
    Dos(Clock& clock, Console& console, const std::string& programFolder);
    // The current folder as a host path (absolute, no trailing separator).
    const std::string& currentFolder() const { return cwd_; }
    // CHDIR; error 76 when the folder does not exist, 5 for an empty name.
    void chdir(std::string_view path);
    // The host path of a DOS name, relative to the current folder. Every existing component
    // is found without regard to case; a last component that does not exist keeps its name.
    // Error 76 when a folder on the way does not exist.
    std::string resolve(std::string_view path) const;
    bool fileExists(std::string_view path) const;
    bool folderExists(std::string_view path) const;
    // The size of a file without opening it for writing; nothing when it does not exist.
    std::optional<std::uint64_t> fileSize(std::string_view path) const;

    // Files by number, as BASIC opens them (1..255).
    int freeFile() const;
    DosFile& open(int number, std::string_view path, FileMode mode);
    DosFile& file(int number);
    bool isOpen(int number) const { return files_.count(number) != 0; }
    void close(int number);
    void closeAll();
    // KILL: deletes a file; error 53 when there is none, 75 when it cannot be removed.
    void kill(std::string_view path);
    // Renames a file, replacing `to` when it exists (one step, so `to` is never left half
    // written). Error 53 when `from` does not exist, 75 when it cannot be done.
    void rename(std::string_view from, std::string_view to);
    // Writes a whole file as one step that keeps what DOS kept: a read-only file is not
    // replaced (error 75), nor is a file created where the folder cannot be written (75); a
    // file keeps its mode. The new content goes to "<name>.new" in the same folder and is
    // renamed over the file; where the folder cannot be written (or the rename is refused) a
    // writable file is rewritten in place instead. Whatever fails, the old file is left as it
    // was, byte for byte, and no temporary file remains (61 disk full, 75, 57 device I/O). A
    // link to the file stays a link.
    void writeWholeFile(std::string_view path, std::string_view content);
    // The names of the normal files in a folder matching a DOS pattern (* and ?), as found.
    std::vector<std::string> findFiles(std::string_view pattern) const;

    // ENVIRON$: the program's environment (the process environment plus the PC's own
    // settings, such as BLASTER). "" when not set.
    std::string environ(std::string_view name) const;
    void setEnviron(const std::string& name, const std::string& value);
    void unsetEnviron(const std::string& name) { env_.erase(name); }
    // Free conventional memory for the running program, in bytes, as the emulated PC's DOS
    // reports it: the 640 KB less what DOS, the command interpreter and the resident drivers
    // keep below the program. The program subtracts its own image and the blocks it holds.
    // The same on every run, whatever the host has.
    std::int64_t freeMemory() const;
    static constexpr std::int64_t conventionalBytes = 640 * 1024;
    static constexpr std::int64_t residentBytes = 44 * 1024;
    // The folder the running program's file is in.
    const std::string& programFolder() const { return programFolder_; }
    // SHELL: runs the command line through the command interpreter in the current folder,
    // waits for it and returns its exit status. The program is one of ours, found in the
    // programs' folder (findProgram) and started directly with the line split into words;
    // it runs on this PC through the program starter (program_starter.h). A name that finds
    // none prints "Bad command or file name" and gives 127. Error 7 when there is not enough
    // memory to start it, 5 for other failures.
    int shell(std::string_view commandLine);
    // The host path of the program a command names, "" when there is none.
    std::string findProgram(std::string_view name) const;
    // What starts the programs shell() finds (none: they cannot be started, error 5).
    void setProgramStarter(ProgramStarter* starter) { starter_ = starter; }

private:
    Clock& clock_;
    Console& console_;
    ProgramStarter* starter_ = nullptr;
    std::string cwd_;
    std::string programFolder_;
    std::map<int, std::unique_ptr<DosFile>> files_;
    std::map<std::string, std::string> env_;
};

}  // namespace platform
