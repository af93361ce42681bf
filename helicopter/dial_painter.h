#pragma once

// The cockpit instruments' artwork, painted in code into RGBA pictures: dial faces with their marks,
// needles, hub caps, the artificial horizon's plate and bezel, the fixed aircraft symbol and the panel
// backplate. Every shape is a signed distance, so edges are smooth at any size without supersampling.
//
// Angles on a face are degrees clockwise from the top (12 o'clock), the way a needle turns.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/image.h"

namespace TarnHeliproject::dialart {

using quelmo::Color;

// What each style paints with the four colours of DialArtSettings:
//   face            faceColor disc in an accentColor metal bezel, markColor marks, a zoneColor arc
//   needle          a markColor pointer along the picture's height with an accentColor tip, its short
//                   faceColor tail and counterweight below the pivot (kNeedlePivot)
//   hub             an accentColor cap round a faceColor centre
//   horizonPlate    a disc: faceColor sky above, accentColor ground below, the markColor horizon line,
//                   pitch bars and bank pointer (none of these with majorMarks 0)
//   horizonBezel    an accentColor ring with the markColor bank scale over its top arc and a zoneColor
//                   zero mark; transparent inside and out
//   aircraftSymbol  the fixed accentColor wings, V and dot of the horizon
//   panel           the backplate: a faceColor rounded rectangle with an accentColor border and a screw
//                   in each corner
enum class DialArtStyle : int32_t {
  face = 0,
  needle = 1,
  hub = 2,
  horizonPlate = 3,
  horizonBezel = 4,
  aircraftSymbol = 5,
  panel = 6,
};

// Where a needle picture's pivot lies, as a fraction of its height from the bottom: the short tail with
// its counterweight below, the pointer above.
inline constexpr float kNeedlePivot = 0.2f;

struct DialArtSettings {
  DialArtStyle style = DialArtStyle::face;
  int width = 256;  // pixels
  int height = 256;
  Color faceColor{0.09f, 0.10f, 0.11f, 1.0f};
  Color markColor{0.93f, 0.93f, 0.90f, 1.0f};
  Color accentColor{0.55f, 0.57f, 0.60f, 1.0f};
  Color zoneColor{0.85f, 0.18f, 0.14f, 1.0f};
  // Marks of a face: `majorMarks` intervals over `span` degrees from the top (a full turn closes on
  // itself), each divided into `minorMarks` steps.
  float span = 360.0f;
  int majorMarks = 10;
  int minorMarks = 5;
  // The coloured arc of a face, in degrees from the top; none when they are equal.
  float zoneFrom = 0.0f;
  float zoneTo = 0.0f;
};

// Paints one picture. Sizes below 4 pixels are raised to 4; above 2048 lowered to 2048.
quelmo::render::Image paintDialArt(const DialArtSettings& settings);

// The angle (degrees clockwise from the top) of the i-th of `count` labels spread over `span`: a full
// turn gives `count` equal steps (the last label stops short of the first), a part turn `count` - 1
// steps from 0 to `span`.
float labelAngle(int index, int count, float span);

// Unit direction on the screen (x right, y up) of an angle clockwise from the top.
quelmo::Vec2 dialDirection(float degreesClockwiseFromTop);

}  // namespace TarnHeliproject::dialart
