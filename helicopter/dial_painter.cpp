/*
 * Paints instrument pictures by compositing shapes over a transparent float buffer, converted to 8
 * bits at the end. paintDialArt limits the size, creates a Painter and hands it to one style
 * function, which fills its shapes from back to front because later ones cover earlier ones. A
 * shape pairs a distance function in pixels with a colour, evaluated at pixel centres. Most
 * measures are fractions of a radius or side, with minimum widths that keep thin strokes visible
 * in small pictures.
 */
#include "helicopter/dial_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TarnHeliproject::dialart {

using quelmo::Vec2;
using quelmo::Vec4;

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

Vec4 toVec4(Color c) {
  return Vec4(c.r, c.g, c.b, c.a);
}

// A colour lighter (f > 1) or darker (f < 1), alpha kept.
Vec4 shade(Color c, float f) {
  return Vec4(std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f),
              std::clamp(c.b * f, 0.0f, 1.0f), c.a);
}

// Signed distances in pixels: negative inside.
float circle(Vec2 p, Vec2 c, float r) {
  return glm::length(p - c) - r;
}
float ring(Vec2 p, float r0, float r1) {
  const float d = glm::length(p);
  // The larger of two distances is the intersection of two shapes, here inside r1 and outside r0.
  // With radii 8 and 10, a point at 9 gives -1 and one at 12 gives 2.
  return std::max(d - r1, r0 - d);
}
float segment(Vec2 p, Vec2 a, Vec2 b, float halfWidth) {
  const Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // t places the nearest point between a (0) and b (1). Clamping it rounds the ends, and a segment
  // of no length becomes a disc round a.
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + t * ab)) - halfWidth;
}
// A convex polygon with counter-clockwise corners: the largest distance past any edge (exact inside
// and along the edges, a little short near outer corners, which only softens them).
template <size_t N>
float polygon(Vec2 p, const Vec2 (&corners)[N]) {
  float d = -1e9f;
  for (size_t i = 0; i < N; ++i) {
    const Vec2 a = corners[i], b = corners[(i + 1) % N];
    const Vec2 e = b - a;
    const float len = glm::length(e);
    // Two equal corners in a row form no edge and would divide by zero below.
    if (len <= 0.0f) continue;
    // The edge turned a quarter clockwise points outwards only for counter-clockwise corners; in
    // the other order, points inside would get positive distances.
    const Vec2 outward(e.y / len, -e.x / len);
    d = std::max(d, glm::dot(p - a, outward));
  }
  return d;
}
float roundedBox(Vec2 p, Vec2 halfSize, float radius) {
  const Vec2 q = glm::abs(p) - halfSize + Vec2(radius);
  // The box is shrunk by the radius and grown again by the last term. The length counts outside
  // the shrunken box, the min term inside it.
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
// Distance outside the arc from `from` to `to` (degrees clockwise from the top) along the circle
// through p; negative inside.
float arc(Vec2 p, float from, float to) {
  const float r = glm::length(p);
  float theta = std::atan2(p.x, p.y) / kDegrees;  // clockwise from the top
  const float len = std::clamp(to - from, 0.0f, 360.0f);
  const float t = quelmo::wrapAngle360(theta - from);
  // Measured from `from`, an arc from 90 to 150 has length 60. A point at 100 gives t = 10 and
  // -10, inside; a point at 60 gives t = 330 and 30, the short way back to the start.
  const float outside = t <= len ? -std::min(t, len - t) : std::min(t - len, 360.0f - t);
  // Converts degrees to pixels along the circle, so the result can be combined with the other
  // distances.
  return outside * kDegrees * r;
}

// Straight-alpha RGBA in floats, composited shape by shape ("over"), centred coordinates with y up.
class Painter {
 public:
  Painter(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), Vec4(0.0f)) {}

  float halfWidth() const { return w_ * 0.5f; }
  float halfHeight() const { return h_ * 0.5f; }

  // Paints where `sdf(p)` < 0.5 with `color(p)`, coverage from the distance, within `extent` of the
  // centre (a bounding square that saves work for small shapes).
  template <class Sdf, class ColorOf>
  void fill(Vec2 centre, Vec2 extent, Sdf sdf, ColorOf color) {
    // The extra pixel leaves room for the soft edge. Limiting the range to the picture makes the
    // loops empty for a shape wholly outside it.
    const int x0 = std::max(0, int(std::floor(halfWidth() + centre.x - extent.x - 1)));
    const int x1 = std::min(w_ - 1, int(std::ceil(halfWidth() + centre.x + extent.x + 1)));
    const int y0 = std::max(0, int(std::floor(halfHeight() - centre.y - extent.y - 1)));
    const int y1 = std::min(h_ - 1, int(std::ceil(halfHeight() - centre.y + extent.y + 1)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // Rows count downwards while y points up, hence the flip. In a 4 by 4 picture, pixel (0,
        // 0) has its centre at (-1.5, 1.5).
        const Vec2 p(x + 0.5f - halfWidth(), halfHeight() - (y + 0.5f));
        // Coverage falls over one pixel: full at -0.5 or less, half on the outline, none from 0.5.
        const float coverage = std::clamp(0.5f - sdf(p), 0.0f, 1.0f);
        if (coverage > 0.0f) blend(px_[size_t(y) * size_t(w_) + size_t(x)], color(p), coverage);
      }
  }
  template <class Sdf>
  void fill(Vec2 centre, Vec2 extent, Sdf sdf, Vec4 color) {
    fill(centre, extent, sdf, [color](Vec2) { return color; });
  }
  template <class Sdf, class ColorOf>
  void fillAll(Sdf sdf, ColorOf color) {
    fill(Vec2(0.0f), Vec2(halfWidth(), halfHeight()), sdf, color);
  }

  quelmo::render::Image image() const {
    quelmo::render::Image out(w_, h_);
    for (size_t i = 0; i < px_.size(); ++i)
      for (int k = 0; k < 4; ++k)
        out.rgba[i * 4 + size_t(k)] = uint8_t(std::lround(std::clamp(px_[i][k], 0.0f, 1.0f) * 255.0f));
    return out;
  }

 private:
  static void blend(Vec4& dst, Vec4 src, float coverage) {
    const float a = src.a * coverage;
    const float outA = a + dst.a * (1.0f - a);
    // With both sides transparent there is no colour to mix, and the division below would be by
    // zero.
    if (outA <= 0.0f) return;
    // Colours are weighted by alpha and then divided by the result's alpha. Half-covered white
    // over an empty pixel gives 0.5 / 0.5 = 1, so it stays white at alpha 0.5 instead of turning
    // grey.
    const Vec4 rgb = (src * a + dst * dst.a * (1.0f - a)) / outA;
    dst = Vec4(rgb.r, rgb.g, rgb.b, outA);
  }

  int w_, h_;
  std::vector<Vec4> px_;
};

// Metal lit from above: lighter at the top, darker at the bottom.
auto metal(Color c, float radius) {
  // Captures copies because the returned function outlives this call. The shading is measured from
  // the picture's centre.
  return [c, radius](Vec2 p) {
    const float t = std::clamp(0.5f - 0.5f * p.y / radius, 0.0f, 1.0f);
    return glm::mix(shade(c, 1.45f), shade(c, 0.55f), t);
  };
}

void paintFace(Painter& g, const DialArtSettings& s) {
  // One pixel is kept free so that the bezel's soft outer edge is not cut off.
  const float R = std::min(g.halfWidth(), g.halfHeight()) - 1.0f;
  const Vec2 o(0.0f), all(R + 1.0f);
  g.fill(
      o, all, [R](Vec2 p) { return ring(p, 0.88f * R, R); }, metal(s.accentColor, R));
  g.fill(
      o, all, [R](Vec2 p) { return circle(p, Vec2(0.0f), 0.88f * R); },
      [R, &s](Vec2 p) {
        return glm::mix(shade(s.faceColor, 1.5f), toVec4(s.faceColor), glm::length(p) / R);
      });
  // A dark line laid over the joint at 0.88 R, overlapping both the disc and the bezel.
  g.fill(
      o, all, [R](Vec2 p) { return ring(p, 0.875f * R, 0.89f * R); }, shade(s.faceColor, 0.4f));
  if (s.zoneTo != s.zoneFrom) {
    // The arc runs from the smaller number to the larger, so 300 and 60 paint 60 to 300. A zone
    // across the top needs a negative start, such as -60 to 60.
    const float from = std::min(s.zoneFrom, s.zoneTo), to = std::max(s.zoneFrom, s.zoneTo);
    g.fill(
        o, all, [R, from, to](Vec2 p) { return std::max(ring(p, 0.73f * R, 0.84f * R), arc(p, from, to)); },
        toVec4(s.zoneColor));
  }
  // At least one of each keeps the division by `steps` and the remainder by `minors` valid.
  const int majors = std::max(1, s.majorMarks), minors = std::max(1, s.minorMarks);
  const bool fullTurn = s.span >= 360.0f;
  const int steps = majors * minors;
  const Vec4 mark = toVec4(s.markColor);
  // A full turn leaves out the last mark, which would land on the first: 10 by 5 gives 50 marks
  // 7.2 degrees apart. A 270 degree span gets 51, with one at each end.
  for (int k = 0; k < (fullTurn ? steps : steps + 1); ++k) {
    const bool major = k % minors == 0;
    const Vec2 d = dialDirection(s.span * float(k) / float(steps));
    const float inner = major ? 0.66f : 0.76f;
    // The lower limit keeps marks visible on small dials: at R = 40 a minor mark's 0.36 is raised
    // to 0.6.
    const float halfWidth = std::max(major ? 0.022f * R : 0.009f * R, 0.6f);
    const Vec2 a = d * (inner * R), b = d * (0.84f * R);
    g.fill((a + b) * 0.5f, glm::abs(b - a) * 0.5f + Vec2(halfWidth + 1.0f),
           [a, b, halfWidth](Vec2 p) { return segment(p, a, b, halfWidth); }, mark);
  }
}

void paintNeedle(Painter& g, const DialArtSettings& s) {
  // Local frame: x from the centre line, y up from the picture's bottom edge.
  const float W = g.halfWidth(), H = 2.0f * g.halfHeight();
  const float hw = W - 0.75f, pivot = kNeedlePivot * H;
  const Vec2 shift(0.0f, -g.halfHeight());  // picture centre -> bottom edge
  // With H = 100, the pivot lies at 20, the shoulder at 85 and the point at 99, and the tip colour
  // starts above 68.
  const float a = 0.55f * hw, b = 0.32f * hw, shoulder = H - 1.0f - 0.14f * H;
  // Corners run counter-clockwise, as polygon() requires.
  const Vec2 body[] = {{-a, pivot}, {a, pivot}, {b, shoulder}, {0.0f, H - 1.0f}, {-b, shoulder}};
  const float tipFrom = H - 0.32f * H;
  const Color tip = s.accentColor, main = s.markColor;
  // Choosing the colour per pixel keeps body and tip one shape, so no soft edge appears where they
  // meet.
  g.fillAll([&](Vec2 p) { return polygon(p - shift, body); },
            [&](Vec2 p) { return toVec4(p.y - shift.y > tipFrom ? tip : main); });
  const Vec4 tail = toVec4(s.faceColor);
  g.fillAll([&](Vec2 p) { return segment(p - shift, Vec2(0.0f, 0.12f * H), Vec2(0.0f, pivot), 0.28f * hw); },
            [tail](Vec2) { return tail; });
  g.fillAll([&](Vec2 p) { return circle(p - shift, Vec2(0.0f, 0.09f * H), 0.9f * hw); },
            [tail](Vec2) { return tail; });
  // Painted last so that the disc covers the joint of tail and body at the pivot.
  g.fillAll([&](Vec2 p) { return circle(p - shift, Vec2(0.0f, pivot), 0.8f * hw); },
            [main](Vec2) { return toVec4(main); });
}

void paintHub(Painter& g, const DialArtSettings& s) {
  const float R = std::min(g.halfWidth(), g.halfHeight()) - 0.75f;
  g.fillAll([R](Vec2 p) { return circle(p, Vec2(0.0f), R); }, metal(s.accentColor, R));
  // Covers the middle of the cap and leaves a metal ring half the radius wide.
  g.fillAll([R](Vec2 p) { return circle(p, Vec2(0.0f), 0.5f * R); },
            [&s](Vec2) { return toVec4(s.faceColor); });
}

void paintHorizonPlate(Painter& g, const DialArtSettings& s) {
  const float R = std::min(g.halfWidth(), g.halfHeight()) - 1.0f;
  const Color sky = s.faceColor, ground = s.accentColor;
  g.fillAll([R](Vec2 p) { return circle(p, Vec2(0.0f), R); },
            [&, R](Vec2 p) {
              // t grows from 0 at the horizon to 1 at the rim, so both halves darken away from the
              // line.
              const float t = std::clamp(std::fabs(p.y) / R, 0.0f, 1.0f);
              return p.y >= 0.0f ? glm::mix(shade(sky, 1.2f), shade(sky, 0.7f), t)
                                 : glm::mix(shade(ground, 1.15f), shade(ground, 0.65f), t);
            });
  // Without marks: the plain sky and ground behind a moving plate.
  if (s.majorMarks <= 0) return;
  const Vec4 mark = toVec4(s.markColor);
  // Intersects a shape with the disc: the horizon line's own distance depends on y alone and would
  // otherwise run across the whole picture.
  const auto inside = [R](float sdf, Vec2 p) { return std::max(sdf, circle(p, Vec2(0.0f), R)); };
  g.fillAll([&](Vec2 p) { return inside(std::fabs(p.y) - std::max(0.022f * R, 0.7f), p); },
            [mark](Vec2) { return mark; });
  struct Bar {
    float y, half;
  };
  // Heights and half lengths are fractions of R, mirrored about the horizon, with the middle bar
  // of each side longer.
  for (Bar bar : {Bar{0.17f, 0.16f}, Bar{0.34f, 0.28f}, Bar{0.51f, 0.16f}, Bar{-0.17f, 0.16f},
                  Bar{-0.34f, 0.28f}, Bar{-0.51f, 0.16f}}) {
    const Vec2 a(-bar.half * R, bar.y * R), b(bar.half * R, bar.y * R);
    const float hw = std::max(0.012f * R, 0.6f);
    g.fill(
        Vec2(0.0f, a.y), Vec2(bar.half * R + hw + 1, hw + 1), [&](Vec2 p) { return segment(p, a, b, hw); },
        mark);
  }
  // The bank pointer turns with the plate under the bezel's fixed scale.
  const Vec2 pointer[] = {{0.0f, 0.84f * R}, {-0.07f * R, 0.72f * R}, {0.07f * R, 0.72f * R}};
  g.fillAll([&](Vec2 p) { return polygon(p, pointer); }, [mark](Vec2) { return mark; });
}

void paintHorizonBezel(Painter& g, const DialArtSettings& s) {
  const float R = std::min(g.halfWidth(), g.halfHeight()) - 1.0f;
  g.fillAll([R](Vec2 p) { return ring(p, 0.86f * R, R); }, metal(s.accentColor, R));
  g.fillAll([R](Vec2 p) { return ring(p, 0.85f * R, 0.87f * R); },
            [&s](Vec2) { return shade(s.accentColor, 0.3f); });
  const Vec4 mark = toVec4(s.markColor);
  // Zero is left out because the triangle below marks it.
  for (float angle : {-60.0f, -45.0f, -30.0f, -20.0f, -10.0f, 10.0f, 20.0f, 30.0f, 45.0f, 60.0f}) {
    // 30 and 60 leave no remainder and get long marks; 45 leaves 15 and gets a short one. The
    // exact comparison holds because these whole numbers are exact in a float.
    const bool major = std::fmod(std::fabs(angle), 30.0f) == 0.0f;
    const Vec2 d = dialDirection(angle);
    const Vec2 a = d * ((major ? 0.87f : 0.90f) * R), b = d * (0.97f * R);
    const float hw = std::max(0.018f * R, 0.6f);
    g.fill((a + b) * 0.5f, glm::abs(b - a) * 0.5f + Vec2(hw + 1),
           [&](Vec2 p) { return segment(p, a, b, hw); }, mark);
  }
  // Counter-clockwise for polygon(), with the point towards the centre.
  const Vec2 zero[] = {{0.0f, 0.875f * R}, {0.06f * R, 0.98f * R}, {-0.06f * R, 0.98f * R}};
  g.fillAll([&](Vec2 p) { return polygon(p, zero); }, [&s](Vec2) { return toVec4(s.zoneColor); });
}

void paintAircraftSymbol(Painter& g, const DialArtSettings& s) {
  // Positions come from the width alone. The height only clips, so it must leave room for the V,
  // which reaches 0.12 W plus half a stroke below the centre.
  const float W = g.halfWidth();
  const float hw = std::max(0.035f * W, 0.8f);
  const Vec4 c = toVec4(s.accentColor);
  const Vec2 strokes[][2] = {
      {{-0.95f * W, 0.0f}, {-0.32f * W, 0.0f}},       {{0.32f * W, 0.0f}, {0.95f * W, 0.0f}},
      {{-0.22f * W, 0.0f}, {-0.09f * W, -0.12f * W}}, {{-0.09f * W, -0.12f * W}, {0.0f, 0.0f}},
      {{0.0f, 0.0f}, {0.09f * W, -0.12f * W}},        {{0.09f * W, -0.12f * W}, {0.22f * W, 0.0f}}};
  // The strokes share end points, and their rounded ends close the corners of the V.
  for (const auto& st : strokes)
    g.fillAll([&](Vec2 p) { return segment(p, st[0], st[1], hw); }, [c](Vec2) { return c; });
  g.fillAll([&](Vec2 p) { return circle(p, Vec2(0.0f), 1.6f * hw); }, [c](Vec2) { return c; });
}

void paintPanel(Painter& g, const DialArtSettings& s) {
  const Vec2 half(g.halfWidth() - 1.0f, g.halfHeight() - 1.0f);
  // Sizes follow the shorter side: a 202 by 102 panel has half (100, 50), giving a radius of 7 and
  // a border raised from 1.2 to 1.5.
  const float radius = 0.07f * std::min(half.x, half.y) * 2.0f;
  const float border = std::max(0.012f * std::min(half.x, half.y) * 2.0f, 1.5f);
  g.fillAll([&](Vec2 p) { return roundedBox(p, half, radius); }, [&](Vec2) { return toVec4(s.accentColor); });
  // Reducing the radius by the border keeps the rim equally wide round the corners; the limit of 0
  // stops it going negative.
  g.fillAll([&](Vec2 p) { return roundedBox(p, half - Vec2(border), std::max(radius - border, 0.0f)); },
            [&](Vec2 p) {
              const float t = std::clamp(0.5f - 0.5f * p.y / half.y, 0.0f, 1.0f);
              return glm::mix(shade(s.faceColor, 1.3f), shade(s.faceColor, 0.8f), t);
            });
  const float screw = std::max(0.028f * std::min(half.x, half.y) * 2.0f, 2.0f);
  const float inset = border + 2.2f * screw;
  for (Vec2 corner : {Vec2(-1, -1), Vec2(-1, 1), Vec2(1, -1), Vec2(1, 1)}) {
    const Vec2 c = corner * (half - Vec2(inset));
    g.fill(
        c, Vec2(screw + 1), [&](Vec2 p) { return circle(p, c, screw); }, metal(s.accentColor, screw));
    const Vec2 slot = Vec2(0.7f, 0.7f) * screw;
    g.fill(
        c, Vec2(screw + 1),
        [&](Vec2 p) { return segment(p, c - slot, c + slot, std::max(0.18f * screw, 0.5f)); },
        shade(s.faceColor, 0.5f));
  }
}

}  // namespace

