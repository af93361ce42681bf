/*
 * Turns window events, the polled mouse and scripted commands into widget pointer and keyboard
 * actions, and runs the immediate-mode and widget passes of each frame. Fingers, keys and most
 * script calls add to actions_, which pointerEvents() empties through dispatch() into the router
 * or the focused input field; the mouse goes to the router directly. Scripted pixel clicks take a
 * longer way: render() hands one to the immediate-mode Gui, and gui() queues it for the widgets if
 * no control took it. The phases share gui_, the widget order and the focus, and rely on running
 * in the order pollInput, pointerEvents, render, gui, endFrame. Positions inside are measured from
 * the bottom left, while script pixels and immediate-mode clicks count from the top left, so y is
 * flipped wherever the two meet.
 */
#include "platform/ui/gui_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/font.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/widget_tree.h"

namespace quelmo::ui {
namespace {

// Negative, so it can't collide with finger ids, which are handed out from 0 upwards.
constexpr int kMousePointer = -1;

// Rounds instead of truncating, so a product that lands a hair below a whole nanosecond doesn't
// come out one too low.
int64_t toNs(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * 1e9));
}

glm::vec4 toVec4(Color c) {
  return glm::vec4(c.r, c.g, c.b, c.a);
}

}  // namespace

// Leaves forced false and the target empty, so the router gets a null target and has only the
// position to go by.
GuiSystem::Action GuiSystem::Action::pointer(Kind kind, int pointerId, Vec2 position) {
  Action a;
  a.kind = kind;
  a.pointerId = pointerId;
  a.position = position;
  return a;
}

GuiSystem::Action GuiSystem::Action::keyboard(Kind kind, std::string text) {
  Action a;
  a.kind = kind;
  a.text = std::move(text);
  return a;
}

// The target is held through a Ref, because the widget may be destroyed between queueing and
// dispatch. With forced set, dispatch() drops the action in that case rather than letting it fall
// on whatever else lies at the position.
GuiSystem::Action GuiSystem::Action::onWidget(Kind kind, SceneObject& widget, Vec2 position,
                                              std::string text) {
  Action a = pointer(kind, kMousePointer, position);
  a.forced = true;
  a.target = Ref<SceneObject>(&widget);
  a.text = std::move(text);
  return a;
}

// router_ is built from widgetOrder_, so widgetOrder_ has to stay declared before it in the class.
GuiSystem::GuiSystem(Engine& engine)
    : engine_(engine), gui_(Gui::createHeadless()), router_(engine, widgetOrder_) {
  router_.onPress = [this](SceneObject* pressed) {
    // A press on an input field (or inside one) gives it the keyboard; a press elsewhere ends the edit.
    InputField* field = pressed ? pressed->getComponentInParent<InputField>() : nullptr;
    // A field that can't be edited counts as no field at all, so pressing it also ends the edit in
    // progress elsewhere.
    if (field && (!field->interactable || !field->isActiveAndEnabled())) field = nullptr;
    if (field != keyboardFocus()) setKeyboardFocus(field);
  };
  dumpOut_ = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Flushed per line, so the dump shows up at once even when standard output is a pipe or a
    // file.
    std::fflush(stdout);
  };
}

// The current Gui is a global pointer, which must not outlive the Gui it points to. Another Gui
// that is current is left alone.
GuiSystem::~GuiSystem() {
  if (Gui::current() == gui_.get()) Gui::setCurrent(nullptr);
}

GuiSystem& GuiSystem::of(Engine& engine) {
  if (auto* s = engine.system<GuiSystem>()) return *s;
  return installGui(engine);
}

// The image loader is ensured even when the system already exists; the system itself is added only
// once.
GuiSystem& installGui(Engine& engine) {
  ensureImageLoader(engine);
  if (auto* s = engine.system<GuiSystem>()) return *s;
  return engine.addSystem(std::make_unique<GuiSystem>(engine));
}

