// A node's operations side as an operator meets it: /status and /metrics over HTTP, --check-config,
// and log lines a machine can split.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <sstream>

#include "tests/server/cluster_fixture.h"

namespace quelmo::testing {
namespace {

class OpsTest : public ClusterFixture {
 protected:
  // Failures are recorded with EXPECT, so the helper returns to its caller: an empty string when
  // nothing answered, the body even when the status is not 200. Inside a runUntil condition, one
  // failed request fails the test though a later one succeeds.
  static std::string get(uint16_t port, const std::string& path) {
    httplib::Client http("127.0.0.1", port);
    auto response = http.Get(path.c_str());
    EXPECT_TRUE(response) << "GET " << path << " had no answer";
    if (!response) return "";
    EXPECT_EQ(response->status, 200) << path;
    return response->body;
  }

  // Prometheus text: sample lines "name{labels} value", by "name{labels}".
  static std::map<std::string, double> parseMetrics(const std::string& text) {
    std::map<std::string, double> samples;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      // Splits at the last space because label values can hold spaces too, as in {reason="room not
      // found"} 1.
      const size_t space = line.rfind(' ');
      EXPECT_NE(space, std::string::npos) << "not a sample line: " << line;
      if (space == std::string::npos) continue;
      const std::string name = line.substr(0, space);
      const size_t labels = name.find('{');
      EXPECT_TRUE(labels == std::string::npos || name.back() == '}') << line;
      // The first character outside a-z and _ has to be the opening brace; without labels both
      // searches give npos and still match.
      EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), labels) << line;
      EXPECT_EQ(line.rfind("quelmo_", 0), 0u) << line;
      size_t used = 0;
      samples[name] = std::stod(line.substr(space + 1), &used);
      // stod stops at the first character it cannot use, so this demands that it used all the text
      // after the space. For "quelmo_rooms 1" that is 14 - 12 - 1 = 1 character; "1x" would use 1
      // of 2 and fail.
      EXPECT_EQ(used, line.size() - space - 1) << line;
    }
    return samples;
  }

  // Runs quelmo-server --check-config with `settings` as its file: exit status, stdout, stderr.
  struct Checked {
    int status;
    std::string out, err;
  };
  Checked checkConfig(const std::string& settings) {
    const auto file = dir_ / ("check" + std::to_string(checks_++) + ".json");
    std::ofstream(file) << settings;
    const auto errors = dir_ / "check.err";
    // The error file has the same name in every run, so it is removed first to keep one run's text
    // out of the next result.
    std::filesystem::remove(errors);
    server::ChildProcess process;
    EXPECT_TRUE(process.start({QUELMO_SERVER_BINARY, "--check-config", "--config", file.string()}, errors).ok());
    Checked result{0, "", ""};
    std::string line;
    while (process.readLine(line)) result.out += line + "\n";
    // stdout is read to its end before waiting, as a child blocked on a full pipe would never
    // exit; stderr goes to a file and needs no reader.
    result.status = process.wait();
    std::ifstream in(errors);
    result.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
  }
  int checks_ = 0;
};

TEST_F(OpsTest, StatusAndMetricsShowTheNodesPlayersRoomsAndTraffic) {
  // Port 0 asks for a free port, which httpPort() then reports.
  auto& node = startNode({"--http-port", "0"});
  ASSERT_NE(node.httpPort(), 0);
  Client& ann = connect("Ann", node);
  Client& bob = connect("Bob", node);
  Client& cy = connect("Cy", node);
  ASSERT_TRUE(ann->createRoom("quay", 8).ok());
  ASSERT_TRUE(runUntil([&] { return ann->inRoom(); }));
  ASSERT_TRUE(bob->joinRoom("quay").ok());
  // Meant to fail: it leaves Cy in the lobby, giving three players but two in the room, and
  // produces the one refusal counted below.
  ASSERT_TRUE(cy->joinRoom("no-such-room").ok());
  ASSERT_TRUE(runUntil([&] { return bob->inRoom() && !cy.eventsOf<net::JoinFailed>().empty(); }));

  nlohmann::json status;
  ASSERT_TRUE(runUntil([&] {
    status = nlohmann::json::parse(get(node.httpPort(), "/status"));
    return status["players"] == 3 && status["rooms"] == 1 && status["roomCounts"].size() == 1 &&
           status["roomCounts"][0]["players"] == 2;
  })) << status.dump();
  EXPECT_EQ(status["node"], "127.0.0.1:" + std::to_string(node.port()));
  EXPECT_EQ(status["roomCounts"][0]["room"], "quay");
  EXPECT_EQ(status["redis"], redis_.address());
  EXPECT_EQ(status["playersOnService"], 3);
  EXPECT_TRUE(status["version"].is_string() && !status["version"].get<std::string>().empty());
  EXPECT_GT(status["uptimeSeconds"].get<double>(), 0);

  std::map<std::string, double> m;
  ASSERT_TRUE(runUntil([&] {
    m = parseMetrics(get(node.httpPort(), "/metrics"));
    // A name the page lacks reads as 0 through operator[], so the wait goes on until the count is
    // there.
    return m["quelmo_join_seconds_count"] == 3;
  }));
  EXPECT_EQ(m["quelmo_players"], 3);
  EXPECT_EQ(m["quelmo_peers"], 3);
  EXPECT_EQ(m["quelmo_rooms"], 1);
  EXPECT_EQ(m["quelmo_refused_messages_total{reason=\"room not found\"}"], 1);
  EXPECT_EQ(m["quelmo_flood_disconnects_total"], 0);
  EXPECT_GT(m["quelmo_datagrams_in_total"], 0);
  EXPECT_GT(m["quelmo_datagrams_out_total"], 0);
  EXPECT_GT(m["quelmo_bytes_in_total"], m["quelmo_datagrams_in_total"]);
  EXPECT_GT(m["quelmo_bytes_out_total"], m["quelmo_datagrams_out_total"]);
  // Histograms: cumulative buckets that end in the count.
  for (const std::string h : {"quelmo_join_seconds", "quelmo_loop_seconds"}) {
    // The map orders buckets by text, not by bound, so the largest finite one is found by maximum
    // instead of taking the last visited.
    double last = 0;
    int buckets = 0;
    for (const auto& [name, value] : m) {
      if (name.rfind(h + "_bucket{le=", 0) != 0 || name.find("+Inf") != std::string::npos) continue;
      ++buckets;
      last = std::max(last, value);
    }
    EXPECT_GT(buckets, 5) << h;
    EXPECT_LE(last, m[h + "_bucket{le=\"+Inf\"}"]) << h;
    EXPECT_EQ(m[h + "_bucket{le=\"+Inf\"}"], m[h + "_count"]) << h;
    EXPECT_GT(m[h + "_count"], 0) << h;
  }
}

