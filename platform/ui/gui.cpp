/*
 * Runs an immediate-mode interface in which each control call is recorded, tested against a
 * simulated click and, when a painter exists, drawn. A frame opens by arming at most one queued
 * click, which the first button or slider containing it consumes. Closing the frame drops an
 * unused click and publishes the recorded calls and click results for later queries. A pointer to
 * the current Gui selects whose chat flag the static functions use.
 */
#include "platform/ui/gui.h"

#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/imgui_painter.h"

#include <algorithm>
#include <cstdio>

namespace quelmo::ui {
namespace {

// The engine makes its Gui current around everything it runs, as Dear ImGui's own context works.
Gui* currentGui = nullptr;
// The chat flag while no Gui is current (a tool or a test without an engine).
bool chatOpenWithoutGui = false;

// Gives three decimals without trailing zeros: 0.5 becomes "0.5" and 100 becomes "100", because
// stripping stops at the decimal point. A tiny negative such as -0.0001 would end as "-0" and is
// turned into "0".
std::string formatValue(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", double(v));
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

}  // namespace

std::unique_ptr<Gui> Gui::createHeadless(const render::Renderer* renderer) {
  std::unique_ptr<Gui> gui(new Gui());
  gui->renderer_ = renderer;
  return gui;
}

std::unique_ptr<Gui> Gui::createWindowed(render::Window& window, const render::Renderer& renderer,
                                         std::string* error) {
  auto painter = ImGuiPainter::create(window, error);
  if (!painter) return nullptr;
  std::unique_ptr<Gui> gui(new Gui());
  // Kept as a plain pointer, so the renderer must outlive this Gui.
  gui->renderer_ = &renderer;
  gui->painter_ = std::move(painter);
  return gui;
}

Gui::~Gui() {
  // Keeps the static functions from reaching a destroyed Gui; they fall back to the process-wide
  // flag.
  if (currentGui == this) currentGui = nullptr;
}

void Gui::makeCurrent() {
  currentGui = this;
  if (painter_) painter_->makeCurrent();
}

void Gui::setCurrent(Gui* gui) {
  if (gui) {
    gui->makeCurrent();
  } else {
    currentGui = nullptr;
  }
}

Gui* Gui::current() {
  return currentGui;
}

bool Gui::chatOpen() {
  return currentGui ? currentGui->chatOpen_ : chatOpenWithoutGui;
}

void Gui::setChatOpen(bool open) {
  if (currentGui) {
    currentGui->chatOpen_ = open;
  } else {
    chatOpenWithoutGui = open;
  }
}

void Gui::processEvent(const SDL_Event& event) {
  if (painter_) painter_->processEvent(event);
}

void Gui::beginFrame(glm::ivec2 screenSize, float deltaSeconds) {
  // A frame left open is ended first, so its calls still reach lastFrame_ before calls_ is
  // cleared.
  if (inFrame_) endFrame();
  screenSize_ = screenSize;
  calls_.clear();
  resetState();
  armedClick_.reset();
  frameTookClick_ = false;
  if (!pendingClicks_.empty()) {
    // Takes one click per frame: two clicks queued together act in two successive frames, in
    // order.
    armedClick_ = pendingClicks_.front();
    pendingClicks_.erase(pendingClicks_.begin());
  }
  if (painter_) painter_->beginFrame(screenSize, deltaSeconds);
  inFrame_ = true;
}

void Gui::endFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  armedClick_.reset();
  if (painter_) painter_->endFrame();
  // Read after the painter has ended its frame. A simulated click taken by a control counts as the
  // pointer being over it.
  pointerOverControl_ = frameTookClick_ || (painter_ && painter_->pointerOverControl());
  tookClick_ = frameTookClick_;
  lastFrame_ = calls_;
}

void Gui::resetState() {
  skin_ = GuiSkin{};
  color_ = glm::vec4(1.0f);
}

void Gui::clickAt(glm::vec2 pixel) {
  pendingClicks_.push_back(pixel);
}

// Stores the colour and font size in force at the time of the call. The returned reference holds
// only until the next call is recorded, since the vector may reallocate.
GuiCall& Gui::record(GuiCallKind kind, const GuiRect& rect, std::string_view text) {
  calls_.push_back(GuiCall{kind, rect, std::string(text), color_, skin_.fontSize, false});
  return calls_.back();
}

std::optional<glm::vec2> Gui::takeClick(const GuiRect& rect) {
  if (!armedClick_ || !rect.contains(*armedClick_)) return std::nullopt;
  std::optional<glm::vec2> click = armedClick_;
  // Disarming here keeps overlapping controls from sharing one click.
  armedClick_.reset();
  frameTookClick_ = true;
  return click;
}

void Gui::label(const GuiRect& rect, std::string_view text) {
  record(GuiCallKind::Label, rect, text);
  if (painter_) painter_->label(rect, text, skin_, color_);
}

void Gui::box(const GuiRect& rect, std::string_view text) {
  record(GuiCallKind::Box, rect, text);
  if (painter_) painter_->box(rect, text, skin_, color_);
}

bool Gui::button(const GuiRect& rect, std::string_view text) {
  const size_t index = calls_.size();
  record(GuiCallKind::Button, rect, text);
  bool pressed = takeClick(rect).has_value();
  // The painter's id is the call's position in the frame plus one, so it stays the same between
  // frames only while the same calls come before it. The painter runs even after a simulated hit,
  // so the button is still drawn.
  if (painter_ && painter_->button(int(index + 1), rect, text, skin_, color_)) pressed = true;
  calls_[index].activated = pressed;
  return pressed;
}

float Gui::slider(const GuiRect& rect, float value, float min, float max) {
  const float lo = std::min(min, max), hi = std::max(min, max);
  float v = std::clamp(value, lo, hi);
  const size_t index = calls_.size();
  record(GuiCallKind::Slider, rect, {});
  // Signed on purpose: with min 10 and max 0, the value 2.5 maps to the fraction 0.75 and back.
  const float range = max - min;
  auto toFraction = [&](float x) { return range != 0.0f ? (x - min) / range : 0.0f; };
  auto fromFraction = [&](float f) { return std::clamp(min + f * range, lo, hi); };
  if (auto click = takeClick(rect)) {
    v = fromFraction(rect.width > 0.0f ? std::clamp((click->x - rect.x) / rect.width, 0.0f, 1.0f) : 0.0f);
  }
  if (painter_) {
    if (auto dragged = painter_->slider(int(index + 1), rect, toFraction(v), skin_, color_))
      v = fromFraction(*dragged);
  }
  calls_[index].text = formatValue(v);
  // Also true when the value passed in lay outside the range and was merely clamped.
  calls_[index].activated = v != value;
  return v;
}

void Gui::drawTexture(const GuiRect& rect, render::TextureId texture, ScaleMode mode, bool alphaBlend) {
  const bool known = renderer_ && renderer_->alive(texture);
  // A texture that is no longer alive is still recorded, with an empty name, but not drawn.
  record(GuiCallKind::Texture, rect, known ? renderer_->textureName(texture) : std::string());
  if (!painter_ || !known) return;
  const TextureFit fit = fitTexture(rect, glm::vec2(renderer_->textureSize(texture)), mode);
  painter_->texture(fit.rect, renderer_->glTexture(texture), fit.uvMin, fit.uvMax, color_, alphaBlend);
}

std::vector<std::string> Gui::dumpLastFrame(std::optional<double> time) const {
  std::vector<std::string> lines;
  lines.reserve(lastFrame_.size());
  for (const GuiCall& call : lastFrame_) lines.push_back(formatGuiCall(call, time));
  return lines;
}

}  // namespace quelmo::ui
