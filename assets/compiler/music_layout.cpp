// The lay-out of a note list's parts in the form's order: the timed notes of every track, tied
// sounds joined into one note each, and the tune's length.
#include <algorithm>

#include "assets/compiler/music_reader.h"

namespace assets::music::notelist {

namespace {

// A sound with its start in ticks from the beginning of the tune; the sound's own offset counts
// from its bar.
struct Placed {
    std::int64_t start;
    Sound sound;
};

// Turns a voice's sounds into notes: a tied sound goes on sounding through the next one's
// matching keys. A tie over the end of the tune would hang over the loop point.
void joinTies(const std::vector<Placed>& placed, std::int64_t lengthTicks, const std::string& file,
              TrackSetup& setup) {
    // A note that is still sounding. Its start and velocity come from the first piece, while
    // lastPiece and end move on with each tied piece.
    struct Open {
        std::int64_t start;
        int velocity;
        std::int64_t lastPiece;
        std::int64_t end;
    };
    std::map<int, Open> open;
    // Ends a note. The gate shortens just the last piece: with gate 90 and two tied pieces of 480
    // ticks the gap is 48, so the note lasts 912 ticks and not 864. A note keeps at least 1 tick.
    auto close = [&](int key, const Open& note) {
        const std::int64_t gap = note.lastPiece * (100 - setup.gate) / 100;
        setup.track.notes.push_back(Note{note.start,
                                         std::max<std::int64_t>(1, note.end - note.start - gap),
                                         key, note.velocity});
    };
    const Placed* previous = nullptr;
    for (const Placed& item : placed) {
        // A tie carries on only if the next sound starts on the very tick where the tied one ends.
        // Rests are not stored as sounds, so a rest shows up here as a gap.
        const bool continues = previous && previous->sound.tied &&
                               previous->start + previous->sound.length == item.start;
        if (previous && previous->sound.tied && !continues)
            fail({file, previous->sound.line},
                 "a tie (~) into a rest: the tied note needs the same note right after it");
        // Keys that go on move from open to next; what is left in open afterwards has ended.
        std::map<int, Open> next;
        for (int key : item.sound.keys) {
            const auto held = open.find(key);
            if (continues && held != open.end()) {
                // A held key keeps its first start and velocity, so a velocity change in the
                // middle of a tie has no effect on it.
                Open note = held->second;
                note.lastPiece = item.sound.length;
                note.end = item.start + item.sound.length;
                next[key] = note;
                open.erase(held);
            } else {
                next[key] = Open{item.start, item.sound.velocity, item.sound.length,
                                 item.start + item.sound.length};
            }
        }
        // If open is still as large as the tied chord, no key was matched. One shared key is
        // enough: [C4 E4] tied to [C4 G4] holds C4, ends E4 and starts G4. The count works because
        // a sound lists no key twice.
        if (continues && open.size() == previous->sound.keys.size())
            fail({file, previous->sound.line},
                 "a tie (~) to a different note: the tied note needs the same note right after "
                 "it");
        for (const auto& [key, note] : open) close(key, note);
        open = std::move(next);
        previous = &item;
    }
    // The last sound has no follower, so its tie is an error either way; the length of the tune
    // tells whether silence or the loop point comes after it.
    if (previous && previous->sound.tied) {
        if (previous->start + previous->sound.length < lengthTicks)
            fail({file, previous->sound.line},
                 "a tie (~) into a rest: the tied note needs the same note right after it");
        fail({file, previous->sound.line},
             "a tie (~) over the end of the tune would hold a note over the loop point");
    }
    for (const auto& [key, note] : open) close(key, note);
}

}  // namespace

// Walks the form and copies each part's sounds to their place in the tune, gathered by voice. The
// meter must be final and the form's names known, since parts.at throws for a missing part.
void layOut(const std::vector<std::string>& form, const std::map<std::string, Part>& parts,
            std::vector<TrackSetup>& tracks, const std::string& file, Score& score) {
    std::map<std::string, std::vector<Placed>> byVoice;
    std::map<std::string, std::size_t> trackOf;
    std::int64_t at = 0;
    for (const std::string& name : form) {
        const Part& part = parts.at(name);
        for (const auto& [voiceName, voice] : part.voices) {
            trackOf[voiceName] = voice.track;
            auto& placed = byVoice[voiceName];
            // Start of the part, plus whole bars, plus the offset in the bar. With bars of 1920
            // ticks, offset 480 in the second bar of a part at 3840 gives 6240. A voice that a
            // part lacks adds nothing there and so rests.
            for (std::size_t bar = 0; bar < voice.bars.size(); ++bar)
                for (const Sound& sound : voice.bars[bar])
                    placed.push_back(
                        {at + static_cast<std::int64_t>(bar) * score.barTicks() + sound.offset,
                         sound});
        }
        at += static_cast<std::int64_t>(part.bars) * score.barTicks();
    }
    // Set before the ties are joined, because joinTies needs the length to judge a tie on the last
    // sound.
    score.lengthTicks = at;
    for (auto& [voiceName, placed] : byVoice) {
        TrackSetup& setup = tracks[trackOf[voiceName]];
        // Ties are joined voice by voice, so a sound in another voice of the same track cannot
        // break or continue one.
        joinTies(placed, score.lengthTicks, file, setup);
    }
    for (TrackSetup& setup : tracks) {
        // Voices were appended one after another, so their notes have to be merged by start. The
        // stable sort keeps voice order for notes that start together, which makes the result
        // repeatable.
        std::stable_sort(setup.track.notes.begin(), setup.track.notes.end(),
                         [](const Note& a, const Note& b) { return a.start < b.start; });
        // Tracks go out in the order of their track lines, those without notes included, and
        // setup.track is moved from after this.
        score.tracks.push_back(std::move(setup.track));
    }
}

}  // namespace assets::music::notelist
