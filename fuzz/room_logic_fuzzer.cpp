// A stateful fuzzer of the room service's lobby and room logic, without the transport: the input is a
// script of requests from several sessions (enter, leave, join random, create, join by name,
// join-or-create, leave room, instantiate, destroy, state, calls, renames, view blocks), each sent as
// the decoder would hand it over. After every step the bookkeeping must hold (checkInvariants: at most
// a room's capacity, one master who is the lowest member, no object without an owner, budgets kept,
// directory and rooms agreeing), every message the service sends must decode, and when every session
// has gone nothing may be left.
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "protocol/message_codec.h"
#include "server/in_memory_room_directory.h"
#include "server/lobby_service.h"

namespace {

using namespace quelmo;
using namespace quelmo::protocol;
using server::SessionId;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "room logic: %s\n", what.c_str());
  std::abort();
}

// The bytes of the script, read as small numbers; past the end everything reads 0.
class Script {
 public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Checks and remembers what the service sends: view id blocks granted to each session and the views of
// instantiated objects, so the script can use real ids as well as made-up ones.
class Outbox final : public server::RoomOutbox {
 public:
  void deliver(std::span<const SessionId> to, Channel, std::span<const uint8_t> bytes) override {
    auto decoded = decodeServerMessage(bytes);
    if (!decoded.ok()) fail("the service sent a message its clients cannot read: " + decoded.error());
    const Message& m = decoded.value();
    for (SessionId id : to) {
      if (const auto* joined = std::get_if<RoomJoined>(&m)) {
        nextId[id] = joined->viewBlockFirst;
        blockEnd[id] = joined->viewBlockFirst + joined->viewBlockCount;
      } else if (const auto* granted = std::get_if<ViewBlockGranted>(&m)) {
        if (nextId[id] >= blockEnd[id]) nextId[id] = granted->first;
        blockEnd[id] = granted->first + granted->count;
      }
    }
    if (const auto* inst = std::get_if<Instantiate>(&m)) {
      for (uint32_t v : inst->viewIds) views.push_back(v);
    }
  }
  std::map<SessionId, uint32_t> nextId, blockEnd;
  std::vector<uint32_t> views;
};

server::ServerSettings tightSettings() {
  server::ServerSettings s;
  s.maxRooms = 3;
  s.maxPlayersPerRoom = 4;
  s.maxObjectsPerMember = 4;
  s.maxObjectsPerRoom = 10;
  s.maxBufferedCallsPerRoom = 8;
  s.viewBlockSize = 16;
  s.maxViewBlocksPerMember = 3;
  s.maxStoredBytesPerRoom = 6 * 1024;
  s.maxStoredBytesPerMember = 2 * 1024;
  return s;
}

const char* const kRooms[] = {"1", "22", "333"};
const char* const kOperations[] = {"Sendname", "setTime", "RPCGunFire"};
const char* const kPaths[] = {"VantroVehicles/Heli", "VantroVehicles/Car", "../escape"};

std::string text(Script& in, size_t longest) {
  return std::string(in.below(static_cast<uint32_t>(longest) + 1), static_cast<char>('a' + in.below(26)));
}

WireValue value(Script& in) {
  switch (in.below(4)) {
    case 0:
      return static_cast<int32_t>(in.next());
    case 1:
      return static_cast<float>(in.next()) * 0.5f;
    case 2:
      return text(in, kMaxValueStringBytes);
    default:
      return Vec3{1, 2, static_cast<float>(in.next())};
  }
}

uint32_t pickView(Script& in, const Outbox& out, SessionId id) {
  switch (in.below(4)) {
    case 0:
      return 1 + in.below(kSceneViewIdEnd - 1);  // a scene view
    case 1: {
      auto next = out.nextId.find(id);
      return next == out.nextId.end() ? 1000 + in.next() : next->second;
    }
    default:
      return out.views.empty() ? 1000 + in.next()
                               : out.views[in.below(static_cast<uint32_t>(out.views.size()))];
  }
}

// The request the script asks a session to send, or nothing for the session's own comings and goings.
std::optional<Message> request(Script& in, Outbox& out, SessionId id) {
  switch (in.below(13)) {
    case 0:
      return JoinLobby{};
    case 1:
      return JoinRandomRoom{};
    case 2:
      return CreateRoom{kRooms[in.below(3)], static_cast<uint8_t>(1 + in.below(5))};
    case 3:
      return JoinRoom{kRooms[in.below(3)]};
    case 4:
      return JoinOrCreateRoom{kRooms[in.below(3)], static_cast<uint8_t>(1 + in.below(5))};
    case 5:
      return LeaveRoom{};
    case 6: {
      Instantiate m;
      m.resourcePath = kPaths[in.below(3)];
      const uint32_t count = 1 + in.below(3);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = in.below(4) == 0 ? 1000 + in.next() : out.nextId[id]++;
        m.viewIds.push_back(v == 0 ? 1 : v);
      }
      for (uint32_t i = in.below(4); i > 0; --i) m.data.push_back(value(in));
      return m;
    }
    case 7:
      return Destroy{0, pickView(in, out, id)};
    case 8:
      return DestroyOwned{};
    case 9: {
      Call m;
      m.viewId = pickView(in, out, id);
      m.operationName = kOperations[in.below(3)];
      m.target = static_cast<CallTarget>(in.below(3));
      m.flags = static_cast<uint8_t>(in.below(16));
      m.masterSwitch = in.below(4);
      for (uint32_t i = in.below(3); i > 0; --i) m.args.push_back(value(in));
      return m;
    }
    case 10: {
      StateBatch m;
      m.reliable = in.below(2) == 0;
      for (uint32_t e = 1 + in.below(3); e > 0; --e) {
        StateEntry entry;
        entry.viewId = pickView(in, out, id);
        entry.slotCount = static_cast<uint8_t>(1 + in.below(8));
        entry.mask = (1u << entry.slotCount) - 1;
        if (in.below(2) == 0) entry.mask &= in.next();
        for (uint8_t slot = 0; slot < entry.slotCount; ++slot) {
          if (entry.mask & (1u << slot)) entry.values.push_back(value(in));
        }
        m.entries.push_back(std::move(entry));
      }
      return m;
    }
    case 11:
      return SetPlayerName{text(in, 12)};
    default:
      return ViewBlockRequest{};
  }
}

