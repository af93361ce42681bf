#pragma once

// The rectangle of a widget. Position, rotation and scale are the object's Transform (a full 3D
// transform: a widget's corners follow rotations about x and y too, seen straight on); this adds the
// rectangle's size, its pivot and its anchors in the parent's rectangle.
//
// - pivot (0..1 of the own rectangle) is the point the Transform's position places; rotation and scale
//   turn about it.
// - anchorMin / anchorMax (0..1 of the parent's rectangle, or the screen for a canvas's child): equal
//   anchors pin the widget to that point of the parent, apart ones stretch it between them.
// - size: the rectangle's size in pixels, added to the anchors' span (with equal anchors, the size).
// - In content the object's "position" is the pivot's offset from its anchor point (the anchored
//   position). Laying out turns it into the Transform's local position and, when the parent's rectangle
//   changes (a resized screen), moves the widget along with its anchor point; a move made by code
//   (setPosition, a drag) is kept.

#include <array>
#include <optional>

#include "platform/core/behaviour.h"
#include "platform/render/camera.h"

namespace quelmo::ui {

class RectTransform : public Component {
 public:
  static constexpr const char* kTypeName = "RectTransform";
  static void reflect(TypeBuilder<RectTransform>& t);

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100.0f, 100.0f};

  // The rectangle in the object's local space (pixels; x, y its bottom left, the pivot at the origin).
  render::Rect rect() const;
  // The corners in world space (screen pixels for a canvas's widget): bottom left, top left, top right,
  // bottom right.
  std::array<Vec3, 4> worldCorners() const;
  // The local point of the rectangle's plane under a screen point (pixels from the bottom left); nothing
  // when the widget is seen edge on.
  std::optional<Vec2> screenToLocal(Vec2 screen) const;
  bool containsScreenPoint(Vec2 screen) const;
  // The centre of the rectangle on the screen (pixels from the bottom left).
  Vec2 screenCenter() const;

  // The pivot's offset from its anchor point in the parent's rectangle.
  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);

  // Applies the anchors to the engine's screen size (see above). The interface calls it once a frame,
  // before drawing (and before pointer events when the screen was resized), parents before children.
  void layout();

  void onCreate() override;

 private:
  // The parent's rectangle in the parent's local space (the screen for a canvas's child).
  render::Rect parentRect() const;
  Vec2 anchorPoint() const;
  Vec2 screenSize() const;

  std::optional<Vec2> laidOutAnchor_;  // the anchor point the position was last laid out against
};

}  // namespace quelmo::ui