glm::ivec2 GuiSystem::screenSize() const {
  return glm::ivec2(engine_.screenWidth(), engine_.screenHeight());
}

// ---------------------------------------------------------------- windowed

void GuiSystem::attachWindow(render::Window& window, render::Renderer& renderer) {
  std::string error;
  auto windowed = Gui::createWindowed(window, renderer, &error);
  if (!windowed) {
    engine_.log().error("The interface stays undrawn: " + error);
    return;
  }
  // Has to be read before the assignment below, which destroys the old Gui; afterwards the
  // comparison could no longer tell whether ours was the current one.
  const bool wasCurrent = Gui::current() == gui_.get();
  gui_ = std::move(windowed);
  if (wasCurrent) gui_->makeCurrent();
  // Setting renderer_ is what makes windowed() true. The failure return above comes earlier, so a
  // Gui that could not start leaves the system headless.
  window_ = &window;
  renderer_ = &renderer;
  std::string fontError;
  font_ = render::Font::load(render::Font::defaultPath(), &fontError);
  if (!font_) engine_.log().error("Widget text is not drawn: " + fontError);
}

void GuiSystem::handleWindowEvent(const SDL_Event& event) {
  gui_->processEvent(event);
  const glm::ivec2 screen = screenSize();
  // SDL gives finger positions as fractions of the window with y down. On a screen 800 pixels
  // high, y = 0.25 becomes (1 - 0.25) * 800 = 600 from the bottom.
  auto fingerPosition = [&](float x, float y) { return Vec2(x * screen.x, (1.0f - y) * screen.y); };
  switch (event.type) {
    case SDL_FINGERDOWN: {
      // Pointer ids are handed out smallest first, so the first finger down is 0.
      int id = 0;
      // Finds the smallest id not in use: with fingers 0 and 2 down, the next one gets 1.
      while (std::any_of(fingerIds_.begin(), fingerIds_.end(), [&](const auto& f) { return f.second == id; }))
        ++id;
      fingerIds_[event.tfinger.fingerId] = id;
      actions_.push_back(
          Action::pointer(Action::Kind::Down, id, fingerPosition(event.tfinger.x, event.tfinger.y)));
      break;
    }
    case SDL_FINGERMOTION:
      // A finger whose press was not seen here has no pointer id, so its motion is ignored.
      if (auto it = fingerIds_.find(event.tfinger.fingerId); it != fingerIds_.end())
        actions_.push_back(Action::pointer(Action::Kind::Move, it->second,
                                           fingerPosition(event.tfinger.x, event.tfinger.y)));
      break;
    case SDL_FINGERUP:
      if (auto it = fingerIds_.find(event.tfinger.fingerId); it != fingerIds_.end()) {
        actions_.push_back(
            Action::pointer(Action::Kind::Up, it->second, fingerPosition(event.tfinger.x, event.tfinger.y)));
        // Erased only after the Up is queued with the id, which is then free for the next finger.
        fingerIds_.erase(it);
      }
      break;
    case SDL_TEXTINPUT:
      // Focus is checked here and again in dispatch(), since an action queued earlier in the same
      // frame may move or end it before this text is delivered.
      if (keyboardTaken()) actions_.push_back(Action::keyboard(Action::Kind::TypeChars, event.text.text));
      break;
    case SDL_KEYDOWN:
      if (!keyboardTaken()) break;
      if (event.key.keysym.sym == SDLK_BACKSPACE)
        actions_.push_back(Action::keyboard(Action::Kind::Backspace));
      if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
        actions_.push_back(Action::keyboard(Action::Kind::EndEdit));
      break;
    default:
      break;
  }
}

