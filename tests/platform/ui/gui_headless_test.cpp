/*
 * Checks the immediate-mode interface without a window. A frame runs from beginFrame to endFrame,
 * and each control called between them is recorded, so a test can read back what was drawn as
 * structures or as text lines. Clicks are queued with clickAt and reach the controls one per
 * frame, starting with the next frame to begin. The last tests cover the chat flag, which belongs
 * to whichever Gui is current, and the arithmetic that places a texture in a rectangle.
 */
#include "platform/render/renderer.h"
#include "platform/ui/gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelmo::ui {
namespace {

// Covers x from 565 to 715 and y from 580 to 630, so the clicks at (640, 605) below land on its
// centre.
const GuiRect kEnter{565, 580, 150, 50};

class HeadlessGui : public ::testing::Test {
 protected:
  void SetUp() override { gui = Gui::createHeadless(); }

  // Runs one frame that draws the ENTER button and returns what it returned.
  bool enterFrame() {
    gui->beginFrame(glm::ivec2(1280, 720), 1.0f / 60.0f);
    bool pressed = gui->button(kEnter, "ENTER");
    gui->endFrame();
    return pressed;
  }

  std::unique_ptr<Gui> gui;
};

TEST(GuiFormat, LinesAsTheRunnerPrintsThem) {
  EXPECT_EQ(formatGuiCall(GuiCall{GuiCallKind::Button, kEnter, "ENTER"}),
            "gui button 565,580,150,50 \"ENTER\"");
  // The optional second argument is a time, printed with two decimals ahead of the kind.
  EXPECT_EQ(formatGuiCall(GuiCall{GuiCallKind::Label, {605, 630, 70, 50}, "LOADING..."}, 2.5),
            "gui t=2.50 label 605,630,70,50 \"LOADING...\"");
  // Coordinates print without padding zeros: 0.5f gives 0.5 and -2 gives -2.
  EXPECT_EQ(formatGuiCall(GuiCall{GuiCallKind::Texture, {0.5f, -2, 10.25f, 3}, ""}),
            "gui texture 0.5,-2,10.25,3 \"\"");
  // A quote, a backslash and a newline inside the text are each escaped, which keeps one call on
  // one output line.
  EXPECT_EQ(formatGuiCall(GuiCall{GuiCallKind::Box, {0, 0, 1, 1}, "say \"hi\"\\\nbye"}),
            "gui box 0,0,1,1 \"say \\\"hi\\\"\\\\\\nbye\"");
}

TEST_F(HeadlessGui, RecordsEveryCallOfTheFrame) {
  gui->beginFrame(glm::ivec2(1280, 720), 0.0f);
  gui->label(GuiRect{10, 20, 100, 30}, "Speed");
  gui->box(GuiRect{0, 0, 300, 200}, "Help");
  EXPECT_FALSE(gui->button(kEnter, "ENTER"));
  // With no click queued, a slider returns the value it was given, as long as that lies in range.
  EXPECT_FLOAT_EQ(gui->slider(GuiRect{10, 60, 200, 20}, 0.25f, 0.0f, 1.0f), 0.25f);
  gui->drawTexture(GuiRect{0, 0, 64, 64}, render::TextureId{});
  EXPECT_EQ(gui->calls().size(), 5u);
  // calls() shows the frame in progress, while lastFrame() changes only when a frame ends.
  EXPECT_TRUE(gui->lastFrame().empty()) << "the frame has not ended";
  gui->endFrame();
  EXPECT_EQ(gui->dumpLastFrame(), (std::vector<std::string>{
                                      "gui label 10,20,100,30 \"Speed\"",
                                      "gui box 0,0,300,200 \"Help\"",
                                      "gui button 565,580,150,50 \"ENTER\"",
                                      "gui slider 10,60,200,20 \"0.25\"",
                                      "gui texture 0,0,64,64 \"\"",
                                  }));
  gui->beginFrame(glm::ivec2(1280, 720), 0.0f);
  EXPECT_TRUE(gui->calls().empty());
  EXPECT_EQ(gui->lastFrame().size(), 5u) << "the ended frame stays readable during the next";
}

TEST_F(HeadlessGui, ClickAtPressesTheButtonInTheNextFrameOnly) {
  EXPECT_FALSE(enterFrame());
  gui->clickAt(glm::vec2(640, 605));
  EXPECT_TRUE(enterFrame());
  EXPECT_TRUE(gui->lastFrame().front().activated);
  EXPECT_TRUE(gui->pointerOverControl());
  EXPECT_FALSE(enterFrame()) << "one click, one press";
  EXPECT_FALSE(gui->pointerOverControl());
}

struct ClickCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only characters
  // that googletest accepts there.
  const char* name;
  glm::vec2 at;
  bool pressed;
};

class ClickPlacement : public HeadlessGui, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickPlacement, OnlyInsideTheRectangle) {
  gui->clickAt(GetParam().at);
  EXPECT_EQ(enterFrame(), GetParam().pressed);
}

