// The god zorvan as the pictures show him: a cartoon old god, bald, with a gold circlet, white
// bushy brows, a big nose, a long white beard and a purple robe. The logo scene's face, the splash
// and the intro draw him from this one design.
#pragma once

#include "assets/compiler/image.h"

namespace assets::pictures::zorvan {

enum class Eyes { Open, Closed };
enum class Mouth { Closed, Open };

// Where and how the head is drawn. At scale 1 the head is 88 pixels wide; its centre is the
// middle of the face between the eyes and the mouth. The eyes' whites (with their outline)
// lie within (cx - 31, cy - 25)-(cx + 31, cy - 6); everything that changes between the mouth's
// two states lies within (cx - 13, cy + 2)-(cx + 13, cy + 23), the eyes' two states within
// their whites.
struct Head {
    double cx = 160, cy = 100, scale = 1;
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Closed;
    double look = 2;  // pupils' shift to the right, in pixels at scale 1
};

void drawHead(Image& image, const Head& head);

// A hand of four fingers and a thumb round (cx, cy), palm towards the viewer, fingers pointing
// along `angle` (radians, 0 = right, y down); `left` mirrors it. Skin 40..51.
// `dither` as for art::cushion.
void drawHand(Image& image, double cx, double cy, double scale, double angle, bool left,
              bool dither = true);

// A wide purple sleeve from (x0, y0) to (x1, y1), `width` across, with a gold cuff at the end.
void drawSleeve(Image& image, double x0, double y0, double x1, double y1, double width,
                bool dither = true);

}  // namespace assets::pictures::zorvan
