// The tavro program's main, under its own name in the page's one module (programs.cpp picks it).
#define main tavroMain
#include "game/tavro_main.cpp"
