// Pixel grids: pictures written as text, one character per pixel.
//
//   # The smiley of the loading screen.      a line starting with '#' outside a frame: comment
//   palette: load                            the palette the contact sheet shows them through
//   legend: . = 0, # = 16, o = 12            characters and the palette indices they stand for
//   frame smiles1                            a picture; its name is the output file's stem
//   ..####..                                 its rows: every line up to the next empty line
//   .#oooo#.                                 (or the next frame, legend or palette line)
//
// A file holds any number of frames. Legend lines may come anywhere outside the rows; each one
// adds to (or redefines) the characters for the frames after it. A legend character may be any
// printable character but a blank or a comma; in a legend line a '#' that is not followed by '='
// starts a comment. All rows of a frame have the same length.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "assets/compiler/image.h"
#include "assets/compiler/source_error.h"

namespace assets {

struct GridFrame {
    std::string name;
    SourcePos where;  // the frame's line
    Image image;
};

struct GridFile {
    std::string palette = "tavro";
    std::vector<GridFrame> frames;
};

GridFile parseGrid(const SourceText& source);

// One frame as grid text with the legend given (every index of the image must be in it).
std::string formatGridFrame(const std::string& name, const Image& image,
                            const std::map<char, std::uint8_t>& legend);

}  // namespace assets
