/*
 * Three behaviours that compare the screen with their settings every frame and write the outcome
 * into RectTransform sizes and places, the transform's scale or the activity of children. The
 * compact place and the folding panel go through screenBelow and change the layout from their
 * frame call only when the answer differs from the state they remember; the scaling one computes
 * its scale afresh each time. What the small form overwrites or hides is stored first, because the
 * way back is made from that store. Enabling does nothing until onStart has run.
 */
#include "platform/ui/small_screen.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace quelmo::ui {
namespace {

Vec2 screenOf(const Engine& e) {
  return Vec2(static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight()));
}

RectTransform& rectOf(const Component& c, const char* who) {
  auto* r = c.object().getComponent<RectTransform>();
  if (!r) throw std::runtime_error(std::string(who) + ": " + c.object().name() + " carries no RectTransform");
  return *r;
}

}  // namespace

// One short side is enough: with below (800, 600) a 1024 x 500 screen counts, since 500 < 600. The
// comparison is strict, so a screen of exactly 800 x 600 does not.
bool screenBelow(Vec2 screen, Vec2 below) {
  return screen.x < below.x || screen.y < below.y;
}

// ---------------------------------------------------------------- CompactPlace

void CompactPlace::reflect(TypeBuilder<CompactPlace>& t) {
  t.field("below", &CompactPlace::below);
  t.field("position", &CompactPlace::position);
  t.field("size", &CompactPlace::size);
}

RectTransform& CompactPlace::rect() {
  return rectOf(*this, "CompactPlace");
}

void CompactPlace::onStart() {
  follow();
}

void CompactPlace::onEnable() {
  if (started()) follow();
}

void CompactPlace::onFrame() {
  follow();
}

void CompactPlace::follow() {
  const bool want = screenBelow(screenOf(engine()), below);
  // compact_ starts false, so the first switch is into the small form and fills widePosition_
  // before the other branch dereferences it.
  if (want == compact_) return;
  RectTransform& r = rect();
  if (want) {
    // Taken at every switch to the small form, so a move made on a large screen is what the widget
    // returns to.
    widePosition_ = r.anchoredPosition();
    wideSize_ = r.size;
    r.setAnchoredPosition(position);
    if (size != Vec2(0, 0)) r.size = size;
  } else {
    r.setAnchoredPosition(*widePosition_);
    r.size = wideSize_;
  }
  compact_ = want;
}

// ---------------------------------------------------------------- FitToScreen

void FitToScreen::reflect(TypeBuilder<FitToScreen>& t) {
  t.field("margin", &FitToScreen::margin);
}

void FitToScreen::onStart() {
  fit();
}

void FitToScreen::onEnable() {
  if (started()) fit();
}

void FitToScreen::onLateFrame() {
  fit();
}

void FitToScreen::fit() {
  RectTransform& r = rectOf(*this, "FitToScreen");
  r.layout();  // at its anchor on the screen as it is now (a hidden widget is not laid out)
  // Measured without the object's own scale, so the scale set in the last frame does not compound
  // into this one.
  const render::Rect own = r.rect();  // local: the pivot at the origin
  const Vec2 at(transform().position());
  const Vec2 screen = screenOf(engine());
  // Each edge of the scaled rectangle must stay `margin` inside the screen: the pivot's distance to the
  // screen's edge over the rectangle's reach from the pivot on that side.
  float s = 1.0f;
  // Example: screen 800 wide, margin 10, pivot at x = 400, rectangle reaching 500 to the right:
  // room 390, so s = 390 / 500 = 0.78. A side with no reach sets no limit, which also avoids
  // dividing by zero; a pivot outside the margin has negative room and gives scale 0.
  auto limit = [&](float room, float reach) {
    if (reach > 0.0f) s = std::min(s, std::max(room, 0.0f) / reach);
  };
  limit(at.x - margin.x, -own.x);
  limit(screen.x - margin.x - at.x, own.x + own.width);
  limit(at.y - margin.y, -own.y);
  limit(screen.y - margin.y - at.y, own.y + own.height);
  scale_ = s;
  const Vec3 now = transform().localScale();
  if (now.x != s || now.y != s) transform().setLocalScale(Vec3(s, s, now.z));
}

// ---------------------------------------------------------------- FoldingPanel

void FoldingPanel::reflect(TypeBuilder<FoldingPanel>& t) {
  t.field("below", &FoldingPanel::below);
  t.field("foldedSize", &FoldingPanel::foldedSize);
  t.field("keep", &FoldingPanel::keep);
  t.field("toggle", &FoldingPanel::toggle);
  t.field("toggleLabel", &FoldingPanel::toggleLabel);
  t.field("foldedText", &FoldingPanel::foldedText);
  t.field("unfoldedText", &FoldingPanel::unfoldedText);
  t.op<&FoldingPanel::Toggle>("Toggle");
}

bool FoldingPanel::small() const {
  return screenBelow(screenOf(engine()), below);
}

void FoldingPanel::onStart() {
  // Must be read before apply, which overwrites the size when it folds.
  wholeSize_ = rectOf(*this, "FoldingPanel").size;
  started_ = true;
  unfoldedByPlayer_ = false;
  apply(small());
}

void FoldingPanel::onEnable() {
  // Shown again: folded again, as at the start.
  if (!started_) return;
  unfoldedByPlayer_ = false;
  apply(small());
}

void FoldingPanel::onFrame() {
  const bool fold = small() && !unfoldedByPlayer_;
  if (fold != folded_) apply(fold);
  // Checked apart from the fold: when the player has unfolded the panel and the screen then grows,
  // fold stays false and apply does not run, yet the toggle has to disappear.
  if (SceneObject* t = toggle.get(); t && t->activeSelf() != small()) t->setActive(small());
}

void FoldingPanel::Toggle() {
  if (!small()) return;
  // folded_ still holds the state before the click, so a click on a folded panel records true.
  // Without it onFrame would fold the panel again.
  unfoldedByPlayer_ = folded_;
  apply(!folded_);
}

void FoldingPanel::apply(bool fold) {
  RectTransform& r = rectOf(*this, "FoldingPanel");
  if (fold) {
    r.size = foldedSize;
    for (SceneObject* c : object().children()) {
      const bool kept = c == toggle.get() ||
                        std::any_of(keep.begin(), keep.end(), [c](const Ref<SceneObject>& k) { return k.get() == c; });
      // Children that are already inactive are not recorded, so unfolding does not show what
      // something else had hidden. It also lets apply(true) run twice in a row: the second pass
      // adds nothing to hidden_.
      if (kept || !c->activeSelf()) continue;
      c->setActive(false);
      hidden_.emplace_back(c);
    }
  } else {
    r.size = wholeSize_;
    for (const Ref<SceneObject>& c : hidden_)
      if (SceneObject* o = c.get()) o->setActive(true);
    hidden_.clear();
  }
  folded_ = fold;
  if (SceneObject* t = toggle.get()) t->setActive(small());
  if (Text* label = toggleLabel.get()) label->text = fold ? foldedText : unfoldedText;
}

}  // namespace quelmo::ui
