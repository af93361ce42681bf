#include "lobby/forbidden_word_matcher.h"

#include <pcre2.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <charconv>
#include <climits>
#include <deque>
#include <optional>
#include <unordered_map>

#include "lobby/lower_case.h"
#include "lobby/pattern_entry_check.h"

namespace quelmo::lobby {

namespace {

// UTF-8 with Unicode properties, so "\b" and "\w" know letters beyond ASCII; invalid bytes in a nickname
// never match instead of failing the whole search.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr uint32_t kMatchLimit = 1'000'000;

struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
struct MatchDataDeleter {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

std::string errorText(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

struct Compiled {
  Code code;
  int error = 0;
  std::size_t offset = 0;
};

Compiled compile(std::string_view pattern, pcre2_compile_context* context) {
  Compiled out;
  PCRE2_SIZE offset = 0;
  out.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kCompileOptions,
                               &out.error, &offset, context));
  out.offset = offset;
  return out;
}

std::size_t compiledSize(const pcre2_code* code) {
  std::size_t size = 0;
  pcre2_pattern_info(code, PCRE2_INFO_SIZE, &size);
  return size;
}

std::vector<std::string> groupNames(const pcre2_code* code) {
  uint32_t count = 0;
  uint32_t entrySize = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    // Each entry: the group number in two bytes, then the name, zero-terminated.
    names.emplace_back(reinterpret_cast<const char*>(table + i * entrySize + 2));
  }
  return names;
}

// The ASCII bytes a match of `code` can start with, from PCRE2's own start analysis; empty when a match
// may start with a non-ASCII byte, may be empty, or when PCRE2 could not tell.
std::bitset<128> firstBytes(const pcre2_code* code) {
  std::bitset<128> out;
  uint32_t type = 0;
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type);
  if (type == 1) {
    uint32_t unit = 0;
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit);
    if (unit < 128) out.set(unit);
    return out;
  }
  const uint8_t* bitmap = nullptr;
  if (type != 0 || pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap) != 0 || bitmap == nullptr)
    return out;
  for (int byte = 128; byte < 256; ++byte) {
    if (bitmap[byte / 8] & (1u << (byte % 8))) return out;
  }
  for (int byte = 0; byte < 128; ++byte) {
    if (bitmap[byte / 8] & (1u << (byte % 8))) out.set(static_cast<std::size_t>(byte));
  }
  return out;
}

// The bytes a match of `code` can start with, by PCRE2's start-of-match analysis; all when it has none.
std::bitset<256> startBytes(const pcre2_code* code) {
  std::bitset<256> out;
  uint32_t type = 0;
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type);
  const uint8_t* bitmap = nullptr;
  if (type == 1) {
    uint32_t unit = 0;
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit);
    out.set(unit & 0xFF);
    // PCRE2 does not say whether that unit is caseless ("(?i:b)ad"); the other case of a letter may
    // start a match too.
    if (unit < 128 && std::isalpha(static_cast<int>(unit))) out.set(unit ^ 0x20);
  } else if (type == 0 && pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap) == 0 &&
             bitmap != nullptr) {
    for (std::size_t byte = 0; byte < 256; ++byte) out[byte] = (bitmap[byte / 8] >> (byte % 8)) & 1;
  } else {
    out.set();
  }
  return out;
}

// One alternative of a chunk: the entry, marked with its line so a match tells which entry made it, and
// in a group copy preceded by a look-ahead for the byte that group stands for.
void appendAlternative(std::string& text, const std::string& entry, int line, int onlyAt) {
  if (onlyAt >= 0) {
    static const char kHex[] = "0123456789abcdef";
    text += "(?=\\x{";
    text += kHex[onlyAt / 16];
    text += kHex[onlyAt % 16];
    text += "})";
  }
  // The mark must follow the whole entry, so an entry with its own top-level "|" is put in a group; the
  // others are not, which keeps PCRE2's start-of-match analysis cheaper and the chunk faster.
  const bool group = hasTopLevelAlternation(entry);
  if (group) text += "(?:";
  text += entry;
  if (group) text += ')';
  text += "(*:";
  text += std::to_string(line);
  text += ')';
}