void GuiSystem::pollMouse() {
  // Touches also arrive as a made-up mouse; while a finger is down the fingers speak for themselves.
  if (!fingerIds_.empty() || router_.anyFingerDown()) return;
  // Only an Input already there: adding a system while the frame walks them is not allowed.
  Input* input = engine_.system<Input>();
  if (!input) return;
  // Compares this poll with the last one to derive events. The move goes out before a press or
  // release, so the router already has the pointer at the new place, and the first poll sends a
  // move whatever the position.
  const Vec2 position = input->mousePosition();
  const bool held = input->mouseButton(0);
  if (!mouseSeen_ || position != mousePosition_) router_.move(kMousePointer, position);
  mouseSeen_ = true;
  mousePosition_ = position;
  // A press on an immediate-mode control is that control's.
  if (held && !mouseHeld_ && !gui_->pointerOverControl()) router_.down(kMousePointer, position);
  if (!held && mouseHeld_) router_.up(kMousePointer, position);
  // Updated even when an immediate-mode control kept the press. Otherwise dragging the held button
  // off that control would look like a fresh press on the widgets.
  mouseHeld_ = held;
}

// ---------------------------------------------------------------- pointers and focus

void GuiSystem::pointerDown(int pointerId, Vec2 position) {
  actions_.push_back(Action::pointer(Action::Kind::Down, pointerId, position));
}
void GuiSystem::pointerMove(int pointerId, Vec2 position) {
  actions_.push_back(Action::pointer(Action::Kind::Move, pointerId, position));
}
void GuiSystem::pointerUp(int pointerId, Vec2 position) {
  actions_.push_back(Action::pointer(Action::Kind::Up, pointerId, position));
}

// The cast relies on setKeyboardFocus() being the one place that stores into focus_, and it stores
// input fields. A field whose focused_ flag has been cleared no longer counts, even if focus_
// still refers to it.
InputField* GuiSystem::keyboardFocus() const {
  auto* field = static_cast<InputField*>(focus_.get());
  return field && field->focused_ ? field : nullptr;
}

void GuiSystem::setKeyboardFocus(InputField* field) {
  InputField* old = keyboardFocus();
  if (old == field) return;
  // The old edit ends before the new field is recorded, so whatever its end triggers runs while
  // the new field is not yet focused.
  if (old) old->endEdit();
  focus_ = Ref<Component>(field);
  if (field) field->focused_ = true;
}

void GuiSystem::releaseKeyboard(InputField& field) {
  field.focused_ = false;
  // Cleared only if it still refers to this field, so a late release by an old field can't take
  // the keyboard from the one that has it now.
  if (focus_.get() == &field) focus_.reset();
}

void GuiSystem::dispatch(const Action& a) {
  SceneObject* target = a.target.get();
  if (a.forced && !target) return;  // destroyed since it was queued
  switch (a.kind) {
    case Action::Kind::Down:
      router_.down(a.pointerId, a.position, target);
      break;
    case Action::Kind::Move:
      router_.move(a.pointerId, a.position, target);
      break;
    case Action::Kind::Up:
      router_.up(a.pointerId, a.position, target);
      break;
    case Action::Kind::Type: {
      auto* field = target ? target->getComponent<InputField>() : nullptr;
      if (!field) return;
      if (!field->interactable || !field->isActiveAndEnabled()) {
        engine_.log().error("script: the input field \"" + target->name() + "\" takes no typing now");
        return;
      }
      // Taking the focus first ends an edit in any other field. The text then replaces the content
      // as a whole and the edit ends at once, so one Type action is a complete edit, unlike
      // TypeChars, which adds to an edit in progress.
      setKeyboardFocus(field);
      field->setText(a.text);
      field->endEdit();
      break;
    }
    case Action::Kind::TypeChars:
      if (InputField* field = keyboardFocus()) field->typeText(a.text);
      break;
    case Action::Kind::Backspace:
      if (InputField* field = keyboardFocus()) field->backspace();
      break;
    case Action::Kind::EndEdit:
      if (InputField* field = keyboardFocus()) field->endEdit();
      break;
  }
}

// ---------------------------------------------------------------- the script

