// The kinds of source the compiler knows, one folder of assets/src each, compiled in the order
// of the table (palettes first: every other kind shows its art through them).
//
// A new kind is a module with one `void compileSomething(Build&)` that reads its folder with
// build.sources(...), compiles each file with build.compile(...) and writes a contact sheet
// with build.writeSheet(...); it joins the table in kinds.cpp.
#pragma once

#include <string_view>
#include <vector>

#include "assets/compiler/build.h"

namespace assets {

struct Kind {
    std::string_view folder;  // below assets/src
    void (*compile)(Build& build);
};

const std::vector<Kind>& kinds();

// Makes the game folder and runs every kind; returns the number of errors.
int compileAll(Build& build);

// clang-format off
void compilePalettes(Build& build);  // palettes/*.txt -> tavro.pal, data/load.pal
void compileFont(Build& build);      // font/*.txt     -> font/*.fnt
void compileSprites(Build& build);   // sprites/*.txt  -> sprites/*.til
void compileTiles(Build& build);     // tiles/*.txt    -> map/*.map (tile graphics)
void compilePortraits(Build& build); // portraits/*.txt -> pics/*.pic (portrait frames)
void compilePictures(Build& build);  // pictures/*.cpp (code) -> pics/*.pic, data/check.dat
void compileTexts(Build& build);     // text/*         -> data/*
void compileIcons(Build& build);     // no sources: icon.png and the icon theme's sizes from zoam's art
// clang-format on
void compilePreviews(Build& build);  // no sources: mock-ups of the screens from what was compiled

}  // namespace assets
