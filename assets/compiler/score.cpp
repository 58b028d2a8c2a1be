// What a note list compiles to: the score's tempo and its checked Standard MIDI File.
#include "assets/compiler/score.h"

#include <cmath>

#include "assets/compiler/limits.h"

namespace assets::music {

std::uint32_t Score::microsPerQuarter() const {
    return static_cast<std::uint32_t>(std::lround(60'000'000.0 / bpm));
}

std::vector<std::uint8_t> compileMusicSource(const SourceText& source,
                                             const std::string& defaultOutput, Score* score) {
    Score read = parseScore(source, defaultOutput);
    std::vector<std::uint8_t> bytes = smfFile(read);
    checkMusicSize(bytes.size(), read.form);
    if (score) *score = std::move(read);
    return bytes;
}

}  // namespace assets::music