SceneObject* GuiSystem::findWidget(const std::string& name, std::string& error) const {
  SceneObject* o = engine_.find(name);
  if (!o) {
    error = "no active object \"" + name + "\"";
    return nullptr;
  }
  if (!o->getComponent<RectTransform>() || !o->getComponentInParent<Canvas>()) {
    error = "\"" + name + "\" is not a widget (a RectTransform under a Canvas)";
    return nullptr;
  }
  return o;
}

// The widget must have a RectTransform, as findWidget() ensures. The centre is taken now, from the
// latest layout; if the widget moves before dispatch, the action still goes to it through its
// target.
void GuiSystem::queueOn(Action::Kind kind, SceneObject& widget) {
  actions_.push_back(Action::onWidget(kind, widget, widget.getComponent<RectTransform>()->screenCenter()));
}

// Both actions are dispatched in the same frame, in this order. Use press() and release() to hold
// a widget down over several frames.
bool GuiSystem::click(const std::string& objectName, std::string& error) {
  SceneObject* o = findWidget(objectName, error);
  if (!o) return false;
  queueOn(Action::Kind::Down, *o);
  queueOn(Action::Kind::Up, *o);
  return true;
}

bool GuiSystem::press(const std::string& objectName, std::string& error) {
  SceneObject* o = findWidget(objectName, error);
  if (!o) return false;
  queueOn(Action::Kind::Down, *o);
  return true;
}

bool GuiSystem::release(const std::string& objectName, std::string& error) {
  SceneObject* o = findWidget(objectName, error);
  if (!o) return false;
  queueOn(Action::Kind::Up, *o);
  return true;
}

bool GuiSystem::clickAt(float x, float y, std::string& error) {
  const glm::ivec2 screen = screenSize();
  // Written as a negated condition so that NaN, which fails every comparison, is rejected too.
  if (!(x >= 0 && y >= 0 && x < screen.x && y < screen.y)) {
    error = "click-at " + std::to_string(x) + ", " + std::to_string(y) + " is off the " +
            std::to_string(screen.x) + "x" + std::to_string(screen.y) + " screen";
    return false;
  }
  immediateClicks_.emplace_back(x, y);
  return true;
}

bool GuiSystem::type(const std::string& objectName, const std::string& text, std::string& error) {
  SceneObject* o = engine_.find(objectName);
  if (!o) {
    error = "no active object \"" + objectName + "\" to type into";
    return false;
  }
  if (!o->getComponent<InputField>()) {
    error = "\"" + objectName + "\" has no InputField to type into";
    return false;
  }
  // Looks for the InputField alone, not for a Canvas. The position is a placeholder, since
  // dispatch() doesn't read it for Type.
  actions_.push_back(Action::onWidget(Action::Kind::Type, *o, Vec2(0.0f), text));
  return true;
}

bool GuiSystem::widgetCentre(const std::string& objectName, float& x, float& y, std::string& error) {
  SceneObject* o = findWidget(objectName, error);
  if (!o) return false;
  // Laid out as the next pointer events will see it.
  layoutWidgets();
  const Vec2 c = o->getComponent<RectTransform>()->screenCenter();
  x = c.x;
  // Back to a pixel from the top left: on a 720 high screen, a centre 500 above the bottom gives y
  // = 220.
  y = static_cast<float>(screenSize().y) - c.y;
  return true;
}

// On a 1280x720 screen, x is held to 0..1279 and y to 0..719, so the result's y runs from 720 at
// the top row to 1 at the bottom row.
Vec2 GuiSystem::fromTopLeft(float x, float y) const {
  const glm::ivec2 screen = screenSize();
  const float cx = std::clamp(x, 0.0f, static_cast<float>(screen.x - 1));
  const float cy = std::clamp(y, 0.0f, static_cast<float>(screen.y - 1));
  return Vec2(cx, static_cast<float>(screen.y) - cy);
}

bool GuiSystem::pointerDownAt(int pointerId, float x, float y, std::string& error) {
  const glm::ivec2 screen = screenSize();
  if (!(x >= 0 && y >= 0 && x < screen.x && y < screen.y)) {
    error = "a press at " + std::to_string(x) + ", " + std::to_string(y) + " is off the " +
            std::to_string(screen.x) + "x" + std::to_string(screen.y) + " screen";
    return false;
  }
  pointerDown(pointerId, fromTopLeft(x, y));
  return true;
}