void check(const server::LobbyService& lobbies) {
  if (std::string problem = lobbies.checkInvariants(); !problem.empty()) fail(problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto log = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
  const server::ServerSettings settings = tightSettings();
  server::InMemoryRoomDirectory directory(settings.maxRooms);
  Outbox out;
  server::LobbyService lobbies(settings, directory, out, *log);
  constexpr SessionId kSessions = 6;
  Script in(data, size);
  for (int step = 0; step < 400 && in.more(); ++step) {
    const SessionId id = 1 + in.below(kSessions);
    const uint32_t what = in.below(8);
    if (what == 0) {
      if (!lobbies.contains(id)) {
        lobbies.enter(id, server::LobbyKey{"fuzz", in.below(4) == 0 ? "2" : "1"}, "p" + std::to_string(id));
      }
    } else if (what == 1) {
      lobbies.remove(id);
      out.nextId.erase(id);
    } else if (lobbies.contains(id)) {
      auto m = request(in, out, id);
      if (!m) continue;
      // As the transport would hand it over: only what decodes reaches the service.
      auto bytes = encodeMessage(*m);
      if (!bytes.ok()) continue;
      auto decoded = decodeClientMessage(bytes.value());
      if (!decoded.ok()) continue;
      (void)lobbies.handle(id, std::move(decoded).value());
    }
    check(lobbies);
    if (step % 16 == 0) lobbies.publishStats();
  }
  for (SessionId id = 1; id <= kSessions; ++id) {
    lobbies.remove(id);
    check(lobbies);
  }
  if (lobbies.roomCount() != 0) fail("rooms are left after every session has gone");
  if (lobbies.storedBytes() != 0) fail("stored bytes are left after every session has gone");
  if (!directory.listRooms({"fuzz", "1"}, 64).empty() || !directory.listRooms({"fuzz", "2"}, 64).empty()) {
    fail("the directory lists rooms after every session has gone");
  }
  return 0;
}
