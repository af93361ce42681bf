// The painted dial parts: what each style paints where, and KXDialArt on a widget with its numbers.

#include <algorithm>

#include "helicopter/KXDialArt.h"
#include "helicopter/dial_painter.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/helicopter/heli_fixture.h"

namespace quelmo::testing {
namespace {

using TarnHeliproject::KXDialArt;
using namespace TarnHeliproject::dialart;

// A pixel at a point given in the picture's centred frame (x right, y up, pixels).
const uint8_t* at(const render::Image& image, Vec2 p) {
  // Picture rows count downwards, so y is subtracted. In a 200 x 200 picture (-99, 99) becomes
  // pixel (1, 1). The clamp keeps a point on the right or lower edge, which would land one past
  // the end, inside the picture.
  const int x = std::clamp(int(image.width * 0.5f + p.x), 0, image.width - 1);
  const int y = std::clamp(int(image.height * 0.5f - p.y), 0, image.height - 1);
  return image.pixel(x, y);
}
// How close a pixel is to a colour: the largest channel difference, 0..255.
int distanceTo(const uint8_t* px, Color c) {
  // Alpha is left out, so the tests check coverage separately through channel 3.
  return std::max(
      {std::abs(px[0] - int(c.r * 255)), std::abs(px[1] - int(c.g * 255)), std::abs(px[2] - int(c.b * 255))});
}

TEST(DialPainter, AFaceHasItsBezelMarksAndZoneWhereTheAnglesSayAndIsClearOutsideTheCircle) {
  DialArtSettings s;
  s.width = s.height = 200;
  // Ten major marks stand 36 degrees apart, and five minor steps to each make 7.2 degrees.
  s.majorMarks = 10;
  s.minorMarks = 5;
  s.zoneFrom = 100;
  s.zoneTo = 140;
  s.zoneColor = Color{0, 1, 0, 1};
  s.markColor = Color{1, 1, 0, 1};
  const render::Image face = paintDialArt(s);
  ASSERT_EQ(face.width, 200);
  // Half the width less one pixel; the sample points below are fractions of this radius.
  const float R = 99;
  EXPECT_EQ(at(face, Vec2(-99, 99))[3], 0) << "the corner lies outside the dial";
  EXPECT_EQ(at(face, Vec2(0, 0))[3], 255) << "the face is opaque";
  EXPECT_EQ(at(face, dialDirection(45) * (0.95f * R))[3], 255) << "the bezel";
  for (float major : {0.0f, 36.0f, 180.0f, 324.0f})
    EXPECT_LT(distanceTo(at(face, dialDirection(major) * (0.7f * R)), s.markColor), 40)
        << "major mark at " << major;
  EXPECT_LT(distanceTo(at(face, dialDirection(7.2f) * (0.8f * R)), s.markColor), 60) << "minor mark";
  // At 0.7 R a major mark is hit but a minor one is not, so the two lengths are told apart.
  EXPECT_GT(distanceTo(at(face, dialDirection(7.2f) * (0.7f * R)), s.markColor), 150)
      << "minor marks are short";
  // 18 degrees is 2.5 minor steps, halfway between the marks at 14.4 and 21.6.
  EXPECT_GT(distanceTo(at(face, dialDirection(18) * (0.8f * R)), s.markColor), 150) << "between marks";
  // 126 degrees is 17.5 minor steps, so no mark covers the zone's colour there, and it lies within
  // 100 to 140.
  EXPECT_LT(distanceTo(at(face, dialDirection(126) * (0.78f * R)), s.zoneColor), 40)
      << "inside the zone, between two marks";
  EXPECT_GT(distanceTo(at(face, dialDirection(160) * (0.78f * R)), s.zoneColor), 150) << "past the zone";
}

TEST(DialPainter, APartTurnScaleEndsAtItsSpan) {
  DialArtSettings s;
  s.width = s.height = 200;
  // Five major steps over 333 degrees are 66.6 each. The last mark does not fall on the first, as
  // it would on a full turn, so the scale needs a mark at both ends.
  s.span = 333;
  s.majorMarks = 5;
  s.minorMarks = 4;
  s.markColor = Color{1, 1, 0, 1};
  const render::Image face = paintDialArt(s);
  const float R = 99;
  EXPECT_LT(distanceTo(at(face, dialDirection(333) * (0.7f * R)), s.markColor), 40) << "the last major mark";
  EXPECT_LT(distanceTo(at(face, dialDirection(66.6f) * (0.7f * R)), s.markColor), 40);
  // One minor step is 66.6 / 4 = 16.65 degrees, so 349.65 is where the next minor mark would stand
  // if the scale ran on.
  EXPECT_GT(distanceTo(at(face, dialDirection(349.65f) * (0.8f * R)), s.markColor), 150)
      << "no mark past the end";
}

TEST(DialPainter, NeedlePlateBezelSymbolAndPanelShapes) {
  DialArtSettings s;
  s.style = DialArtStyle::needle;
  s.width = 20;
  s.height = 120;
  s.markColor = Color{1, 1, 1, 1};
  s.accentColor = Color{1, 0.5f, 0, 1};
  const render::Image needle = paintDialArt(s);
  // The pivot is a fraction of the height counted from the bottom. Subtracting half of 120 moves
  // it into the centred frame that at() expects.
  const float pivotY = kNeedlePivot * 120 - 60;
  EXPECT_EQ(at(needle, Vec2(0, pivotY))[3], 255) << "solid at the pivot";
  EXPECT_LT(distanceTo(at(needle, Vec2(0, 20)), s.markColor), 30) << "the body";
  EXPECT_LT(distanceTo(at(needle, Vec2(0, 50)), s.accentColor), 30) << "the tip";
  EXPECT_EQ(at(needle, Vec2(-9.5f, 58))[3], 0) << "tapered: clear beside the tip";

  // Starts again from the defaults so that the needle's colours and size do not carry over. The
  // styles after this one keep the plate's settings and change only style and size.
  s = DialArtSettings{};
  s.style = DialArtStyle::horizonPlate;
  s.width = s.height = 100;
  s.faceColor = Color{0, 0, 1, 1};
  s.accentColor = Color{0.5f, 0.25f, 0, 1};
  const render::Image plate = paintDialArt(s);
  // Channel 2 is blue, the colour given to the sky. The check below compares red with blue,
  // because the ground colour has red and no blue.
  EXPECT_GT(at(plate, Vec2(20, 30))[2], 150) << "sky above";
  EXPECT_GT(at(plate, Vec2(20, -30))[0], at(plate, Vec2(20, -30))[2]) << "ground below";
  // Green tells the line from both halves: the sky colour has none and the ground colour only a
  // quarter.
  EXPECT_GT(at(plate, Vec2(20, 0))[1], 200) << "the white horizon line";
  EXPECT_EQ(at(plate, Vec2(-49, 49))[3], 0) << "round: the plate turns without showing corners";

  s.style = DialArtStyle::horizonBezel;
  const render::Image bezel = paintDialArt(s);
  // The bezel is drawn over the turning plate, so its middle has to stay transparent.
  EXPECT_EQ(at(bezel, Vec2(0, 0))[3], 0) << "the plate shows through";
  EXPECT_EQ(at(bezel, Vec2(0, -46))[3], 255);

  s.style = DialArtStyle::panel;
  s.width = 300;
  s.height = 200;
  const render::Image panel = paintDialArt(s);
  EXPECT_EQ(at(panel, Vec2(-150, 100))[3], 0) << "rounded corners";
  EXPECT_EQ(at(panel, Vec2(0, 0))[3], 255);

  s.style = DialArtStyle::aircraftSymbol;
  s.width = 100;
  s.height = 30;
  const render::Image symbol = paintDialArt(s);
  EXPECT_EQ(at(symbol, Vec2(0, 0))[3], 255) << "the centre dot";
  EXPECT_EQ(at(symbol, Vec2(-35, 0))[3], 255) << "a wing";
  // Twelve pixels above the wing point that was just solid, so the wing is a thin bar and not a
  // filled block.
  EXPECT_EQ(at(symbol, Vec2(-35, 12))[3], 0);
}

TEST(DialPainter, LabelsSpreadEvenlyOverAFullTurnAndEndToEndOverAPartTurn) {
  struct Case {
    int index, count;
    float span, degrees;
  };
  // On a full turn the step is span / count, 360 / 10 = 36, so the last label stops at 324 short
  // of the first. On a part turn it is span / (count - 1), 333 / 5 = 66.6, and the last label sits
  // at 333. A single label stays at 0, where count - 1 would divide by zero.
  for (Case c : {Case{0, 10, 360, 0}, Case{1, 10, 360, 36}, Case{9, 10, 360, 324}, Case{0, 6, 333, 0},
                 Case{1, 6, 333, 66.6f}, Case{5, 6, 333, 333}, Case{0, 1, 333, 0}})
    EXPECT_NEAR(labelAngle(c.index, c.count, c.span), c.degrees, 1e-3f) << c.index << " of " << c.count;
  EXPECT_NEAR(dialDirection(90).x, 1, 1e-6f) << "clockwise from the top";
}

class DialArtTest : public HeliFixture {};

TEST_F(DialArtTest, AFaceIsPaintedAtItsRectangleSizeWithItsNumbersAndCaption) {
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Face", "position": [200, 200, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "size": [136, 136]}},
        {"type": "Image", "fields": {"raycastTarget": false}},
        {"type": "KXDialArt", "fields": {"labels": ["0", "1", "2", "3"], "caption": "ALT", "resolution": 1.5}}]},
      {"name": "Bare", "position": [400, 200, 0], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "size": [20, 80]}},
        {"type": "KXDialArt", "fields": {"style": "needle"}}]}]}])");
  steps(1);
  auto& art = get<KXDialArt>("Canvas/Face");
  ASSERT_NE(art.picture(), nullptr);
  // 136 units x resolution 1.5 = 204 pixels.
  EXPECT_EQ(art.picture()->width, 204);
  auto& image = get<ui::Image>("Canvas/Face");
  // Compares addresses: the widget has to show the very picture the art reports, not an equal
  // copy. A missing picture becomes null and fails the comparison instead of crashing.
  EXPECT_EQ(image.sprite.picture.get() ? &image.sprite.picture->image : nullptr, art.picture());
  EXPECT_FALSE(image.raycastTarget) << "the content's image is kept";
  struct Label {
    const char* name;
    const char* text;
    Vec2 centre;
  };
  // Half of the face's radius, which is 136 / 2 = 68. Four labels on a full turn stand at 0, 90,
  // 180 and 270 degrees, hence above, right of and below the centre at (200, 200).
  const float r = 0.5f * 68;
  for (Label l : {Label{"Label0", "0", {200, 200 + r}}, Label{"Label1", "1", {200 + r, 200}},
                  Label{"Label2", "2", {200, 200 - r}}, Label{"Caption", "ALT", {200, 200 - 0.22f * 68}}}) {
    // The labels and the caption are not in the content; they are children created under the face,
    // with these names.
    SceneObject& o = obj(std::string("Canvas/Face/") + l.name);
    EXPECT_EQ(o.getComponent<ui::Text>()->text, l.text);
    const Vec2 c = o.getComponent<ui::RectTransform>()->screenCenter();
    EXPECT_NEAR(c.x, l.centre.x, 0.01f) << l.name;
    EXPECT_NEAR(c.y, l.centre.y, 0.01f) << l.name;
  }
  auto* bare = obj("Canvas/Bare").getComponent<ui::Image>();
  ASSERT_NE(bare, nullptr) << "an image is added where there is none";
  // This part gives no resolution, and its 80 units become 160 pixels, so the default is 2.
  EXPECT_EQ(bare->sprite.picture->image.height, 160);
}

