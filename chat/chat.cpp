/*
 * Adds the chat window's behaviour type to the caller's registry.
 */
#include "chat/chat.h"

#include "chat/ChatWindow.h"

namespace quelmo::chat {

void registerTypes(TypeRegistry& registry) { registry.add<ChatWindow>(); }

}  // namespace quelmo::chat