TEST_F(OpsTest, CheckConfigSaysOkOrNamesTheKeyThatIsWrong) {
  const Checked good = checkConfig(R"({"port": 6000, "redis": "127.0.0.1:6379", "publicAddress": "10.0.0.5:6000",
                                       "nodeHeartbeatMs": 500, "nodeTtlMs": 1500, "httpPort": 9100})");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out.rfind("config ok", 0), 0u) << good.out;

  struct Case {
    const char* settings;
    const char* error;
  };
  const Case cases[] = {
      {R"({"prot": 6000})", "unknown key \"prot\""},
      {R"({"port": "six"})", "\"port\" must be a whole number"},
      {R"({"redis": "localhost"})", "\"redis\" must be \"HOST:PORT\""},
      {R"({"publicAddress": "10.0.0.5:99999"})", "\"publicAddress\" has a port outside 1..65535"},
      {R"({"httpPort": 70000})", "\"httpPort\" must be a port number"},
      {R"({"nodeHeartbeatMs": 3000, "nodeTtlMs": 3000})", "\"nodeHeartbeatMs\" (3000) must be shorter than \"nodeTtlMs\""},
      {R"({"redis": "127.0.0.1:6379", "bindAddress": "0.0.0.0"})", "\"publicAddress\" must be set with \"redis\""},
      {R"({"port": 6000,)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const Checked bad = checkConfig(c.settings);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find(c.error), std::string::npos) << bad.err;
  }
}

TEST_F(OpsTest, LogLinesAreKeyValuePairsOrJsonObjects) {
  auto& text = startNode();
  auto& json = startNode({"--log-format", "json"});
  connect("Ann", text);
  connect("Bob", json);
  // Both nodes are stopped before their logs are read, so the files are no longer growing.
  text.stop();
  json.stop();

  // ts=2026-01-02T03:04:05.678Z level=info logger=NAME msg="..."
  auto message = [](const std::string& l) -> std::optional<std::string> {
    // The timestamp has a fixed width: 3 characters of ts= and 24 of time put Z at index 26 and "
    // level=" at 27. Testing level first also guarantees that l[26] exists, and an empty line
    // fails on ts= before l.back() is reached.
    const size_t level = l.find(" level="), logger = l.find(" logger="), msg = l.find(" msg=\"");
    if (l.rfind("ts=", 0) != 0 || level != 27 || l[26] != 'Z' || logger == std::string::npos ||
        msg == std::string::npos || l.back() != '"' || !(level < logger && logger < msg)) {
      return std::nullopt;
    }
    // Skips the 6 characters up to and including the opening quote and drops the closing one: with
    // msg at 60 and a size of 69, substr(66, 2) is left.
    return l.substr(msg + 6, l.size() - msg - 7);
  };
  std::istringstream textLines(logText(0));
  std::string line;
  int lines = 0;
  bool listening = false;
  while (std::getline(textLines, line)) {
    const auto said = message(line);
    ASSERT_TRUE(said) << line;
    listening |= said->find("serving UDP on 127.0.0.1:" + std::to_string(text.port())) != std::string::npos;
    ++lines;
  }
  EXPECT_GT(lines, 2);
  EXPECT_TRUE(listening) << logText(0);

  std::istringstream jsonLines(logText(1));
  lines = 0;
  listening = false;
  while (std::getline(jsonLines, line)) {
    // With exceptions off, broken JSON gives a discarded value that is not an object, so the
    // assertion can print the line.
    const auto entry = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(entry.is_object()) << line;
    for (const char* key : {"ts", "level", "logger", "msg"}) ASSERT_TRUE(entry[key].is_string()) << key << ": " << line;
    listening |= entry["msg"].get<std::string>().find("serving UDP on") != std::string::npos;
    ++lines;
  }
  EXPECT_GT(lines, 2);
  EXPECT_TRUE(listening) << logText(1);
}

}  // namespace
}  // namespace quelmo::testing