// PCRE2 (10.42) looks for a pattern's required code unit only after its first code unit, as if the
// first were always consumed. When the first comes from a look-ahead (the guard of a group copy, or an
// entry's own "(?=b)a?b") it is not, and a match whose required unit is that very first one is missed.
// Returns a never-matching branch that keeps the first code unit but removes the required one, for a
// chunk that has both (harmless when the first is consumed, as it usually is).
std::optional<std::string> lookAheadGuardFix(const pcre2_code* code) {
  uint32_t firstType = 0;
  uint32_t lastType = 0;
  uint32_t first = 0;
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &firstType);
  pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &lastType);
  if (firstType != 1 || lastType == 0) return std::nullopt;
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &first);
  if (first >= 0x80) return std::nullopt;  // a lead byte cannot be written as a look-ahead in UTF mode
  static const char kHex[] = "0123456789abcdef";
  return std::string("|(?=\\x{") + kHex[first / 16] + kHex[first % 16] + "})(*F)";
}

// A match: where it starts and ends, and the line of the entry that made it (lower lines win ties).
struct Found {
  std::size_t start = kNone;
  std::size_t end = 0;
  int line = INT_MAX;
  bool found() const { return start != kNone; }
};

void takeBetter(Found& best, const Found& f) {
  if (!f.found()) return;
  if (!best.found() || f.start < best.start || (f.start == best.start && f.line < best.line)) best = f;
}

// What one source (a chunk or the table) found searching from `from`. Its match at position q does not
// depend on where the search started, so a result stays valid for any later start up to that match.
struct Cached {
  std::size_t from = kNone;
  Found found;
  bool failed = false;  // the engine failed in this source; it is not searched again
  bool validFor(std::size_t pos) const {
    return from != kNone && from <= pos && (!found.found() || found.start >= pos);
  }
};

}  // namespace

struct ForbiddenWordMatcher::Impl {
  struct PendingEntry {
    int line;
    const WordEntry* entry;
    std::size_t size;             // estimated compiled size as an alternative
    std::bitset<128> firstBytes;  // the ASCII bytes its matches can start with; none when unknown
    int onlyAt = -1;              // in a group: this copy matches only where this byte starts the match
  };

  std::unique_ptr<pcre2_compile_context, void (*)(pcre2_compile_context*)> compileContext{
      pcre2_compile_context_create(nullptr), pcre2_compile_context_free};
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> matchContext{
      pcre2_match_context_create(nullptr), pcre2_match_context_free};
  Code wordRun;  // "\\w+": its ends are the word boundaries
  std::vector<Code> chunks;
  std::vector<std::bitset<256>> chunkStarts;  // the bytes a match of each chunk can start with
  std::size_t patternEntries = 0;

  std::deque<std::string> plainTexts;  // owns the table's keys; a deque never moves its elements
  std::unordered_map<std::string_view, int> plainLines;
  std::size_t longestPlain = 0;
  std::bitset<256> plainFirstBytes;  // quick rejections before hashing a span
  std::uint64_t plainLengths = 0;    // bit n: some entry is n bytes long (63: 63 or more)

  const FilterProblemSink* report = nullptr;
  std::vector<FilterProblem>* problems = nullptr;

  void problem(const WordEntry& e, std::string message) {
    FilterProblem p{e.line, e.written, std::move(message)};
    if (*report) (*report)(p);
    problems->push_back(std::move(p));
  }

  void build(const std::vector<WordEntry>& entries, const MatcherSettings& settings);
  void addChunks(std::vector<PendingEntry> pending, std::size_t budget);
  void addChunk(const std::vector<PendingEntry>& pending, std::size_t first, std::size_t last);

  std::vector<std::size_t> wordBoundaries(std::string_view s, pcre2_match_data* md) const;
  Found plainAt(std::string_view s, const std::vector<std::size_t>& boundaries, std::size_t index) const;
  Found plainFrom(std::string_view s, const std::vector<std::size_t>& boundaries, std::size_t pos) const;
  Found search(const pcre2_code* code, std::string_view s, std::size_t pos, uint32_t options,
               pcre2_match_data* md, const std::function<void(const std::string&)>& onError,
               bool& failed) const;
};

