/*
 * Finds the widgets of a scene in draw order, and answers from that list which one lies under the
 * pointer and what each one shows as text. WidgetOrder caches raw pointers to canvases and
 * widgets, keyed by the scene and its tree version, and has to be reset before the scene goes. The
 * free functions take the finished list: the hit test walks it backwards, the text dump forwards.
 */
#include "platform/ui/widget_tree.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace quelmo::ui {
namespace {

// Starts at the parent, so the object's own canvas does not count. A disabled canvas above still
// does, which keeps a nested canvas from becoming a root.
bool hasCanvasAbove(const SceneObject& o) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return true;
  return false;
}

// An inactive object cuts off its whole subtree, while an active one without a RectTransform is
// only passed through. Adding the object before its children puts parents first.
void collect(SceneObject& o, std::vector<RectTransform*>& out) {
  if (!o.activeInHierarchy()) return;
  if (auto* rt = o.getComponent<RectTransform>()) out.push_back(rt);
  for (SceneObject* c : o.children()) collect(*c, out);
}

// The active, enabled root canvases in hierarchy order.
std::vector<Canvas*> rootCanvases(Scene& scene) {
  std::vector<Canvas*> canvases;
  scene.visitActive([&](SceneObject& o) {
    if (auto* canvas = o.getComponent<Canvas>(); canvas && canvas->enabled() && !hasCanvasAbove(o))
      canvases.push_back(canvas);
    return true;
  });
  return canvases;
}

// 0.5 prints as "0.500" and becomes "0.5"; 10 prints as "10.000", loses its zeros down to the
// point, then the point, and keeps the zero of "10". A tiny negative such as -0.0001 ends as "-0"
// and is returned as "0".
std::string valueText(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", double(v));
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Sets out to null for a component of another type, so the callers' chain of else-ifs can try the
// next type. A disabled component fails as well and gives no line.
template <class T>
bool enabledComponent(const Component* c, const T*& out) {
  out = c->as<T>();
  return out && c->enabled();
}

}  // namespace

const std::vector<RectTransform*>& WidgetOrder::of(Scene& scene) {
  // The version is compared before sortingChanged, which reads through the cached canvas pointers;
  // after a change of the tree they may no longer be valid.
  if (scene_ == &scene && version_ == scene.treeVersion()) {
    if (sortingChanged()) sort();
    return widgets_;
  }
  scene_ = &scene;
  version_ = scene.treeVersion();
  canvases_.clear();
  for (Canvas* canvas : rootCanvases(scene)) {
    CanvasWidgets entry{canvas, canvas->sortingOrder, {}};
    // Starts at the children, so a RectTransform on the root canvas object itself is not in the
    // list.
    for (SceneObject* c : canvas->object().children()) collect(*c, entry.widgets);
    canvases_.push_back(std::move(entry));
  }
  sort();
  return widgets_;
}

void WidgetOrder::reset() {
  // Forces a new walk even if the next scene has the same address and version as this one.
  scene_ = nullptr;
  canvases_.clear();
  widgets_.clear();
}

bool WidgetOrder::sortingChanged() const {
  return std::any_of(canvases_.begin(), canvases_.end(),
                     [](const CanvasWidgets& c) { return c.canvas->sortingOrder != c.sortingOrder; });
}

void WidgetOrder::sort() {
  std::vector<const CanvasWidgets*> order;
  order.reserve(canvases_.size());
  // Pointers are sorted, not canvases_ itself, which has to stay in hierarchy order for the next
  // sort.
  for (CanvasWidgets& c : canvases_) {
    c.sortingOrder = c.canvas->sortingOrder;
    order.push_back(&c);
  }
  // Stability settles ties by hierarchy: canvases A, B, C with orders 1, 0, 1 come out as B, A, C.
  std::stable_sort(order.begin(), order.end(), [](const CanvasWidgets* a, const CanvasWidgets* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  widgets_.clear();
  for (const CanvasWidgets* c : order) widgets_.insert(widgets_.end(), c->widgets.begin(), c->widgets.end());
}

bool isRaycastTarget(const SceneObject& object) {
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    if (auto* image = c->as<Image>(); image && image->raycastTarget) return true;
    if (auto* text = c->as<Text>(); text && text->raycastTarget) return true;
  }
  return false;
}

SceneObject* widgetAt(const std::vector<RectTransform*>& widgets, Vec2 screen) {
  // Backwards, because what is drawn last lies on top.
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    SceneObject& o = (*it)->object();
    if (isRaycastTarget(o) && (*it)->containsScreenPoint(screen)) return &o;
  }
  return nullptr;
}

GuiRect screenBounds(const RectTransform& widget, float screenHeight) {
  auto corners = widget.worldCorners();
  Vec2 lo(corners[0]), hi(corners[0]);
  // All corners are compared because a rotated widget can have its extremes at any of them. The y
  // axis is then flipped: on a screen 600 high, corners from y = 450 to 500 give top 100 and
  // height 50.
  for (const Vec3& c : corners) {
    lo = glm::min(lo, Vec2(c));
    hi = glm::max(hi, Vec2(c));
  }
  return GuiRect{lo.x, screenHeight - hi.y, hi.x - lo.x, hi.y - lo.y};
}

std::vector<std::string> widgetLines(const std::vector<RectTransform*>& widgets, float screenHeight,
                                     std::optional<double> time) {
  std::vector<std::string> lines;
  for (RectTransform* rt : widgets) {
    const GuiRect bounds = screenBounds(*rt, screenHeight);
    for (const auto& c : rt->object().components()) {
      const Image* image;
      const Text* text;
      const Button* button;
      const Toggle* toggle;
      const Slider* slider;
      const InputField* field;
      if (enabledComponent(c.get(), image)) {
        lines.push_back(formatGuiLine("image", bounds, image->sprite.name, time));
      } else if (enabledComponent(c.get(), text)) {
        lines.push_back(formatGuiLine("text", bounds, text->text, time));
      } else if (enabledComponent(c.get(), button)) {
        // A button has no text of its own; without a Text in its object or children the label is
        // an empty string.
        const Text* label = rt->object().getComponentInChildren<Text>();
        lines.push_back(formatGuiLine("button", bounds, label ? label->text : std::string(), time));
      } else if (enabledComponent(c.get(), toggle)) {
        lines.push_back(formatGuiLine("toggle", bounds, toggle->isOn ? "on" : "off", time));
      } else if (enabledComponent(c.get(), slider)) {
        lines.push_back(formatGuiLine("slider", bounds, valueText(slider->value), time));
      } else if (enabledComponent(c.get(), field)) {
        lines.push_back(formatGuiLine("inputfield", bounds, field->text, time));
      }
    }
  }
  return lines;
}

}  // namespace quelmo::ui
