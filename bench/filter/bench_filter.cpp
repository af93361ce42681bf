// Nickname filter: our split PCRE2 filter against a plain std::regex build of the single pattern
// "\b(?:e1|...|en)\b", for word lists of 1,000, 10,000 and 100,000 generated entries, in the same run.
// std::regex runs in a child process, so a crash (its matcher recurses once per alternative) or a
// timeout shows as "fails" instead of ending the benchmark. Last line: `filter-vs-stdregex: X`, the
// speed-up at 1,000 entries (std::regex ns per nickname / ours).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "lobby/nickname_filter.h"

namespace {

using Clock = std::chrono::steady_clock;
using quelmo::lobby::NicknameFilter;

constexpr const char* kRestricted = "<\n>\n@\n#\nhttp\n";
constexpr std::size_t kNicknames = 1000;
constexpr int kStdRegexTimeoutSeconds = 120;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Pronounceable pseudo-words from a fixed seed: syllables of a consonant and a vowel, some closed.
class WordMaker {
 public:
  explicit WordMaker(unsigned seed) : rng_(seed) {}
  std::string word() {
    static const char kConsonants[] = "bdfgklmnprstvz";
    static const char kVowels[] = "aeiou";
    std::string w;
    const int syllables = 2 + pick(3);
    for (int i = 0; i < syllables; ++i) {
      w += kConsonants[pick(14)];
      w += kVowels[pick(5)];
      if (pick(4) == 0) w += kConsonants[pick(14)];
    }
    return w;
  }
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

 private:
  std::mt19937 rng_;
};

// Nine entries in ten are plain words; the rest are small patterns of the kinds a list maintainer writes.
std::vector<std::string> makeEntries(std::size_t count, unsigned seed) {
  WordMaker m(seed);
  std::vector<std::string> entries;
  while (entries.size() < count) {
    std::string w = m.word();
    switch (m.pick(40)) {
      case 0:
        entries.push_back(w.substr(0, 2) + "[" + w.substr(2, 1) + "4@]" + w.substr(3));
        break;
      case 1:
        entries.push_back(w.substr(0, 3) + "?" + w.substr(3));
        break;
      case 2:
        entries.push_back(w.substr(0, 2) + "+" + w.substr(2));
        break;
      case 3:
        entries.push_back("(?:" + w.substr(0, 3) + "|" + m.word().substr(0, 3) + ")" + w.substr(3));
        break;
      default:
        entries.push_back(w);
        break;
    }
  }
  return entries;
}

// ASCII nicknames, so std::regex (bytes, ASCII word characters) and ours see the same words.
std::vector<std::string> makeNicknames(const std::vector<std::string>& entries, unsigned seed) {
  WordMaker m(seed);
  static const char* kSeparators[] = {" ", "_", "-", "", ".", " x "};
  std::vector<std::string> nicks;
  while (nicks.size() < kNicknames) {
    std::string nick;
    const int parts = 1 + m.pick(3);
    for (int p = 0; p < parts; ++p) {
      if (p) nick += kSeparators[m.pick(6)];
      const std::string& e = entries[static_cast<std::size_t>(m.pick(static_cast<int>(entries.size())))];
      std::string part = (m.pick(3) == 0 && e.find_first_of("[?+(") == std::string::npos) ? e : m.word();
      if (m.pick(3) == 0) part[0] = static_cast<char>(part[0] - 32);
      nick += part;
    }
    if (m.pick(5) == 0) nick += std::to_string(m.pick(100));
    if (m.pick(40) == 0) nick += "<3";
    nicks.push_back(nick);
  }
  return nicks;
}

std::string joinLines(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) text += e + "\n";
  return text;
}

int fixedDraw(int lo, int hi) {
  return (lo + hi) / 2;
}

// The std::regex side of the same algorithm: lower-case, replace matches with asterisks, restricted check.
std::string stdRegexFilter(const std::regex& re, const std::string& nick) {
  std::string lowered = nick;
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::string out;
  auto last = lowered.cbegin();
  for (std::sregex_iterator it(lowered.begin(), lowered.end(), re), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out.append(static_cast<std::size_t>((*it)[0].length()), '*');
    last = (*it)[0].second;
  }
  out.append(last, lowered.cend());
  std::string result = out == lowered ? nick : out;
  for (const char* symbol : {"<", ">", "@", "#", "http"}) {
    if (nick.find(symbol) != std::string::npos) result = "Restricted Nick" + std::to_string(fixedDraw(0, 98));
  }
  return result;
}

struct Figures {
  double buildMs = 0;
  double nsPerNick = 0;
  std::size_t checked = 0;  // nicknames timed (and compared)
  std::size_t agree = 0;    // of those, how many gave the same result as ours
  bool ok = false;
  char failure[160] = {};
};

Figures measureOurs(const std::string& text, const std::vector<std::string>& nicks,
                    std::vector<std::string>& results, quelmo::lobby::NicknameFilterSettings settings = {}) {
  Figures f;
  const auto start = Clock::now();
  const NicknameFilter filter(text, kRestricted, {}, settings);
  f.buildMs = secondsSince(start) * 1e3;
  results.clear();
  for (const std::string& n : nicks) results.push_back(filter.filter(n, fixedDraw));
  std::size_t calls = 0;
  const auto timed = Clock::now();
  do {
    for (const std::string& n : nicks) benchmark::DoNotOptimize(filter.filter(n, fixedDraw));
    calls += nicks.size();
  } while (secondsSince(timed) < 0.3);
  f.nsPerNick = secondsSince(timed) * 1e9 / static_cast<double>(calls);
  f.checked = f.agree = nicks.size();
  f.ok = true;
  return f;
}

