/*
 * Masks forbidden words by two routes: one hands the whole alternation to PCRE2's substitution and
 * stars what lies between markers, the other walks the text with one compiled pattern per entry
 * and follows the global-replacement rules for empty matches by hand. Both compile with the same
 * options and count characters with the same helper, so a change to either affects both. Two
 * seeded generators supply entry lists and nicknames built from them.
 */
#include "tests/lobby/filter_reference.h"

#include <pcre2.h>

#include <random>
#include <stdexcept>

#include "lobby/lower_case.h"

namespace quelmo::lobby::testing {

namespace {

// UCP makes \b treat letters such as ü as word characters. MATCH_INVALID_UTF lets a subject with a
// stray byte such as 0xFF be searched instead of failing; no match spans that byte.
constexpr uint32_t kOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

// The caller owns the result and must release it with pcre2_code_free.
pcre2_code* compileOrThrow(const std::string& pattern, uint32_t extra = 0) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   kOptions | extra, &error, &offset, nullptr);
  if (!code) throw std::runtime_error("reference pattern does not compile: error " + std::to_string(error));
  return code;
}

// True for bytes of the form 10xxxxxx: in ü (C3 BC) only BC qualifies, so skipping these counts ü
// once.
bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string substituteReference(const std::vector<std::string>& entries, std::string_view lowered) {
  std::string pattern = "\\b(?:";
  for (std::size_t i = 0; i < entries.size(); ++i) pattern += (i ? "|" : "") + entries[i];
  pattern += ")\\b";
  pcre2_code* code = compileOrThrow(pattern);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  // The markers are control bytes, so the input must contain neither of them, or the loop below
  // would misread it.
  const std::string replacement = "\x01$0\x02";
  // Each match adds two marker bytes; 10 input bytes get a buffer of 94. Too small a buffer gives
  // a negative rc and ends in the throw.
  std::string out(lowered.size() * 3 + 64, '\0');
  PCRE2_SIZE outLength = out.size();
  const int rc =
      pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(lowered.data()), lowered.size(), 0,
                       PCRE2_SUBSTITUTE_GLOBAL, md, nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()),
                       replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
  pcre2_match_data_free(md);
  pcre2_code_free(code);
  if (rc < 0) throw std::runtime_error("reference substitution failed: error " + std::to_string(rc));
  out.resize(outLength);
  std::string result;
  bool inside = false;
  for (char c : out) {
    if (c == '\x01') {
      inside = true;
    } else if (c == '\x02') {
      inside = false;
    } else if (!inside) {
      result += c;
    } else if (!continuation(c)) {
      result += '*';
    }
  }
  return result;
}

struct BruteForceReference::Impl {
  std::vector<pcre2_code*> entries;  // "\b(?:e)\b", anchored
  pcre2_code* boundary = nullptr;
  // Shared by all the matches, so each one overwrites the last result, and calls to mask on one
  // object must not overlap.
  pcre2_match_data* md = nullptr;

  bool boundaryAt(std::string_view s, std::size_t q) const {
    return pcre2_match(boundary, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), q, PCRE2_ANCHORED, md,
                       nullptr) >= 0;
  }
  // The first entry in list order that matches at q: its end, or -1.
  long firstAt(std::string_view s, std::size_t q, uint32_t options) const {
    // Every entry starts with \b, so without a boundary here none can match and the loop is
    // skipped.
    if (!boundaryAt(s, q)) return -1;
    // List order decides, not length: with "ab" before "ab cd", the text "ab cd" yields end 2, as
    // in an alternation.
    for (pcre2_code* e : entries) {
      if (pcre2_match(e, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), q, options, md, nullptr) >= 0) {
        return static_cast<long>(pcre2_get_ovector_pointer(md)[1]);
      }
    }
    return -1;
  }
};

BruteForceReference::BruteForceReference(const std::vector<std::string>& entries)
    : impl_(std::make_unique<Impl>()) {
  // The group keeps an entry's own "|" between the two \b; without it "a|b" would have one
  // boundary on each side only.
  for (const std::string& e : entries)
    impl_->entries.push_back(compileOrThrow("\\b(?:" + e + ")\\b", PCRE2_ANCHORED));
  impl_->boundary = compileOrThrow("\\b");
  // One pair holds just the whole match. An entry with capturing groups then returns 0, which is
  // why success is tested as >= 0.
  impl_->md = pcre2_match_data_create(1, nullptr);
}

BruteForceReference::~BruteForceReference() {
  for (pcre2_code* e : impl_->entries) pcre2_code_free(e);
  pcre2_code_free(impl_->boundary);
  pcre2_match_data_free(impl_->md);
}

