// The record of the PC that a parent program hands its child and takes back, and the anonymous
// file it travels in.
#include "platform/pc/handover.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/machine/keyboard.h"
#include "platform/machine/video.h"

namespace platform {

namespace {

// Goes into the record without its terminating zero, hence the sizeof minus 1 on both sides: 8
// bytes.
constexpr char magic[] = "TAVROPC1";
// Far more than a record holds (64000 bytes of video memory, a recording's last frame and a few
// keys and paths).
constexpr std::size_t largestRecord = 4 * 1024 * 1024;
// These limits are checked while decoding, before a count is doubled or used as a size, so a
// damaged length can't overflow or ask for a huge allocation.
constexpr std::size_t keysAtMost = 65536;
constexpr std::size_t textAtMost = 65536;

// Appends values low byte first, with no tags or padding. The order of the calls is therefore the
// format, and Reader has to make the matching calls in the same order.
class Writer {
public:
    Writer() { out_.reserve(70 * 1024); }  // a record without a recording's frame
    void bytes(const void* data, std::size_t size) {
        out_.append(static_cast<const char*>(data), size);
    }
    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u16(std::uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void text(const std::string& s) {
        u64(s.size());
        bytes(s.data(), s.size());
    }
    void keys(const std::vector<BiosKey>& keys) {
        u64(keys.size());
        for (const BiosKey& k : keys) u8(k.ascii), u8(k.scan);
    }
    void u16s(const std::vector<std::uint16_t>& words) {
        // No count is written here, unlike keys and text, so the reading side must size its vector
        // beforehand. The word 0x0741 goes out as 41 07.
        const std::size_t at = out_.size();
        out_.resize(at + words.size() * 2);
        for (std::size_t i = 0; i < words.size(); ++i) {
            out_[at + 2 * i] = static_cast<char>(words[i] & 0xFF);
            out_[at + 2 * i + 1] = static_cast<char>(words[i] >> 8);
        }
    }
    // Moves the buffer out, so the writer is finished with after this.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Reads what Writer wrote. The first read past the end clears ok_ for good; later reads then give
// zeros or empty values, so a caller can read a long run of fields and check once at the end.
class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader.
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && at_ == in_.size(); }
    // The next `size` bytes, or nothing (and the record refused) when fewer are left.
    std::string_view next(std::size_t size) {
        // at_ never passes the end, so the subtraction can't wrap, whereas at_ + size could with a
        // huge size.
        if (!ok_ || in_.size() - at_ < size) {
            ok_ = false;
            return {};
        }
        const std::string_view part = in_.substr(at_, size);
        at_ += size;
        return part;
    }
    void bytes(void* data, std::size_t size) {
        if (size == 0) return;  // an empty buffer may have no storage at all
        const std::string_view part = next(size);
        // size isn't zero here, so an empty part means the read failed; the target is still
        // filled, with zeros.
        if (part.empty())
            std::memset(data, 0, size);
        else
            std::memcpy(data, part.data(), size);
    }
    std::uint8_t u8() {
        std::uint8_t v = 0;
        bytes(&v, 1);
        return v;
    }
    std::uint16_t u16() {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation.
        const std::uint8_t lo = u8();
        return static_cast<std::uint16_t>(lo | u8() << 8);
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    // Words in one piece: the text cells are 2000 of them.
    void u16s(std::vector<std::uint16_t>& words) {
        const std::string_view part = next(words.size() * 2);
        if (!ok_) {
            std::fill(words.begin(), words.end(), std::uint16_t{0});
            return;
        }
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] =
                static_cast<std::uint16_t>(byteAt(part, 2 * i) | byteAt(part, 2 * i + 1) << 8);
    }
    std::string text() {
        const std::uint64_t size = u64();
        if (size > textAtMost) ok_ = false;
        return std::string(next(ok_ ? size : 0));
    }
    // A count is refused before anything is made for it when the record cannot hold that many.
    std::vector<BiosKey> keys() {
        const std::uint64_t count = u64();
        // With the limit kept, count * 2 is at most 131072. A count of 40000 with 100 bytes left
        // passes here but fails in next, so the vector below is made empty.
        if (count > keysAtMost) ok_ = false;
        const std::string_view part = next(ok_ ? count * 2 : 0);
        std::vector<BiosKey> keys(ok_ ? count : 0);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keys[i].ascii = byteAt(part, 2 * i);
            keys[i].scan = byteAt(part, 2 * i + 1);
        }
        return keys;
    }

private:
    static std::uint8_t byteAt(std::string_view part, std::size_t i) {
        return static_cast<std::uint8_t>(part[i]);
    }

    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The recording going on, when there is one: a flag, then its state.
void writeRecording(Writer& w, const std::optional<RecordingState>& recording) {
    // Without a recording this single zero is the whole section.
    w.u8(recording ? 1 : 0);
    if (const auto& r = recording) {
        w.text(r->path);
        w.u8(r->flc ? 1 : 0);
        w.u64(static_cast<std::uint64_t>(r->startNs));
        w.u64(r->frames);
        w.u64(r->fileBytes);
        w.u64(r->secondFrame);
        w.u64(r->pixels.size());
        w.bytes(r->pixels.data(), r->pixels.size());
        w.bytes(r->palette.data(), r->palette.size());
        w.u8(r->ended ? 1 : 0);
    }
}

// What writeRecording wrote; false when it cannot be a recording's state.
bool readRecording(Reader& r, std::optional<RecordingState>& recording) {
    const std::uint8_t present = r.u8();
    if (present == 0) return true;
    if (present != 1) return false;
    RecordingState& rec = recording.emplace();
    rec.path = r.text();
    const std::uint8_t flc = r.u8();
    rec.flc = flc == 1;
    rec.startNs = static_cast<std::int64_t>(r.u64());
    rec.frames = r.u64();
    rec.fileBytes = r.u64();
    const std::uint64_t second = r.u64();
    // Narrowed from 64 bits, so the range check below looks at the full value: 0x100000001 would
    // otherwise pass as frame 1.
    rec.secondFrame = static_cast<std::uint32_t>(second);
    // The last frame is a whole picture, or none before the first.
    const std::uint64_t pixels = r.u64();
    // Comes before the resize, so the pixel count is either zero or one whole picture when memory
    // is taken for it. A record that broke off before the path ends here too, since its path reads
    // as empty.
    if (flc > 1 || second > 0xFFFFFFFF || rec.fileBytes > 0xFFFFFFFF || rec.path.empty() ||
        (pixels != 0 && pixels != recordSize.pixels()))
        return false;
    rec.pixels.resize(r.ok() ? pixels : 0);
    r.bytes(rec.pixels.data(), rec.pixels.size());
    r.bytes(rec.palette.data(), rec.palette.size());
    const std::uint8_t ended = r.u8();
    rec.ended = ended == 1;
    // A record cut short in the pixels or palette can still give true, as the missing bytes read
    // as zero; decodeHandOver catches that with atEnd.
    return ended <= 1;
}

// Only states the devices can hold: a known mode, the buffer's pointers on its slots, the
// cursor on the screen, colour levels of 6 bits.
bool devicesCanHold(const PcHandOver& s) {
    // A slot takes two bytes, ascii and scan, so a pointer must be even; bufferEnd itself is
    // already past the last slot.
    const auto onBuffer = [](std::uint16_t p) {
        return p >= Keyboard::bufferStart && p < Keyboard::bufferEnd && p % 2 == 0;
    };
    if ((s.mode != 0x03 && s.mode != 0x12 && s.mode != 0x13) || !onBuffer(s.head) ||
        !onBuffer(s.tail) || s.cursorRow >= Video::textRows ||
        s.cursorColumn >= Video::textColumns || s.dacReadComponent > 2 || s.dacWriteComponent > 2)
        return false;
    for (std::uint8_t level : s.dac)
        if (level > 63) return false;
    return true;
}

}  // namespace

std::string encodeHandOver(const PcHandOver& s, HandOverWay way) {
    Writer w;
    w.bytes(magic, sizeof magic - 1);
    w.u8(static_cast<std::uint8_t>(way));
    w.u8(static_cast<std::uint8_t>(s.mode));
    std::vector<std::uint8_t> vram = s.vram;
    // Video memory and cells have no length in the record, so the copies are brought to a fixed
    // size: a shorter buffer, such as an empty one, is padded with zeros and a longer one is cut.
    vram.resize(64000);
    w.bytes(vram.data(), vram.size());
    std::vector<std::uint16_t> cells = s.cells;
    cells.resize(Video::textColumns * Video::textRows);
    w.u16s(cells);
    w.u8(static_cast<std::uint8_t>(s.cursorRow));
    w.u8(static_cast<std::uint8_t>(s.cursorColumn));
    w.u8(s.cursorVisible ? 1 : 0);
    w.bytes(s.dac.data(), s.dac.size());
    w.u8(s.dacReadIndex), w.u8(s.dacWriteIndex), w.u8(s.dacReadComponent),
        w.u8(s.dacWriteComponent);
    w.u8(s.crtcIndex);
    w.bytes(s.crtc.data(), s.crtc.size());
    w.u16(s.head), w.u16(s.tail);
    for (const BiosKey& k : s.slots) w.u8(k.ascii), w.u8(k.scan);
    w.keys(s.scriptKeys);
    w.keys(s.typedKeys);
    w.text(s.scriptPath);
    w.u64(s.scriptLinesDone);
    w.text(s.shotsDir);
    w.u64(static_cast<std::uint64_t>(s.hostStartNs));
    w.u8(s.parentWatches ? 1 : 0);
    w.u8(s.closed ? 1 : 0);
    w.text(s.windowToken);
    // Three states in one byte: 0 for no answer, 1 for windowed, 2 for fullscreen.
    w.u8(s.windowFullscreen ? (*s.windowFullscreen ? 2 : 1) : 0);
    writeRecording(w, s.recording);
    return w.take();
}

// Reads the fields in the order encodeHandOver writes them, so a change to one needs the same
// change in the other. The values are gathered first and judged at the end, and a refused record
// gives nothing at all rather than a partly filled state.
std::optional<PcHandOver> decodeHandOver(std::string_view bytes, HandOverWay way) {
    Reader r(bytes);
    char head[sizeof magic - 1];
    r.bytes(head, sizeof head);
    if (!r.ok() || std::memcmp(head, magic, sizeof head) != 0) return std::nullopt;
    // Also tells an untouched record from an answer: the parent's own still carries 'C' when 'P'
    // is expected.
    if (r.u8() != static_cast<std::uint8_t>(way)) return std::nullopt;
    PcHandOver s;
    s.mode = r.u8();
    s.vram.resize(64000);
    r.bytes(s.vram.data(), s.vram.size());
    s.cells.resize(Video::textColumns * Video::textRows);
    r.u16s(s.cells);
    s.cursorRow = r.u8();
    s.cursorColumn = r.u8();
    const std::uint8_t cursorShown = r.u8();
    s.cursorVisible = cursorShown != 0;
    r.bytes(s.dac.data(), s.dac.size());
    // The comma operator runs these from left to right, which keeps the reads in the record's
    // order.
    s.dacReadIndex = r.u8(), s.dacWriteIndex = r.u8(), s.dacReadComponent = r.u8(),
    s.dacWriteComponent = r.u8();
    s.crtcIndex = r.u8();
    r.bytes(s.crtc.data(), s.crtc.size());
    s.head = r.u16(), s.tail = r.u16();
    for (BiosKey& k : s.slots) k.ascii = r.u8(), k.scan = r.u8();
    s.scriptKeys = r.keys();
    s.typedKeys = r.keys();
    s.scriptPath = r.text();
    s.scriptLinesDone = r.u64();
    s.shotsDir = r.text();
    s.hostStartNs = static_cast<std::int64_t>(r.u64());
    const std::uint8_t watches = r.u8(), closed = r.u8();
    s.parentWatches = watches != 0;
    s.closed = closed != 0;
    s.windowToken = r.text();
    const std::uint8_t fullscreen = r.u8();
    // A value above 2 counts as false for the moment and is refused below.
    if (fullscreen != 0) s.windowFullscreen = fullscreen == 2;
    // atEnd covers a short read in any field above as well as bytes left over after the last one.
    if (!readRecording(r, s.recording) || !r.atEnd()) return std::nullopt;
    if (!devicesCanHold(s) || cursorShown > 1 || watches > 1 || closed > 1 || fullscreen > 2)
        return std::nullopt;
    return s;
}

int createHandOverFile() {
    // Not closed on exec: the child inherits it under the same number.
    int fd = ::memfd_create("tavro-pc", 0);
    if (fd >= 0) return fd;
    // Without memfd_create, a temporary file whose name is removed at once serves the same
    // purpose: it lives on as long as a descriptor to it is open.
    char path[] = "/tmp/tavro-pc-XXXXXX";
    fd = ::mkstemp(path);
    if (fd >= 0) ::unlink(path);
    return fd;
}

bool writeHandOverFile(int fd, std::string_view bytes) {
    // Emptied first, so a shorter record doesn't keep the tail of a longer one, which
    // decodeHandOver would refuse as leftover bytes.
    if (::ftruncate(fd, 0) != 0) return false;
    std::size_t done = 0;
    // pwrite may take fewer bytes than asked, so the loop goes on from done. Its explicit offset
    // leaves alone the file position, which a parent and child share through an inherited
    // descriptor.
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> readHandOverFile(int fd) {
    struct stat info {};
    // The size is checked before the buffer is made, and a descriptor that isn't a regular file,
    // such as a pipe, is refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > largestRecord)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file became shorter after fstat; giving nothing avoids handing on a
        // buffer with zeros at its end.
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace platform
