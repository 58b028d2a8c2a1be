// The game folder the build compiled, for tests that run the built programs in it.
#pragma once

#include <filesystem>
#include <string>

namespace built_game {

inline const std::string gameFolder = TAVRO_GAME_DIR;

// Whether the programs and the files a run through the start-up and the intro reads are built.
inline bool builtGame() {
    for (const char* file : {"tavro", "play", "tavro.pal", "fmv/zorvan.fli", "pics/title.pic"})
        if (!std::filesystem::exists(gameFolder + "/" + file)) return false;
    return true;
}

}  // namespace built_game