TEST_F(DialArtTest, PartsThatLookTheSameShareOnePictureAcrossLevelReloads) {
  const std::string face = R"({"name": "NAME", "components": [
      {"type": "RectTransform", "fields": {"size": [100, 100]}}, {"type": "KXDialArt", "fields": {COLOR}}]})";
  // Fills in the template by replacing its two capitalised words. An empty colour leaves "fields"
  // empty, so A and B have identical settings and only Red differs.
  auto faceNamed = [&](const std::string& name, const std::string& color) {
    std::string f = face;
    f.replace(f.find("NAME"), 4, name);
    f.replace(f.find("COLOR"), 5, color);
    return f;
  };
  load(R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" + faceNamed("A", "") + "," +
       faceNamed("B", "") + "," + faceNamed("Red", R"("faceColor": "#ff0000")") + "]}]");
  steps(1);
  // Equal addresses below mean that the picture is shared; two separately painted copies would
  // differ.
  const render::Image* a = get<KXDialArt>("Canvas/A").picture();
  EXPECT_EQ(get<KXDialArt>("Canvas/B").picture(), a);
  EXPECT_NE(get<KXDialArt>("Canvas/Red").picture(), a);
  // The reload replaces the components, so the part is looked up again afterwards. Only the
  // picture's address is carried over from before.
  engine->loadScene("Test");
  steps(2);
  EXPECT_EQ(get<KXDialArt>("Canvas/A").picture(), a) << "the reloaded level paints nothing new";
}

TEST_F(DialArtTest, AnUnknownArtStyleIsAContentProblemThatListsTheStyles) {
  // Writes a small content folder by hand and runs an engine of its own on it, so that the log
  // holds this scene's load messages.
  writeFile(dir / "build.json", R"({"scenes": ["Test"]})");
  writeFile(dir / "scenes" / "Test.json", R"({"objects": [{"name": "Dial", "components": [
      {"type": "RectTransform"}, {"type": "KXDialArt", "fields": {"style": "gauge"}}]}]})");
  EngineConfig c;
  c.registry = registry;
  c.seed = 1;
  // The errors are read back from the log's entries below, so capturing is switched on.
  c.captureLog = true;
  c.contentDir = dir;
  c.dataDir = dir / "data";
  Engine e(c);
  installContent(e);
  e.loadSceneNow("Test");
  size_t reported = 0;
  for (const auto& entry : e.log().entries()) {
    // Picks out error entries that name both the object and the field, so other messages do not
    // affect the count.
    if (entry.level != LogLevel::Error || entry.text.find("Dial: KXDialArt.style") == std::string::npos)
      continue;
    ++reported;
    // The message has to list the accepted names with their numbers and also quote the name that
    // was refused.
    EXPECT_NE(entry.text.find("\"horizonPlate\" (3)"), std::string::npos) << entry.text;
    EXPECT_NE(entry.text.find("not \"gauge\""), std::string::npos) << entry.text;
  }
  // The bad value is reported once, not once for each known style.
  EXPECT_EQ(reported, 1u);
}

}  // namespace
}  // namespace quelmo::testing
