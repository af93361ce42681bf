/*
 * Turns JSON text into a ServerSettings and holds the rules its values must meet. A loaded file
 * goes as text to the parser, which starts from the struct's defaults and looks up each key in a
 * table of setters; a setter checks one value and writes it to its field. Setters return an empty
 * string for success and otherwise the end of an error sentence, which the parser completes with
 * the key's name. Rules that span several fields sit in settingsConflict, which the parser does
 * not call, so a caller has to run it on the finished settings.
 */
#include "server/server_settings.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quelmo::server {
namespace {

using Json = nlohmann::json;
using Apply = std::function<std::string(const Json&, ServerSettings&)>;

// Builds a setter for an unsigned field of any width. The upper bound comes from the field's own
// type, so changing that type in the struct also changes what the file may hold.
template <class T>
Apply unsignedField(T ServerSettings::*field, uint64_t minimum = 0) {
  return [field, minimum](const Json& v, ServerSettings& s) -> std::string {
    // Negative numbers and numbers written with a fraction, even 5.0, are not of this JSON kind
    // and stop here.
    if (!v.is_number_unsigned()) return "must be a whole number of 0 or more";
    auto n = v.get<uint64_t>();
    // Compared in 64 bits before the cast narrows the value: 65536 for a uint16_t is refused here,
    // where the cast alone would turn it into 0.
    if (n < minimum || n > std::numeric_limits<T>::max()) {
      return "must lie in " + std::to_string(minimum) + ".." + std::to_string(std::numeric_limits<T>::max());
    }
    s.*field = static_cast<T>(n);
    return "";
  };
}

Apply rateField(double ServerSettings::*field) {
  return [field](const Json& v, ServerSettings& s) -> std::string {
    // Whole numbers pass as well as fractions, so 30 and 0.5 are both accepted. Zero is refused,
    // so a rate cannot be used to switch something off.
    if (!v.is_number() || v.get<double>() <= 0) return "must be a number above 0";
    s.*field = v.get<double>();
    return "";
  };
}

// A "HOST:PORT" text; the empty string too (none).
Apply hostPortField(std::string ServerSettings::*field) {
  return [field](const Json& v, ServerSettings& s) -> std::string {
    if (!v.is_string()) return "must be a string \"HOST:PORT\"";
    const std::string text = v.get<std::string>();
    // Parsing serves only as a check here. The field keeps the text as written, and whoever needs
    // host and port apart has to parse it again.
    if (!text.empty()) {
      if (auto parsed = parseHostPort(text); !parsed.ok()) return parsed.error();
    }
    s.*field = text;
    return "";
  };
}

const std::map<std::string, Apply>& fields() {
  // Built once, on the first call, and only read afterwards. A key missing from this table is
  // rejected as unknown, so a new setting needs an entry here as well as its field.
  static const std::map<std::string, Apply> kFields = {
      {"bindAddress",
       [](const Json& v, ServerSettings& s) -> std::string {
         if (!v.is_string()) return "must be a string";
         s.bindAddress = v.get<std::string>();
         return "";
       }},
      {"port", unsignedField(&ServerSettings::port)},
      {"appIds",
       [](const Json& v, ServerSettings& s) -> std::string {
         if (!v.is_array()) return "must be a list of strings";
         s.appIds.clear();
         for (const Json& id : v) {
           // A bad element leaves the list half filled, which does no harm because the parser
           // returns no settings after a failure.
           if (!id.is_string() || id.get<std::string>().empty()) return "must be a list of non-empty strings";
           s.appIds.push_back(id.get<std::string>());
         }
         return "";
       }},
      {"maxPeers", unsignedField(&ServerSettings::maxPeers, 1)},
      {"maxPlayers", unsignedField(&ServerSettings::maxPlayers, 1)},
      {"maxPeersPerAddress", unsignedField(&ServerSettings::maxPeersPerAddress, 1)},
      {"connectsPerSecondPerAddress", rateField(&ServerSettings::connectsPerSecondPerAddress)},
      {"admissionsPerTurn", unsignedField(&ServerSettings::admissionsPerTurn, 1)},
      {"maxMessageBytes", unsignedField(&ServerSettings::maxMessageBytes, 64)},
      {"maxWaitingBytes", unsignedField(&ServerSettings::maxWaitingBytes, 1024)},
      {"maxBacklogPackets", unsignedField(&ServerSettings::maxBacklogPackets, 16)},
      {"socketBufferBytes", unsignedField(&ServerSettings::socketBufferBytes, 64 * 1024)},
      {"maxRooms", unsignedField(&ServerSettings::maxRooms, 1)},
      {"maxPlayersPerRoom", unsignedField(&ServerSettings::maxPlayersPerRoom, 1)},
      {"maxObjectsPerMember", unsignedField(&ServerSettings::maxObjectsPerMember, 1)},
      {"maxObjectsPerRoom", unsignedField(&ServerSettings::maxObjectsPerRoom, 1)},
      {"maxBufferedCallsPerRoom", unsignedField(&ServerSettings::maxBufferedCallsPerRoom, 1)},
      {"viewBlockSize", unsignedField(&ServerSettings::viewBlockSize, 16)},
      {"maxViewBlocksPerMember", unsignedField(&ServerSettings::maxViewBlocksPerMember, 1)},
      {"maxStoredBytesPerRoom", unsignedField(&ServerSettings::maxStoredBytesPerRoom, 1024)},
      {"maxStoredBytesPerMember", unsignedField(&ServerSettings::maxStoredBytesPerMember, 1024)},
      {"callsPerSecond", rateField(&ServerSettings::callsPerSecond)},
      {"statesPerSecond", rateField(&ServerSettings::statesPerSecond)},
      {"requestsPerSecond", rateField(&ServerSettings::requestsPerSecond)},
      {"pingsPerSecond", rateField(&ServerSettings::pingsPerSecond)},
      {"floodViolationsPerSecond", unsignedField(&ServerSettings::floodViolationsPerSecond, 1)},
      {"handshakeTimeoutMs", unsignedField(&ServerSettings::handshakeTimeoutMs, 100)},
      {"helloTimeoutMs", unsignedField(&ServerSettings::helloTimeoutMs, 100)},
      {"peerTimeoutMs", unsignedField(&ServerSettings::peerTimeoutMs, 100)},
      {"statsIntervalMs", unsignedField(&ServerSettings::statsIntervalMs, 10)},
      {"loopTurnMicros", unsignedField(&ServerSettings::loopTurnMicros)},
      {"redis", hostPortField(&ServerSettings::redis)},
      {"publicAddress", hostPortField(&ServerSettings::publicAddress)},
      {"nodeHeartbeatMs", unsignedField(&ServerSettings::nodeHeartbeatMs, 50)},
      {"nodeTtlMs", unsignedField(&ServerSettings::nodeTtlMs, 100)},
      {"httpPort",
       [](const Json& v, ServerSettings& s) -> std::string {
         // unsignedField cannot serve here, because -1 is a valid value and that helper refuses
         // negative numbers.
         if (!v.is_number_integer() || v.get<int64_t>() < -1 || v.get<int64_t>() > 65535) {
           return "must be a port number in 0..65535, or -1 for none";
         }
         s.httpPort = v.get<int>();
         return "";
       }},
  };
  return kFields;
}

}  // namespace

