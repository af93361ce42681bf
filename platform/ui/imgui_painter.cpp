/*
 * Draws labels, boxes, buttons, sliders and textures through an ImGui context of its own, with a
 * set of fonts baked at fixed sizes. Window events go in through processEvent; then beginFrame
 * opens a full-screen window, the control calls add their shapes to that window's draw list, and
 * endFrame closes and renders it. Controls belong between beginFrame and endFrame, and later ones
 * cover earlier ones. They share pixelRatio_, refreshed by beginFrame, to turn pixel rectangles
 * and font sizes into points.
 */
#include "platform/ui/imgui_painter.h"

#include "platform/render/font.h"
#include "platform/render/text_anchor.h"
#include "platform/render/window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>

namespace quelmo::ui {
namespace {

// GetColorU32 also multiplies in the current style's alpha, so a context must be current here.
ImU32 toColor(glm::vec4 c) {
  return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a));
}

// The sizes baked into the atlas; others draw the nearest larger one scaled down.
constexpr float kBakedSizes[] = {12, 14, 16, 18, 20, 24, 28, 32, 40, 48, 64};

}  // namespace

// Sets up the context, then the fonts, then the two backends. On failure the caller's context
// becomes current again and dropping the painter destroys the half-built one; on success the new
// context stays current. The destructor releases OpenGL objects, so the window's GL context must
// still exist when the painter goes.
std::unique_ptr<ImGuiPainter> ImGuiPainter::create(render::Window& window, std::string* error) {
  std::unique_ptr<ImGuiPainter> painter(new ImGuiPainter());
  painter->window_ = &window;
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  painter->context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(painter->context_);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::GetStyle().AntiAliasedFill = true;

  const std::filesystem::path fontPath = render::Font::defaultPath();
  for (float size : kBakedSizes) {
    ImFont* font = nullptr;
    if (!fontPath.empty()) font = io.Fonts->AddFontFromFileTTF(fontPath.string().c_str(), size);
    // With no font path, or a null result, the built-in font is loaded at the same size. Each
    // baked size thus has its entry in fonts_, and fontFor can count on a last one.
    if (!font) {
      ImFontConfig config;
      config.SizePixels = size;
      font = io.Fonts->AddFontDefault(&config);
    }
    painter->fonts_.emplace_back(size, font);
  }
  // Index 2 is the 16 point font, so this line depends on the order of kBakedSizes.
  io.FontDefault = painter->fonts_[2].second;

  if (!ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext())) {
    if (error) *error = "the interface's window backend did not start";
    ImGui::SetCurrentContext(previous);
    return nullptr;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    // backendsReady_ is still false, so the destructor will skip both backends; the one that did
    // start has to be shut down here.
    ImGui_ImplSDL2_Shutdown();
    if (error) *error = "the interface's OpenGL backend did not start";
    ImGui::SetCurrentContext(previous);
    return nullptr;
  }
  painter->backendsReady_ = true;
  return painter;
}

