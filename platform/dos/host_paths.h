// Host paths as DOS finds them: names matched without regard to case, '/' and '\\' both
// separators, wildcards as DIR and FILES take them.
#pragma once

#include <string>
#include <string_view>

namespace platform::hostpath {

bool isSeparator(char c);
std::string lower(std::string_view s);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
bool pathExists(const std::string& path);
// What is at a path, in one look-up.
enum class EntryKind { Missing, RegularFile, Other };
EntryKind entryKind(const std::string& path);
// `name` in `folder` ("/" stays one slash).
std::string join(const std::string& folder, const std::string& name);
std::string parentOf(const std::string& folder);
// The entry of `folder` whose name matches `name` without regard to case (the exact name
// first), or "" when there is none.
std::string findEntry(const std::string& folder, const std::string& name);
// The same without the look-up of the exact name first: for a caller that has looked.
std::string findEntryIgnoringCase(const std::string& folder, const std::string& name);
// A DOS wildcard match: '*' any run of characters, '?' any one, without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform::hostpath
