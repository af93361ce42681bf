#include "platform/ui/widget_tree.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace quelmo::ui {
namespace {

bool hasCanvasAbove(const SceneObject& o) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return true;
  return false;
}

void collect(SceneObject& o, std::vector<RectTransform*>& out) {
  if (!o.activeInHierarchy()) return;
  if (auto* rt = o.getComponent<RectTransform>()) out.push_back(rt);
  for (SceneObject* c : o.children()) collect(*c, out);
}

std::string valueText(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", double(v));
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

template <class T>
bool enabledComponent(const Component* c, const T*& out) {
  out = dynamic_cast<const T*>(c);
  return out && c->enabled();
}

}  // namespace

std::vector<RectTransform*> widgetsInDrawOrder(Scene& scene) {
  std::vector<Canvas*> canvases;
  scene.visitActive([&](SceneObject& o) {
    if (auto* canvas = o.getComponent<Canvas>(); canvas && canvas->enabled() && !hasCanvasAbove(o))
      canvases.push_back(canvas);
    return true;
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<RectTransform*> out;
  for (Canvas* canvas : canvases)
    for (SceneObject* c : canvas->object().children()) collect(*c, out);
  return out;
}

bool isRaycastTarget(const SceneObject& object) {
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->raycastTarget) return true;
    if (auto* text = dynamic_cast<const Text*>(c.get()); text && text->raycastTarget) return true;
  }
  return false;
}

SceneObject* widgetAt(Scene& scene, Vec2 screen) {
  auto widgets = widgetsInDrawOrder(scene);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    SceneObject& o = (*it)->object();
    if (isRaycastTarget(o) && (*it)->containsScreenPoint(screen)) return &o;
  }
  return nullptr;
}

GuiRect screenBounds(const RectTransform& widget, float screenHeight) {
  auto corners = widget.worldCorners();
  Vec2 lo(corners[0]), hi(corners[0]);
  for (const Vec3& c : corners) {
    lo = glm::min(lo, Vec2(c));
    hi = glm::max(hi, Vec2(c));
  }
  return GuiRect{lo.x, screenHeight - hi.y, hi.x - lo.x, hi.y - lo.y};
}

std::vector<std::string> widgetLines(Scene& scene, float screenHeight, std::optional<double> time) {
  std::vector<std::string> lines;
  for (RectTransform* rt : widgetsInDrawOrder(scene)) {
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