// Runs in a child process: build, check against ours, then time at least 20 nicknames or 1 s.
Figures measureStdRegex(const std::string& pattern, const std::vector<std::string>& nicks,
                        const std::vector<std::string>& ours) {
  Figures f;
  try {
    const auto start = Clock::now();
    const std::regex re(pattern);
    f.buildMs = secondsSince(start) * 1e3;
    const auto timed = Clock::now();
    for (std::size_t i = 0; i < nicks.size(); ++i) {
      f.agree += stdRegexFilter(re, nicks[i]) == ours[i];
      ++f.checked;
      if (f.checked >= 20 && secondsSince(timed) > 1.0) break;
    }
    f.nsPerNick = secondsSince(timed) * 1e9 / static_cast<double>(f.checked);
    f.ok = true;
  } catch (const std::exception& e) {
    // The first sentence of the library's message is enough for the table.
    const std::string what = e.what();
    std::snprintf(f.failure, sizeof f.failure, "throws: %s", what.substr(0, what.find('.') + 1).c_str());
  }
  return f;
}

Figures inChild(const std::string& pattern, const std::vector<std::string>& nicks,
                const std::vector<std::string>& ours) {
  int fds[2];
  Figures f;
  if (pipe(fds) != 0) {
    std::snprintf(f.failure, sizeof f.failure, "pipe failed");
    return f;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    alarm(kStdRegexTimeoutSeconds);
    const Figures mine = measureStdRegex(pattern, nicks, ours);
    ssize_t written = write(fds[1], &mine, sizeof mine);
    _exit(written == sizeof mine ? 0 : 1);
  }
  close(fds[1]);
  const ssize_t got = read(fds[0], &f, sizeof f);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof f) {
    f = {};
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
      std::snprintf(f.failure, sizeof f.failure, "timeout after %d s", kStdRegexTimeoutSeconds);
    } else if (WIFSIGNALED(status)) {
      std::snprintf(f.failure, sizeof f.failure, "crashes (%s)", strsignal(WTERMSIG(status)));
    } else {
      std::snprintf(f.failure, sizeof f.failure, "exited with status %d", WEXITSTATUS(status));
    }
  }
  return f;
}

std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Google Benchmark view of our filter alone, for profiling: --benchmark_filter=BM_Filter. The second
// argument 0 turns the table of plain entries off, so every entry goes through PCRE2.
void BM_Filter(benchmark::State& state) {
  const auto entries = makeEntries(static_cast<std::size_t>(state.range(0)), 1);
  const auto nicks = makeNicknames(entries, 2);
  quelmo::lobby::NicknameFilterSettings settings;
  settings.literalIndex = state.range(1) != 0;
  const NicknameFilter filter(joinLines(entries), kRestricted, {}, settings);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.filter(nicks[i], fixedDraw));
    i = (i + 1) % nicks.size();
  }
}
BENCHMARK(BM_Filter)->ArgsProduct({{1000, 10000, 100000}, {1, 0}});

}  // namespace

int main(int argc, char** argv) {
  // With --benchmark_filter only the named Google Benchmark runs (for profiling), not the comparison.
  const bool filtered = std::any_of(
      argv + 1, argv + argc, [](const char* a) { return std::strncmp(a, "--benchmark_filter", 18) == 0; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (filtered) return 0;

  double speedUpAt1000 = 0;
  std::printf("\n%-8s | %-34s | %-58s\n", "entries", "ours: build, per nickname",
              "std::regex: build, per nickname");
  for (std::size_t count : {1000u, 10000u, 100000u}) {
    const auto entries = makeEntries(count, 1);
    const auto nicks = makeNicknames(entries, 2);
    const std::string text = joinLines(entries);
    std::vector<std::string> ours;
    const Figures mine = measureOurs(text, nicks, ours);
    quelmo::lobby::NicknameFilterSettings patternsOnly;
    patternsOnly.literalIndex = false;
    std::vector<std::string> oursPatternsOnly;
    const Figures allPcre2 = measureOurs(text, nicks, oursPatternsOnly, patternsOnly);
    const NicknameFilter probe(text, kRestricted, {}, patternsOnly);
    const bool same = oursPatternsOnly == ours;

    std::string pattern = "\\b(?:";
    for (std::size_t i = 0; i < entries.size(); ++i) pattern += (i ? "|" : "") + lowerAscii(entries[i]);
    pattern += ")\\b";
    const Figures theirs = inChild(pattern, nicks, ours);

    char left[80];
    std::snprintf(left, sizeof left, "%8.1f ms, %8.0f ns", mine.buildMs, mine.nsPerNick);
    char right[200];
    if (theirs.ok) {
      std::snprintf(right, sizeof right, "%8.1f ms, %10.0f ns (%zu/%zu results equal)", theirs.buildMs,
                    theirs.nsPerNick, theirs.agree, theirs.checked);
    } else {
      std::snprintf(right, sizeof right, "fails: %s", theirs.failure);
    }
    std::printf("%-8zu | %-34s | %s\n", count, left, right);
    std::printf("%-8s |   all as patterns (%zu chunks): %.1f ms, %.0f ns, results %s\n", "",
                probe.matcher().chunkCount(), allPcre2.buildMs, allPcre2.nsPerNick,
                same ? "equal" : "DIFFER");
    if (count == 1000 && theirs.ok) speedUpAt1000 = theirs.nsPerNick / mine.nsPerNick;
    std::fflush(stdout);
  }
  std::printf("filter-vs-stdregex: %.1f\n", speedUpAt1000);
  return 0;
}
