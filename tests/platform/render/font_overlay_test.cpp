/*
 * Checks UTF-8 decoding, font loading, text measuring and layout, and the overlay batch that turns
 * text and rectangles into coloured vertices. Tests that need glyphs share a fixture that loads
 * the default font anew for each test; the others run without one. The overlay tests create a
 * headless renderer and look at the batch's vertices and segments instead of at pixels.
 */
#include "platform/render/font.h"
#include "platform/render/renderer.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quelmo::render {
namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    font = Font::load(Font::defaultPath(), &error);
    // A fatal failure here keeps the test body from running, so the tests may dereference font
    // without checking it.
    ASSERT_TRUE(font) << error << " (the fonts-dejavu-core package provides the default font)";
  }
  std::shared_ptr<Font> font;
};

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  // In order: 'a', the two bytes of U+00E9, the three bytes of U+20AC, a byte that UTF-8 never
  // uses, and a lead byte without its continuation. The two bad bytes each yield one U+FFFD and
  // move pos by one, so it ends at 8.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xFF\xC3";
  size_t pos = 0;
  EXPECT_EQ(nextCodepoint(text, pos), 'a');
  EXPECT_EQ(nextCodepoint(text, pos), 0xE9u);
  EXPECT_EQ(nextCodepoint(text, pos), 0x20ACu);
  EXPECT_EQ(nextCodepoint(text, pos), 0xFFFDu);
  EXPECT_EQ(nextCodepoint(text, pos), 0xFFFDu) << "truncated sequence at the end";
  EXPECT_EQ(pos, text.size());
}

TEST(FontFile, MissingOrNotAFont) {
  std::string error;
  EXPECT_FALSE(Font::load("/nonexistent/font.ttf", &error));
  EXPECT_EQ(error, "cannot open font file /nonexistent/font.ttf");
  // Relies on this file being present and readable, because the message expected is the one about
  // contents and not the one about opening.
  EXPECT_FALSE(Font::load("/etc/hostname", &error));
  EXPECT_EQ(error, "/etc/hostname is not a TrueType font");
}

TEST_F(FontTest, MetricsScaleWithSize) {
  // The descent is negative below the baseline, so subtracting it gives the full height, which is
  // the size asked for.
  EXPECT_NEAR(font->ascent(20.0f) - font->descent(20.0f), 20.0f, 0.01f);
  EXPECT_NEAR(font->lineWidth("Quelmo", 32.0f), 2.0f * font->lineWidth("Quelmo", 16.0f), 0.01f);
  EXPECT_NEAR(font->lineWidth("ab", 16.0f), font->lineWidth("a", 16.0f) + font->lineWidth("b", 16.0f), 1e-4f);
  EXPECT_EQ(font->lineWidth("\xE2\x82\xAC", 16.0f), font->lineWidth("?", 16.0f))
      << "outside Latin-1 draws as '?'";
}

TEST_F(FontTest, BreaksAtLineFeedsAndBetweenWords) {
  EXPECT_EQ(font->breakLines("one\ntwo", 16.0f, 0.0f), (std::vector<std::string>{"one", "two"}));
  // The extra unit keeps rounding from pushing "beta" to the next line, and is too little for "
  // gamma" to fit.
  const float width = font->lineWidth("alpha beta", 16.0f) + 1.0f;
  EXPECT_EQ(font->breakLines("alpha beta gamma", 16.0f, width),
            (std::vector<std::string>{"alpha beta", "gamma"}));
  // A word wider than the limit stays whole on its line instead of being cut or dropped.
  EXPECT_EQ(font->breakLines("unbreakable", 16.0f, 5.0f), (std::vector<std::string>{"unbreakable"}));
}

