// tavro: the game.
#include <cstdio>
#include <exception>

#include "game/core/main_program.h"
#include "game/core/state.h"
#include "platform/input_script.h"
#include "platform/pc.h"

int main() {
    try {
        platform::Pc pc(platform::optionsFromEnvironment("tavro", platform::VideoKind::Window));
        game::GameState state(pc);
        // Closing the window ends the game at once, the picture left as it was.
        pc.setCloseHandler([] { throw platform::ProgramExit{0}; });
        return game::runGame(state);
    } catch (const platform::ProgramExit& exit) {
        return exit.status;
    } catch (const platform::ScriptError& e) {
        std::fprintf(stderr, "tavro: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavro: %s\n", e.what());
        return 1;
    }
}
