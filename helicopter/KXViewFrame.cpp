/*
 * Builds four bars and an optional caption as child objects once, then lays them out again after
 * each frame's movement from the camera's current pixel rectangle. onStart and onLateFrame both
 * end in place(), which hides the children and returns early while there is no camera or it is not
 * drawing.
 */
#include "helicopter/KXViewFrame.h"

#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXViewFrame::reflect(TypeBuilder<KXViewFrame>& t) {
  t.field("camera", &KXViewFrame::camera);
  t.field("border", &KXViewFrame::border);
  t.field("color", &KXViewFrame::color);
  t.field("caption", &KXViewFrame::caption);
}

void KXViewFrame::onStart() {
  if (!camera && object().parent()) camera = object().parent()->getComponent<Camera>();
  for (int i = 0; i < 4; ++i) {
    SceneObject& bar = engine().createObject("Bar" + std::to_string(i), &object());
    auto* rt = bar.addComponent<ui::RectTransform>();
    // The pivot is the lower left corner, so place() can use a rectangle's x and y directly as the
    // bar's position.
    rt->pivot = Vec2(0.0f);
    bar.addComponent<ui::Image>()->color = color;
    bars_[i] = &bar;
  }
  if (!caption.empty()) {
    SceneObject& o = engine().createObject("Caption", &object());
    auto* rt = o.addComponent<ui::RectTransform>();
    rt->pivot = Vec2(0.0f, 1.0f);
    rt->size = Vec2(120.0f, 18.0f);
    auto* text = o.addComponent<ui::Text>();
    text->text = caption;
    text->fontSize = 13;
    text->color = color;
    text->alignment = render::TextAnchor::MiddleLeft;
    text->wrap = false;
    caption_ = &o;
  }
  place();
}

void KXViewFrame::onLateFrame() {
  place();
}

void KXViewFrame::place() {
  // The pose is reset before the children are placed, because moving this object afterwards would
  // carry them along.
  transform().setPositionAndRotation(Vec3(0.0f), kQuatIdentity);
  Camera* cam = camera.get();
  const bool shown = cam && cam->drawing();
  for (auto& b : bars_)
    if (SceneObject* bar = b.get()) bar->setActive(shown);
  if (SceneObject* c = caption_.get()) c->setActive(shown);
  if (!shown) return;
  // A 200 by 100 picture at (10, 20) with border 3 gets a bottom bar of 206 by 3 at (7, 17) and a
  // left bar of 3 by 100 at (7, 20).
  const render::Rect r = cam->pixelRect();
  const float w = border;
  // Bottom, top, left, right: just outside the picture, the corners filled by the side bars.
  const render::Rect edges[4] = {{r.x - w, r.y - w, r.width + 2 * w, w},
                                 {r.x - w, r.y + r.height, r.width + 2 * w, w},
                                 {r.x - w, r.y, w, r.height},
                                 {r.x + r.width, r.y, w, r.height}};
  for (int i = 0; i < 4; ++i) {
    SceneObject* bar = bars_[i].get();
    if (!bar) continue;
    bar->getComponent<ui::RectTransform>()->size = Vec2(edges[i].width, edges[i].height);
    bar->transform().setPositionAndRotation(Vec3(edges[i].x, edges[i].y, 0.0f), kQuatIdentity);
  }
  if (SceneObject* c = caption_.get())
    c->transform().setPositionAndRotation(Vec3(r.x + 6, r.y + r.height - 4, 0.0f), kQuatIdentity);
}

}  // namespace TarnHeliproject
