// The play program's main, under its own name in the page's one module (programs.cpp picks it).
#define main playMain
#include "player/main.cpp"