// The backends shut down in reverse order, while their context is current and still exists. The
// context that was current before is put back, unless it was this one, which would leave a
// dangling pointer.
ImGuiPainter::~ImGuiPainter() {
  if (!context_) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  if (backendsReady_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

void ImGuiPainter::makeCurrent() {
  ImGui::SetCurrentContext(context_);
}

void ImGuiPainter::processEvent(const SDL_Event& event) {
  makeCurrent();
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void ImGuiPainter::beginFrame(glm::ivec2 screenPixels, float deltaSeconds) {
  makeCurrent();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Comes after the SDL backend has set its own frame time: a positive deltaSeconds replaces it,
  // while zero or less leaves it, since ImGui needs a positive step.
  if (deltaSeconds > 0.0f) io.DeltaTime = deltaSeconds;
  // Pixels per point: 2880 pixels over a width of 1440 points gives 2. The SDL backend has just
  // filled in DisplaySize; a width of zero falls back to 1 instead of dividing by it.
  pixelRatio_ = io.DisplaySize.x > 0.0f ? float(screenPixels.x) / io.DisplaySize.x : 1.0f;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // One invisible full-screen window holds every control; clicks between controls reach the game.
  ImGui::Begin("##quelmo-gui", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(2);
}

void ImGuiPainter::endFrame() {
  makeCurrent();
  // The active test keeps this true while a slider is dragged with the pointer outside its
  // rectangle. The value stands until the next endFrame, so between frames it describes the last
  // one drawn.
  pointerOverControl_ = ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive();
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Returns the font to draw with and sets `size` to the height in points, at least 1. At a ratio of
// 2, 26 pixels become 13 points and take the 14 point font; past 64 points the largest font is
// scaled up.
ImFont* ImGuiPainter::fontFor(float pixelSize, float& size) const {
  size = std::max(pixelSize / pixelRatio_, 1.0f);
  for (const auto& [baked, font] : fonts_) {
    if (baked >= size) return font;
  }
  return fonts_.back().second;
}

void ImGuiPainter::text(const GuiRect& rect, std::string_view text, float pixelSize, glm::vec4 color,
                        render::TextAnchor anchor, bool wrap, bool clipSides) {
  if (text.empty()) return;
  float size = 0.0f;
  ImFont* font = fontFor(pixelSize, size);
  const float s = 1.0f / pixelRatio_;
  const ImVec2 min(rect.x * s, rect.y * s), max((rect.x + rect.width) * s, (rect.y + rect.height) * s);
  // CalcWordWrapPositionA takes a scale of the baked size, unlike the size in points that
  // CalcTextSizeA and AddText take.
  const float scale = size / font->FontSize;
  // Break into lines first, so each line is aligned on its own.
  std::vector<std::pair<const char*, const char*>> lines;
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  const float wrapWidth = max.x - min.x;
  // Each turn cuts one line, ending at a newline, a wrap point or the end of the text. The pairs
  // point into the caller's text, so nothing is copied.
  while (cursor < end) {
    const char* lineEnd = static_cast<const char*>(memchr(cursor, '\n', size_t(end - cursor)));
    if (!lineEnd) lineEnd = end;
    const char* brk =
        wrap && wrapWidth > 0.0f ? font->CalcWordWrapPositionA(scale, cursor, lineEnd, wrapWidth) : lineEnd;
    // Forces a step forward when not even one character fits; a blank line has nothing to step
    // over and stays empty.
    if (brk <= cursor) brk = std::min(lineEnd, cursor + 1);
    // A word wider than the box stays whole (overflowing it) rather than breaking between letters.
    if (brk < lineEnd && *brk != ' ' && std::find(cursor, brk, ' ') == brk) {
      brk = std::find(brk, lineEnd, ' ');
    }
    lines.emplace_back(cursor, brk);
    cursor = brk;
    while (cursor < lineEnd && *cursor == ' ') ++cursor;
    // Steps over the newline only once its line is used up, so "a\n\nb" gives three lines, the
    // middle one empty, and a newline at the very end adds none.
    if (cursor == lineEnd && lineEnd < end) ++cursor;
  }
  // Anchor values run row by row, three to a row: 5 gives column 2 and row 1, the right edge at
  // mid height.
  const int column = int(anchor) % 3, row = int(anchor) / 3;
  const float blockHeight = size * float(lines.size());
  // Two lines of 16 points centred between 10 and 90 start at (10 + 90 - 32) / 2 = 34. A block
  // taller than the rectangle may start above it and is cut by the clip.
  float y = row == 0 ? min.y : row == 1 ? (min.y + max.y - blockHeight) * 0.5f : max.y - blockHeight;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec4 clip(clipSides ? min.x : -FLT_MAX, min.y, clipSides ? max.x : FLT_MAX, max.y);
  for (const auto& [first, last] : lines) {
    float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, first, last).x;
    float x = column == 0 ? min.x : column == 1 ? (min.x + max.x - width) * 0.5f : max.x - width;
    // Rounding to whole points keeps glyphs from being smeared between pixels. The wrap width is 0
    // because the lines are already broken.
    draw->AddText(font, size, ImVec2(std::round(x), std::round(y)), toColor(color), first, last, 0.0f, &clip);
    y += size;
  }
}

void ImGuiPainter::label(const GuiRect& rect, std::string_view text, const GuiSkin& skin, glm::vec4 tint) {
  this->text(rect, text, skin.fontSize, skin.labelText * tint, skin.labelAlignment, skin.labelWordWrap,
             skin.labelWordWrap);
}

void ImGuiPainter::box(const GuiRect& rect, std::string_view text, const GuiSkin& skin, glm::vec4 tint) {
  const float s = 1.0f / pixelRatio_;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(rect.x * s, rect.y * s),
                                            ImVec2((rect.x + rect.width) * s, (rect.y + rect.height) * s),
                                            toColor(skin.boxBackground * tint), skin.cornerRadius);
  this->text(rect, text, skin.fontSize, skin.labelText * tint, render::TextAnchor::UpperCenter, true);
}

// Input is tested before drawing, so the fill shows this frame's state. The result is true in the
// frame the press is released over the button.
bool ImGuiPainter::button(int id, const GuiRect& rect, std::string_view text, const GuiSkin& skin,
                          glm::vec4 tint) {
  const float s = 1.0f / pixelRatio_;
  // ImGui refuses an invisible button of zero size, hence the minimum of 1 point a side.
  const ImVec2 min(rect.x * s, rect.y * s),
      size(std::max(rect.width * s, 1.0f), std::max(rect.height * s, 1.0f));
  ImGui::SetCursorScreenPos(min);
  // The label "##button" is the same for each button, so `id` alone tells them apart; two buttons
  // sharing an id would share their pressed state.
  ImGui::PushID(id);
  const bool pressed = ImGui::InvisibleButton("##button", size);
  const bool hovered = ImGui::IsItemHovered(), active = ImGui::IsItemActive();
  ImGui::PopID();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 max(min.x + size.x, min.y + size.y);
  const glm::vec4 fill = active ? skin.buttonActive : hovered ? skin.buttonHover : skin.buttonNormal;
  draw->AddRectFilled(min, max, toColor(fill * tint), skin.cornerRadius);
  draw->AddRect(min, max, toColor(skin.buttonBorder * tint), skin.cornerRadius, 0, 1.0f);
  this->text(rect, text, skin.fontSize, skin.buttonText * tint, skin.buttonAlignment, false);
  return pressed;
}

std::optional<float> ImGuiPainter::slider(int id, const GuiRect& rect, float fraction, const GuiSkin& skin,
                                          glm::vec4 tint) {
  const float s = 1.0f / pixelRatio_;
  const ImVec2 min(rect.x * s, rect.y * s),
      size(std::max(rect.width * s, 1.0f), std::max(rect.height * s, 1.0f));
  ImGui::SetCursorScreenPos(min);
  ImGui::PushID(id);
  ImGui::InvisibleButton("##slider", size);
  const bool active = ImGui::IsItemActive();
  ImGui::PopID();
  std::optional<float> changed;
  if (active) {
    // With the left edge at 100 and a width of 200, a pointer at 150 gives 0.25. Clamping holds
    // the ends when the pointer is dragged past them.
    float f = std::clamp((ImGui::GetIO().MousePos.x - min.x) / size.x, 0.0f, 1.0f);
    if (f != fraction) changed = f;
    // The thumb is drawn at the new place in this same frame, before the caller has stored the
    // returned value.
    fraction = f;
  }
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // A slider 20 points high gets a track 4 thick and a thumb of radius 8; the minimums keep both
  // visible on very low ones.
  const float midY = min.y + size.y * 0.5f, track = std::max(size.y * 0.2f, 2.0f);
  draw->AddRectFilled(ImVec2(min.x, midY - track * 0.5f), ImVec2(min.x + size.x, midY + track * 0.5f),
                      toColor(skin.sliderTrack * tint), track * 0.5f);
  const float thumbX = min.x + fraction * size.x, radius = std::max(size.y * 0.4f, 4.0f);
  draw->AddCircleFilled(ImVec2(thumbX, midY), radius, toColor(skin.sliderThumb * tint));
  return changed;
}

void ImGuiPainter::texture(const GuiRect& rect, uint32_t glTexture, glm::vec2 uvMin, glm::vec2 uvMax,
                           glm::vec4 tint, bool alphaBlend) {
  // Zero is OpenGL's name for no texture.
  if (glTexture == 0) return;
  const float s = 1.0f / pixelRatio_;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 min(rect.x * s, rect.y * s), max((rect.x + rect.width) * s, (rect.y + rect.height) * s);
  // Textures are stored bottom row first: the rectangle's top edge shows the picture's top (uv y max).
  const ImVec2 uv0(uvMin.x, uvMax.y), uv1(uvMax.x, uvMin.y);
  // Black behind the picture makes its transparent parts show as black instead of what lies below;
  // it fades with the tint's alpha.
  if (!alphaBlend) draw->AddRectFilled(min, max, toColor(glm::vec4(0, 0, 0, tint.a)));
  draw->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(glTexture)), min, max, uv0, uv1, toColor(tint));
}

}  // namespace quelmo::ui
