/*
 * Takes one command line from the banner to the end of playback and turns failures into an exit
 * status. A Session does the steps in a fixed order: name, file, header, checks, byte source,
 * video mode, first frame, playback. What must be undone is noted in its fields on the way, so one
 * cleanUp serves whichever step failed. Steps report failure by throwing; the outer run catches
 * the exception and calls errorExit or cleanUp on the same Session, which therefore lives outside
 * the try block.
 */
#include "player/player.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "flic/flic.h"
#include "platform/pc/pc.h"
#include "player/messages.h"
#include "player/options.h"
#include "player/overlay.h"
#include "player/pc_sources.h"
#include "player/playback.h"

namespace player {

namespace {

constexpr int statusPlayed = 0;
constexpr int statusError = 1;
constexpr int statusUsage = 2;
constexpr int mode13h = 0x13;

// The PC is a 386-class machine with a VGA: the processor and video checks the player makes
// before it plays always pass, and the options that switch them off are still accepted.
bool processorIsAtLeast80286() {
    return true;
}
bool videoSupportsMode13h() {
    return true;
}

// The name of the file to open: a last component without an extension gets ".FLI" or, when
// there is no such file, ".FLC".
std::string resolveFileName(platform::Dos& dos, const std::string& name) {
    if (name.find_first_of("*?") != std::string::npos) throw PlayerError(message::wildcards);
    // The dot is looked for after the last separator, so one in a folder name does not count as an
    // extension: "C:\A.B\CLIP" gives "CLIP" and goes on to try "C:\A.B\CLIP.FLI".
    const auto cut = name.find_last_of(":\\/");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last.find('.') != std::string::npos) return name;
    try {
        if (!dos.findFiles(name + ".FLI").empty()) return name + ".FLI";
    } catch (const platform::BasicError& e) {
        // Other platform errors are dropped here and the .FLC search still runs; in that second
        // search they end in cannotOpen.
        if (e.code() == platform::err::PathNotFound) throw PlayerError(message::pathNotFound);
    }
    try {
        if (!dos.findFiles(name + ".FLC").empty()) return name + ".FLC";
    } catch (const platform::BasicError& e) {
        if (e.code() == platform::err::PathNotFound) throw PlayerError(message::pathNotFound);
        throw PlayerError(message::cannotOpen);
    }
    throw PlayerError(message::fileNotFound);
}

// Has no destructor that undoes anything: after an exception from run the caller must call cleanUp
// or errorExit.
class Session {
public:
    explicit Session(platform::Pc& pc) : pc_(pc), console_(pc.console()), tickClock_(pc) {}

    int run(const std::vector<std::string>& arguments, platform::VideoKind playVideo);
    // Back to the saved mode if the player switched, clock stopped, memory and file released.
    void cleanUp();
    void errorExit(const std::string& message);

private:
    void print(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) console_.printLine(line);
    }
    platform::DosFile& openFile(const std::string& name);
    FileInfo readHeader(platform::DosFile& file, const std::string& name);
    std::unique_ptr<flic::ByteSource> makeSource(platform::DosFile& file, const FileInfo& info,
                                                 bool useXms);
    void releaseXms();

    platform::Pc& pc_;
    platform::Console& console_;
    TickClock tickClock_;
    std::vector<std::uint8_t> frameBuffer_;
    // Empty until run has read the mode; until then cleanUp and errorExit leave the video mode
    // alone.
    std::optional<int> savedMode_;
    std::uint16_t xmsHandle_ = 0;
    int fileNumber_ = 0;
};

platform::DosFile& Session::openFile(const std::string& name) {
    try {
        const int number = pc_.dos().freeFile();
        platform::DosFile& file = pc_.dos().open(number, name, platform::FileMode::ReadOnly);
        // Noted after open has succeeded, so cleanUp does not try to close a number whose open
        // failed.
        fileNumber_ = number;
        return file;
    } catch (const platform::BasicError&) {
        throw PlayerError(message::fileError);
    }
}

FileInfo Session::readHeader(platform::DosFile& file, const std::string& name) {
    std::array<std::uint8_t, flic::headerSize> bytes{};
    file.read(bytes.data(), bytes.size());
    const std::optional<flic::FileHeader> header = flic::parseHeader(bytes);
    if (!header) throw PlayerError(message::unknownFileType);
    FileInfo info;
    info.name = name;
    info.flc = header->isFlc();
    info.size = header->size;
    info.frames = header->frames;
    info.width = header->width;
    info.height = header->height;
    info.depth = header->depth;
    info.delay = flic::fileDelay(*header);
    return info;
}

std::unique_ptr<flic::ByteSource> Session::makeSource(platform::DosFile& file, const FileInfo& info,
                                                      bool useXms) {
    if (!useXms) return std::make_unique<flic::FileSource>(file);
    std::uint16_t handle = 0;
    std::uint32_t copied = 0;
    // The copy holds no more than the file has, whatever its header claims: a short file with
    // a huge size field must not ask for that much memory.
    const std::uint32_t size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(info.size, file.length()));
    // The lengths are compared in 64 bits: a header claiming 4,000,000,000 bytes on a file of
    // 70,000 gives a size of 70,000. frameBuffer_ is lent to the copy, which is over before
    // playback needs it for frames.
    const flic::XmsCopyResult result =
        flic::copyToXms(file, pc_.xms(), size, frameBuffer_, handle, copied);
    if (result == flic::XmsCopyResult::NotEnoughXms) throw PlayerError(message::notEnoughXms);
    xmsHandle_ = handle;
    return std::make_unique<flic::XmsSource>(pc_.xms(), handle, size, copied);
}

