#pragma once

// Widgets that give way on small screens. A screen is "below" a size when it is narrower than its x or
// lower than its y; a `below` of (0, 0) never applies. Content picks the sizes (with the desktop / touch
// variants where the two differ); the rules follow the screen as it is resized.
//
// - CompactPlace: a second place of a widget: below `below` it sits at `position` (its anchored position),
//   `size` too when that is not (0, 0); on a larger screen it goes back to where content put it.
// - FitToScreen: scales its widget down (never up) so that it lies `margin` pixels inside the screen's
//   edges, about its pivot; applied late in the frame, after places and sizes of the frame are set.
// - FoldingPanel: below `below` the panel folds to `foldedSize` and shows only `keep` and its `toggle`
//   button, whose click (`Toggle`) unfolds and folds it again; each time the panel is shown it starts
//   folded. On a larger screen it is whole and the toggle is hidden.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"

namespace quelmo::ui {

class RectTransform;
class Text;

// Whether a screen of `screen` pixels is below `below` (see above).
bool screenBelow(Vec2 screen, Vec2 below);

class CompactPlace : public Behaviour {
 public:
  static constexpr const char* kTypeName = "CompactPlace";
  static void reflect(TypeBuilder<CompactPlace>& t);

  Vec2 below{0, 0};
  Vec2 position{0, 0};
  Vec2 size{0, 0};

  bool compact() const { return compact_; }

  void onStart() override;
  void onEnable() override;  // shown again after a resize: in place before it is drawn
  void onFrame() override;

 private:
  void follow();
  RectTransform& rect();

  bool compact_ = false;
  std::optional<Vec2> widePosition_;  // where content put it, taken when it first goes compact
  Vec2 wideSize_{0, 0};
};

class FitToScreen : public Behaviour {
 public:
  static constexpr const char* kTypeName = "FitToScreen";
  static void reflect(TypeBuilder<FitToScreen>& t);

  Vec2 margin{10, 10};

  // The scale it set last (1: the widget fits as it is).
  float scale() const { return scale_; }

  void onStart() override;
  void onEnable() override;
  void onLateFrame() override;

 private:
  void fit();
  float scale_ = 1.0f;
};

class FoldingPanel : public Behaviour {
 public:
  static constexpr const char* kTypeName = "FoldingPanel";
  static void reflect(TypeBuilder<FoldingPanel>& t);

  Vec2 below{0, 0};
  Vec2 foldedSize{200, 30};
  std::vector<Ref<SceneObject>> keep;  // children shown while folded
  Ref<SceneObject> toggle;             // the child button that folds and unfolds
  Ref<Text> toggleLabel;
  std::string foldedText = "SHOW";
  std::string unfoldedText = "HIDE";

  void Toggle();
  bool folded() const { return folded_; }

  void onStart() override;
  void onEnable() override;
  void onFrame() override;

 private:
  void apply(bool fold);
  bool small() const;

  bool folded_ = false;
  bool unfoldedByPlayer_ = false;
  Vec2 wholeSize_{0, 0};
  bool started_ = false;
  std::vector<Ref<SceneObject>> hidden_;  // children this panel hid while folded
};

}  // namespace quelmo::ui
