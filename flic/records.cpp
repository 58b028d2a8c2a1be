// The record walk: record headers, the first frame, one pass in playback order.
#include "flic/bytes.h"
#include "flic/flic.h"

namespace flic {

// On TooLarge the header fields are already filled and the source stands just after the header, so
// findFirstFrame can still test the type and step on by the size.
RecordStatus readRecord(ByteSource& source, std::span<std::uint8_t> frameBuffer, Record& record) {
    // Clears the previous record's values, so a record without data does not keep an old
    // dataLength.
    record = Record{};
    std::uint8_t head[recordHeaderSize + 1];
    if (source.read(head, recordHeaderSize) < recordHeaderSize) return RecordStatus::Missing;
    record.size = bytes::get32(head);
    record.type = bytes::get16(head + 4);
    record.chunks = bytes::get16(head + 6);
    // A size of 16 or less is a record without data.
    if (record.size <= recordHeaderSize) return RecordStatus::Read;
    const std::uint32_t dataSize = record.size - recordHeaderSize;
    // Data that would exactly fill the buffer is refused too: a record of 116 bytes has 100 of
    // data and needs a buffer of at least 101.
    if (dataSize >= frameBuffer.size()) return RecordStatus::TooLarge;
    // A source that ends inside the data still gives Read; dataLength then counts only the bytes
    // that were there.
    record.dataLength = source.read(frameBuffer.data(), dataSize);
    return RecordStatus::Read;
}

std::optional<FileHeader> readHeader(ByteSource& source) {
    source.setPosition(0);
    std::uint8_t bytes[headerSize + 1];
    if (source.read(bytes, headerSize) < headerSize) return std::nullopt;
    return parseHeader(std::span<const std::uint8_t, headerSize>(bytes, headerSize));
}

// frame1 and frame2 are set on Read only: the offsets of the first frame and of what follows it,
// where walkPass reads on.
RecordStatus findFirstFrame(ByteSource& source, std::span<std::uint8_t> frameBuffer, Record& record,
                            std::uint32_t& frame1, std::uint32_t& frame2) {
    source.setPosition(headerSize);
    for (;;) {
        const std::uint32_t start = source.position();
        const RecordStatus status = readRecord(source, frameBuffer, record);
        if (status == RecordStatus::Missing) return status;
        if (record.type == frameType) {
            if (status == RecordStatus::Read) {
                frame1 = start;
                frame2 = source.position();
            }
            return status;
        }
        if (status == RecordStatus::TooLarge) {
            // Nothing of a prefix record is used, so one that is too large is stepped over.
            const std::uint64_t next = static_cast<std::uint64_t>(start) + record.size;
            if (next > 0xFFFFFFFF) return RecordStatus::Missing;
            source.setPosition(static_cast<std::uint32_t>(next));
        }
    }
}

PassEnd walkPass(ByteSource& source, const FileHeader& header, std::span<std::uint8_t> frameBuffer,
                 Picture* target, ColourSink* colours,
                 const std::function<void(const PassFrame&)>& visit) {
    // A null target becomes an empty span, so the frames are visited without being decoded.
    return walkPass(source, header, frameBuffer,
                    target ? std::span<std::uint8_t>(*target) : std::span<std::uint8_t>(), Size{},
                    colours, visit);
}

// With 3 frames the numbers run 1, 2, 3 and then 4, the ring frame: a missing record at 2 or 3
// gives Truncated, at 4 NoRingFrame.
PassEnd walkPass(ByteSource& source, const FileHeader& header, std::span<std::uint8_t> frameBuffer,
                 std::span<std::uint8_t> target, Size size, ColourSink* colours,
                 const std::function<void(const PassFrame&)>& visit) {
    Record record;
    std::uint32_t frame1 = 0, frame2 = 0;
    switch (findFirstFrame(source, frameBuffer, record, frame1, frame2)) {
        case RecordStatus::Missing:
            return PassEnd::NoFrame;
        case RecordStatus::TooLarge:
            return PassEnd::TooLarge;
        case RecordStatus::Read:
            break;
    }
    // The frame refers to record and frameBuffer, which the next readRecord overwrites, so visit
    // must use it before returning. A frame that fails to decode is still visited before the pass
    // ends.
    const auto show = [&](int number, bool ring) {
        PassFrame frame;
        frame.number = number;
        frame.ring = ring;
        frame.record = &record;
        frame.data = std::span<const std::uint8_t>(frameBuffer.data(), record.dataLength);
        if (!target.empty() && !frame.data.empty())
            frame.result = decodeFrame(frame.data, record.chunks, target, size, colours);
        visit(frame);
        return frame.result == DecodeResult::Ok;
    };
    if (!show(1, false)) return PassEnd::UnknownChunk;
    // A file of one frame is never read again.
    if (header.frames <= 1) return PassEnd::Complete;
    for (int number = 2; number <= header.frames + 1; ++number) {
        const bool ring = number > header.frames;
        switch (readRecord(source, frameBuffer, record)) {
            case RecordStatus::Missing:
                return ring ? PassEnd::NoRingFrame : PassEnd::Truncated;
            case RecordStatus::TooLarge:
                return PassEnd::TooLarge;
            case RecordStatus::Read:
                break;
        }
        if (!show(number, ring)) return PassEnd::UnknownChunk;
    }
    return PassEnd::Complete;
}

}  // namespace flic
