#pragma once

// The gender choice: each of the two buttons stores the choice as the preference "Sex" ("man" or
// "woman", read by the spawn manager and the driver seat), shows the loading notice on `iam` and loads
// the online world "demo scene2".

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

class SetPrefs : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "SetPrefs";
  static void reflect(quelmo::TypeBuilder<SetPrefs>& t);

  quelmo::Ref<quelmo::ui::Text> iam;  // shows the loading notice

  void Man();
  void Woman();

 private:
  void choose(const char* sex);
};
