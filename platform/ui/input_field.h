#pragma once

// A one-line text entry. Pressing it gives it the keyboard focus (one field per engine); while focused
// it holds the keyboard: typed text goes into it and nowhere else (GuiSystem::keyboardTaken). The edit
// ends with Return, with a press elsewhere, when the field is disabled, or when a script has typed its
// text; then onEndEdit runs ("dynamic" passes the text). `textComponent` shows the text, `placeholder`
// shows while the text is empty.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"
#include "platform/ui/widget_binding.h"

namespace quelmo::ui {

class InputField : public Behaviour {
 public:
  static constexpr const char* kTypeName = "InputField";
  static void reflect(TypeBuilder<InputField>& t);

  std::string text;
  Ref<Text> textComponent;
  Ref<Text> placeholder;
  int32_t characterLimit = 0;  // 0: none; counted in bytes of UTF-8
  bool interactable = true;
  std::vector<WidgetBinding> onEndEdit;

  // Replaces the text (cut to the limit) and shows it; no event.
  void setText(std::string t);
  bool isFocused() const { return focused_; }
  // Takes the keyboard focus (ending another field's edit).
  void focus();
  // Ends the edit: drops the focus and runs onEndEdit with the text.
  void endEdit();

  // Typing while focused (the interface system calls these with the window's keyboard).
  void typeText(const std::string& utf8);
  void backspace();

  void onCreate() override;
  void onDisable() override;

 private:
  friend class GuiSystem;
  void showText();
  bool focused_ = false;
};

}  // namespace quelmo::ui
