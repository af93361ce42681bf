/*
 * Makes the renderer's camera usable as a scene component. The field traits read rectangles,
 * projections and clear modes from JSON and turn them into Values, with one name table per enum
 * serving both directions. The component's fields are registered by reflect(), and frame() copies
 * them with the object's pose into a fresh render::Camera, which the pixel and ray helpers pass on
 * to the render functions. Enabling and disabling adds the camera to the render system and takes
 * it out.
 */
#include "platform/render/camera_component.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>

#include "platform/core/engine.h"
#include "platform/render/render_system.h"

namespace quelmo {

// Reads either form into a local copy and assigns `out` only once everything has parsed, so a
// failed load leaves the old value whole. An array must hold exactly four numbers.
bool FieldTraits<render::Rect>::fromJson(const nlohmann::json& j, render::Rect& out, LoadContext&,
                                         std::string& error) {
  auto number = [](const nlohmann::json& v, float& f) {
    if (!v.is_number()) return false;
    f = v.get<float>();
    return true;
  };
  if (j.is_array() && j.size() == 4) {
    render::Rect r;
    if (number(j[0], r.x) && number(j[1], r.y) && number(j[2], r.width) && number(j[3], r.height)) {
      out = r;
      return true;
    }
  } else if (j.is_object()) {
    // Starting from the present value lets content name only some properties: {"width": 0.5} over
    // (0, 0, 1, 1) gives (0, 0, 0.5, 1).
    render::Rect r = out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      float* slot = it.key() == "x"        ? &r.x
                    : it.key() == "y"      ? &r.y
                    : it.key() == "width"  ? &r.width
                    : it.key() == "height" ? &r.height
                                           : nullptr;
      // An unknown key is an error rather than ignored, so a misspelt property is reported with
      // the valid names.
      if (!slot) {
        error = "unknown rectangle property \"" + it.key() + "\" (x, y, width, height)";
        return false;
      }
      if (!number(*it, *slot)) {
        error = it.key() + ": expected a number";
        return false;
      }
    }
    out = r;
    return true;
  }
  error = "expected a rectangle [x, y, width, height] or {\"x\", \"y\", \"width\", \"height\"}";
  return false;
}

Value FieldTraits<render::Rect>::toValue(const render::Rect& v) {
  // Room enough: %g prints a float in at most 12 characters, so four of them with the punctuation
  // stay under 60.
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", v.x, v.y, v.width, v.height);
  return Value(std::string(text));
}

namespace {

struct ClearName {
  const char* name;
  render::ClearMode mode;
};
// Used for parsing and for printing. A new clear mode needs an entry here, or it can't be loaded
// and toValue gives an empty Value; the list in fromJson's error text is separate and must be kept
// in step.
constexpr ClearName kClearNames[] = {{"color", render::ClearMode::Color},
                                     {"depth", render::ClearMode::DepthOnly},
                                     {"nothing", render::ClearMode::Nothing}};

// The match is exact, including case, and `out` is left alone when no name fits.
bool clearFromName(const std::string& s, render::ClearMode& out) {
  for (const auto& c : kClearNames)
    if (s == c.name) {
      out = c.mode;
      return true;
    }
  return false;
}

struct ProjectionName {
  const char* name;
  render::Projection projection;
};
// The same arrangement as kClearNames: an entry added here reaches both reading and printing, but
// not the error text.
constexpr ProjectionName kProjectionNames[] = {{"perspective", render::Projection::Perspective},
                                               {"orthographic", render::Projection::Orthographic},
                                               {"screen", render::Projection::Screen}};

bool projectionFromName(const std::string& s, render::Projection& out) {
  for (const auto& p : kProjectionNames)
    if (s == p.name) {
      out = p.projection;
      return true;
    }
  return false;
}

}  // namespace

bool FieldTraits<render::Projection>::fromJson(const nlohmann::json& j, render::Projection& out, LoadContext&,
                                               std::string& error) {
  if (j.is_string() && projectionFromName(j.get<std::string>(), out)) return true;
  error = "expected a projection: \"perspective\", \"orthographic\" or \"screen\"";
  return false;
}

Value FieldTraits<render::Projection>::toValue(render::Projection v) {
  for (const auto& p : kProjectionNames)
    if (p.projection == v) return Value(p.name);
  return Value();
}

// A Value that isn't a string gives a null pointer and is refused before the name lookup.
bool FieldTraits<render::Projection>::fromValue(const Value& v, render::Projection& out) {
  const std::string* s = v.asString();
  return s && projectionFromName(*s, out);
}

bool FieldTraits<render::ClearMode>::fromJson(const nlohmann::json& j, render::ClearMode& out, LoadContext&,
                                              std::string& error) {
  if (j.is_string() && clearFromName(j.get<std::string>(), out)) return true;
  error = "expected a clear mode: \"color\", \"depth\" or \"nothing\"";
  return false;
}

Value FieldTraits<render::ClearMode>::toValue(render::ClearMode v) {
  for (const auto& c : kClearNames)
    if (c.mode == v) return Value(c.name);
  return Value();
}

bool FieldTraits<render::ClearMode>::fromValue(const Value& v, render::ClearMode& out) {
  const std::string* s = v.asString();
  return s && clearFromName(*s, out);
}

// The strings are the keys used in content, so renaming one breaks existing scenes even if the
// member keeps its name.
void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("projection", &Camera::projection);
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("orthographicSize", &Camera::orthographicSize);
  t.field("nearClipPlane", &Camera::nearClipPlane);
  t.field("farClipPlane", &Camera::farClipPlane);
  t.field("depth", &Camera::depth);
  t.field("clearColor", &Camera::clearColor);
  t.field("clearMode", &Camera::clearMode);
  t.field("viewportRect", &Camera::viewportRect);
}

// Builds the world matrix from position and rotation alone, so the object's scale never enters it.
// cullingMask and active are not set and keep their defaults, all layers and true.
render::Camera Camera::frame() const {
  render::Camera c;
  const Transform& t = transform();
  c.world = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  c.projection = projection;
  c.fieldOfView = fieldOfView;
  c.orthographicSize = orthographicSize;
  c.nearClip = nearClipPlane;
  c.farClip = farClipPlane;
  c.depth = depth;
  c.viewport = viewportRect;
  c.clear = clearMode;
  c.clearColor = Vec4(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
  return c;
}

Vec2 Camera::screenSize() const {
  return Vec2(static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight()));
}

// Like the conversions below, takes a new frame on every call, so a change of pose, field or
// screen size shows at once.
render::Rect Camera::pixelRect() const {
  return render::pixelViewport(frame(), screenSize());
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  return render::worldToScreenPoint(frame(), screenSize(), world);
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  return render::screenToWorldPoint(frame(), screenSize(), screen);
}

render::Ray Camera::screenPointToRay(Vec2 screen) const {
  return render::screenPointToRay(frame(), screenSize(), screen);
}

// Without a render system the camera is simply not tracked and the component still works for
// conversions.
void Camera::onEnable() {
  if (auto* s = RenderSystem::of(engine())) s->track(*this);
}

void Camera::onDisable() {
  // Goes through the stored system rather than looking it up again; a null pointer means there is
  // nothing to undo.
  if (system_) system_->untrack(*this);
}

}  // namespace quelmo