// The left and top edges belong to the button, the right and bottom edges do not: x = 565 hits,
// but 565 + 150 = 715 misses, and so does y = 580 + 50 = 630. The last case clicks at y = 115,
// which would be 605 and a hit if y were counted from the bottom of the 720-pixel screen.
INSTANTIATE_TEST_SUITE_P(Edges, ClickPlacement,
                         ::testing::Values(ClickCase{"centre", {640, 605}, true},
                                           ClickCase{"topLeftCorner", {565, 580}, true},
                                           ClickCase{"rightEdgeIsOutside", {715, 605}, false},
                                           ClickCase{"bottomEdgeIsOutside", {640, 630}, false},
                                           ClickCase{"justInsideBottomRight", {714.9f, 629.9f}, true},
                                           ClickCase{"above", {640, 579}, false},
                                           ClickCase{"yFromTheTopNotTheBottom", {640, 720 - 605}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessGui, FirstButtonDrawnTakesTheClick) {
  gui->clickAt(glm::vec2(600, 600));
  gui->beginFrame(glm::ivec2(1280, 720), 0.0f);
  // The label shares the rectangle and comes first, yet it must not use up the click: only
  // controls that react to a press compete for it.
  gui->label(kEnter, "under");
  bool first = gui->button(kEnter, "first");
  bool second = gui->button(kEnter, "second");
  gui->endFrame();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

TEST_F(HeadlessGui, ClickDuringAFrameWaitsForTheNext) {
  gui->beginFrame(glm::ivec2(1280, 720), 0.0f);
  gui->clickAt(glm::vec2(640, 605));
  EXPECT_FALSE(gui->button(kEnter, "ENTER"));
  gui->endFrame();
  EXPECT_TRUE(enterFrame());
}

TEST_F(HeadlessGui, UntakenClickIsDropped) {
  gui->clickAt(glm::vec2(640, 605));
  gui->beginFrame(glm::ivec2(1280, 720), 0.0f);  // a frame without the button
  gui->endFrame();
  EXPECT_FALSE(enterFrame()) << "the button that appears a frame later does not see the old click";
}

TEST_F(HeadlessGui, QueuedClicksActInSuccessiveFrames) {
  gui->clickAt(glm::vec2(640, 605));
  // This click misses the button but still takes a frame of its own, hence the pattern pressed,
  // not pressed, pressed, and then nothing once the queue is empty.
  gui->clickAt(glm::vec2(10, 10));
  gui->clickAt(glm::vec2(640, 605));
  EXPECT_TRUE(enterFrame());
  EXPECT_FALSE(enterFrame());
  EXPECT_TRUE(enterFrame());
  EXPECT_FALSE(enterFrame());
}

TEST_F(HeadlessGui, SliderJumpsToTheClick) {
  const GuiRect track{100, 100, 200, 20};
  auto frame = [&](float value, float min, float max) {
    gui->beginFrame(glm::ivec2(1280, 720), 0.0f);
    float v = gui->slider(track, value, min, max);
    gui->endFrame();
    return v;
  };
  EXPECT_FLOAT_EQ(frame(5.0f, 0.0f, 1.0f), 1.0f) << "clamped";
  EXPECT_EQ(gui->dumpLastFrame().front(), "gui slider 100,100,200,20 \"1\"");
  // The click's position along the track sets the value: (250 - 100) / 200 = 0.75 of the way from
  // 0 to 10 gives 7.5, whatever value was passed in.
  gui->clickAt(glm::vec2(250, 110));
  EXPECT_FLOAT_EQ(frame(0.0f, 0.0f, 10.0f), 7.5f);
  EXPECT_TRUE(gui->lastFrame().front().activated);
  // A quarter of the way along, counted from min = 10 towards max = 0: 10 + 0.25 * (0 - 10) = 7.5.
  gui->clickAt(glm::vec2(150, 110));
  EXPECT_FLOAT_EQ(frame(0.0f, 10.0f, 0.0f), 7.5f) << "min above max runs the other way";
  // An empty range must give back its single value; no click is queued, so the slider is not
  // activated either.
  EXPECT_FLOAT_EQ(frame(3.0f, 3.0f, 3.0f), 3.0f);
  EXPECT_FALSE(gui->lastFrame().front().activated);
}

TEST_F(HeadlessGui, ColourAndSkinApplyUntilReset) {
  GuiSkin big;
  big.fontSize = 32.0f;
  gui->beginFrame(glm::ivec2(1280, 720), 0.0f);
  gui->label(GuiRect{}, "default");
  gui->setSkin(big);
  gui->setColor(glm::vec4(1, 0, 0, 0.5f));
  gui->label(GuiRect{}, "red");
  gui->resetState();
  gui->label(GuiRect{}, "reset");
  // Set after the last label and deliberately left in place, so the check in the next frame shows
  // that beginFrame itself restores the colour.
  gui->setColor(glm::vec4(0, 1, 0, 1));
  gui->endFrame();
  const auto& calls = gui->lastFrame();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].color, glm::vec4(1));
  EXPECT_EQ(calls[0].fontSize, GuiSkin{}.fontSize);
  EXPECT_EQ(calls[1].color, glm::vec4(1, 0, 0, 0.5f));
  EXPECT_EQ(calls[1].fontSize, 32.0f);
  EXPECT_EQ(calls[2].color, glm::vec4(1));
  EXPECT_EQ(calls[2].fontSize, GuiSkin{}.fontSize);
  gui->beginFrame(glm::ivec2(1280, 720), 0.0f);
  EXPECT_EQ(gui->color(), glm::vec4(1)) << "each frame starts from the defaults";
  EXPECT_EQ(gui->skin(), GuiSkin{});
}

TEST_F(HeadlessGui, TexturesAreRecordedByName) {
  render::RendererSettings settings;
  settings.headless = true;
  // Declared before the Gui that holds a raw pointer to it, so that it is destroyed after that
  // Gui.
  auto renderer = render::Renderer::create(settings);
  render::TextureSettings named;
  named.name = "compass";
  render::TextureId compass = renderer->createTexture(render::Image(4, 4), named);
  auto withRenderer = Gui::createHeadless(renderer.get());
  withRenderer->beginFrame(glm::ivec2(1280, 720), 0.0f);
  withRenderer->drawTexture(GuiRect{1, 2, 3, 4}, compass, ScaleMode::ScaleToFit, true);
  // The name is looked up when drawTexture is called. The first call keeps "compass" even though
  // the dump is made after the texture is gone, while the second finds no texture and records an
  // empty name.
  renderer->destroyTexture(compass);
  withRenderer->drawTexture(GuiRect{1, 2, 3, 4}, compass, ScaleMode::ScaleToFit, true);
  withRenderer->endFrame();
  EXPECT_EQ(withRenderer->dumpLastFrame(),
            (std::vector<std::string>{"gui texture 1,2,3,4 \"compass\"", "gui texture 1,2,3,4 \"\""}));
}

TEST(ChatFlag, BelongsToTheCurrentGui) {
  // The flag is static and outlives the test, so it is cleared here and again at the end.
  Gui::setChatOpen(false);
  auto first = Gui::createHeadless();
  auto second = Gui::createHeadless();
  Gui::setChatOpen(true);  // no Gui current yet: the process-wide stand-in
  EXPECT_TRUE(Gui::chatOpen());
  first->makeCurrent();
  EXPECT_FALSE(Gui::chatOpen());
  Gui::setChatOpen(true);
  second->makeCurrent();
  EXPECT_FALSE(Gui::chatOpen()) << "one engine's chat does not open another's";
  first->makeCurrent();
  EXPECT_TRUE(Gui::chatOpen());
  first.reset();
  EXPECT_EQ(Gui::current(), nullptr);
  EXPECT_TRUE(Gui::chatOpen()) << "back to the stand-in";
  Gui::setChatOpen(false);
}

struct FitCase {
  const char* name;
  ScaleMode mode;
  glm::vec2 texture;
  GuiRect expectRect;
  // The part of the texture that is shown, as fractions of its size; (0, 0) to (1, 1) is the whole
  // picture.
  glm::vec2 uvMin, uvMax;
};

class TextureFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextureFitting, PlacesThePicture) {
  const FitCase& c = GetParam();
  TextureFit fit = fitTexture(GuiRect{100, 50, 200, 100}, c.texture, c.mode);
  EXPECT_EQ(fit.rect, c.expectRect);
  EXPECT_FLOAT_EQ(fit.uvMin.x, c.uvMin.x);
  EXPECT_FLOAT_EQ(fit.uvMin.y, c.uvMin.y);
  EXPECT_FLOAT_EQ(fit.uvMax.x, c.uvMax.x);
  EXPECT_FLOAT_EQ(fit.uvMax.y, c.uvMax.y);
}