void ForbiddenWordMatcher::Impl::build(const std::vector<WordEntry>& entries,
                                       const MatcherSettings& settings) {
  pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_LF);
  pcre2_set_match_limit(matchContext.get(), kMatchLimit);
  wordRun = compile("\\w+", compileContext.get()).code;
  pcre2_jit_compile(wordRun.get(), PCRE2_JIT_COMPLETE);

  const Code emptyAlternative = compile("\\b(?:(*:0))\\b", compileContext.get()).code;
  const std::size_t baseSize = compiledSize(emptyAlternative.get());
  std::unordered_map<std::string, int> namesInUse;
  std::vector<PendingEntry> pending;

  for (const WordEntry& e : entries) {
    // An empty entry only adds empty matches, which replace nothing.
    if (e.lowered.empty()) continue;
    if (settings.literalIndex && isPlainText(e.lowered) && isValidUtf8(e.lowered)) {
      if (!plainLines.contains(e.lowered)) {
        plainLines.emplace(plainTexts.emplace_back(e.lowered), e.line);
        longestPlain = std::max(longestPlain, e.lowered.size());
        plainFirstBytes.set(static_cast<unsigned char>(e.lowered[0]));
        plainLengths |= std::uint64_t{1} << std::min<std::size_t>(e.lowered.size(), 63);
      }
      continue;
    }
    // Alone, an entry must be a whole pattern (balanced, so it cannot close the alternation early) and
    // must also compile as the one alternative of the list's pattern (a comment there would swallow ")\b").
    const Compiled alone = compile(e.lowered, compileContext.get());
    if (!alone.code) {
      problem(e, errorText(alone.error) + " at offset " + std::to_string(alone.offset));
      continue;
    }
    std::string inList = "\\b(?:";
    appendAlternative(inList, e.lowered, e.line, -1);
    inList += ")\\b";
    const Compiled wrapped = compile(inList, compileContext.get());
    if (!wrapped.code) {
      problem(e, errorText(wrapped.error) + " when placed in the list's pattern");
      continue;
    }
    if (auto why = positionDependentConstruct(e.lowered)) {
      problem(e, *why);
      continue;
    }
    // One alternation cannot hold two groups of the same name.
    const std::vector<std::string> names = groupNames(alone.code.get());
    auto clash = std::find_if(names.begin(), names.end(),
                              [&](const std::string& n) { return namesInUse.contains(n); });
    if (clash != names.end()) {
      problem(e, "the group name \"" + *clash + "\" is already used on line " +
                     std::to_string(namesInUse[*clash]));
      continue;
    }
    for (const std::string& n : names) namesInUse.emplace(n, e.line);
    const std::size_t size = compiledSize(wrapped.code.get());
    pending.push_back({e.line, &e, size > baseSize ? size - baseSize : 1, firstBytes(alone.code.get())});
  }
  patternEntries = pending.size();
  addChunks(std::move(pending), settings.chunkBudget);
}

// A chunk tries its alternatives one after another at every place its first bytes allow, so a long
// list is grouped by the byte its entries' matches start with: each chunk then runs only where its byte
// occurs, and tries only the entries that can start there. An entry that can start with a few bytes
// ("(?:zel|kal)") is copied into each of their groups behind a look-ahead for that byte, so the copies
// together match what it matches. Small groups share one chunk, where one search costs less than many.
// Each group keeps list order; the marks rank matches across groups.
void ForbiddenWordMatcher::Impl::addChunks(std::vector<PendingEntry> pending, std::size_t budget) {
  constexpr std::size_t kGroupFrom = 128;  // entries in all before grouping pays
  constexpr std::size_t kSmallestGroup = 24;
  constexpr std::size_t kMostCopies = 8;
  // PCRE2 stops its start-of-match analysis (first byte, shortest match) in patterns of a thousand or so
  // items; without it a chunk runs its whole alternation at every word start.
  constexpr std::size_t kMostAlternatives = 500;
  std::vector<std::vector<PendingEntry>> groups;
  if (pending.size() < kGroupFrom) {
    groups.push_back(std::move(pending));
  } else {
    std::vector<std::vector<PendingEntry>> byByte(128);
    std::vector<PendingEntry> mixed;
    for (const PendingEntry& p : pending) {
      const std::size_t bytes = p.firstBytes.count();
      if (bytes == 0 || bytes > kMostCopies) {
        mixed.push_back(p);
        continue;
      }
      for (std::size_t b = 0; b < 128; ++b) {
        if (!p.firstBytes.test(b)) continue;
        PendingEntry copy = p;
        copy.onlyAt = bytes > 1 ? static_cast<int>(b) : -1;
        byByte[b].push_back(copy);
      }
    }
    for (std::vector<PendingEntry>& g : byByte) {
      if (g.size() >= kSmallestGroup) {
        groups.push_back(std::move(g));
      } else {
        mixed.insert(mixed.end(), g.begin(), g.end());
      }
    }
    std::stable_sort(mixed.begin(), mixed.end(),
                     [](const PendingEntry& a, const PendingEntry& b) { return a.line < b.line; });
    groups.push_back(std::move(mixed));
  }
  for (const std::vector<PendingEntry>& group : groups) {
    std::size_t first = 0;
    while (first < group.size()) {
      std::size_t last = first;
      std::size_t size = 0;
      do {
        size += group[last].size;
        ++last;
      } while (last < group.size() && last - first < kMostAlternatives && size + group[last].size <= budget);
      addChunk(group, first, last);
      first = last;
    }
  }
}

