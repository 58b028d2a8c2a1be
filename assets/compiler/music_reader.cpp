// The note-list reader: tracks, macros, parts of bars per voice and the form, line by line.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "assets/compiler/music_reader.h"

namespace assets::music {

namespace notelist {
namespace {

// Reads a note list in one pass. Each line is checked against what came before it, so tracks,
// defines and parts must stand above the lines that use them. Voice lines add bars to the part in
// open_; closePart checks that part when the next part, the form or the end of the file is
// reached. The laid-out notes are produced at the end, once the form is known.
class ScoreReader {
public:
    ScoreReader(const SourceText& source, std::string defaultOutput) : source_(source) {
        score_.output = std::move(defaultOutput);
    }

    // Can run once per reader: it moves the tracks and the score out.
    Score read() {
        for (std::size_t index = 0; index < source_.lines.size(); ++index) {
            const std::string text = withoutComment(source_.lines[index]);
            if (!text.empty()) line(text, source_.at(index));
        }
        // The form line closes the last part itself, so this matters when there is no form: a
        // faulty last part is then reported before the missing form.
        closePart();
        if (formLine_ == 0) fail({source_.file, 0}, "no form line: which parts play, in order");
        layOut(form_, parts_, tracks_, source_.file, score_);
        return std::move(score_);
    }

private:
    void line(const std::string& text, const SourcePos& where) {
        const std::vector<std::string> all = words(text);
        const std::string& head = all[0];
        // Cuts the head off by its length, which is right only if text has no blanks in front of
        // the head.
        const std::string rest = trim(std::string_view(text).substr(head.size()));
        // Voice lines are recognised by the colon before the keywords are compared, so a track may
        // be called "title" or "form" without a clash.
        if (head.back() == ':') return voiceLine(head.substr(0, head.size() - 1), rest, where);
        if (head == "title") return once(titleLine_, where, [&] { score_.title = rest; });
        if (head == "output") return once(outputLine_, where, [&] { outputLine(all, where); });
        if (head == "tempo") return once(tempoLine_, where, [&] { tempoLine(all, where); });
        if (head == "meter") return once(meterLine_, where, [&] { meterLine(all, where); });
        if (head == "track") return trackLine(all, where);
        if (head == "define") return defineLine(all, where);
        if (head == "part") return partLine(all, where);
        if (head == "form") return once(formLine_, where, [&] { formLine(all, where); });
        fail(where, "unknown line \"" + head +
                        "\" (title, output, tempo, meter, track, define, "
                        "part, form, or VOICE: bars)");
    }

    template <class F>
    void once(int& seen, const SourcePos& where, F&& body) {
        // Zero means the kind has not been seen. The line number is stored before the body runs
        // and serves the message about a second line.
        if (seen > 0)
            fail(where, "a second line of this kind; the first is line " + std::to_string(seen));
        seen = where.line;
        body();
    }

    void outputLine(const std::vector<std::string>& all, const SourcePos& where) {
        // A wrong number of words gives an empty path, which the test below refuses together with
        // absolute ones.
        const std::filesystem::path path = all.size() == 2 ? all[1] : std::string();
        bool inside = !path.empty() && path.is_relative();
        // Refuses ".." wherever it stands, even in a path like a/../b.MID that would end up inside
        // the folder again.
        for (const auto& part : path) inside = inside && part != "..";
        if (all.size() != 2 || !inside)
            fail(where, "output takes one path inside the game folder, like midi/rumbo.MID");
        // generic_string writes forward slashes on each platform.
        score_.output = path.generic_string();
    }

    void tempoLine(const std::vector<std::string>& all, const SourcePos& where) {
        if (all.size() != 2) fail(where, "tempo takes one number: quarter notes a minute");
        char* end = nullptr;
        const double bpm = std::strtod(all[1].c_str(), &end);
        // Text left over after the number is refused. The range is written as a negated "inside"
        // test because strtod accepts "nan", which would slip through a test for below 20 or above
        // 400.
        if (*end != '\0' || !(bpm >= 20 && bpm <= 400))
            fail(where, "tempo must be 20..400 quarter notes a minute, not \"" + all[1] + "\"");
        score_.bpm = bpm;
    }