// The target is 200 by 100. Fitting uses the smaller scale and centres: 10 by 10 grows by 10 to
// 100 by 100, at x = 100 + 50 = 150, and 40 by 10 grows by 5 to 200 by 50, at y = 50 + 25 = 75.
// Cropping uses the larger scale and trims the texture instead: 10 by 10 grows by 20 to 200 by
// 200, of which the middle half in height is visible, 0.25 to 0.75. A texture of zero size has no
// proportions to keep and fills the rectangle.
INSTANTIATE_TEST_SUITE_P(
    Modes, TextureFitting,
    ::testing::Values(
        FitCase{"stretch", ScaleMode::StretchToFill, {10, 10}, {100, 50, 200, 100}, {0, 0}, {1, 1}},
        FitCase{"fitSquareInWide", ScaleMode::ScaleToFit, {10, 10}, {150, 50, 100, 100}, {0, 0}, {1, 1}},
        FitCase{"fitVeryWide", ScaleMode::ScaleToFit, {40, 10}, {100, 75, 200, 50}, {0, 0}, {1, 1}},
        FitCase{"cropSquare", ScaleMode::ScaleAndCrop, {10, 10}, {100, 50, 200, 100}, {0, 0.25f}, {1, 0.75f}},
        FitCase{
            "cropVeryWide", ScaleMode::ScaleAndCrop, {40, 10}, {100, 50, 200, 100}, {0.25f, 0}, {0.75f, 1}},
        FitCase{"emptyTexture", ScaleMode::ScaleToFit, {0, 0}, {100, 50, 200, 100}, {0, 0}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelmo::ui
