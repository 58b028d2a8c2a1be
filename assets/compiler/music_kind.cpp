// music/*.txt: note lists -> midi/*.MID (the game plays midi/rumbo.MID).
#include "assets/compiler/kinds.h"
#include "assets/compiler/score.h"

namespace assets {

// Each source gets a compile step and a unit of its own, named after its path for messages.
void compileMusic(Build& build) {
    for (const auto& path : build.sources("music", ".txt")) {
        const std::string name = build.displayName(path);
        build.compile(name, [&](Unit& unit) {
            const SourceText source = readSource(path, name);
            music::Score score;
            // The path passed in is a default; the bytes are written to score.output, which an
            // output line in the source can change.
            std::vector<std::uint8_t> bytes =
                music::compileMusicSource(source, "midi/" + path.stem().string() + ".MID", &score);
            unit.write(score.output, std::move(bytes));
        });
    }
}

}  // namespace assets
