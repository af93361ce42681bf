/*
 * Turns the two list texts into a matcher and a set of symbols once, in the constructor; filtering
 * then only reads them. A nickname is lower-cased and masked first, and the symbol check
 * afterwards may discard that result.
 */
#include "lobby/nickname_filter.h"

#include <stdexcept>

#include "lobby/lower_case.h"
#include "lobby/word_list.h"

namespace quelmo::lobby {

std::string FilterProblem::describe() const {
  return "forbidden-word list line " + std::to_string(line) + " \"" + entry + "\": " + message + "; left out";
}

NicknameFilter::NicknameFilter(std::string_view forbiddenWords, std::string_view restrictedSymbols,
                               const FilterProblemSink& report, const NicknameFilterSettings& settings) {
  std::vector<WordEntry> entries;
  pattern_ = kPatternPrefix;
  for (ListLine& l : splitListLines(forbiddenWords)) {
    std::string clean = removeLineControls(l.text);
    // words_ is still empty at the first entry, so no bar precedes it.
    if (!words_.empty()) pattern_ += '|';
    pattern_ += clean;
    words_.push_back(std::move(l.text));
    // Must be computed before `clean` is moved into the entry.
    std::string lowered = lowerCaseUtf8(clean);
    entries.push_back({l.line, std::move(clean), std::move(lowered)});
  }
  pattern_ += ")\\b";
  for (ListLine& l : splitListLines(restrictedSymbols)) {
    // A line holding only a carriage return is a blank line of a file with two-character line ends.
    std::string clean = removeLineControls(l.text);
    if (!clean.empty()) restricted_.push_back(std::move(clean));
    symbols_.push_back(std::move(l.text));
  }
  matcher_ = std::make_unique<ForbiddenWordMatcher>(entries, settings, report, problems_);
}

std::string NicknameFilter::maskWords(std::string_view text,
                                      const std::function<void(const std::string&)>& onError) const {
  const std::string lowered = lowerCaseUtf8(text);
  std::string masked = matcher_->mask(lowered, onError);
  // Equality with the lowered text means nothing changed, so "Bob" comes back as "Bob", not "bob".
  return masked == lowered ? std::string(text) : masked;
}

std::string NicknameFilter::filter(std::string_view nick, const RandomRange& random,
                                   const std::function<void(const std::string&)>& onError) const {
  // Checked up front, so a missing source fails on every call, not just for nicknames with a
  // restricted symbol.
  if (!random) throw std::invalid_argument("NicknameFilter::filter needs a random source");
  std::string result = maskWords(nick, onError);
  for (const std::string& symbol : restricted_) {
    // Searches `nick`, not `result`, which may be lower-cased or already replaced. There is no
    // early exit: each entry found makes its own draw.
    if (nick.find(symbol) != std::string_view::npos) {
      result = kRestrictedName + std::to_string(random(0, kRestrictedNumberMax));
    }
  }
  return result;
}

}  // namespace quelmo::lobby