    void meterLine(const std::vector<std::string>& all, const SourcePos& where) {
        // Bars are measured against the meter as they are read, so a later change would leave the
        // earlier ones with the wrong length.
        if (!parts_.empty()) fail(where, "the meter must come before the first part");
        const std::string text = all.size() == 2 ? all[1] : std::string();
        const auto slash = text.find('/');
        const auto beats = integer(text.substr(0, slash));
        // Without a slash the unit must be set to nothing by hand: npos + 1 wraps to 0, and "4"
        // would be read as both beats and unit.
        const auto unit =
            slash == std::string::npos ? std::nullopt : integer(text.substr(slash + 1));
        if (!beats || !unit || *beats < 1 || *beats > 16 ||
            (*unit != 2 && *unit != 4 && *unit != 8 && *unit != 16))
            fail(where, "meter takes BEATS/UNIT: 1..16 beats of 2, 4, 8 or 16, like 4/4 or 6/8");
        score_.beatsPerBar = *beats;
        score_.beatUnit = *unit;
    }

    void trackLine(const std::vector<std::string>& all, const SourcePos& where) {
        if (all.size() < 2 || !isName(all[1]))
            fail(where, "track takes a name (letters, digits, _ - ') and its settings");
        TrackSetup setup;
        setup.track.name = all[1];
        if (findTrack(setup.track.name)) fail(where, "a second track named " + setup.track.name);
        // After the word track and the name, settings come in pairs: "track bass channel 2 gate
        // 80" has six words, which leaves four.
        if ((all.size() - 2) % 2 != 0) fail(where, "every track setting takes a value");
        // Kept apart from the channel's value, since a stored channel number alone does not tell
        // whether the line gave one.
        bool hasChannel = false;
        for (std::size_t i = 2; i + 1 < all.size(); i += 2) {
            const std::string& key = all[i];
            const std::string& value = all[i + 1];
            Track& track = setup.track;
            if (key == "program") {
                // The source counts programs and channels from 1 and the score from 0, so program
                // 1 is stored as 0 and channel 16 as 15.
                track.program = rangedInteger(value, 1, 128, "program", where) - 1;
            } else if (key == "channel") {
                track.channel = rangedInteger(value, 1, 16, "channel", where) - 1;
                hasChannel = true;
            } else if (key == "volume") {
                track.volume = rangedInteger(value, 0, 127, "volume", where);
            } else if (key == "pan") {
                track.pan = rangedInteger(value, 0, 127, "pan", where);
            } else if (key == "reverb") {
                track.reverb = rangedInteger(value, 0, 127, "reverb", where);
            } else if (key == "chorus") {
                track.chorus = rangedInteger(value, 0, 127, "chorus", where);
            } else if (key == "velocity") {
                setup.velocity = rangedInteger(value, 1, 127, "velocity", where);
            } else if (key == "gate") {
                // Percentage of a note's last piece that sounds; joinTies takes the rest off its
                // end.
                setup.gate = rangedInteger(value, 10, 100, "gate", where);
            } else {
                fail(where,
                     "unknown track setting \"" + key +
                         "\" (program, channel, volume, pan, reverb, chorus, velocity, gate)");
            }
        }
        if (!hasChannel) fail(where, "track " + setup.track.name + " needs a channel (1..16)");
        // Program, volume and pan belong to a whole MIDI channel, so two tracks on one channel
        // would overwrite each other's settings. The message adds 1 to get back to the source's
        // numbering.
        for (const TrackSetup& other : tracks_)
            if (other.track.channel == setup.track.channel)
                fail(where, "channel " + std::to_string(setup.track.channel + 1) +
                                " is taken by track " + other.track.name + " already");
        tracks_.push_back(std::move(setup));
    }

