// The lobby manager, the shared clock and the name tags of the shipped "demo scene2" with the real
// room service on loopback and several client engines in one process, all driven from this thread.

#include "tests/lobby/lobby_room.h"

#include <filesystem>
#include <fstream>

#include "lobby/DVM_VantroManager.h"
#include "lobby/displayedName.h"
#include "lobby/nameFromAPI.h"
#include "platform/packages/mouse_look.h"
#include "platform/render/camera_component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widget_tree.h"

namespace quelmo::testing {
namespace {

using net::CallTarget;
using net::netOf;

TEST_F(LobbyRoom, FirstCreatesSecondJoinsAndClocksAgree) {
  Engine& a = addPeer("a");
  ASSERT_TRUE(runUntil([&] { return netOf(a).inRoom() && a.log().contains("setonclients"); }));
  EXPECT_EQ(lobbyLines(a),
            (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby",
                                      "Joining to random room has failed!, Creating new room...",
                                      "Joined Room", "callmasterclient", "setonclients"}));
  // The room is named by the drawn number, in plain decimal.
  auto* manager = a.findObjectOfType<DVM_VantroManager>();
  EXPECT_EQ(netOf(a).roomName(), std::to_string(static_cast<int>(manager->numroom)));

  // The master runs at 21.5 h on day 12; the newcomer's own sky says 9 h on day 3, month 6.
  auto& skyA = *clock(a).atc;
  skyA.setTimeOfDay(21.5f);
  skyA.setMonth(5);
  skyA.setDay(12);
  skyA.hoursPerSecond = 0;
  Engine& b = addPeer("b");
  auto& skyB = *clock(b).atc;
  skyB.hoursPerSecond = 0;
  skyB.setTimeOfDay(9);
  skyB.setDay(3);
  ASSERT_TRUE(runUntil([&] { return netOf(b).inRoom() && a.log().countContaining("setonclients") == 2; }));
  ASSERT_TRUE(runUntil([&] { return skyB.day == 12; }));
  EXPECT_EQ(lobbyLines(b),
            (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby", "Joined Room"}));
  EXPECT_EQ(a.log().countContaining("callmasterclient"), 2u);
  EXPECT_FLOAT_EQ(skyB.timeOfDay, 21.5f);
  EXPECT_EQ(skyB.month, 6);  // its own month stays
  EXPECT_EQ(clock(b).dayText->text, "12 /");
  EXPECT_EQ(clock(b).monthText->text, "5");
  EXPECT_TRUE(clock(b).addLight->activeSelf());  // 21.5 h is night
  EXPECT_FLOAT_EQ(skyA.timeOfDay, 21.5f);        // the master's own clock is unchanged
}

TEST_F(LobbyRoom, NamePrefillAtThreeSecondsAndBothNamingPaths) {
  Engine& a = addPeer("a");
  auto* m = a.findObjectOfType<DVM_VantroManager>();
  const std::string first = nameFromAPI::mefirstname(a);
  EXPECT_EQ(first.rfind("Player ", 0), 0u) << first;
  while (a.timeSinceSceneLoad() < 2.9) round();
  EXPECT_EQ(m->playerName->text, "");
  while (a.timeSinceSceneLoad() < 3.1) round();
  EXPECT_EQ(m->playerName->text, first);
  ASSERT_TRUE(runUntil([&] { return netOf(a).inRoom(); }));
  EXPECT_TRUE(m->playerName->object().activeSelf());

  // As typed: the field stays.
  m->SetPlayerName("Some Name");
  EXPECT_EQ(netOf(a).playerName(), "Some Name");
  EXPECT_FALSE(m->startButton->activeSelf());
  const double t0 = a.time();
  while (a.time() < t0 + 1.05) round();
  EXPECT_TRUE(m->startButton->activeSelf());
  EXPECT_TRUE(m->playerName->object().activeSelf());
  EXPECT_FALSE(m->chat->activeSelf());

  // Filtered: the field goes.
  m->mename->text = "My Bad Name";
  m->SetPlayerName2();
  EXPECT_FALSE(m->playerName->object().activeSelf());
  EXPECT_EQ(netOf(a).playerName(), m->profanFilter->result);
}

// The controls as a player meets them: CONFIRM comes and goes with the name field, START shows a
// second after it and goes once pressed, opening the vehicle selector (the chat steps aside while it is
// open and comes back when it closes); nothing is left in the middle of the view.
TEST_F(LobbyRoom, ConfirmGoesWithTheNameFieldAndStartHidesOncePressed) {
  Engine& a = addPeer("a");
  auto visible = [&](const char* path) {
    SceneObject* canvas = a.find("Canvas");
    SceneObject* o = canvas ? canvas->findChild(path) : nullptr;
    if (!o) throw std::runtime_error(std::string("no Canvas/") + path);
    return o->activeInHierarchy();
  };
  round();
  EXPECT_FALSE(visible("NameField/Confirm")) << "hidden with the name field until the room is joined";
  ASSERT_TRUE(runUntil([&] { return netOf(a).inRoom() && visible("NameField"); }));
  EXPECT_TRUE(visible("NameField/Confirm"));
  ui::GuiSystem& gui = ui::GuiSystem::of(a);
  std::string error;
  ASSERT_TRUE(gui.click("Confirm", error)) << error;
  round();
  EXPECT_FALSE(visible("NameField"));
  EXPECT_FALSE(visible("NameField/Confirm"));
  ASSERT_TRUE(runUntil([&] { return visible("Start"); }));
  ASSERT_TRUE(gui.click("Start", error)) << error;
  round();
  EXPECT_FALSE(visible("Start"));
  SceneObject* selector = a.find("DVMCanvas Vantro/Selector");
  ASSERT_NE(selector, nullptr) << "START opens the vehicle selector";
  EXPECT_FALSE(visible("Chat/Panel")) << "the chat steps aside while the selector is open";
  ASSERT_TRUE(gui.click("Close", error)) << error;
  round();
  EXPECT_FALSE(selector->activeInHierarchy());
  EXPECT_TRUE(visible("Chat/Panel"));
  for (const auto& entry : a.log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

// The world's view settings: the frame rate is capped at 30 from the start, and its controls set the
// quality with the walking camera's far clip and switch mouse-look.
TEST_F(LobbyRoom, TheWorldsViewSettingsCapTheFrameRateAndTheirControlsWork) {
  Engine& a = addPeer("a");
  round();
  EXPECT_EQ(a.targetFrameRate(), 30);
  SceneObject& camera = *a.find("Main Camera");
  auto& look = *camera.getComponent<packages::MouseLook>();
  const float farClip = camera.getComponent<Camera>()->farClipPlane;
  ui::GuiSystem& gui = ui::GuiSystem::of(a);
  std::string error;
  struct Step {
    const char* button;
    int quality;
    float farClip;
    bool mouseLook;
  };
  for (const Step& s : {Step{"Quality0", 0, 350, false}, Step{"Quality2", 2, 350, false},
                        Step{"Quality3", 3, 2000, false}, Step{"MouseLookOn", 3, 2000, true},
                        Step{"Quality1", 1, 2000, true}, Step{"MouseLookOff", 1, 2000, false}}) {
    SCOPED_TRACE(s.button);
    ASSERT_TRUE(gui.click(s.button, error)) << error;
    round();
    EXPECT_EQ(a.qualityLevel(), s.quality);
    EXPECT_FLOAT_EQ(camera.getComponent<Camera>()->farClipPlane, s.farClip);
    EXPECT_EQ(look.enabled(), s.mouseLook);
  }
  EXPECT_NE(farClip, 350.0f);
  for (const auto& entry : a.log().entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

// A scene built without the filter: the filtered confirmation says what is missing and changes nothing.
TEST_F(LobbyRoom, FilteredNamingWithoutAFilterSaysSoAndKeepsTheNameField) {
  Engine& a = joinPeer("a");
  auto* m = a.findObjectOfType<DVM_VantroManager>();
  m->SetPlayerName("Kept");
  while (!m->startButton->activeSelf()) round();
  m->startButton->setActive(false);
  m->profanFilter = {};
  m->mename->text = "Other";
  ASSERT_TRUE(a.callOperationOn(m->object(), "SetPlayerName2"));
  EXPECT_EQ(a.log().countContaining("needs a ProfanFilterForNickname on the same object"), 1u);
  EXPECT_EQ(netOf(a).playerName(), "Kept");
  EXPECT_TRUE(m->playerName->object().activeSelf());
  const double t0 = a.time();
  while (a.time() < t0 + 1.5) round();
  EXPECT_FALSE(m->startButton->activeSelf());
}

// The alternative connection straight to the master server: a port that does not fit 16 bits is
// refused by name instead of wrapping (65536 + p would reach port p, here the test server's).
TEST_F(LobbyRoom, TheDirectConnectionRefusesPortsOutsideTheRange) {
  const auto content = freshTestFolder();
  std::filesystem::create_directories(content / "scenes");
  std::ofstream(content / "build.json") << R"({"scenes": ["Connector"]})";
  const int server = peers_.port();
  struct Case {
    int64_t port;
    bool connects;
  };
  for (const Case c : {Case{server, true}, Case{65536 + server, false}, Case{-1, false}, Case{0, false}}) {
    SCOPED_TRACE(c.port);
    std::ofstream(content / "scenes" / "Connector.json")
        << R"({"objects": [{"name": "Connector", "components": [{"type": "test", "fields": {"Port": )"
        << c.port << R"(, "maxplays": 8, "AppID": "quelmo-test", "AppVersion": "1.0"}}]}]})";
    Engine& e = peers_.addEngine("port" + std::to_string(c.port), registry_, content);
    installContent(e);
    ASSERT_TRUE(e.loadSceneNow("Connector"));
    for (int i = 0; i < 60; ++i) round();
    const std::string refusal = "Port " + std::to_string(c.port) + " is not a port number (1..65535)";
    EXPECT_EQ(e.log().countContaining(refusal), c.connects ? 0u : 1u);
    EXPECT_EQ(netOf(e).connected(), c.connects);
    peers_.removeEngine(e);
  }
}

// What a peer shows for an avatar: the object's name and both texts of its tag.
struct Shown {
  std::string object, front, back;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "object \"" << s.object << "\", tag \"" << s.front << "\" / \"" << s.back << "\"";
}
Shown shownOn(Engine& e, uint32_t avatarView) {
  net::NetworkView* v = netOf(e).view(avatarView);
  if (!v) return {"(no copy)", "", ""};
  auto* tag = v->object().getComponent<displayedName>();
  return {v->object().name(), tag->Myname1->text, tag->Myname2->text};
}
Shown named(const std::string& n) {
  return {n, n, n};
}

uint32_t spawnAvatar(Engine& e, Vec3 at) {
  SceneObject* o = netOf(e).instantiate("VantroVehicles/TestAvatar", at, kQuatIdentity);
  if (!o) {
    ADD_FAILURE() << e.config().name << " could not instantiate the test avatar";
    return 0;
  }
  return o->getComponent<net::NetworkView>()->id();
}

TEST_F(LobbyRoom, LateJoinerSeesTheBufferedNamesOnRenamedAvatars) {
  Engine& a = joinPeer("a");
  Engine& b = joinPeer("b");
  // One name as typed, one through the filter (a shipped forbidden word).
  a.findObjectOfType<DVM_VantroManager>()->SetPlayerName("Alice");
  auto* managerB = b.findObjectOfType<DVM_VantroManager>();
  managerB->mename->text = "Big Crap Fan";
  managerB->SetPlayerName2();
  ASSERT_EQ(netOf(b).playerName(), "big **** fan");
  const uint32_t avatarA = spawnAvatar(a, Vec3(0));
  const uint32_t avatarB = spawnAvatar(b, Vec3(3, 0, 0));
  ASSERT_TRUE(runUntil(
      [&] { return shownOn(a, avatarB) == named("big **** fan") && shownOn(b, avatarA) == named("Alice"); }));
  EXPECT_EQ(shownOn(a, avatarA), named("Alice"));
  EXPECT_EQ(shownOn(b, avatarB), named("big **** fan"));
  // Owners do not see their own tag; the others do.
  EXPECT_FALSE(copyOf(a, avatarA)->getComponent<displayedName>()->plname->activeSelf());
  EXPECT_TRUE(copyOf(b, avatarA)->getComponent<displayedName>()->plname->activeSelf());

  Engine& c = joinPeer("c");
  ASSERT_TRUE(runUntil([&] { return copyOf(c, avatarA) && copyOf(c, avatarB); }));
  ASSERT_TRUE(runUntil([&] {
    return shownOn(c, avatarA) == named("Alice") && shownOn(c, avatarB) == named("big **** fan");
  })) << shownOn(c, avatarA)
      << "; " << shownOn(c, avatarB);
  EXPECT_TRUE(copyOf(c, avatarB)->getComponent<displayedName>()->plname->activeSelf());
  settle();
  EXPECT_EQ(shownOn(c, avatarA), named("Alice"));
  for (Engine* e : {&a, &b, &c})
    EXPECT_EQ(e->log().countContaining("Sendname refused"), 0u) << e->config().name;
}

// A hostile peer renames someone else's avatar by every way it has: the engine's call (buffered and
// compacted as the owner's own is), the connection's call, and a raw message that claims the owner
// as its sender. Every peer refuses each, the owner's peer included, and a later joiner still sees the
// owner's name.
TEST_F(LobbyRoom, SendnameThroughSomeoneElsesAvatarIsRefusedEverywhere) {
  Engine& a = joinPeer("a");
  Engine& b = joinPeer("b");
  a.findObjectOfType<DVM_VantroManager>()->SetPlayerName("Alice");
  b.findObjectOfType<DVM_VantroManager>()->SetPlayerName("Mallory");
  const uint32_t avatar = spawnAvatar(a, Vec3(0));
  ASSERT_TRUE(runUntil([&] { return shownOn(b, avatar) == named("Alice"); }));
  const uint32_t owner = netOf(a).localPlayer().actor;
  const uint32_t hostile = netOf(b).localPlayer().actor;

  net::NetworkView& onB = *netOf(b).view(avatar);
  ASSERT_TRUE(netOf(b).call(onB, "Sendname", CallTarget::All, {Value(std::string("Mallory"))},
                            net::CallOptions{.buffered = true}));
  ASSERT_TRUE(
      netOf(b).connection().call(avatar, "Sendname", CallTarget::Others, {std::string("Mallory")}).ok());
  protocol::Call forged;
  forged.sender = owner;
  forged.viewId = avatar;
  forged.operationName = "Sendname";
  forged.target = CallTarget::All;
  forged.flags = protocol::call_flags::kBuffered;
  forged.args = {std::string("Mallory")};
  ASSERT_TRUE(netOf(b).connection().sendRaw(forged).ok());

  const std::string refusal =
      "Sendname refused: actor " + std::to_string(hostile) + " (Mallory) does not own Alice";
  ASSERT_TRUE(runUntil([&] { return a.log().countContaining(refusal) == 3; }))
      << a.log().countContaining(refusal);
  EXPECT_EQ(b.log().countContaining(refusal), 1u)
      << "the engine's call also runs on the sender, and is refused";
  settle();
  EXPECT_EQ(shownOn(a, avatar), named("Alice"));
  EXPECT_EQ(shownOn(b, avatar), named("Alice"));

  // A later joiner shows the owner's name: the owner's new announcement took the buffered ones' place.
  Engine& c = joinPeer("c");
  ASSERT_TRUE(runUntil([&] { return shownOn(c, avatar) == named("Alice"); })) << shownOn(c, avatar);
  settle();
  EXPECT_EQ(shownOn(c, avatar), named("Alice"));
  EXPECT_EQ(a.log().countContaining(refusal), 3u);
}

// The texts the lobby manager drew in its last interface frame.
std::vector<std::string> statusTexts(Engine& e) {
  std::vector<std::string> out;
  for (const ui::GuiCall& c : ui::GuiSystem::of(e).immediate().lastFrame()) {
    if (c.kind == ui::GuiCallKind::Label || c.kind == ui::GuiCallKind::Button) out.push_back(c.text);
  }
  return out;
}

bool showsText(Engine& e, const std::string& part) {
  for (const std::string& t : statusTexts(e)) {
    if (t.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST_F(LobbyRoom, PlayersWhoStartTogetherShareOneRoomAndLogTheirFlow) {
  Engine& a = addPeer("a");
  Engine& b = addPeer("b");  // before either has stepped: both ask in the same turn of the server
  ASSERT_TRUE(
      runUntil([&] { return netOf(a).playerCountInRoom() == 2 && netOf(b).playerCountInRoom() == 2; }));
  EXPECT_EQ(netOf(a).roomName(), netOf(b).roomName());
  EXPECT_EQ(peers_.server().stats().rooms, 1u);
  Engine& creator = netOf(a).isMasterClient() ? a : b;
  Engine& joiner = &creator == &a ? b : a;
  auto creatorLines = lobbyLines(creator), joinerLines = lobbyLines(joiner);
  ASSERT_GE(creatorLines.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(creatorLines.begin(), creatorLines.begin() + 4),
      (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby",
                                "Joining to random room has failed!, Creating new room...", "Joined Room"}));
  ASSERT_GE(joinerLines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(joinerLines.begin(), joinerLines.begin() + 3),
            (std::vector<std::string>{"Connecting To Vantro Server", "Joined Lobby", "Joined Room"}));
  EXPECT_EQ(netOf(creator).roomName(),
            std::to_string(static_cast<int>(creator.findObjectOfType<DVM_VantroManager>()->numroom)));
}

// No room server where the settings point: the status line says which address was tried and why, and
// RETRY tries again at once; once a server is there, the next attempt gets into a room.
TEST_F(LobbyRoom, AnUnreachableServerIsNamedWithItsReasonAndRetried) {
  peers_.killServer();
  Engine& a = addPeer("a", [](net::NetSettings& ns) { ns.timeoutMs = 300; });
  const std::string address = "127.0.0.1:" + std::to_string(peers_.port());
  ASSERT_TRUE(runUntil([&] { return showsText(a, "Trying again in"); }));
  EXPECT_TRUE(showsText(a, "Disconnected"));
  EXPECT_TRUE(showsText(a, "Cannot reach the room server at " + address + ": no answer within 0.3 s."));
  ASSERT_TRUE(showsText(a, "RETRY"));
  auto* manager = a.findObjectOfType<DVM_VantroManager>();
  EXPECT_GT(manager->retryIn(), 0);
  // The problem line and RETRY keep clear of the clock and the view settings in the top right corner,
  // on a small window too.
  for (const glm::ivec2 screen : {glm::ivec2(800, 600), glm::ivec2(1280, 720)}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    a.setScreenSize(screen.x, screen.y);
    round();
    std::vector<ui::GuiRect> corner;
    for (const char* name : {"Clock", "ViewControls"})
      corner.push_back(
          ui::screenBounds(*a.find("Canvas")->findChild(name)->getComponent<ui::RectTransform>(), float(screen.y)));
    int drawn = 0;
    for (const ui::GuiCall& c : ui::GuiSystem::of(a).immediate().lastFrame()) {
      if (c.text.rfind("Cannot reach", 0) != 0 && c.text != "RETRY") continue;
      ++drawn;
      EXPECT_GE(c.rect.x, 0) << c.text;
      EXPECT_LE(c.rect.x + c.rect.width, screen.x) << c.text;
      for (const ui::GuiRect& r : corner)
        EXPECT_FALSE(c.rect.x < r.x + r.width && r.x < c.rect.x + c.rect.width && c.rect.y < r.y + r.height &&
                     r.y < c.rect.y + c.rect.height)
            << c.text << " at " << c.rect.x << "," << c.rect.y;
    }
    EXPECT_EQ(drawn, 2);
  }

  std::string error;
  ASSERT_TRUE(ui::GuiSystem::of(a).clickAt(a.screenWidth() / 2, 85, error)) << error;
  round();
  round();
  EXPECT_EQ(a.log().countContaining("Connecting To Vantro Server"), 2u);
  EXPECT_LT(manager->retryIn(), 0) << "a retry by hand replaces the planned one";

  ASSERT_TRUE(peers_.restartServer());
  ASSERT_TRUE(runUntil([&] { return netOf(a).inRoom(); }));
  EXPECT_FALSE(showsText(a, "Cannot reach"));
  EXPECT_TRUE(a.log().contains("Joined Room"));
}

// The server dies under a full room (killed, no goodbye). Both players notice within about 2 s and are
// told why; the world then takes them back to the demo menu, and once the server is back, going into the
// world again puts them in one room.
TEST_F(LobbyRoom, AfterTheServerDiesThePlayersAreToldTakenToTheMenuAndMeetAgainWhenItIsBack) {
  Engine& a = joinPeer("a");
  Engine& b = joinPeer("b");
  peers_.killServer();
  ASSERT_TRUE(runUntil([&] { return !netOf(a).connected() && !netOf(b).connected(); }));
  round();  // the frame that draws what the last one learnt
  EXPECT_TRUE(showsText(a, "connection lost: no answer for 1.2 s"))
      << ::testing::PrintToString(statusTexts(a));
  EXPECT_FALSE(netOf(a).inRoom());
  ASSERT_TRUE(runUntil([&] { return a.sceneName() == "Menu" && b.sceneName() == "Menu"; }));
  ASSERT_TRUE(peers_.restartServer());
  for (Engine* e : {&a, &b}) ASSERT_TRUE(e->loadSceneNow("demo scene2"));  // ONLINE WORLD once more
  ASSERT_TRUE(
      runUntil([&] { return netOf(a).playerCountInRoom() == 2 && netOf(b).playerCountInRoom() == 2; }));
  EXPECT_EQ(netOf(a).roomName(), netOf(b).roomName());
  EXPECT_EQ(a.log().countContaining("Joined Room"), 2u);
  EXPECT_EQ(b.log().countContaining("Joined Room"), 2u);
  EXPECT_FALSE(showsText(a, "Cannot reach"));
}

}  // namespace
}  // namespace quelmo::testing
