#pragma once

// The chat panel of the shared world. A line typed into `input` and confirmed (its end-of-edit binding
// calls Send) goes to every peer of the room with the remote call "ChatLine"; each peer masks forbidden
// words in it with the nickname filter's word list and shows it under the sender's name, as the room
// service names the sender (a line cannot claim to come from someone else). While `input` has the
// keyboard focus the process-wide chat-open flag is set, so game keys are ignored.
//
// The window sits on an object that stays active while the panel with `input` and `lines` is hidden
// (by the lobby, or while the vehicle selector is open), so lines keep arriving and show when the panel
// opens again. Hiding the panel ends the field's edit without sending the half-typed line.

#include <cstdint>
#include <deque>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

class ChatWindow : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "ChatWindow";
  static void reflect(quelmo::TypeBuilder<ChatWindow>& t);

  static constexpr size_t kMaxLineBytes = 200;

  quelmo::Ref<quelmo::ui::InputField> input;
  quelmo::Ref<quelmo::ui::Text> lines;
  int32_t maxLines = 8;
  std::string forbiddenWords = "lists/forbiddenWords";
  std::string restrictedSymbols = "lists/restrictedSymbols";

  void Send();
  void ChatLine(std::string text);
  const std::deque<std::string>& shown() const { return shown_; }

  void onFrame() override;
  void onDisable() override;

 private:
  void setFlag(bool open);
  std::deque<std::string> shown_;
  bool flagSet_ = false;
};