    void defineLine(const std::vector<std::string>& all, const SourcePos& where) {
        if (all.size() < 3 || !isDefineName(all[1]))
            fail(where, "define takes a name (letters, digits, _) and the words it stands for");
        if (macros_.count(all[1])) fail(where, "a second define of " + all[1]);
        std::string text;
        // The words are joined again so that barWords splits them just as it splits a voice line.
        // A $name inside is looked up on use, not here, so it may refer to a define further down.
        for (std::size_t i = 2; i < all.size(); ++i) text += all[i] + " ";
        macros_[all[1]] = barWords(text);
    }

    void partLine(const std::vector<std::string>& all, const SourcePos& where) {
        // The part before must be checked first, because "like" may copy it and needs voices of
        // equal length.
        closePart();
        if (formLine_ > 0) fail(where, "parts must come before the form");
        if ((all.size() != 2 && all.size() != 4) || !isName(all[1]) ||
            (all.size() == 4 && all[2] != "like"))
            fail(where, "part takes a name, and optionally \"like OTHER\" to start as a copy");
        if (parts_.count(all[1])) fail(where, "a second part named " + all[1]);
        Part part;
        part.name = all[1];
        part.line = where.line;
        if (all.size() == 4) {
            const auto other = parts_.find(all[3]);
            if (other == parts_.end()) fail(where, "no part named " + all[3] + " before this one");
            // A full copy of the bars, so changes here leave the other part as it was. The set of
            // rewritten voices is not copied; it starts empty, and the first line for a voice
            // replaces the copied bars.
            part.voices = other->second.voices;
            part.bars = other->second.bars;
        }
        parts_.emplace(part.name, std::move(part));
        // Looked up by all[1] because part has been moved from. The pointer stays valid while more
        // parts are added, as std::map does not move its elements.
        open_ = &parts_.at(all[1]);
    }

    void formLine(const std::vector<std::string>& all, const SourcePos& where) {
        closePart();
        if (all.size() < 2)
            fail(where, "form takes the parts in playing order, like \"intro A B A\"");
        // Writes repeats out in full: "A*3 B" becomes A, A, A, B, so the lay-out needs no repeat
        // count.
        for (std::size_t i = 1; i < all.size(); ++i) {
            std::string name = all[i];
            int times = 1;
            // A star with nothing or no number after it goes to rangedInteger as it stands, and
            // the count must be 1..99.
            if (const auto star = name.find('*'); star != std::string::npos) {
                times = rangedInteger(name.substr(star + 1), 1, 99, "a repeat count", where);
                name = name.substr(0, star);
            }
            if (!parts_.count(name)) fail(where, "no part named " + name);
            for (int k = 0; k < times; ++k) form_.push_back(name);
        }
        score_.form = where;
    }

    // ---- voices

    const TrackSetup* findTrack(const std::string& name) const {
        for (const TrackSetup& setup : tracks_)
            if (setup.track.name == name) return &setup;
        return nullptr;
    }

    // Finds or starts the voice that a line adds to. Later lines for the same voice in the part
    // continue it, with the bars, length and velocity it has by then.
    Voice& voiceFor(const std::string& name, const SourcePos& where) {
        if (!open_) fail(where, "a voice line outside a part (start one with \"part NAME\")");
        // "drums.hat" belongs to track drums; without a dot npos makes the track name the whole
        // word. Several voices can share a track this way.
        const std::string trackName = name.substr(0, name.find('.'));
        if (!isName(trackName) ||
            (name.size() > trackName.size() && !isName(name.substr(trackName.size() + 1))))
            fail(where, "a voice is TRACK or TRACK.NAME, not \"" + name + "\"");
        const TrackSetup* setup = findTrack(trackName);
        if (!setup) fail(where, "no track named " + trackName);
        // The first line of a voice in a part replaces what `like` copied.
        const bool first = open_->rewritten.insert(name).second;
        // A voice that was written before but is gone from the map was removed by "silent", and
        // may not come back in this part.
        if (!first && !open_->voices.count(name))
            fail(where, name + " is silent in part " + open_->name + " already");
        if (first) {
            Voice fresh;
            fresh.name = name;
            // An index and not a pointer: it is valid in any later use of the list, even if the
            // vector has moved its elements.
            fresh.track = static_cast<std::size_t>(setup - tracks_.data());
            fresh.velocity = setup->velocity;
            open_->voices[name] = std::move(fresh);
        }
        return open_->voices[name];
    }

