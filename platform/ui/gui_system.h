#pragma once

// The interface in the engine: one GuiSystem per engine owns its immediate-mode Gui and drives the
// retained widgets (Canvas, RectTransform, Text, Image, Button, Toggle, Slider, InputField).
//
// In the frame (see Engine::step):
//   input poll       this engine's Gui becomes the current one (until the end of the frame); windowed
//                    (the render system has a window) from the first frame that finds one
//   pointer events   the mouse (windowed, from Input), fingers and queued pointer actions are turned
//                    into widget pointer events (see pointer_router.h) on the widgets as the last frame
//                    laid them out (laid out again first when the screen size changed)
//   render           the immediate-mode frame begins, so behaviours' onGui hooks draw into it
//   gui              widgets are laid out (once a frame, after every hook); windowed, they are drawn
//                    into the renderer's overlay and flushed; then the immediate-mode frame ends
//                    (windowed: drawn over everything); --dump-gui lines
//   end of frame     the previous current Gui is restored
//
// Headless, nothing is drawn and every call is recorded; pointers come from the runner's script
// (ScriptedPointer) and from pointerDown/Move/Up. A click at a pixel goes to the immediate-mode controls
// first (they lie on top); one that no control takes reaches the widgets in the next frame.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine_system.h"
#include "platform/input/scripted_pointer.h"
#include "platform/render/handles.h"
#include "platform/render/renderer_copies.h"
#include "platform/ui/gui.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/widget_tree.h"

union SDL_Event;

namespace quelmo::render {
class Font;
class Renderer;
class Window;
}  // namespace quelmo::render

namespace quelmo::ui {

class ImageResource;
class InputField;

class GuiSystem : public ScriptedPointer {
 public:
  explicit GuiSystem(Engine& engine);
  ~GuiSystem() override;

  // The engine's interface system; installs it on first use.
  static GuiSystem& of(Engine& engine);

  Engine& engine() const { return engine_; }
  // The engine's immediate-mode interface (what onGui hooks draw with).
  Gui& immediate() { return *gui_; }
  // Screen size in pixels: the engine's.
  glm::ivec2 screenSize() const;

  // --- Windowed drawing. The window's GL context must be current. Replaces the headless Gui by one
  // drawn with Dear ImGui (logged and kept headless when that cannot start); widgets then draw into the
  // renderer's overlay.
  void attachWindow(render::Window& window, render::Renderer& renderer);
  bool windowed() const { return renderer_ != nullptr; }
  // Raw window events: the interface's backend, fingers, typing into the focused field.
  void handleWindowEvent(const SDL_Event& event);

  // --- Pointer input, in screen pixels from the bottom left; queued and dispatched at the frame's
  // widget pointer events. Ids: -1 the mouse, 0.. fingers.
  void pointerDown(int pointerId, Vec2 position);
  void pointerMove(int pointerId, Vec2 position);
  void pointerUp(int pointerId, Vec2 position);

  // --- Keyboard focus: the input field being edited, or null. Setting it ends the previous edit.
  InputField* keyboardFocus() const;
  void setKeyboardFocus(InputField* field);
  // Drops the focus of `field` without ending its edit (the field does that itself).
  void releaseKeyboard(InputField& field);
  // True while an input field holds the keyboard.
  bool keyboardTaken() const { return keyboardFocus() != nullptr; }

  // --- The runner's --dump-gui: at the first frame whose game time reaches `seconds`, the frame's
  // immediate-mode calls and visible widgets go to the dump output (standard output by default).
  void dumpAt(double seconds);
  void setDumpOutput(std::function<void(const std::string&)> out) { dumpOut_ = std::move(out); }
  // The visible widgets now, one line each (see widget_tree.h).
  std::vector<std::string> widgetLines(std::optional<double> time = std::nullopt);

  // --- ScriptedPointer (the runner's script). Objects are found by name among active objects.
  bool click(const std::string& objectName, std::string& error) override;
  bool press(const std::string& objectName, std::string& error) override;
  bool release(const std::string& objectName, std::string& error) override;
  bool clickAt(float x, float y, std::string& error) override;
  bool type(const std::string& objectName, const std::string& text, std::string& error) override;
  bool widgetCentre(const std::string& objectName, float& x, float& y, std::string& error) override;
  bool pointerDownAt(int pointerId, float x, float y, std::string& error) override;
  void pointerMoveTo(int pointerId, float x, float y) override;
  void pointerUpAt(int pointerId, float x, float y) override;

  // --- Frame phases.
  void pollInput() override;
  void pointerEvents() override;
  void render() override;
  void gui() override;
  // Each behaviour's interface calls start from the default colour and skin.
  void beforeGuiHook(Component&) override;
  void endFrame() override;
  void sceneUnloading(Scene&) override;
  void sceneLoaded(Scene&) override;
  // How many pictures of image widgets have a copy on the renderer now (windowed only).
  size_t pictureCopies() const { return textures_.size(); }

 private:
  struct Action {
    enum class Kind { Down, Move, Up, Type, TypeChars, Backspace, EndEdit };
    Kind kind = Kind::Move;
    int pointerId = -1;
    Vec2 position{0.0f};
    bool forced = false;  // acts on `target` whatever lies at the position
    Ref<SceneObject> target;
    std::string text;

    static Action pointer(Kind kind, int pointerId, Vec2 position);
    static Action keyboard(Kind kind, std::string text = {});
    static Action onWidget(Kind kind, SceneObject& widget, Vec2 position, std::string text = {});
  };

  SceneObject* findWidget(const std::string& name, std::string& error) const;
  // A pixel from the top left as a screen point from the bottom left, clamped onto the screen.
  Vec2 fromTopLeft(float x, float y) const;
  void queueOn(Action::Kind kind, SceneObject& widget);
  void dispatch(const Action& a);
  void layoutWidgets();
  void pollMouse();
  void drawWidgets();
  render::TextureId textureFor(const std::shared_ptr<const ImageResource>& picture);
  void printDumps();

  Engine& engine_;
  std::unique_ptr<Gui> gui_;
  Gui* previousGui_ = nullptr;
  WidgetOrder widgetOrder_;
  std::optional<glm::ivec2> laidOutFor_;  // the screen size of the last layout
  PointerRouter router_;
  std::vector<Action> actions_;
  Ref<Component> focus_;

  std::deque<Vec2> immediateClicks_;  // clickAt pixels (top left) waiting for a frame
  std::optional<Vec2> clickInFlight_;

  std::vector<double> dumpTimes_;  // rising
  std::function<void(const std::string&)> dumpOut_;

  // Windowed.
  bool windowTried_ = false;
  render::Window* window_ = nullptr;
  render::Renderer* renderer_ = nullptr;
  std::shared_ptr<render::Font> font_;
  // Pictures of image widgets on the renderer, released with their pictures (at a scene change).
  render::RendererCopies<ImageResource, render::TextureId> textures_;
  std::map<int64_t, int> fingerIds_;  // the platform's finger ids -> pointer ids 0..
  bool mouseSeen_ = false;
  bool mouseHeld_ = false;
  Vec2 mousePosition_{0.0f};
};

// Adds the interface system to the engine (once) and the image resource loader.
GuiSystem& installGui(Engine& engine);

}  // namespace quelmo::ui