protocol::Result<std::pair<std::string, uint16_t>> parseHostPort(std::string_view text) {
  using R = protocol::Result<std::pair<std::string, uint16_t>>;
  // The last colon separates the port, so a host may contain colons itself: "::1:5055" gives "::1"
  // and 5055. The host is not checked beyond being non-empty.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return R::failure("must be \"HOST:PORT\", not \"" + std::string(text) + "\"");
  }
  const std::string_view digits = text.substr(colon + 1);
  unsigned port = 0;
  // At most five digits keeps the sum below at 99999 or less, so it cannot wrap round to a port
  // that looks valid.
  if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return R::failure("must end in a port number: \"" + std::string(text) + "\"");
  }
  for (char c : digits) port = port * 10 + static_cast<unsigned>(c - '0');
  // Five digits can still be too large, as in 70000. Port 0 is refused too, though the "port"
  // setting allows it: this text names an endpoint to reach, not one to pick.
  if (port == 0 || port > 65535) return R::failure("has a port outside 1..65535: \"" + std::string(text) + "\"");
  return std::pair<std::string, uint16_t>{std::string(text.substr(0, colon)), static_cast<uint16_t>(port)};
}

std::string settingsConflict(const ServerSettings& s) {
  // Equal values conflict too, since an entry would then expire just as its renewal falls due. The
  // defaults, 1000 and 3000, pass.
  if (s.nodeHeartbeatMs >= s.nodeTtlMs) {
    return "server settings: \"nodeHeartbeatMs\" (" + std::to_string(s.nodeHeartbeatMs) +
           ") must be shorter than \"nodeTtlMs\" (" + std::to_string(s.nodeTtlMs) + ")";
  }
  // A wildcard bind address listens on every interface but gives other nodes nothing to connect
  // to, so a shared directory then needs an explicit public address.
  if (!s.redis.empty() && s.publicAddress.empty() && (s.bindAddress == "0.0.0.0" || s.bindAddress.empty())) {
    return "server settings: \"publicAddress\" must be set with \"redis\" when \"bindAddress\" is " +
           (s.bindAddress.empty() ? std::string("empty") : s.bindAddress);
  }
  return "";
}

protocol::Result<ServerSettings> parseServerSettings(const std::string& text) {
  using R = protocol::Result<ServerSettings>;
  // The last argument turns exceptions off, so malformed text comes back as a discarded value,
  // tested next.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) return R::failure("server settings: not valid JSON");
  if (!json.is_object()) return R::failure("server settings: must be a JSON object");
  ServerSettings settings;
  for (const auto& [key, value] : json.items()) {
    auto field = fields().find(key);
    if (field == fields().end()) return R::failure("server settings: unknown key \"" + key + "\"");
    // The setter writes straight into settings, and the first problem ends the parse. A port of
    // 70000 reads: server settings: "port" must lie in 0..65535.
    if (std::string problem = field->second(value, settings); !problem.empty()) {
      return R::failure("server settings: \"" + key + "\" " + problem);
    }
  }
  return settings;
}

protocol::Result<ServerSettings> loadServerSettings(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return protocol::Result<ServerSettings>::failure("server settings: cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  auto settings = parseServerSettings(text.str());
  // Puts the path before the parser's message. An empty file opens fine and fails here as invalid
  // JSON.
  if (!settings.ok())
    return protocol::Result<ServerSettings>::failure(file.string() + ": " + settings.error());
  return settings;
}

}  // namespace quelmo::server