    void voiceLine(const std::string& name, const std::string& text, const SourcePos& where) {
        Voice& voice = voiceFor(name, where);
        // Lets closePart name the voice's last line when its bar count does not match.
        voice.lastLine = where.line;
        const std::vector<std::string> raw = barWords(text);
        // Takes out a voice that "like" copied, or one this line just started. The reference to
        // the voice is dead after the erase, hence the return at once.
        if (raw.size() == 1 && raw[0] == "silent") {
            open_->voices.erase(name);
            return;
        }
        // Defines are replaced before the test for "grid", so a whole grid line may come from a
        // define.
        const std::vector<Token> tokens = expand(raw, 0, 0, where);
        if (!tokens.empty() && tokens[0].text == "grid") {
            std::vector<std::string> texts;
            for (const Token& token : tokens) texts.push_back(token.text);
            return gridLine(voice, texts, where);
        }
        NoteLine(*this, voice, where).read(tokens);
    }

    // Replaces each $name by its words, nested ones too, and notes with each word how many
    // semitones it is shifted. Shifts add up: $a+12, whose text holds $b-5, plays the notes of b 7
    // semitones higher.
    std::vector<Token> expand(const std::vector<std::string>& raw, int transpose, int depth,
                              const SourcePos& where) const {
        std::vector<Token> tokens;
        for (const std::string& word : raw) {
            if (word[0] != '$') {
                tokens.push_back({word, transpose});
                continue;
            }
            const auto sign = word.find_first_of("+-", 1);
            // In "$riff+12" the sign is at 5, so the name is the 4 characters from 1 on. Without a
            // sign npos is passed and the name runs to the end of the word.
            const std::string name = word.substr(1, sign == std::string::npos ? sign : sign - 1);
            const auto macro = macros_.find(name);
            if (macro == macros_.end()) fail(where, "no define named " + name);
            int shift = 0;
            // The sign is left in the text, so "-5" is read as a negative number.
            if (sign != std::string::npos)
                shift = rangedInteger(word.substr(sign), -48, 48, "a shift in semitones", where);
            // The depth grows by one per level, and eight levels can open. Without this bound a
            // define that uses itself would recurse until the stack runs out.
            if (depth >= 8)
                fail(where, "defines nested more than 8 deep (does " + name + " use itself?)");
            const auto inner = expand(macro->second, transpose + shift, depth + 1, where);
            tokens.insert(tokens.end(), inner.begin(), inner.end());
        }
        return tokens;
    }

    // The index counts from 0 and the message from 1. Callers pass the number of bars stored so
    // far, which is the index of the bar being read.
    std::string barName(const Voice& voice, std::size_t index) const {
        return "bar " + std::to_string(index + 1) + " of " + voice.name + " in part " + open_->name;
    }

    // The length must match to the tick: a short bar is not filled up and a long one does not run
    // into the next.
    void addBar(Voice& voice, Bar bar, std::int64_t filled, const SourcePos& where) {
        if (filled != score_.barTicks())
            fail(where, barName(voice, voice.bars.size()) + " lasts " + quarters(filled) +
                            "; a bar of " + std::to_string(score_.beatsPerBar) + "/" +
                            std::to_string(score_.beatUnit) + " lasts " +
                            quarters(score_.barTicks()));
        voice.bars.push_back(std::move(bar));
    }

    // Copies the last bar of the voice, which may come from an earlier line of the same part. Bars
    // that "like" brought in don't count, because the first line of the voice removed them.
    void repeatBar(Voice& voice, const SourcePos& where) {
        if (voice.bars.empty())
            fail(where,
                 "% repeats the bar before it, and " + voice.name + " has none in this part");
        voice.bars.push_back(voice.bars.back());
    }