// Compiles pending[first, last) as one pattern; splits it when too large, and leaves out an entry that
// compiled alone but not beside the others.
void ForbiddenWordMatcher::Impl::addChunk(const std::vector<PendingEntry>& pending, std::size_t first,
                                          std::size_t last) {
  if (first >= last) return;
  std::string text = "\\b(?:";
  std::vector<std::size_t> starts;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) text += '|';
    starts.push_back(text.size());
    appendAlternative(text, pending[i].entry->lowered, pending[i].line, pending[i].onlyAt);
  }
  text += ")\\b";
  Compiled c = compile(text, compileContext.get());
  if (c.code) {
    if (auto guard = lookAheadGuardFix(c.code.get())) {
      // A branch that never matches but has no required unit: the chunk then has none either.
      text.insert(text.size() - 3, *guard);
      if (Compiled fixed = compile(text, compileContext.get()); fixed.code) c = std::move(fixed);
    }
    pcre2_jit_compile(c.code.get(), PCRE2_JIT_COMPLETE);  // without JIT the interpreter still matches
    chunkStarts.push_back(startBytes(c.code.get()));
    chunks.push_back(std::move(c.code));
    return;
  }
  if (c.error == PCRE2_ERROR_PATTERN_TOO_LARGE && last - first > 1) {
    const std::size_t middle = first + (last - first) / 2;
    addChunk(pending, first, middle);
    addChunk(pending, middle, last);
    return;
  }
  const auto after = std::upper_bound(starts.begin(), starts.end(), c.offset);
  const std::size_t culprit =
      first + static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts.begin() - 1, 0));
  problem(*pending[culprit].entry,
          errorText(c.error) + (last - first > 1 ? " beside the other entries" : ""));
  addChunk(pending, first, culprit);
  addChunk(pending, culprit + 1, last);
}

bool isAsciiWordByte(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

// Offsets of `s` where "\b" holds, as the chunks see them. ASCII text is classified here (Unicode word
// characters are the same as ASCII's there); other text asks PCRE2 for its runs of word characters.
std::vector<std::size_t> ForbiddenWordMatcher::Impl::wordBoundaries(std::string_view s,
                                                                    pcre2_match_data* md) const {
  std::vector<std::size_t> out;
  const bool ascii =
      std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    bool previous = false;
    for (std::size_t i = 0; i <= s.size(); ++i) {
      const bool word = i < s.size() && isAsciiWordByte(static_cast<unsigned char>(s[i]));
      if (word != previous) out.push_back(i);
      previous = word;
    }
    return out;
  }
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  std::size_t start = 0;
  while (start < s.size()) {
    const int rc = pcre2_match(wordRun.get(), reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), start, 0, md,
                               matchContext.get());
    if (rc < 0) break;
    out.push_back(ov[0]);
    out.push_back(ov[1]);
    start = ov[1];
  }
  return out;
}

// The table's match at boundaries[index]: the entry of lowest line among those spanning to a later boundary.
Found ForbiddenWordMatcher::Impl::plainAt(std::string_view s, const std::vector<std::size_t>& boundaries,
                                          std::size_t index) const {
  Found best;
  const std::size_t q = boundaries[index];
  if (q >= s.size() || !plainFirstBytes.test(static_cast<unsigned char>(s[q]))) return best;
  for (std::size_t k = index + 1; k < boundaries.size() && boundaries[k] - q <= longestPlain; ++k) {
    const std::size_t length = boundaries[k] - q;
    if (!(plainLengths >> std::min<std::size_t>(length, 63) & 1)) continue;
    auto it = plainLines.find(s.substr(q, length));
    if (it != plainLines.end() && it->second < best.line) best = {q, boundaries[k], it->second};
  }
  return best;
}

Found ForbiddenWordMatcher::Impl::plainFrom(std::string_view s, const std::vector<std::size_t>& boundaries,
                                            std::size_t pos) const {
  for (auto it = std::lower_bound(boundaries.begin(), boundaries.end(), pos); it != boundaries.end(); ++it) {
    Found f = plainAt(s, boundaries, static_cast<std::size_t>(it - boundaries.begin()));
    if (f.found()) return f;
  }
  return {};
}

