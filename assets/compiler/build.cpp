/*
 * Runs a compile step over one source at a time and keeps what later steps need: palettes,
 * pictures, output paths and an error count. compile() lets the body fill a Unit in memory, checks
 * its paths against those claimed by other sources, then hands it to commit(), which writes the
 * files and stores the pictures. Order matters: palette() and image() find just what was added or
 * committed before the call. Failures pass through report(), which prints them and raises the
 * count.
 */
#include "assets/compiler/build.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>

namespace assets {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void Unit::write(const std::string& path, std::vector<std::uint8_t> bytes) {
    outputs_.push_back({path, std::move(bytes)});
}

void Unit::write(const std::string& path, const std::string& text) {
    write(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool writeIfChanged(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    {
        // This stream lives in its own block so that it is closed before the same file is opened
        // again with trunc.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            const std::vector<std::uint8_t> old((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>());
            if (old == bytes) return true;
        }
    }
    std::error_code ignored;
    // An error here is dropped because opening the file below then fails and gives false.
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Build::Build(Folders folders, std::ostream& errors)
    : folders_(std::move(folders)), errorStream_(errors) {}

std::vector<fs::path> Build::sources(const std::string& folder,
                                     const std::string& extension) const {
    std::vector<fs::path> found;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folders_.sources / folder, error)) {
        const std::string name = entry.path().filename().string();
        // The strict > leaves out a file whose whole name is the extension, such as ".txt".
        if (entry.is_regular_file() && name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the order of compiling, and so of errors and
    // claims, the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

std::string Build::displayName(const fs::path& source) const {
    std::error_code error;
    const fs::path relative = fs::relative(source, fs::current_path(error), error);
    if (!error && !relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return source.generic_string();
}

bool Build::compile(const std::string& source, const std::function<void(Unit&)>& body) {
    Unit unit(source);
    try {
        body(unit);
        for (const Output& output : unit.outputs()) {
            // Lower-casing makes "sprites/Bar.til" and "sprites/bar.til" one claim, as they would
            // be one file where the file system ignores case. A source may claim its own path
            // again.
            const auto claim = claimedBy_.find(lower(output.path));
            if (claim != claimedBy_.end() && claim->second != source)
                fail({source, 0}, output.path + " is made by " + claim->second + " already");
        }
    } catch (const SourceError& error) {
        report(error);
        return false;
    }
    commit(unit);
    return true;
}

void Build::commit(const Unit& unit) {
    for (const Output& output : unit.outputs()) {
        claimedBy_[lower(output.path)] = unit.source();
        // A failed write is reported and the loop goes on, so the unit's other outputs are still
        // tried.
        if (!writeIfChanged(folders_.game / output.path, output.bytes)) {
            report(SourceError({unit.source(), 0},
                               "cannot write " + (folders_.game / output.path).string()));
            continue;
        }
        written_.insert(output.path);
    }
    for (const auto& [path, image] : unit.images()) images_[path] = image;
}

void Build::report(const SourceError& error) {
    errorStream_ << error.what() << '\n';
    ++errors_;
}

void Build::addPalette(Palette palette) {
    // The name is copied first because the palette is moved from on the next line.
    const std::string name = palette.name;
    palettes_[name] = std::make_unique<Palette>(std::move(palette));
}

const Palette* Build::palette(const std::string& name) const {
    const auto found = palettes_.find(name);
    return found == palettes_.end() ? nullptr : found->second.get();
}

const Palette& Build::needPalette(const std::string& name, const SourcePos& where) const {
    const Palette* found = palette(name);
    if (!found) fail(where, "no palette \"" + name + "\"");
    return *found;
}

const Image* Build::image(const std::string& path) const {
    const auto found = images_.find(path);
    return found == images_.end() ? nullptr : &found->second;
}

void Build::writeSheet(const std::string& name, const ContactSheet& sheet) {
    std::error_code ignored;
    fs::create_directories(folders_.sheets, ignored);
    if (!sheet.write(folders_.sheets / (name + ".png")))
        report(SourceError({(folders_.sheets / (name + ".png")).string(), 0},
                           "cannot write the contact sheet"));
}

void Build::makeFolders() const {
    std::error_code ignored;
    fs::create_directories(folders_.game, ignored);
    for (const char* folder : gameFolders) fs::create_directories(folders_.game / folder, ignored);
}

}  // namespace assets