    // Reads the bars of one note line into a voice.
    class NoteLine {
    public:
        NoteLine(ScoreReader& reader, Voice& voice, const SourcePos& where)
            : reader_(reader), voice_(voice), where_(where) {}

        // A note is held in pending_ until the next one, a velocity or a bar line, because its
        // length and tie are written after it, as in "C4 q ~".
        void read(const std::vector<Token>& tokens) {
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                const std::string& word = tokens[i].text;
                if (word == "|") {
                    endBar(i == 0);
                } else if (repeated_) {
                    fail(where_, "% stands for a whole bar; end it with |");
                } else if (word == "%") {
                    if (pending_ || !bar_.empty())
                        fail(where_, "% stands for a whole bar; end it with |");
                    // The bar is stored at once; the flag then makes sure that nothing but a bar
                    // line or the end of the line follows.
                    reader_.repeatBar(voice_, where_);
                    repeated_ = true;
                } else if (word == "~") {
                    if (!pending_) fail(where_, "a tie (~) with no note before it");
                    if (pending_->keys.empty()) fail(where_, "a rest cannot be tied");
                    pending_->tied = true;
                } else if (word == "[") {
                    // chord returns the place of the "]", and the loop's own step goes past it.
                    i = chord(tokens, i);
                } else if (word == "r") {
                    // A rest is a sound without keys, so it takes a length just as a note does.
                    start({});
                } else if (const auto length = noteLength(word)) {
                    // Tested before pitch, so a word that can be read as a length is not taken for
                    // a note. A second length for the same note is refused.
                    if (!pending_ || lengthGiven_)
                        fail(where_, "a length (" + word + ") with no note before it");
                    pending_->length = *length;
                    // The length also becomes the default for what follows, on later lines too: in
                    // "C4 q D4 E4" all three are quarters.
                    voice_.length = *length;
                    lengthGiven_ = true;
                } else if (const auto velocity = velocityWord(word)) {
                    if (*velocity < 1 || *velocity > 127)
                        fail(where_, "velocity must be 1..127, not " + word);
                    // The note before is finished here with the velocity it started with. A length
                    // or tie must therefore stand before the velocity word: in "C4 v90 q" the q
                    // finds no note.
                    flush();
                    voice_.velocity = *velocity;
                } else if (const auto key = pitch(tokens[i], where_)) {
                    start({*key});
                } else {
                    fail(where_,
                         "unknown word \"" + word +
                             "\" (a note like C#4, a drum name, r, [chord], a length like q. "
                             "or e+s, ~, vNN, %, |, $define)");
                }
            }
            // The end of the line closes the bar, so the last "|" is optional and a bar cannot run
            // on into the next line.
            endBar(true);
        }

    private:
        // Reads "[ C4 E4 G4 ]" from tokens[open]; returns the index of the "]".
        std::size_t chord(const std::vector<Token>& tokens, std::size_t open) {
            std::vector<int> keys;
            std::size_t i = open + 1;
            for (; i < tokens.size() && tokens[i].text != "]"; ++i) {
                const auto key = pitch(tokens[i], where_);
                if (!key) fail(where_, "a chord holds only notes, not \"" + tokens[i].text + "\"");
                // A key written twice is kept once. joinTies compares key counts to see whether a
                // tie found its note, and a double would upset that.
                if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
            }
            // The loop ends on the "]" or past the last word; the second case is a chord left
            // open.
            if (i == tokens.size()) fail(where_, "a chord opened with [ is not closed with ]");
            if (keys.empty()) fail(where_, "an empty chord");
            start(std::move(keys));
            return i;
        }

        void start(std::vector<int> keys) {
            // Has to come first: it adds the previous sound's length to filled_, which is the
            // offset of the new one. After one sound of 480 ticks the next starts at 480.
            flush();
            pending_ = std::make_unique<Sound>(Sound{filled_, voice_.length, std::move(keys),
                                                     voice_.velocity, false, where_.line});
            lengthGiven_ = false;
        }

