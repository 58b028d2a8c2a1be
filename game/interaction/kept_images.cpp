#include "game/interaction/kept_images.h"

#include <algorithm>

#include "game/core/state.h"
#include "game/graphics/image_file.h"

namespace game {

std::string upperCase(std::string_view TEXT) {
    std::string upper(TEXT);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

void loadKeptImage(GameState& state, std::string_view NAME, std::span<std::uint8_t> buffer) {
    // The current folder as the host names it, and the file's name in one case: '|' cannot
    // occur in a DOS name, so no two files share a key.
    const std::string key = state.pc.dos().currentFolder() + '|' + upperCase(NAME);
    const auto kept = state.imageCache.find(key);
    if (kept != state.imageCache.end() && kept->second.size() == buffer.size()) {
        std::copy(kept->second.begin(), kept->second.end(), buffer.begin());
        return;
    }
    loadImage(state.pc, NAME, buffer);
    state.imageCache[key].assign(buffer.begin(), buffer.end());
}

}  // namespace game
