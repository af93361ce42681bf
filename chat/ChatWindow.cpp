#include "chat/ChatWindow.h"

#include "lobby/ProfanFilterForNickname.h"
#include "lobby/nickname_filter.h"
#include "platform/net/net_system.h"
#include "platform/ui/gui.h"
#include "platform/ui/gui_system.h"

using quelmo::net::CallTarget;

void ChatWindow::reflect(quelmo::TypeBuilder<ChatWindow>& t) {
  t.field("input", &ChatWindow::input);
  t.field("lines", &ChatWindow::lines);
  t.field("maxLines", &ChatWindow::maxLines);
  t.field("forbiddenWords", &ChatWindow::forbiddenWords);
  t.field("restrictedSymbols", &ChatWindow::restrictedSymbols);
  t.op("Send", &ChatWindow::Send);
  t.remoteCall("ChatLine", &ChatWindow::ChatLine);
}

namespace {
// Drops control characters (a line cannot break the panel's layout) and trims blanks at both ends.
std::string cleanLine(const std::string& raw) {
  std::string out;
  for (unsigned char c : raw) {
    if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
  }
  const size_t b = out.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const size_t e = out.find_last_not_of(' ');
  out = out.substr(b, e - b + 1);
  if (out.size() > ChatWindow::kMaxLineBytes) {
    size_t cut = ChatWindow::kMaxLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    out.resize(cut);
  }
  return out;
}
}  // namespace

void ChatWindow::Send() {
  // The edit has ended, so the field no longer holds the keyboard.
  setFlag(input->isFocused());
  // Hiding the panel ends the edit too; a half-typed line then waits in the field for the panel's return.
  if (!input->isActiveAndEnabled()) return;
  const std::string text = cleanLine(input->text);
  input->setText("");
  if (text.empty()) return;
  if (auto* view = networkView()) view->rpc("ChatLine", CallTarget::All, false, text);
}

void ChatWindow::ChatLine(std::string text) {
  quelmo::net::NetSystem& net = quelmo::net::netOf(engine());
  const quelmo::net::CallInfo* call = net.currentCall();
  std::string who = call ? net.playerNameOf(call->sender) : std::string();
  if (who.empty()) who = "?";
  auto filter = quelmo::lobby::filterOf(engine(), forbiddenWords, restrictedSymbols);
  const std::string masked =
      filter->maskWords(cleanLine(text), [this](const std::string& e) { log().error("chat filter: " + e); });
  shown_.push_back(who + ": " + masked);
  while (shown_.size() > static_cast<size_t>(std::max<int32_t>(maxLines, 1))) shown_.pop_front();
  if (lines) {
    std::string all;
    for (const auto& l : shown_) {
      if (!all.empty()) all += '\n';
      all += l;
    }
    lines->text = std::move(all);
  }
}

void ChatWindow::setFlag(bool open) {
  if (open == flagSet_) return;
  // The flag lives with this engine's interface, which is not the current one outside its frame (a
  // scene loaded or the window disabled from outside, another engine of the process stepping).
  auto* gui = engine().system<quelmo::ui::GuiSystem>();
  if (!gui) return;
  flagSet_ = open;
  quelmo::ui::Gui* current = quelmo::ui::Gui::current();
  gui->immediate().makeCurrent();
  quelmo::ui::Gui::setChatOpen(open);
  quelmo::ui::Gui::setCurrent(current);
}

void ChatWindow::onFrame() { setFlag(input && input->isFocused()); }

void ChatWindow::onDisable() {
  // Without its window the field gives up the keyboard too, keeping what was typed.
  if (input && input->isFocused()) {
    if (auto* gui = engine().system<quelmo::ui::GuiSystem>()) gui->releaseKeyboard(*input);
  }
  setFlag(false);
}
