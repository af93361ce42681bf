#pragma once

// The nickname filter on the lobby manager's object: masks forbidden words in `nick` with asterisks,
// replaces a nickname holding a restricted symbol by "Restricted Nick" and a number, and sets the
// result as the player's name on the room service. The two lists are text resources (paths under
// content/resources without ".txt"); the compiled filter is shared per engine while the lists are
// unchanged. An entry that cannot take part is logged with its line number and left out.

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace quelmo::lobby {
class NicknameFilter;
class NicknameFilterCache;
// The engine's cache of compiled filters, shared by the lobby and the chat.
NicknameFilterCache& filterCacheOf(Engine& engine);
// The filter of the two list resources; throws std::runtime_error naming a list that cannot be read.
std::shared_ptr<const NicknameFilter> filterOf(Engine& engine, const std::string& forbiddenWords,
                                               const std::string& restrictedSymbols);
}  // namespace quelmo::lobby

class ProfanFilterForNickname : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "ProfanFilterForNickname";
  static void reflect(quelmo::TypeBuilder<ProfanFilterForNickname>& t);

  std::string forbiddenWords = "lists/forbiddenWords";
  std::string specSymbols = "lists/restrictedSymbols";
  std::string forbiddenWordsString;
  std::vector<std::string> seperators{"\n"};
  std::vector<std::string> words;
  std::vector<std::string> symbols;
  std::string nick;
  std::string result;

  struct Statics {
    std::string filteredName;
  };
  static std::string& filteredName(quelmo::Engine& engine) { return engine.statics<Statics>().filteredName; }

  void GetName();
};
