#pragma once

#include "platform/core/type_registry.h"

namespace quelmo::chat {

// Registers the chat window.
void registerTypes(TypeRegistry& registry);

}  // namespace quelmo::chat
