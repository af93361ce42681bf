#include "server/server_settings.h"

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

template <class T>
Apply unsignedField(T ServerSettings::*field, uint64_t minimum = 0) {
  return [field, minimum](const Json& v, ServerSettings& s) -> std::string {
    if (!v.is_number_unsigned()) return "must be a whole number of 0 or more";
    auto n = v.get<uint64_t>();
    if (n < minimum || n > std::numeric_limits<T>::max()) {
      return "must lie in " + std::to_string(minimum) + ".." + std::to_string(std::numeric_limits<T>::max());
    }
    s.*field = static_cast<T>(n);
    return "";
  };
}

Apply rateField(double ServerSettings::*field) {
  return [field](const Json& v, ServerSettings& s) -> std::string {
    if (!v.is_number() || v.get<double>() <= 0) return "must be a number above 0";
    s.*field = v.get<double>();
    return "";
  };
}

const std::map<std::string, Apply>& fields() {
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
      {"faults",
       [](const Json& v, ServerSettings& s) -> std::string {
         if (!v.is_string()) return "must be a string such as \"loss=5%,delay=100ms,jitter=20ms\"";
         auto parsed = net::parseFaultSettings(v.get<std::string>());
         if (!parsed.ok()) return "is wrong: " + parsed.error();
         s.faults = parsed.value();
         return "";
       }},
  };
  return kFields;
}

}  // namespace

protocol::Result<ServerSettings> parseServerSettings(const std::string& text) {
  using R = protocol::Result<ServerSettings>;
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) return R::failure("server settings: not valid JSON");
  if (!json.is_object()) return R::failure("server settings: must be a JSON object");
  ServerSettings settings;
  for (const auto& [key, value] : json.items()) {
    auto field = fields().find(key);
    if (field == fields().end()) return R::failure("server settings: unknown key \"" + key + "\"");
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
  if (!settings.ok())
    return protocol::Result<ServerSettings>::failure(file.string() + ": " + settings.error());
  return settings;
}

}  // namespace quelmo::server