        // Moves the held sound into the bar. A rest adds its length to filled_ but is not stored,
        // so silence is simply a gap between offsets.
        void flush() {
            if (!pending_) return;
            filled_ += pending_->length;
            if (!pending_->keys.empty()) bar_.push_back(std::move(*pending_));
            pending_.reset();
            // Tells a bar of nothing but rests, where bar_ stays empty, from a bar with nothing
            // written in it.
            hasContent_ = true;
        }

        // At a bar line (`quiet`: the line's first word or its end, where a bar may be empty).
        void endBar(bool quiet) {
            // The last sound must be counted before the bar is measured.
            flush();
            // After % the bar is in the voice already, so there is nothing to add; the flag is
            // cleared for the next bar.
            if (repeated_) {
                repeated_ = false;
                return;
            }
            if (!hasContent_) {
                if (!quiet) fail(where_, "an empty bar (write a rest for it, like r w)");
                return;
            }
            reader_.addBar(voice_, std::move(bar_), filled_, where_);
            // bar_ was moved from, and clear() puts it back into a known empty state for the next
            // bar.
            bar_.clear();
            filled_ = 0;
            hasContent_ = false;
        }

        ScoreReader& reader_;
        Voice& voice_;
        SourcePos where_;
        // Sounds of the bar being read, without its rests.
        Bar bar_;
        // A pointer, not std::optional: gcc 12 takes an optional's moved-from vector for
        // uninitialized (-Wmaybe-uninitialized).
        std::unique_ptr<Sound> pending_;
        // Ticks used so far in the bar, rests included but not the sound in pending_.
        std::int64_t filled_ = 0;
        bool lengthGiven_ = false;
        bool hasContent_ = false;
        // True between a % and the bar line after it.
        bool repeated_ = false;
    };

    // "grid KEY  x..x ..x. | X-.. ...": steps of equal length per bar; x a hit, X an accent,
    // o a soft hit, - holds the hit before, . a rest.
    void gridLine(Voice& voice, const std::vector<std::string>& raw, const SourcePos& where) {
        if (raw.size() < 2) fail(where, "grid takes a note or drum name, then the steps");
        const auto key = pitch(Token{raw[1]}, where);
        if (!key) fail(where, "grid takes a note or drum name first, not \"" + raw[1] + "\"");
        std::string steps;
        // Steps are collected over several words, so "x..x ..x." is one bar of 8 steps. An empty
        // bar passes only right after the key or at the end of the line.
        auto endBar = [&](bool quiet) {
            if (steps.empty()) {
                if (!quiet) fail(where, "an empty bar of steps (write dots for rests)");
                return;
            }
            voice.bars.push_back(gridBar(voice, steps, *key, where));
            steps.clear();
        };
        bool repeated = false;
        for (std::size_t i = 2; i < raw.size(); ++i) {
            const std::string& word = raw[i];
            if (word == "|") {
                // After % the bar has been copied already, so endBar must not see its empty steps
                // as an error.
                if (!repeated) endBar(i == 2);
                repeated = false;
            } else if (repeated) {
                fail(where, "% stands for a whole bar; end it with |");
            } else if (word == "%") {
                if (!steps.empty()) fail(where, "% stands for a whole bar; end it with |");
                repeatBar(voice, where);
                repeated = true;
            } else if (const auto velocity = velocityWord(word)) {
                // gridBar uses one velocity for a whole bar, so a change halfway would also alter
                // the steps before it.
                if (!steps.empty())
                    fail(where, "a velocity belongs before a bar of steps, not inside it");
                if (*velocity < 1 || *velocity > 127)
                    fail(where, "velocity must be 1..127, not " + word);
                voice.velocity = *velocity;
            } else if (word.find_first_not_of("xXo.-") == std::string::npos) {
                steps += word;
            } else {
                fail(where, "a grid step is x, X, o, - or ., not \"" + word + "\"");
            }
        }
        if (!repeated) endBar(true);
    }