TEST_F(FontTest, BlockAnchors) {
  std::vector<GlyphQuad> quads;
  const glm::vec4 rect(100, 100, 200, 60);
  // Clears the shared quads on each call, so the count checked after the three layouts is that of
  // the last one alone. The corners start inverted so that the first quad sets both.
  auto extent = [&](TextAnchor anchor) {
    quads.clear();
    font->layoutBlock("Hi", 20.0f, rect, anchor, false, quads);
    glm::vec2 min(1e9f), max(-1e9f);
    for (const GlyphQuad& q : quads) {
      min = glm::min(min, q.min);
      max = glm::max(max, q.max);
    }
    return std::make_pair(min, max);
  };
  auto [lowMin, lowMax] = extent(TextAnchor::LowerLeft);
  auto [midMin, midMax] = extent(TextAnchor::MiddleCenter);
  auto [topMin, topMax] = extent(TextAnchor::UpperRight);
  EXPECT_EQ(quads.size(), 2u);
  // The rectangle spans x 100 to 300 and y 100 to 160, with y upwards. The slack is there because
  // a glyph's ink need not touch the edge of its advance.
  EXPECT_NEAR(lowMin.x, 100.0f, 3.0f);
  EXPECT_GE(lowMin.y, 100.0f - 1.0f);
  EXPECT_LE(topMax.y, 160.0f + 1.0f);
  EXPECT_NEAR(topMax.x, 300.0f, 3.0f);
  EXPECT_NEAR((midMin.x + midMax.x) * 0.5f, 200.0f, 3.0f);
  EXPECT_GT(topMin.y, midMin.y);
  EXPECT_GT(midMin.y, lowMin.y);
}

TEST_F(FontTest, OverlayTextUsesOneAtlasPerSize) {
  RendererSettings settings;
  settings.headless = true;
  auto renderer = Renderer::create(settings);
  OverlayBatch& batch = renderer->overlay();
  const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(10, 20, 0));
  batch.text(at, Rect{0, 0, 300, 40}, "A B", *font, 18.0f, glm::vec4(1));
  batch.text(at, Rect{0, 0, 300, 40}, "CD", *font, 18.0f, glm::vec4(1));
  EXPECT_EQ(batch.quadCount(), 4u) << "spaces make no quad";
  ASSERT_EQ(batch.segments().size(), 1u) << "same atlas, one run";
  // A different size means a different atlas texture, and one segment holds one texture, so this
  // text opens a second segment.
  batch.text(at, Rect{0, 0, 300, 40}, "E", *font, 30.0f, glm::vec4(1));
  EXPECT_EQ(batch.segments().size(), 2u);
  EXPECT_NE(batch.segments()[0].texture, batch.segments()[1].texture);
}

TEST(OverlayBatch, QuadCornersGoThroughTheTransform) {
  RendererSettings settings;
  settings.headless = true;
  auto renderer = Renderer::create(settings);
  OverlayBatch& batch = renderer->overlay();
  // A widget at (100, 50) turned a quarter about z: its local +x runs up the screen.
  glm::mat4 transform = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(100, 50, 0)),
                                    glm::radians(90.0f), glm::vec3(0, 0, 1));
  // The quarter turn takes local (x, y) to (100 - y, 50 + x), so the corner (10, 4) lands on (96,
  // 60). Two separate triangles make six vertices.
  batch.quad(transform, Rect{0, 0, 10, 4}, glm::vec4(1, 0, 0, 1));
  ASSERT_EQ(batch.vertices().size(), 6u);
  const auto& v = batch.vertices();
  EXPECT_NEAR(v[0].position.x, 100.0f, 1e-4f);
  EXPECT_NEAR(v[0].position.y, 50.0f, 1e-4f);
  EXPECT_NEAR(v[1].position.x, 100.0f, 1e-4f);  // local (10, 0)
  EXPECT_NEAR(v[1].position.y, 60.0f, 1e-4f);
  EXPECT_NEAR(v[2].position.x, 96.0f, 1e-4f);  // local (10, 4)
  EXPECT_EQ(v[0].color, glm::vec4(1, 0, 0, 1));
  renderer->beginFrame(glm::ivec2(0));
  EXPECT_TRUE(batch.empty()) << "a frame starts with an empty overlay";
}

}  // namespace
}  // namespace quelmo::render
