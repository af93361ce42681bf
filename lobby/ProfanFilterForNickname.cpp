/*
 * Runs a nickname through a filter compiled from two text resources. GetName gets the filter from
 * filterOf, which reads both lists and asks the engine's cache for the matching filter. The
 * outcome goes to the component's result, the engine-wide filteredName and the network system's
 * player name.
 */
#include "lobby/ProfanFilterForNickname.h"

#include <stdexcept>

#include "lobby/nickname_filter.h"
#include "lobby/nickname_filter_cache.h"
#include "platform/core/resources.h"
#include "platform/net/net_system.h"

namespace quelmo::lobby {

NicknameFilterCache& filterCacheOf(Engine& engine) { return engine.statics<NicknameFilterCache>(); }

namespace {
std::string listText(Engine& engine, const std::string& path) {
  std::string error;
  auto text = engine.resources().load<TextResource>(path, error);
  // Thrown before GetName has changed a field, so an unreadable list leaves the previous result
  // and player name in place.
  if (!text) throw std::runtime_error("word list '" + path + "': " + error);
  return text->text;
}
}  // namespace

std::shared_ptr<const NicknameFilter> filterOf(Engine& engine, const std::string& forbiddenWords,
                                               const std::string& restrictedSymbols) {
  // Both lists are loaded on every call, because the cache is given their contents, not their
  // paths.
  const std::string words = listText(engine, forbiddenWords);
  const std::string symbols = listText(engine, restrictedSymbols);
  // The callback holds forbiddenWords by reference, so it must not be kept beyond this call.
  return filterCacheOf(engine).get(words, symbols, [&engine, &forbiddenWords](const FilterProblem& p) {
    engine.log().warning(forbiddenWords + ": " + p.describe());
  });
}

}  // namespace quelmo::lobby

void ProfanFilterForNickname::reflect(quelmo::TypeBuilder<ProfanFilterForNickname>& t) {
  t.field("forbiddenWords", &ProfanFilterForNickname::forbiddenWords);
  t.field("specSymbols", &ProfanFilterForNickname::specSymbols);
  t.field("nick", &ProfanFilterForNickname::nick);
  t.field("result", &ProfanFilterForNickname::result);
  t.op("GetName", &ProfanFilterForNickname::GetName);
}

void ProfanFilterForNickname::GetName() {
  auto filter = quelmo::lobby::filterOf(engine(), forbiddenWords, specSymbols);
  words = filter->words();
  symbols = filter->restrictedSymbols();
  forbiddenWordsString = filter->pattern();
  result = filter->filter(nick, [this](int lo, int hi) { return engine().randomInt(lo, hi); },
                          [this](const std::string& e) { log().error("nickname filter: " + e); });
  filteredName(engine()) = result;
  quelmo::net::netOf(engine()).setPlayerName(result);
}