Found ForbiddenWordMatcher::Impl::search(const pcre2_code* code, std::string_view s, std::size_t pos,
                                         uint32_t options, pcre2_match_data* md,
                                         const std::function<void(const std::string&)>& onError,
                                         bool& failed) const {
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), pos, options, md,
                             matchContext.get());
  if (rc == PCRE2_ERROR_NOMATCH) return {};
  if (rc < 0) {
    failed = true;
    if (onError) onError("forbidden-word match stopped: " + errorText(rc));
    return {};
  }
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  Found f{ov[0], ov[1], INT_MAX};
  if (PCRE2_SPTR mark = pcre2_get_mark(md)) {
    const char* text = reinterpret_cast<const char*>(mark);
    std::from_chars(text, text + mark[-1], f.line);
  }
  return f;
}

ForbiddenWordMatcher::ForbiddenWordMatcher(const std::vector<WordEntry>& entries,
                                           const MatcherSettings& settings, const FilterProblemSink& report,
                                           std::vector<FilterProblem>& problems)
    : impl_(std::make_unique<Impl>()) {
  impl_->report = &report;
  impl_->problems = &problems;
  impl_->build(entries, settings);
  impl_->report = nullptr;
  impl_->problems = nullptr;
}

ForbiddenWordMatcher::~ForbiddenWordMatcher() = default;

std::size_t ForbiddenWordMatcher::chunkCount() const {
  return impl_->chunks.size();
}
std::size_t ForbiddenWordMatcher::plainEntryCount() const {
  return impl_->plainLines.size();
}
std::size_t ForbiddenWordMatcher::patternEntryCount() const {
  return impl_->patternEntries;
}

std::string ForbiddenWordMatcher::mask(std::string_view s,
                                       const std::function<void(const std::string&)>& onError) const {
  const Impl& m = *impl_;
  const MatchData md(pcre2_match_data_create(1, nullptr));
  const std::vector<std::size_t> boundaries = m.wordBoundaries(s, md.get());
  const bool plain = !m.plainLines.empty();
  // Every match starts at a word boundary, so a chunk none of whose first bytes stands at one is done
  // before it is searched: with the list grouped by first byte, most chunks are.
  std::bitset<256> atBoundaries;
  for (std::size_t q : boundaries) {
    if (q < s.size()) atBoundaries.set(static_cast<unsigned char>(s[q]));
  }
  std::vector<Cached> caches(m.chunks.size());
  for (std::size_t k = 0; k < m.chunks.size(); ++k) {
    if ((m.chunkStarts[k] & atBoundaries).none()) caches[k].from = 0;  // searched from 0: nothing found
  }
  Cached plainCache;

  // The alternation's next match searching from `pos`: the leftmost start, then the lowest line.
  const auto leftmost = [&](std::size_t pos) {
    Found best;
    if (plain) {
      if (!plainCache.validFor(pos)) plainCache = {pos, m.plainFrom(s, boundaries, pos)};
      takeBetter(best, plainCache.found);
    }
    for (std::size_t k = 0; k < m.chunks.size(); ++k) {
      if (caches[k].failed) continue;
      if (!caches[k].validFor(pos)) {
        bool error = false;
        caches[k] = {pos, m.search(m.chunks[k].get(), s, pos, 0, md.get(), onError, error), error};
      }
      takeBetter(best, caches[k].found);
    }
    return best;
  };
  // After an empty match at `pos`: the alternation's first non-empty match starting exactly there.
  const auto nonEmptyAt = [&](std::size_t pos) {
    Found best;
    auto b = std::lower_bound(boundaries.begin(), boundaries.end(), pos);
    if (plain && b != boundaries.end() && *b == pos)
      takeBetter(best, m.plainAt(s, boundaries, static_cast<std::size_t>(b - boundaries.begin())));
    for (std::size_t k = 0; k < m.chunks.size(); ++k) {
      if (caches[k].failed) continue;
      takeBetter(best, m.search(m.chunks[k].get(), s, pos, PCRE2_ANCHORED | PCRE2_NOTEMPTY_ATSTART, md.get(),
                                onError, caches[k].failed));
    }
    return best;
  };

  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;
  const auto replace = [&](const Found& f) {
    out.append(s.substr(copied, f.start - copied));
    out.append(countCodePoints(s.substr(f.start, f.end - f.start)), '*');
    copied = f.end;
  };

  std::size_t pos = 0;
  bool afterEmpty = false;
  while (true) {
    if (afterEmpty) {
      afterEmpty = false;
      const Found f = nonEmptyAt(pos);
      if (f.found()) {
        replace(f);
        pos = f.end;
        continue;
      }
      if (pos >= s.size()) break;
      ++pos;
      while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
      continue;
    }
    const Found f = leftmost(pos);
    if (!f.found()) break;
    replace(f);
    pos = f.end;
    afterEmpty = f.start == f.end;
  }
  out.append(s.substr(copied));
  return out;
}

}  // namespace quelmo::lobby