std::string BruteForceReference::mask(std::string_view s) const {
  std::string out;
  std::size_t copied = 0;
  // Copies the text since the previous match, then adds the asterisks. An empty match adds none
  // but still moves `copied`.
  const auto emit = [&](std::size_t start, std::size_t end) {
    out.append(s.substr(copied, start - copied));
    for (std::size_t i = start; i < end; ++i) {
      if (!continuation(s[i])) out += '*';
    }
    copied = end;
  };
  std::size_t pos = 0;
  bool afterEmpty = false;
  while (true) {
    // After an empty match the same position is tried again for a non-empty one before moving on.
    // With entries "a*" and "b" on "b", "a*" matches empty at 0, then the retry finds "b" and
    // gives "*".
    if (afterEmpty) {
      afterEmpty = false;
      const long end = impl_->firstAt(s, pos, PCRE2_NOTEMPTY_ATSTART);
      if (end >= 0) {
        emit(pos, static_cast<std::size_t>(end));
        pos = static_cast<std::size_t>(end);
        continue;
      }
      if (pos >= s.size()) break;
      // Steps over a whole character, so no search starts inside a UTF-8 sequence.
      do ++pos;
      while (pos < s.size() && continuation(s[pos]));
      continue;
    }
    long end = -1;
    std::size_t q = pos;
    while (true) {
      // Tried before the length test because an empty match can also sit at the very end of the
      // text.
      end = impl_->firstAt(s, q, 0);
      if (end >= 0 || q >= s.size()) break;
      do ++q;
      while (q < s.size() && continuation(s[q]));
    }
    if (end < 0) break;
    emit(q, static_cast<std::size_t>(end));
    afterEmpty = q == static_cast<std::size_t>(end);
    pos = static_cast<std::size_t>(end);
  }
  out.append(s.substr(copied));
  return out;
}

std::vector<std::string> generatedEntries(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  // Every draw advances the one generator, so adding or moving a draw changes all later entries
  // for the same seed.
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string letters = "abcdeo";
  const auto word = [&](int minLength, int maxLength) {
    std::string w;
    const int length = minLength + pick(maxLength - minLength + 1);
    for (int i = 0; i < length; ++i)
      w += letters[static_cast<std::size_t>(pick(static_cast<int>(letters.size())))];
    return w;
  };
  std::vector<std::string> out;
  while (out.size() < count) {
    switch (pick(12)) {
      case 0:
        out.push_back(word(2, 4) + " " + word(2, 3));
        break;
      case 1:
        out.push_back(word(2, 3) + "-" + word(1, 3));
        break;
      case 2: {  // "b[a@]d"
        const std::string w = word(3, 5);
        out.push_back(w.substr(0, 1) + "[" + w.substr(1, 1) + "@]" + w.substr(2));
        break;
      }
      case 3:
        out.push_back(word(1, 3) + "o?" + word(1, 2));
        break;
      case 4:
        out.push_back(word(1, 2) + "b+" + word(0, 2));
        break;
      case 5:
        out.push_back("(?:" + word(2, 3) + "|" + word(2, 4) + ")" + word(0, 2));
        break;
      case 6:
        // A one-letter word here, such as "a*", can match empty text; "ab*" cannot.
        if (pick(8) == 0)
          out.push_back(word(1, 2) + "*");
        else
          out.push_back(word(3, 6));
        break;
      default:
        out.push_back(word(2, 6));
        break;
    }
  }
  return out;
}

// `entries` must not be empty when count is above 0: an index into it is drawn for every token,
// even one that ends up a filler.
std::vector<std::string> generatedNicknames(const std::vector<std::string>& entries, std::size_t count,
                                            unsigned seed) {
  std::mt19937 rng(seed);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // "", "_" and "ü" leave no word boundary between tokens, so an entry beside them need not match.
  const std::vector<std::string> separators = {" ", " ", "-", "", "_", "  ", ".", "\xC3\xBC", " \xFF "};
  // The literal is split before "b" because b is a hex digit and would be read as part of the \x84
  // escape.
  const std::vector<std::string> fillers = {"ab",
                                            "b@d",
                                            "ODE",
                                            "\xC3\x84"
                                            "b",
                                            "oooo",
                                            "deed",
                                            "a",
                                            "bb",
                                            "ca-b"};
  std::vector<std::string> out;
  while (out.size() < count) {
    std::string nick;
    const std::size_t tokens = 1 + pick(4);
    for (std::size_t t = 0; t < tokens; ++t) {
      if (t) nick += separators[pick(separators.size())];
      std::string token;
      const std::string& e = entries[pick(entries.size())];
      // Pattern entries are not usable as literal text, so a filler stands in for them.
      if (pick(3) != 0 && e.find_first_of("\\[]()?*+|") == std::string::npos) {
        token = e;
      } else {
        token = fillers[pick(fillers.size())];
      }
      if (pick(4) == 0) {
        for (char& c : token) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      }
      nick += token;
    }
    out.push_back(nick);
  }
  return out;
}

}  // namespace quelmo::lobby::testing