Vec2 dialDirection(float degreesClockwiseFromTop) {
  // Sine gives x and cosine y because the angle starts at the top: 0 gives (0, 1) and 90 gives (1,
  // 0).
  const float r = degreesClockwiseFromTop * kDegrees;
  return Vec2(std::sin(r), std::cos(r));
}

float labelAngle(int index, int count, float span) {
  // A lone label sits at the top, which also avoids dividing by a count of 0 or by `count` - 1 =
  // 0.
  if (count <= 1) return 0.0f;
  // Five labels fall at 0, 72, 144, 216 and 288 on a full turn, and at 0, 67.5, 135, 202.5 and 270
  // on a 270 degree span.
  return span >= 360.0f ? 360.0f * float(index) / float(count) : span * float(index) / float(count - 1);
}

quelmo::render::Image paintDialArt(const DialArtSettings& settings) {
  // The limits apply before the buffer is allocated, since a negative size would turn into a huge
  // unsigned one.
  Painter g(std::clamp(settings.width, 4, 2048), std::clamp(settings.height, 4, 2048));
  // A style value outside the enum matches no case and returns a fully transparent picture.
  switch (settings.style) {
    case DialArtStyle::face:
      paintFace(g, settings);
      break;
    case DialArtStyle::needle:
      paintNeedle(g, settings);
      break;
    case DialArtStyle::hub:
      paintHub(g, settings);
      break;
    case DialArtStyle::horizonPlate:
      paintHorizonPlate(g, settings);
      break;
    case DialArtStyle::horizonBezel:
      paintHorizonBezel(g, settings);
      break;
    case DialArtStyle::aircraftSymbol:
      paintAircraftSymbol(g, settings);
      break;
    case DialArtStyle::panel:
      paintPanel(g, settings);
      break;
  }
  return g.image();
}

}  // namespace TarnHeliproject::dialart
