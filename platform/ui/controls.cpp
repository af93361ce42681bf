/*
 * Turns pointer and keyboard input into state changes on buttons, toggles, sliders and text
 * fields, and passes the results to their bindings. Toggle and Slider funnel input through one
 * setter that stores the new value, updates the visuals and only then invokes the bindings.
 * Setting the value already held stops there, without invoking anything. Creation brings the
 * visuals in line with the loaded values and invokes no bindings.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui/button.h"

#include "platform/core/type_registry.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace quelmo::ui {

// ---------------------------------------------------------------- Button

void Button::reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable);
  t.field("onClick", &Button::onClick);
  t.field("normalColor", &Button::normalColor);
  t.field("highlightedColor", &Button::highlightedColor);
  t.field("pressedColor", &Button::pressedColor);
  t.op("press", &Button::press);
}

void Button::press() {
  if (interactable) invokeBindings(engine(), onClick, Value());
}

void Button::showState() {
  // A button without an Image still works; it just shows no tint. Pressed wins over hovered, and a
  // button that is not interactable keeps the normal colour whatever the pointer does.
  if (auto* image = object().getComponent<Image>()) {
    image->setTint(!interactable ? normalColor
                   : pressed_    ? pressedColor
                   : hovered_    ? highlightedColor
                                 : normalColor);
  }
}

void Button::onPointerEnter(const PointerEvent&) {
  hovered_ = true;
  showState();
}

// Leaves pressed_ alone, so a button held down while the pointer slides off keeps its pressed tint
// until the release arrives.
void Button::onPointerExit(const PointerEvent&) {
  hovered_ = false;
  showState();
}

void Button::onPointerDown(const PointerEvent&) {
  pressed_ = true;
  showState();
}

void Button::onPointerUp(const PointerEvent&) {
  pressed_ = false;
  showState();
}

void Button::onPointerClick(const PointerEvent&) {
  press();
}

void Button::onDisable() {
  // Both flags are dropped so that a button enabled again later does not start out with an old
  // highlight.
  hovered_ = pressed_ = false;
  showState();
}

// ---------------------------------------------------------------- Toggle

void Toggle::reflect(TypeBuilder<Toggle>& t) {
  t.field("isOn", &Toggle::isOn);
  t.field("interactable", &Toggle::interactable);
  t.field("graphic", &Toggle::graphic);
  t.field("onValueChanged", &Toggle::onValueChanged);
  t.op("setIsOn", &Toggle::setIsOn);
}

void Toggle::showState() {
  if (Image* g = graphic.get()) g->setEnabled(isOn);
}

void Toggle::onCreate() {
  showState();
}

// Works even when interactable is false, since only clicks check that flag. isOn changes before
// the bindings run, so a binding that reads it sees the new state, and one that sets the same
// state again returns at once.
void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  showState();
  invokeBindings(engine(), onValueChanged, Value(isOn));
}

void Toggle::onPointerClick(const PointerEvent&) {
  if (interactable) setIsOn(!isOn);
}

// ---------------------------------------------------------------- Slider

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.field("min", &Slider::min);
  t.field("max", &Slider::max);
  t.field("value", &Slider::value);
  t.field("wholeNumbers", &Slider::wholeNumbers);
  t.field("interactable", &Slider::interactable);
  t.field("fillRect", &Slider::fillRect);
  t.field("handleRect", &Slider::handleRect);
  t.field("onValueChanged", &Slider::onValueChanged);
  t.op("setValue", &Slider::setValue);
}

float Slider::constrain(float v) const {
  // The bounds are ordered first because std::clamp needs low <= high, while min may be larger
  // than max on a reversed slider.
  float c = std::clamp(v, std::min(min, max), std::max(min, max));
  if (wholeNumbers) c = std::round(c);
  return c;
}

float Slider::normalizedValue() const {
  // Handles reversed ranges too: min 10, max 0, value 7.5 gives -2.5 / -10 = 0.25. Equal bounds
  // would divide by zero, so they give 0.
  return max != min ? std::clamp((value - min) / (max - min), 0.0f, 1.0f) : 0.0f;
}

void Slider::showValue() {
  const float f = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    // The fill stretches from the left edge to the fraction, while the handle has both anchors on
    // the fraction and so keeps its own width. Only the x anchors are touched.
    fill->anchorMin.x = 0.0f;
    fill->anchorMax.x = f;
  }
  if (RectTransform* handle = handleRect.get()) {
    handle->anchorMin.x = f;
    handle->anchorMax.x = f;
  }
}

void Slider::onCreate() {
  value = constrain(value);
  showValue();
}

void Slider::setValue(float v) {
  const float c = constrain(v);
  // Compares after constraining, so a drag that stays within one whole number, or pushes past an
  // end, does not invoke the bindings again.
  if (c == value) return;
  value = c;
  showValue();
  invokeBindings(engine(), onValueChanged, Value(value));
}

void Slider::followPointer(const PointerEvent& e) {
  if (!interactable) return;
  auto* rt = object().getComponent<RectTransform>();
  if (!rt) return;
  auto local = rt->screenToLocal(e.position);
  if (!local) return;
  const render::Rect r = rt->rect();
  // r.x is subtracted because local coordinates need not start at the left edge. With r.x = -50,
  // width 200 and local x 0, f is 0.25; a range of 0 to 10 then gives 2.5.
  const float f = r.width > 0.0f ? std::clamp((local->x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
  setValue(min + f * (max - min));
}

void Slider::onPointerDown(const PointerEvent& e) {
  followPointer(e);
}
void Slider::onDrag(const PointerEvent& e) {
  followPointer(e);
}

// ---------------------------------------------------------------- InputField

void InputField::reflect(TypeBuilder<InputField>& t) {
  t.field("text", &InputField::text);
  t.field("textComponent", &InputField::textComponent);
  t.field("placeholder", &InputField::placeholder);
  t.field("characterLimit", &InputField::characterLimit);
  t.field("interactable", &InputField::interactable);
  t.field("onEndEdit", &InputField::onEndEdit);
  t.op("setText", &InputField::setText);
  t.op("focus", &InputField::focus);
  t.op("endEdit", &InputField::endEdit);
}

void InputField::showText() {
  if (Text* shown = textComponent.get()) shown->text = text;
  if (Text* hint = placeholder.get()) hint->setEnabled(text.empty());
}

void InputField::onCreate() {
  // Goes through setText so that loaded text is also held to characterLimit.
  setText(text);
}

void InputField::setText(std::string t) {
  // The limit counts bytes, not characters, and zero or less means no limit. With a limit of 4,
  // "abcé" is 5 bytes and byte 4 is the second half of "é", so the cut steps back to 3 and leaves
  // "abc".
  if (characterLimit > 0 && t.size() > static_cast<size_t>(characterLimit)) {
    size_t cut = static_cast<size_t>(characterLimit);
    // Never cut inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    t.resize(cut);
  }
  text = std::move(t);
  showText();
}

void InputField::focus() {
  if (!interactable || !isActiveAndEnabled()) return;
  GuiSystem::of(engine()).setKeyboardFocus(this);
}

void InputField::endEdit() {
  // Only a focused field gives up the keyboard, but the bindings receive the text either way.
  if (focused_) GuiSystem::of(engine()).releaseKeyboard(*this);
  invokeBindings(engine(), onEndEdit, Value(text));
}

void InputField::typeText(const std::string& utf8) {
  setText(text + utf8);
}

void InputField::backspace() {
  if (text.empty()) return;
  // Steps back over continuation bytes to remove one whole code point: "aé" is 3 bytes, and the
  // cut moves from 2 to 1, leaving "a".
  size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  setText(text.substr(0, cut));
}

void InputField::onDisable() {
  // Disabling a field in mid-edit counts as finishing the edit, so the text typed so far still
  // reaches onEndEdit.
  if (focused_) endEdit();
}

}  // namespace quelmo::ui
