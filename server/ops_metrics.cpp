/*
 * Keeps latency histograms and turns one OpsSnapshot into the two text bodies that operators read.
 * Samples enter through Histogram::add, which puts each into a single bucket; the running totals
 * Prometheus expects are formed only when the text is rendered. Both render functions read nothing
 * but the snapshot passed in and keep no state between calls, so whoever fills the snapshot
 * decides how fresh the numbers are.
 */
#include "server/ops_metrics.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace quelmo::server {

// A value is counted in the first bucket whose bound is not below it, so the bounds must be in
// ascending order. With the join bounds, 0.003 passes 0.0005, 0.001 and 0.0025 and stops at 0.005,
// index 3. A value equal to a bound belongs to that bound's bucket.
void Histogram::add(double value) {
  size_t bucket = 0;
  while (bucket < bounds_.size() && value > bounds_[bucket]) ++bucket;
  // Past the last bound the index equals bounds_.size(), which is valid because counts_ has one
  // entry more.
  ++counts_[bucket];
  sum_ += value;
  ++count_;
}

Histogram joinLatencyHistogram() {
  return Histogram({0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5});
}

// Bounds are in seconds, from 50 microseconds to 100 milliseconds; a longer turn falls into the
// extra last bucket.
Histogram loopTimeHistogram() {
  return Histogram({0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1});
}

std::string renderStatusJson(const OpsSnapshot& s) {
  // Made an array up front, so a node without rooms reports [] and not null.
  nlohmann::json rooms = nlohmann::json::array();
  for (const auto& [name, members] : s.rooms) rooms.push_back({{"room", name}, {"players", members}});
  nlohmann::json status = {
      {"node", s.node},
      {"version", s.version},
      {"uptimeSeconds", s.uptimeSeconds},
      {"peers", s.peers},
      {"players", s.players},
      {"playersOnService", s.playersOnService},
      {"rooms", s.rooms.size()},
      {"roomCounts", rooms},
      {"redis", s.redis.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.redis)},
      {"directoryReachable", s.directoryReachable},
  };
  return status.dump() + "\n";
}

namespace {

// Label values escape backslash, quote and line break.
std::string labelValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    // A raw line break would end the sample line, so it is written as a backslash and the letter
    // n.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

void metric(std::ostringstream& out, const char* name, const char* type, const char* help, double value) {
  out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n' << name << ' ' << value << '\n';
}

void histogram(std::ostringstream& out, const char* name, const char* help, const Histogram& h) {
  out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " histogram\n";
  // Stored counts of 2, 1 and 4 for the bounds 0.1 and 0.5 are written as 2 and 3, then 7 under
  // +Inf.
  uint64_t cumulative = 0;
  for (size_t i = 0; i < h.bounds().size(); ++i) {
    cumulative += h.counts()[i];
    out << name << "_bucket{le=\"" << h.bounds()[i] << "\"} " << cumulative << '\n';
  }
  out << name << "_bucket{le=\"+Inf\"} " << h.count() << '\n';
  out << name << "_sum " << h.sum() << '\n' << name << "_count " << h.count() << '\n';
}

}  // namespace

std::string renderMetrics(const OpsSnapshot& s) {
  std::ostringstream out;
  // The default of six digits would print 1234567 as 1.23457e+06; ten digits keep whole numbers up
  // to 9999999999 exact.
  out.precision(10);
  metric(out, "quelmo_up", "gauge", "1 while the node serves.", 1);
  metric(out, "quelmo_uptime_seconds", "gauge", "Seconds since the node started.", s.uptimeSeconds);
  metric(out, "quelmo_peers", "gauge", "Transport connections, handshakes included.", static_cast<double>(s.peers));
  metric(out, "quelmo_players", "gauge", "Connected players that said hello.", static_cast<double>(s.players));
  metric(out, "quelmo_rooms", "gauge", "Rooms hosted by this node.", static_cast<double>(s.rooms.size()));
  metric(out, "quelmo_players_on_service", "gauge", "Players on every node of the service.",
         static_cast<double>(s.playersOnService));
  metric(out, "quelmo_directory_reachable", "gauge", "1 when the shared room directory answers.",
         s.directoryReachable ? 1 : 0);
  metric(out, "quelmo_datagrams_in_total", "counter", "UDP datagrams received.", static_cast<double>(s.datagramsIn));
  metric(out, "quelmo_datagrams_out_total", "counter", "UDP datagrams sent.", static_cast<double>(s.datagramsOut));
  metric(out, "quelmo_bytes_in_total", "counter", "UDP payload bytes received.", static_cast<double>(s.bytesIn));
  metric(out, "quelmo_bytes_out_total", "counter", "UDP payload bytes sent.", static_cast<double>(s.bytesOut));
  metric(out, "quelmo_messages_in_total", "counter", "Messages received from clients.",
         static_cast<double>(s.stats.messagesIn));
  metric(out, "quelmo_messages_out_total", "counter", "Messages sent, one per recipient.",
         static_cast<double>(s.stats.packetsOut));
  metric(out, "quelmo_connects_total", "counter", "Connections established.", static_cast<double>(s.stats.connects));
  metric(out, "quelmo_flood_disconnects_total", "counter", "Peers disconnected for flooding.",
         static_cast<double>(s.stats.floodDisconnects));
  metric(out, "quelmo_backlog_disconnects_total", "counter", "Peers disconnected for a send backlog.",
         static_cast<double>(s.stats.backlogDisconnects));
  // The header is written once for the whole family, ahead of its samples, because metric() would
  // repeat it for each reason. With nothing refused yet, the header stands alone.
  out << "# HELP quelmo_refused_messages_total Client messages refused or dropped, by reason.\n"
         "# TYPE quelmo_refused_messages_total counter\n";
  for (const auto& [reason, count] : s.refused) {
    out << "quelmo_refused_messages_total{reason=\"" << labelValue(reason) << "\"} " << count << '\n';
  }
  histogram(out, "quelmo_join_seconds", "Seconds from a join request to its answer.", s.joinSeconds);
  histogram(out, "quelmo_loop_seconds", "Seconds of work in one turn of the event loop.", s.loopSeconds);
  return out.str();
}

}  // namespace quelmo::server