    // Turns the steps of one bar into sounds. There must be at least one step, as the count is a
    // divisor; endBar returns early when there are none.
    Bar gridBar(const Voice& voice, const std::string& steps, int key, const SourcePos& where) {
        const std::int64_t count = static_cast<std::int64_t>(steps.size());
        // Steps must come out in whole ticks: a bar of 1920 takes 16 steps of 120, but not 7.
        if (score_.barTicks() % count != 0)
            fail(where, barName(voice, voice.bars.size()) + " has " + std::to_string(count) +
                            " steps, which do not divide a bar of " + quarters(score_.barTicks()));
        const std::int64_t step = score_.barTicks() / count;
        Bar bar;
        bool holding = false;
        for (std::int64_t i = 0; i < count; ++i) {
            const char c = steps[static_cast<std::size_t>(i)];
            if (c == '-') {
                if (!holding)
                    fail(where,
                         barName(voice, voice.bars.size()) + ": a hold (-) with no hit before it");
                // holding is true only after a hit was added, so back() has an element. "x--."
                // gives one sound of three steps.
                bar.back().length += step;
            } else if (c == '.') {
                // A rest ends the hold, so "x.-" is refused.
                holding = false;
            } else {
                // An accent is 5/4 of the voice's velocity and a soft hit 3/5, both rounded and
                // kept in 1..127: 100 gives 125 and 60, while 110 would give 138 and is cut to
                // 127.
                const int velocity = c == 'X'   ? std::min(127, (voice.velocity * 5 + 2) / 4)
                                     : c == 'o' ? std::max(1, (voice.velocity * 3 + 2) / 5)
                                                : voice.velocity;
                bar.push_back(Sound{i * step, step, {key}, velocity, false, where.line});
                holding = true;
            }
        }
        return bar;
    }

    // Every voice of a part has as many bars as the part.
    void closePart() {
        // May be called with no part open, as happens at the first part line and at the end of a
        // file with a form.
        if (!open_) return;
        Part& part = *open_;
        // Cleared here so that a voice line after the form is refused as being outside a part.
        open_ = nullptr;
        if (part.voices.empty())
            fail({source_.file, part.line}, "part " + part.name + " has no bars");
        // With equal lengths the first voice in name order stays the longest. Shorter voices are
        // refused and not filled with rests, and the message sets both counts side by side.
        const Voice* longest = nullptr;
        for (const auto& [name, voice] : part.voices)
            if (!longest || voice.bars.size() > longest->bars.size()) longest = &voice;
        for (const auto& [name, voice] : part.voices)
            if (voice.bars.size() != longest->bars.size())
                fail({source_.file, voice.lastLine > 0 ? voice.lastLine : part.line},
                     name + " has " + bars(voice.bars.size()) + " in part " + part.name + ", " +
                         longest->name + " has " + bars(longest->bars.size()));
        // The counts are equal by now, so any voice would give the part's length. It can still be
        // 0, for instance when a voice line has no words after the colon.
        part.bars = longest->bars.size();
        if (part.bars == 0) fail({source_.file, part.line}, "part " + part.name + " has no bars");
    }

    // A reference, so the source must outlive the reader.
    const SourceText& source_;
    Score score_;
    std::vector<TrackSetup> tracks_;
    std::map<std::string, std::vector<std::string>> macros_;
    std::map<std::string, Part> parts_;
    // The part that voice lines go to, or null outside a part; it points into parts_.
    Part* open_ = nullptr;
    std::vector<std::string> form_;
    // Line numbers of the lines that may appear once, with 0 for not seen.
    int titleLine_ = 0, outputLine_ = 0, tempoLine_ = 0, meterLine_ = 0, formLine_ = 0;
};

}  // namespace
}  // namespace notelist

// The reader lives for this one call, which suits a read() that empties it. The default output
// stays unless an output line replaces it.
Score parseScore(const SourceText& source, const std::string& defaultOutput) {
    return notelist::ScoreReader(source, defaultOutput).read();
}

}  // namespace assets::music