// Unlike a press, a move or release off the screen is not refused but clamped to the edge, so a
// drag that leaves the screen can still be finished.
void GuiSystem::pointerMoveTo(int pointerId, float x, float y) {
  pointerMove(pointerId, fromTopLeft(x, y));
}

void GuiSystem::pointerUpAt(int pointerId, float x, float y) {
  pointerUp(pointerId, fromTopLeft(x, y));
}

// ---------------------------------------------------------------- the frame

void GuiSystem::pollInput() {
  // Windowed once the render system has a window (it pumps the window's events before this phase).
  if (!windowTried_) {
    if (RenderSystem* rendering = RenderSystem::of(engine_); rendering && rendering->window()) {
      // Set before the attempt, so a failure is logged once and not retried every frame.
      windowTried_ = true;
      attachWindow(*rendering->window(), rendering->renderer());
      rendering->addWindowEventListener([this](const SDL_Event& event) { handleWindowEvent(event); });
    }
  }
  // Read after attachWindow(), which may have replaced gui_. If our own Gui was already current,
  // null is kept instead, and endFrame() then leaves none current.
  previousGui_ = Gui::current();
  if (previousGui_ == gui_.get()) previousGui_ = nullptr;
  gui_->makeCurrent();
}

void GuiSystem::layoutWidgets() {
  for (RectTransform* rt : widgetOrder_.of(engine_.scene())) rt->layout();
  laidOutFor_ = screenSize();
}

void GuiSystem::pointerEvents() {
  // The widgets were laid out at the end of the last frame, after every hook had run, and pointers hit
  // what was drawn then; only a screen resized since moves anchored widgets before the pointers see them.
  if (laidOutFor_ != screenSize()) layoutWidgets();
  if (windowed()) pollMouse();
  std::vector<Action> due;
  // Swapped out before the loop, so an action queued by a widget's handler waits for the next
  // frame and can't invalidate the vector being walked.
  due.swap(actions_);
  for (const Action& a : due) dispatch(a);
}

void GuiSystem::render() {
  gui_->makeCurrent();
  // One scripted click per frame, and none while another is in flight. The Gui must have it before
  // beginFrame(), and gui() settles its fate after the frame has ended.
  if (!clickInFlight_ && !immediateClicks_.empty()) {
    clickInFlight_ = immediateClicks_.front();
    immediateClicks_.pop_front();
    gui_->clickAt(*clickInFlight_);
  }
  gui_->beginFrame(screenSize(), engine_.deltaTime());
}

void GuiSystem::beforeGuiHook(Component&) {
  if (gui_) gui_->resetState();
}

void GuiSystem::gui() {
  // The order sets what covers what: widgets are flushed first, then endFrame() puts the
  // immediate-mode controls over them. Only after that is it known whether a control took the
  // click, and the dumps can read a finished frame.
  layoutWidgets();
  if (windowed()) drawWidgets();
  gui_->endFrame();
  if (clickInFlight_) {
    // No immediate-mode control took it: the widgets get it in the next frame.
    if (!gui_->tookClick()) {
      // Flips the pixel for the widgets: a click at (100, 50) on a 720 high screen is queued at
      // (100, 670).
      const Vec2 p(clickInFlight_->x, static_cast<float>(screenSize().y) - clickInFlight_->y);
      actions_.push_back(Action::pointer(Action::Kind::Down, kMousePointer, p));
      actions_.push_back(Action::pointer(Action::Kind::Up, kMousePointer, p));
    }
    clickInFlight_.reset();
  }
  printDumps();
}

void GuiSystem::endFrame() {
  Gui::setCurrent(previousGui_);
}

