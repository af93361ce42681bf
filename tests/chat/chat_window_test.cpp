// The chat window of the shipped "demo scene2": lines through the room under the names the room
// service gives their senders, masked with the nickname filter's word list, the length and line caps,
// and the chat-open flag while its field has the keyboard focus. Real room service on loopback, several
// client engines in one process.

#include "chat/ChatWindow.h"

#include "lobby/ChatOff.h"
#include "lobby/DVM_VantroManager.h"
#include "lobby/ProfanFilterForNickname.h"
#include "lobby/nickname_filter.h"
#include "tests/lobby/lobby_room.h"

namespace quelmo::testing {
namespace {

using net::CallTarget;
using net::netOf;

class ChatRoom : public LobbyRoom {
 protected:
  // A peer in the room under `name` that has pressed the start button and closed the vehicle selector
  // it opens, which shows the chat.
  Engine& chatter(const std::string& name) {
    Engine& e = joinPeer(name);
    auto* manager = e.findObjectOfType<DVM_VantroManager>();
    manager->SetPlayerName(name);
    EXPECT_TRUE(runUntil([&] { return manager->startButton->activeSelf(); }));
    std::string error;
    EXPECT_TRUE(ui::GuiSystem::of(e).click("Start", error)) << error;
    round();
    EXPECT_TRUE(ui::GuiSystem::of(e).click("Close", error)) << error;
    EXPECT_TRUE(runUntil([&] { return manager->chat->activeInHierarchy(); })) << name << ": no chat";
    return e;
  }
  static ChatWindow& window(Engine& e) { return *e.findObjectOfType<ChatWindow>(); }
  static ui::InputField& field(Engine& e) { return *window(e).input; }
  // Types `text` into the chat field and ends the edit, as the player does with Return.
  static void say(Engine& e, const std::string& text) {
    field(e).focus();
    field(e).typeText(text);
    field(e).endEdit();
  }
  static std::string lastLine(Engine& e) {
    const auto& shown = window(e).shown();
    return shown.empty() ? std::string("(none)") : shown.back();
  }
  bool seen(Engine& e, const std::string& line) {
    return runUntil([&] { return lastLine(e) == line; });
  }
  // The lines `to` got from `from` before a marker line that `from` sends now.
  std::vector<std::string> linesBeforeMarker(Engine& from, Engine& to) {
    say(from, "marker");
    const std::string marker = netOf(from).playerName() + ": marker";
    EXPECT_TRUE(seen(to, marker)) << lastLine(to);
    std::vector<std::string> out(window(to).shown().begin(), window(to).shown().end());
    if (!out.empty()) out.pop_back();
    return out;
  }
};

TEST_F(ChatRoom, LinesReachEveryPeerUnderTheServiceNameWithForbiddenWordsMasked) {
  Engine& a = chatter("Alice");
  Engine& b = chatter("Bob");
  say(a, "this is Crap");
  // Masked as the nickname filter masks, with its word list.
  auto* lobbyFilter = a.findObjectOfType<ProfanFilterForNickname>();
  ASSERT_EQ(window(a).forbiddenWords, lobbyFilter->forbiddenWords) << "the chat reads the nickname filter's list";
  const auto filter = lobby::filterOf(a, lobbyFilter->forbiddenWords, window(a).restrictedSymbols);
  ASSERT_EQ(filter->maskWords("this is Crap"), "this is ****");
  EXPECT_EQ(lastLine(a), "Alice: this is ****");
  ASSERT_TRUE(seen(b, "Alice: this is ****")) << lastLine(b);
  EXPECT_EQ(field(a).text, "") << "a sent line leaves the field empty";
  say(b, "Hello Alice");
  ASSERT_TRUE(seen(a, "Bob: Hello Alice")) << lastLine(a);
  EXPECT_EQ(lastLine(b), "Bob: Hello Alice");

  // Blank lines are not sent.
  say(a, "   ");
  say(a, "\t\n");
  EXPECT_EQ(linesBeforeMarker(a, b), (std::vector<std::string>{"Alice: this is ****", "Bob: Hello Alice"}));

  // A line cannot claim another sender: Bob's peer forges one with Alice as sender.
  const uint32_t chatView = window(b).networkView()->id();
  protocol::Call forged;
  forged.sender = netOf(a).localPlayer().actor;
  forged.viewId = chatView;
  forged.operationName = "ChatLine";
  forged.target = CallTarget::All;
  forged.args = {std::string("I am Alice")};
  ASSERT_TRUE(netOf(b).connection().sendRaw(forged).ok());
  ASSERT_TRUE(seen(a, "Bob: I am Alice")) << lastLine(a);

  // A renamed player's lines carry the new name on every peer.
  a.findObjectOfType<DVM_VantroManager>()->SetPlayerName("Alicia");
  a.findObjectOfType<ChatOff>()->chatOn();
  settle();
  say(a, "new name");
  EXPECT_EQ(lastLine(a), "Alicia: new name");
  ASSERT_TRUE(seen(b, "Alicia: new name")) << lastLine(b);
}

TEST_F(ChatRoom, LinesArrivingWhileThePanelIsHiddenShowWhenItOpens) {
  Engine& a = chatter("Alice");
  Engine& b = chatter("Bob");
  b.findObjectOfType<ChatOff>()->chatOff();  // Bob opens the vehicle selector
  say(a, "anyone there");
  ASSERT_TRUE(seen(b, "Alice: anyone there"));
  b.findObjectOfType<ChatOff>()->chatOn();
  EXPECT_EQ(window(b).lines->text, "Alice: anyone there");
  EXPECT_EQ(b.log().countContaining("not run"), 0u);
}

// Lines as they arrive from the room (a peer may send them without the field's limit) and as shown.
TEST_F(ChatRoom, IncomingLinesAreCleanedAndCutToTheLengthCap) {
  Engine& a = chatter("Alice");
  Engine& b = chatter("Bob");
  const std::string cap(ChatWindow::kMaxLineBytes, 'x');
  struct Case {
    std::string sent;
    std::string shown;
  };
  const Case cases[] = {
      {cap, cap},
      {cap + "yz", cap},
      {std::string(ChatWindow::kMaxLineBytes - 1, 'x') + "\xC3\xA9" + "z",  // é across the cap
       std::string(ChatWindow::kMaxLineBytes - 1, 'x')},
      {"  padded  ", "padded"},
      {"two\nlines\r\x7f", "twolines"},
      {"\xC3\x84RGER", "\xC3\x84RGER"},  // no forbidden word: left as written
  };
  const uint32_t chatView = window(a).networkView()->id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    ASSERT_TRUE(netOf(a).connection().call(chatView, "ChatLine", CallTarget::Others, {c.sent}).ok());
    ASSERT_TRUE(seen(b, "Alice: " + c.shown)) << lastLine(b);
  }
}

TEST_F(ChatRoom, OnlyTheNewestLinesStay) {
  Engine& a = chatter("Alice");
  ChatWindow& w = window(a);
  ASSERT_EQ(w.maxLines, 8);
  for (int i = 1; i <= 11; ++i) say(a, "line " + std::to_string(i));
  ASSERT_EQ(w.shown().size(), 8u);
  EXPECT_EQ(w.shown().front(), "Alice: line 4");
  EXPECT_EQ(w.shown().back(), "Alice: line 11");
  std::string all;
  for (int i = 4; i <= 11; ++i) all += (i > 4 ? "\n" : "") + std::string("Alice: line ") + std::to_string(i);
  EXPECT_EQ(w.lines->text, all);
}

TEST_F(ChatRoom, ChatOpenFlagFollowsTheFieldsFocus) {
  Engine& a = chatter("Alice");
  Engine& b = chatter("Bob");
  ui::InputField& input = field(a);
  auto flagAfterARound = [&] {
    round();
    return chatOpenOn(a);
  };
  EXPECT_FALSE(flagAfterARound());
  input.focus();
  EXPECT_TRUE(flagAfterARound());
  EXPECT_FALSE(chatOpenOn(b)) << "the flag is each engine's own";
  input.typeText("hi");
  input.endEdit();  // Return
  EXPECT_FALSE(flagAfterARound());

  // The vehicle selector hides the chat while a line is half typed: the flag goes, the line stays unsent.
  input.focus();
  input.typeText("half a");
  EXPECT_TRUE(flagAfterARound());
  a.findObjectOfType<ChatOff>()->chatOff();
  EXPECT_FALSE(chatOpenOn(a));
  EXPECT_FALSE(flagAfterARound());
  a.findObjectOfType<ChatOff>()->chatOn();
  EXPECT_EQ(input.text, "half a");
  EXPECT_FALSE(flagAfterARound());
  input.setText("");
  EXPECT_EQ(linesBeforeMarker(a, b), (std::vector<std::string>{"Alice: hi"}));

  // The window itself disabled, then the scene reloaded, while the field has the focus.
  input.focus();
  EXPECT_TRUE(flagAfterARound());
  input.typeText("kept");
  window(a).setEnabled(false);
  EXPECT_FALSE(chatOpenOn(a));
  EXPECT_FALSE(input.isFocused()) << "the field gives up the keyboard with its window";
  EXPECT_EQ(input.text, "kept");
  EXPECT_FALSE(flagAfterARound());
  window(a).setEnabled(true);
  field(a).focus();
  EXPECT_TRUE(flagAfterARound());
  ASSERT_TRUE(a.loadSceneNow("demo scene2"));
  EXPECT_FALSE(chatOpenOn(a));
  EXPECT_FALSE(flagAfterARound());
}

}  // namespace
}  // namespace quelmo::testing
