/*
 * Finds host files for names whose letter case may differ, and cuts, joins and matches such names.
 * The look-ups rest on entryKind, which asks the host once per path; findEntry tries the exact
 * name that way and reads the folder only when that fails. No state is kept, so each answer holds
 * only for the moment of the call.
 */
#include "platform/dos/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

namespace platform::hostpath {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    return entryKind(path) == EntryKind::RegularFile;
}

bool pathExists(const std::string& path) {
    return entryKind(path) != EntryKind::Missing;
}

EntryKind entryKind(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link counts as what it points to, and a dangling one is Missing.
    if (::stat(path.c_str(), &st) != 0) return EntryKind::Missing;
    return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

std::string parentOf(const std::string& folder) {
    const auto slash = folder.find_last_of('/');
    // "/a/b" gives "/a", while "/a", "/" and a name without a slash all give "/".
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}

std::string findEntry(const std::string& folder, const std::string& name) {
    if (pathExists(join(folder, name))) return name;
    return findEntryIgnoringCase(folder, name);
}

std::string findEntryIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return "";
    const std::string wanted = lower(name);
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        // Of several matches the lowest in byte order wins, so "README" beats "Readme" whatever
        // order the host lists them in.
        if (lower(entry->d_name) == wanted && (found.empty() || entry->d_name < found))
            found = entry->d_name;
    }
    ::closedir(dir);
    return found;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        // The star tries every length from none to the whole rest: for "*.TXT" and "a.txt" it
        // succeeds after taking "a".
        for (std::size_t i = 0; i <= name.size(); ++i)
            if (wildcardMatch(pattern.substr(1), name.substr(i))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (pattern[0] != '?' && std::tolower(static_cast<unsigned char>(pattern[0])) !=
                                 std::tolower(static_cast<unsigned char>(name[0])))
        return false;
    return wildcardMatch(pattern.substr(1), name.substr(1));
}

}  // namespace platform::hostpath