// Actions aimed at a widget go with the scene, while plain pointer and keyboard actions stay
// queued. The focus is released without calling endEdit() here, so no edit is finished in a scene
// that is being taken down.
void GuiSystem::sceneUnloading(Scene&) {
  router_.reset();
  widgetOrder_.reset();
  if (InputField* field = keyboardFocus()) releaseKeyboard(*field);
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [](const Action& a) { return a.forced; }),
                 actions_.end());
}

void GuiSystem::sceneLoaded(Scene&) {
  if (renderer_) textures_.releaseGone([this](render::TextureId gone) { renderer_->destroyTexture(gone); });
}

// ---------------------------------------------------------------- dumps

void GuiSystem::dumpAt(double seconds) {
  // Inserting at the upper bound keeps the times rising, which printDumps() relies on by looking
  // at the front alone. Equal times are kept and each gives its own dump.
  dumpTimes_.insert(std::upper_bound(dumpTimes_.begin(), dumpTimes_.end(), seconds), seconds);
}

std::vector<std::string> GuiSystem::widgetLines(std::optional<double> time) {
  return ui::widgetLines(widgetOrder_.of(engine_.scene()), static_cast<float>(screenSize().y), time);
}

// For a dump at 1.5 s the target is 1500000000 ns, and a frame at 1499999999 ns already counts.
// When one long frame passes several times, each prints that same frame.
void GuiSystem::printDumps() {
  // Due at the first frame whose time has reached it (half a nanosecond of slack, as the script has).
  while (!dumpTimes_.empty() && engine_.timeNs() + 1 >= toNs(dumpTimes_.front())) {
    dumpTimes_.erase(dumpTimes_.begin());
    const double t = engine_.time();
    for (const std::string& line : gui_->dumpLastFrame(t)) dumpOut_(line);
    for (const std::string& line : widgetLines(t)) dumpOut_(line);
  }
}

// ---------------------------------------------------------------- drawing (windowed)

render::TextureId GuiSystem::textureFor(const std::shared_ptr<const ImageResource>& picture) {
  if (!picture || !renderer_) return {};
  auto make = [&] {
    render::TextureSettings settings;
    settings.name = picture->path();
    settings.repeat = false;
    return renderer_->createTexture(picture->image, settings);
  };
  auto release = [this](render::TextureId gone) { renderer_->destroyTexture(gone); };
  render::TextureId id = textures_.get(picture, make, release);
  // The renderer may have dropped the texture while the cache still held its id. The stale entry
  // is forgotten so that the second get() uploads the picture again.
  if (renderer_->alive(id)) return id;
  textures_.forget(picture.get());
  return textures_.get(picture, make, release);
}

void GuiSystem::drawWidgets() {
  render::OverlayBatch& overlay = renderer_->overlay();
  const InputField* editing = keyboardFocus();
  // On for half a second, off for the next: at 0.7 s the product 1.4 is cut to 1, odd, so no
  // caret; at 1.2 s it is 2 and the caret shows.
  const bool caretOn = static_cast<int64_t>(engine_.time() * 2.0) % 2 == 0;
  for (RectTransform* rt : widgetOrder_.of(engine_.scene())) {
    const Mat4& m = rt->transform().localToWorld();
    const render::Rect r = rt->rect();
    for (const auto& c : rt->object().components()) {
      if (!c->enabled()) continue;
      if (auto* image = c->as<Image>()) {
        overlay.quad(m, r, toVec4(image->drawColor()), textureFor(image->sprite.picture));
      } else if (auto* text = c->as<Text>(); text && font_) {
        // A copy, so the caret never gets into the widget's own text. An empty field being edited
        // still draws the caret, because emptiness is tested after it is added.
        std::string shown = text->text;
        if (editing && editing->textComponent.get() == text && caretOn) shown += '|';
        if (!shown.empty())
          overlay.text(m, r, shown, *font_, text->fontSize, toVec4(text->color), text->alignment, text->wrap);
      }
    }
  }
  renderer_->flushOverlay();
}

}  // namespace quelmo::ui
