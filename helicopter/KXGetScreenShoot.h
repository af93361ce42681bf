#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace TarnHeliproject {

// A developer tool: while switched on, every release of the key J saves a screenshot named
// "Screenshot_<scene>_<progr>.png" and counts up. It switches itself off and restarts the count at 0
// when it starts, so it runs only once something switches it on again.
class KXGetScreenShoot : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXGetScreenShoot";
  static void reflect(quelmo::TypeBuilder<KXGetScreenShoot>& t) {
    t.field("progr", &KXGetScreenShoot::progr);
  }

  int32_t progr = 0;

  // Saves the screen into `file`; when empty, the render system's capture at the end of the frame
  // (which logs the path it saved). Tests may replace it.
  std::function<void(const std::string& file)> capture;

  static std::string fileName(std::string_view sceneName, int32_t number);

  void onStart() override;
  void onFrame() override;

 private:
  void saveScreen(const std::string& file);
};

}  // namespace TarnHeliproject
