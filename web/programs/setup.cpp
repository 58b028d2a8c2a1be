// The setup program's main, under its own name in the page's one module (programs.cpp picks it).
#define main setupMain
#include "setup/main.cpp"
