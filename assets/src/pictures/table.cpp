#include "assets/src/pictures/pictures.h"

namespace assets::pictures {

const std::vector<Entry>& table() {
    static const std::vector<Entry> entries{
        {"data/check.dat", "tavro", Format::Numbers, logoColours, "pictures/logo_colours.cpp"},
    };
    return entries;
}

}  // namespace assets::pictures