void Session::releaseXms() {
    if (xmsHandle_ != 0) pc_.xms().release(xmsHandle_);
    xmsHandle_ = 0;
}

void Session::cleanUp() {
    // The current mode is tested too, because errorExit and run restore the mode before they print
    // and call this. With a saved mode of 3 the mode is then already 3, and no second setMode
    // follows the text just printed.
    if (savedMode_ && pc_.video().mode() == mode13h) pc_.video().setMode(*savedMode_);
    tickClock_.stop();
    releaseXms();
    if (fileNumber_ != 0) {
        try {
            pc_.dos().close(fileNumber_);
        } catch (const platform::BasicError&) {
            // A file opened for reading has nothing to flush.
        }
        fileNumber_ = 0;
    }
}

void Session::errorExit(const std::string& message) {
    // Comes before the message, which would otherwise be printed in mode 13h and lost with the
    // switch back.
    if (savedMode_ && pc_.video().mode() == mode13h) pc_.video().setMode(*savedMode_);
    console_.printLine("ERROR!  " + message);
    cleanUp();
}

int Session::run(const std::vector<std::string>& arguments, platform::VideoKind playVideo) {
    print(bannerLines());
    if (arguments.empty()) {
        print(usageLines());
        return statusUsage;
    }
    // Stands before the parsing, so with too little memory even a request for the program
    // information ends in this error.
    if (pc_.dos().freeMemory() < static_cast<std::int64_t>(flic::frameBufferSize))
        throw PlayerError(message::noFrameBuffer);
    // One byte more than the buffer holds: an odd read from extended memory brings it along.
    frameBuffer_.assign(flic::frameBufferSize + 1, 0);

    const ParsedArguments parsed = parseArguments(arguments);
    if (parsed.outcome == ParsedArguments::Outcome::ProgramInformation) {
        print(programInformation());
        return statusPlayed;
    }
    if (parsed.outcome == ParsedArguments::Outcome::Error) throw PlayerError(parsed.error);
    const Settings& settings = parsed.settings;
    if (settings.fileName.empty()) throw PlayerError(message::noFileName);
    const bool useXms = settings.useXms && pc_.xms().present();

    const std::string name = resolveFileName(pc_.dos(), settings.fileName);
    platform::DosFile& file = openFile(name);
    const FileInfo info = readHeader(file, name);
    if (settings.infoOnly) {
        print(fileInformationLines(info));
        cleanUp();
        return statusPlayed;
    }
    // With this check off, the limit below still holds: 8192 x 8192 is 67,108,864 pixels, exactly
    // largestPicture, and is accepted, while 8193 x 8192 is refused.
    if (settings.checkSize && (info.width != 320 || info.height != 200 || info.depth != 8))
        throw PlayerError(message::wrongSize);
    // Without the check a frame of any size is played, as long as its picture can be held.
    if (std::size_t{info.width} * info.height > largestPicture)
        throw PlayerError(message::wrongSize);
    if (settings.checkCpu && !processorIsAtLeast80286()) throw PlayerError(message::needs286);
    const std::unique_ptr<flic::ByteSource> source = makeSource(file, info, useXms);

    // Must be read before useVideo and setMode, since it is the mode that the exits go back to.
    savedMode_ = pc_.video().mode();
    if (settings.checkVideo && !videoSupportsMode13h()) throw PlayerError(message::noMode13);
    pc_.useVideo(playVideo);
    pc_.video().setMode(mode13h);
    tickClock_.start();

    PlaySettings play;
    play.frameDelay = settings.frameDelay == delayNotGiven ? info.delay : settings.frameDelay;
    play.playCount = settings.playCount;
    play.pauseEveryFrame = settings.pauseEveryFrame;
    // Holds a reference to the source and a view of frameBuffer_, so both must outlive it and the
    // buffer must not be resized during playback. The two zeros are the frame offsets, not known
    // before records are read.
    Animation animation{*source, frameBuffer_, info.frames, 0, 0, {}, {}};
    animation.size = flic::Size{info.width, info.height};
    if (animation.size != flic::Size{}) animation.picture.assign(animation.size.pixels(), 0);
    showFirstFrame(pc_, animation);
    // Kept because play changes frameDelay in place; a delay raised and then lowered to its old
    // value prints no closing line.
    const std::uint16_t startDelay = play.frameDelay;
    Overlay overlay(pc_, settings.barPlace, settings.barShown);
    KeyReader keys(pc_);
    Playback(pc_, animation, info, overlay, keys, tickClock_).play(play);

    tickClock_.stop();
    pc_.video().setMode(*savedMode_);
    if (play.frameDelay != startDelay) console_.printLine(closingLine(name, play.frameDelay));
    // The source still exists here although the file and the extended memory behind it are given
    // up, so nothing may read from it after this call.
    cleanUp();
    return statusPlayed;
}

}  // namespace

int run(platform::Pc& pc, const std::vector<std::string>& arguments,
        platform::VideoKind playVideo) {
    Session session(pc);
    try {
        return session.run(arguments, playVideo);
    } catch (const PlayerError& e) {
        session.errorExit(e.what());
    } catch (const flic::XmsFailure&) {
        session.errorExit(message::xmsError);
    } catch (...) {
        // platform::ProgramExit and platform errors not turned into a PlayerError come this way:
        // they are undone without a message and passed on.
        session.cleanUp();
        throw;
    }
    return statusError;
}

}  // namespace player
