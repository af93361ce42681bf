/*
 * Computes a widget's rectangle from its size, pivot and anchors, and keeps its Transform in step
 * with the parent's rectangle. rect() is in local space with the pivot at the origin; the corner,
 * centre and hit tests pass it through the object's world matrix. layout() and
 * setAnchoredPosition() move the Transform and record the anchor point used in laidOutAnchor_,
 * which the next layout compares with the current one.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/engine.h"

#include <cmath>

#include "platform/ui/canvas.h"

namespace quelmo::ui {

void Canvas::reflect(TypeBuilder<Canvas>& t) {
  t.field("sortingOrder", &Canvas::sortingOrder);
}

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("size", &RectTransform::size);
}

Vec2 RectTransform::screenSize() const {
  return Vec2(static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight()));
}

// A parent without a RectTransform counts as none, and the screen is used.
render::Rect RectTransform::parentRect() const {
  if (SceneObject* parent = object().parent())
    if (auto* r = parent->getComponent<RectTransform>()) return r->rect();
  const Vec2 screen = screenSize();
  return render::Rect{0.0f, 0.0f, screen.x, screen.y};
}

// Asks the parent only when the anchors differ, so the recursion stops at the first pinned widget.
// Anchors (0,0) and (1,1) in an 800 × 600 parent with size (-20,-20) give 780 × 580, starting at
// (-390,-290) for a centred pivot.
render::Rect RectTransform::rect() const {
  Vec2 s = size;
  if (anchorMin != anchorMax) {
    const render::Rect pr = parentRect();
    s += (anchorMax - anchorMin) * Vec2(pr.width, pr.height);
  }
  return render::Rect{-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
  const render::Rect r = rect();
  const Mat4& m = transform().localToWorld();
  auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0.0f, 1.0f)); };
  return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

std::optional<Vec2> RectTransform::screenToLocal(Vec2 screen) const {
  // Seen straight on, the rectangle's plane maps to the screen by an affine map of its x and y axes.
  const Mat4& m = transform().localToWorld();
  const Vec2 a(m[0]), b(m[1]), t(m[3]);
  // The area a local unit square covers on the screen; near zero, the map cannot be inverted. With
  // scale 2 and origin (100,50), the point (140,70) gives det 4 and local (20,10).
  const float det = a.x * b.y - a.y * b.x;
  if (std::fabs(det) < 1e-6f) return std::nullopt;
  const Vec2 d = screen - t;
  return Vec2((d.x * b.y - d.y * b.x) / det, (a.x * d.y - a.y * d.x) / det);
}

bool RectTransform::containsScreenPoint(Vec2 screen) const {
  auto local = screenToLocal(screen);
  if (!local) return false;
  const render::Rect r = rect();
  return local->x >= r.x && local->x <= r.x + r.width && local->y >= r.y && local->y <= r.y + r.height;
}

Vec2 RectTransform::screenCenter() const {
  const render::Rect r = rect();
  const Mat4& m = transform().localToWorld();
  return Vec2(m * Vec4(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f, 1.0f));
}

Vec2 RectTransform::anchorPoint() const {
  const render::Rect pr = parentRect();
  // Between stretched anchors the pivot picks the point: 0.2 and 1 with pivot 0.5 give 0.6.
  const Vec2 at = anchorMin + (anchorMax - anchorMin) * pivot;
  return Vec2(pr.x + at.x * pr.width, pr.y + at.y * pr.height);
}

Vec2 RectTransform::anchoredPosition() const {
  const Vec3 p = transform().localPosition();
  return Vec2(p) - (laidOutAnchor_ ? *laidOutAnchor_ : Vec2(0.0f));
}

void RectTransform::setAnchoredPosition(Vec2 p) {
  const Vec2 anchor = anchorPoint();
  laidOutAnchor_ = anchor;
  const Vec3 local = transform().localPosition();
  transform().setLocalPosition(Vec3(anchor + p, local.z));
}

void RectTransform::layout() {
  const Vec2 anchor = anchorPoint();
  const Vec2 before = laidOutAnchor_ ? *laidOutAnchor_ : Vec2(0.0f);
  // The first layout takes the position as an offset from the anchor; later ones add only the
  // anchor's shift. Pinned at (1,1) with offset (-10,-10), a widget sits at (790,590) on an 800 ×
  // 600 screen and moves to (990,690) at 1000 × 700.
  if (laidOutAnchor_ && anchor == before) return;
  laidOutAnchor_ = anchor;
  const Vec3 local = transform().localPosition();
  transform().setLocalPosition(Vec3(Vec2(local) + anchor - before, local.z));
}

void RectTransform::onCreate() {
  layout();
}

}  // namespace quelmo::ui
