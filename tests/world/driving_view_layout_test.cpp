// The driving view of "demo scene2" as the game sets it up, at the window sizes of a small and a common
// desktop and of a phone, with the keyboard and with the touch controls: the vehicle selector that START
// opens fits the window with every card and button whole, apart and legible; then, driving, the car's
// dashboard, the panels (help, chat, clock, view settings) and the buttons never cover one another.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.h"
#include "lobby/DVM_VantroManager.h"
#include "platform/net/net_system.h"
#include "platform/packages/car_dashboard.h"
#include "platform/ui/button.h"
#include "platform/ui/gui_system.h"
#include "platform/ui/text.h"
#include "platform/ui/widget_tree.h"
#include "tests/support/test_paths.h"
#include "world/DVM_VantroDemo.h"

namespace quelmo::testing {
namespace {

struct Panel {
  std::string name;
  ui::GuiRect rect;
};

bool overlap(const ui::GuiRect& a, const ui::GuiRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string describe(const Panel& p) {
  return p.name + " " + std::to_string(static_cast<int>(p.rect.x)) + "," + std::to_string(static_cast<int>(p.rect.y)) +
         "," + std::to_string(static_cast<int>(p.rect.width)) + "," + std::to_string(static_cast<int>(p.rect.height));
}

SceneObject* objectAt(Engine& e, const std::string& path) {
  const size_t slash = path.find('/');
  SceneObject* o = e.find(path.substr(0, slash));
  if (o && slash != std::string::npos) o = o->findChild(path.substr(slash + 1));
  return o;
}

void press(Engine& e, const std::string& path) {
  SceneObject* o = objectAt(e, path);
  ASSERT_TRUE(o) << path;
  o->getComponent<ui::Button>()->press();
}

// A finger on the middle of the widget at `path` and off again, as a player taps it (hit by what is drawn
// there, scaled or not).
void tap(Engine& e, const std::string& path) {
  SceneObject* o = objectAt(e, path);
  ASSERT_TRUE(o && o->activeInHierarchy()) << path;
  const Vec2 at = o->getComponent<ui::RectTransform>()->screenCenter();
  auto& gui = ui::GuiSystem::of(e);
  gui.pointerDown(0, at);
  e.step();
  gui.pointerUp(0, at);
  e.step();
}

// Steps `e` until `done`, at most `limit` of the wall clock (the embedded room service answers in it).
bool stepUntil(Engine& e, const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    e.step();
  }
  return true;
}

bool inside(const ui::GuiRect& in, const ui::GuiRect& out) {
  const float slack = 0.01f;
  return in.x >= out.x - slack && in.y >= out.y - slack && in.x + in.width <= out.x + out.width + slack &&
         in.y + in.height <= out.y + out.height + slack;
}

// The open selector: inside the window, each of its buttons (cards, presets, the rest) inside the panel
// and clear of every other, each card's swatch inside its card, and no text drawn smaller than 10 px.
void checkSelector(Engine& e, int width, int height) {
  SceneObject* panel = objectAt(e, "DVMCanvas Vantro/Selector");
  ASSERT_TRUE(panel && panel->activeInHierarchy()) << "START opens the selector";
  const float screenHeight = static_cast<float>(height);
  const ui::GuiRect window{0, 0, static_cast<float>(width), screenHeight};
  const Panel whole{"Selector", ui::screenBounds(*panel->getComponent<ui::RectTransform>(), screenHeight)};
  EXPECT_TRUE(inside(whole.rect, window)) << describe(whole);
  std::vector<Panel> buttons;
  for (ui::Button* b : panel->getComponentsInChildren<ui::Button>()) {
    SceneObject& o = b->object();
    buttons.push_back({o.name(), ui::screenBounds(*o.getComponent<ui::RectTransform>(), screenHeight)});
    EXPECT_TRUE(inside(buttons.back().rect, whole.rect)) << describe(buttons.back()) << " in " << describe(whole);
    if (SceneObject* swatch = o.findChild("Swatch")) {
      const Panel s{o.name() + "/Swatch", ui::screenBounds(*swatch->getComponent<ui::RectTransform>(), screenHeight)};
      EXPECT_TRUE(inside(s.rect, buttons.back().rect)) << describe(s);
    }
  }
  // 20 bodies, 6 presets and APPLY, KICK, RESTART, RADIO, QUIT, CLOSE.
  EXPECT_EQ(buttons.size(), 32u);
  for (size_t i = 0; i < buttons.size(); ++i)
    for (size_t j = i + 1; j < buttons.size(); ++j)
      EXPECT_FALSE(overlap(buttons[i].rect, buttons[j].rect)) << describe(buttons[i]) << " and " << describe(buttons[j]);
  for (ui::Text* t : panel->getComponentsInChildren<ui::Text>()) {
    const float drawn = t->fontSize * t->transform().lossyScale().y;
    EXPECT_GE(drawn, 10.0f) << t->object().name() << " \"" << t->text << "\"";
  }
}

TEST(DrivingViewLayout, TheSelectorFitsAndTheDashboardPanelsAndButtonsNeverCoverOneAnother) {
  struct Case {
    int width, height;
    bool touch;
  };
  // 1024 x 768 and 1024 x 600: between the narrow arrangements and the wide ones.
  const Case cases[] = {{800, 600, false}, {1024, 768, false}, {1280, 720, false}, {2340, 1080, false},
                        {800, 600, true},  {1024, 600, true},  {1280, 720, true},  {2340, 1080, true}};
  // The interface panels and buttons of the driving view, where present and shown.
  const std::vector<std::string> kPanels = {
      "Canvas/Clock",       "Canvas/Chat",
      "Canvas/ViewControls", "DVMCanvas Vantro/CarHelp",
      "DVMCanvas Vantro/OpenSelector", "DVMCanvas Vantro/TouchLayout/Throttle",
      "DVMCanvas Vantro/TouchLayout/Brake", "DVMCanvas Vantro/TouchLayout/Handbrake",
      "DVMCanvas Vantro/TouchLayout/SteerLeft", "DVMCanvas Vantro/TouchLayout/SteerRight",
      "DVMCanvas Vantro/TouchLayout/ExitCar", "DVMCanvas Vantro/TouchLayout/Fire"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.touch ? " touch" : ""));
    const auto home = freshTestFolder();
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    app::Options o;
    o.headless = true;
    o.seed = 1;
    o.content = sourceContentFolder().string();
    o.touch = c.touch;
    o.width = c.width;
    o.height = c.height;
    auto engine = app::makeGameEngine(o, false);
    Engine& e = *engine;
    ASSERT_TRUE(e.loadSceneNow("demo scene2"));
    ASSERT_TRUE(stepUntil(e, [&] { return net::netOf(e).inRoom(); })) << "into a room of the embedded service";
    // As a player: a name, START (the selector), the second car.
    e.findObjectOfType<DVM_VantroManager>()->SetPlayerName("Tester");
    ASSERT_TRUE(stepUntil(e, [&] {
      SceneObject* start = objectAt(e, "Canvas/Start");
      return start && start->activeInHierarchy();
    }));
    // The touch buttons keep out of the lobby and the open selector, and come with the first body.
    SceneObject* touchButtons = objectAt(e, "DVMCanvas Vantro/TouchLayout");
    ASSERT_TRUE(touchButtons);
    EXPECT_FALSE(touchButtons->activeInHierarchy()) << "in the lobby";
    press(e, "Canvas/Start");
    e.step();
    checkSelector(e, c.width, c.height);
    EXPECT_FALSE(touchButtons->activeInHierarchy()) << "under the open selector";
    tap(e, "DVMCanvas Vantro/Selector/Car1");
    auto* dashboard = e.findObjectOfType<packages::CarDashboard>();
    ASSERT_TRUE(dashboard);
    ASSERT_TRUE(stepUntil(e, [&] { return dashboard->shownVehicle() != nullptr; })) << "driving";
    e.step();
    EXPECT_EQ(e.findObjectOfType<DVM_VantroDemo>()->selectedCarIndex, 1) << "the tapped card's car";
    EXPECT_EQ(touchButtons->activeInHierarchy(), c.touch);
    // Where the help folds (touch, low windows), its toggle shows the keys and hides them again.
    SceneObject* help = objectAt(e, "DVMCanvas Vantro/CarHelp");
    ASSERT_TRUE(help && help->activeInHierarchy());
    const bool folds = c.touch && c.height < 700;
    SceneObject* fold = help->findChild("Fold");
    ASSERT_TRUE(fold);
    EXPECT_EQ(fold->activeInHierarchy(), folds);
    if (folds) {
      auto helpHeight = [&] { return help->getComponent<ui::RectTransform>()->rect().height; };
      EXPECT_EQ(helpHeight(), 36);
      tap(e, "DVMCanvas Vantro/CarHelp/Fold");
      EXPECT_GT(helpHeight(), 200) << "the keys shown";
      tap(e, "DVMCanvas Vantro/CarHelp/Fold");
      EXPECT_EQ(helpHeight(), 36);
    }

    std::vector<Panel> shown;
    const glm::vec4 d = dashboard->panelRect({e.screenWidth(), e.screenHeight()});
    shown.push_back({"dashboard", ui::GuiRect{d.x, d.y, d.z, d.w}});
    for (const std::string& path : kPanels) {
      SceneObject* p = objectAt(e, path);
      if (!p || !p->activeInHierarchy()) continue;
      auto* rect = p->getComponent<ui::RectTransform>();
      ASSERT_TRUE(rect) << path;
      shown.push_back({path, ui::screenBounds(*rect, static_cast<float>(e.screenHeight()))});
    }
    EXPECT_GE(shown.size(), c.touch ? 12u : 6u) << "the driving view's panels are shown";
    for (const Panel& p : shown) {
      EXPECT_GE(p.rect.x, 0) << describe(p);
      EXPECT_GE(p.rect.y, 0) << describe(p);
      EXPECT_LE(p.rect.x + p.rect.width, c.width) << describe(p);
      EXPECT_LE(p.rect.y + p.rect.height, c.height) << describe(p);
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(overlap(shown[i].rect, shown[j].rect)) << describe(shown[i]) << " and " << describe(shown[j]);
  }
}

}  // namespace
}  // namespace quelmo::testing
