/*
 * Plays the bots that load the room service: players that fill fixed rooms and call each other,
 * and newcomers that join any room. A driver alternates step, which polls, drains events and then
 * sends what is due, with nextWake, which says when to step again if the socket stays quiet.
 * Joining is a state machine spread over many steps, held back by flags that allow one outstanding
 * request. Bots meet only through LoadRun: room-created flags, send times, the phase marks and the
 * ready and settled counts.
 */
#include "bench/loadtest/load_bot.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace quelmo::loadtest {

using namespace net;

int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The last part stays within 1 to 250: bot 2005 is in group 250, so network 1 gives 127.1.1.1.
std::string sourceAddress(int network, int bot) {
  const int group = bot / 8;
  return "127." + std::to_string(network) + "." + std::to_string(group / 250) + "." +
         std::to_string(group % 250 + 1);
}

namespace {

constexpr int64_t kJoiningMicros = 10'000;  // connecting, joining: answers come by the socket, this is for resends
constexpr int64_t kLongestMicros = 100'000;  // the transport's resends and pings wait no longer than this
constexpr int64_t kOutMicros = 1'000'000;    // disconnected for good

ConnectSettings settingsFor(const LoadRun& run, std::string bindAddress) {
  ConnectSettings settings;
  settings.host = run.host;
  settings.port = run.port;
  settings.appId = "quelmo-loadtest";
  settings.gameVersion = "load";
  settings.timeoutMs = 15000;
  settings.joinTimeoutMs = 15000;
  // Only on loopback can the bots pick their source address; elsewhere they share the machine's.
  if (run.host.rfind("127.", 0) == 0) settings.bindAddress = std::move(bindAddress);
  return settings;
}

}  // namespace

// Ids run room by room: with 8 players, bot 19 is index 3 of room 2. The process id in the room
// name keeps concurrent runs on one machine apart, while all bots of a room still derive the same
// name.
LoadBot::LoadBot(int id, LoadRun& run)
    : id_(id),
      room_(id / run.players),
      index_(id % run.players),
      run_(run),
      roomName_("load-" + std::to_string(getpid()) + "-" + std::to_string(room_)),
      seen_(static_cast<size_t>(run.players) * static_cast<size_t>(run.maxCalls), 0) {
  connection_.setSendRate(0);  // every poll: the run measures the relay, not the batching
  connection_.setStreamRate(10);
  (void)connection_.setPlayerName("bot" + std::to_string(id));
}

// With 4 nodes, index 3 of room 2 connects to nodePorts[(2 + 3) % 4], the second port.
protocol::Status LoadBot::connect() {
  ConnectSettings settings = settingsFor(run_, sourceAddress(1, id_));
  if (!run_.nodePorts.empty()) {
    settings.port = run_.nodePorts[static_cast<size_t>(room_ + index_) % run_.nodePorts.size()];
  }
  return connection_.connect(settings);
}

void LoadBot::step(int64_t now, std::vector<LatencySample>& latencies) {
  connection_.poll();
  while (auto event = connection_.nextEvent()) {
    if (auto* call = std::get_if<CallReceived>(&*event)) {
      const int sender = std::get<int32_t>(call->args.at(0));
      const int seq = std::get<int32_t>(call->args.at(1));
      // Checked before indexing; a call dropped here counts neither as received nor as duplicate.
      if (seq < 0 || seq >= run_.maxCalls) continue;
      // The table covers this room only, so the sender's id is reduced to its index, whereas
      // sendTimes below takes the full id. With 8 players and 65 calls, sender 19's call 4 is
      // seen_[3 * 65 + 4] but sendTimes[19 * 65 + 4].
      uint8_t& times = seen_[static_cast<size_t>(sender % run_.players) * static_cast<size_t>(run_.maxCalls) +
                             static_cast<size_t>(seq)];
      if (++times == 1) {
        ++unique_;
        const int64_t sent = run_.sendTimes[static_cast<size_t>(sender) * static_cast<size_t>(run_.maxCalls) +
                                            static_cast<size_t>(seq)]
                                 .load(std::memory_order_acquire);
        if (sent != 0) {
          // Read afresh, because now was taken before the poll and is shared by all bots stepped
          // in the same round.
          const int64_t at = steadyMicros();
          latencies.push_back({at, at - sent, room_});
        }
      } else {
        ++duplicates_;
      }
    } else if (std::holds_alternative<ObjectInstantiated>(*event)) {
      ++othersSeen_;
    } else if (std::holds_alternative<RoomJoined>(*event)) {
      // Set only once the creator is inside, so the others do not ask for a room that was never
      // made.
      if (index_ == 0) run_.roomCreated[static_cast<size_t>(room_)].store(true);
      auto ids = connection_.instantiate("LoadTest/Bot", {}, {});
      if (ids.ok()) view_ = ids.value()[0];
    } else if (std::holds_alternative<JoinFailed>(*event)) {
      requested_ = false;  // the room was not there yet: ask again
    } else if (auto* gone = std::get_if<Disconnected>(&*event)) {
      failed_ = true;
      full_ = gone->reason == DisconnectReason::ServerFull;
      // Uses the state saved at the end of the previous step, since the poll that brought this
      // event may already have changed the current one.
      lost_ = std::string(disconnectReasonName(gone->reason)) + " (" + connection_.lastProblem().reason +
              ") while " + std::string(connectionStateName(stateBefore_));
    }
  }
  stateBefore_ = connection_.state();
  // A request that could not be issued leaves requested_ false, so the next step tries again.
  if (connection_.state() == ConnectionState::JoinedLobby && !requested_) {
    if (index_ == 0) {
      requested_ = connection_.createRoom(roomName_, static_cast<uint8_t>(run_.players)).ok();
    } else if (run_.roomCreated[static_cast<size_t>(room_)].load()) {
      requested_ = connection_.joinRoom(roomName_).ok();
    }
  }
  if (!connection_.inRoom() || view_ == 0) return;
  // With 8 players this waits for 7 foreign objects; ready_ keeps the bot from being counted twice
  // in the shared total.
  if (!ready_ && othersSeen_ == run_.players - 1) {
    ready_ = true;
    run_.ready.fetch_add(1);
  }
  // Comes before the measuring checks below, so states also flow before the window opens and after
  // calls end.
  if (connection_.streamTickDue()) {
    const auto t = static_cast<float>(now % 1'000'000) * 1e-6f;
    (void)connection_.writeState(view_,
                                 {protocol::Vec3{t, 1, static_cast<float>(id_)}, protocol::Quat{0, 0, 0, 1}});
    // Out in the tick's instant, with the room's other states, not at whatever wakes this bot next.
    connection_.flush();
  }
  const int64_t start = run_.measureStart.load(std::memory_order_acquire);
  if (start == 0 || run_.sendingOver.load()) return;
  if (now >= callDue(start) && callsSent_ < run_.maxCalls) {
    const size_t slot =
        static_cast<size_t>(id_) * static_cast<size_t>(run_.maxCalls) + static_cast<size_t>(callsSent_);
    // Stamped before the call leaves, so a receiver finds the time in place. If the call is
    // refused, callsSent_ stays put and the retry overwrites this slot.
    run_.sendTimes[slot].store(steadyMicros(), std::memory_order_release);
    if (connection_.call(view_, "loadTick", CallTarget::Others, {int32_t{id_}, int32_t{callsSent_}}).ok()) {
      ++callsSent_;
      connection_.flush();
    }
  }
}

// Spread the bots' calls over the second.
int64_t LoadBot::callDue(int64_t start) const {
  // Bot 200 gets offset 200 * 7919 % 1,000,000 = 583,800, so its third call is due 2,583,800
  // microseconds after start.
  return start + (static_cast<int64_t>(id_) * 7919 % 1'000'000) + int64_t{callsSent_} * 1'000'000;
}

int64_t LoadBot::nextWake(int64_t now) {
  if (failed_) return now + kOutMicros;
  if (!connection_.inRoom() || view_ == 0) return now + kJoiningMicros;
  int64_t wake = std::min(connection_.nextStreamTickMicros(), now + kLongestMicros);
  const int64_t start = run_.measureStart.load(std::memory_order_acquire);
  // A call already overdue pulls the wake into the past; the clamp below then makes it one
  // microsecond ahead, and a late bot catches up one call per step.
  if (start != 0 && !run_.sendingOver.load() && callsSent_ < run_.maxCalls) wake = std::min(wake, callDue(start));
  return std::max(wake, now + 1);  // never again in the round that stepped it
}

BurstBot::BurstBot(int id, LoadRun& run) : id_(id), run_(run) {
  connection_.setSendRate(0);
  (void)connection_.setPlayerName("newcomer" + std::to_string(id));
}

protocol::Status BurstBot::connect() {
  // Network 2 keeps the newcomers' source addresses apart from those of the room bots.
  return connection_.connect(settingsFor(run_, sourceAddress(2, id_)));
}

std::string BurstBot::outcome() const {
  if (failed_) return "disconnected: " + std::string(protocol::disconnectReasonName(reason_));
  return std::string(connection_.stateName());
}

void BurstBot::step(int64_t, std::vector<LatencySample>&) {
  connection_.poll();
  while (auto event = connection_.nextEvent()) {
    if (auto* gone = std::get_if<Disconnected>(&*event)) {
      failed_ = true;
      reason_ = gone->reason;
      full_ = gone->reason == DisconnectReason::ServerFull;
    } else if (std::holds_alternative<RandomJoinFailed>(*event) && !connection_.inRoom()) {
      // Clearing the flag lets the check below ask again, in this same step if the bot is back in
      // the lobby.
      requested_ = false;
    }
  }
  if (connection_.state() == ConnectionState::JoinedLobby && !requested_) {
    requested_ =
        connection_.joinRandomOrCreateRoom("burst-" + std::to_string(getpid()) + "-" + std::to_string(id_), 8)
            .ok();
  }
  // Counted once even if it gets in and is disconnected later; the main thread waits for this
  // total to reach the burst size.
  if (!counted_ && (connection_.inRoom() || failed_)) {
    counted_ = true;
    run_.newcomersSettled.fetch_add(1);
  }
}

int64_t BurstBot::nextWake(int64_t now) {
  if (failed_) return now + kOutMicros;
  return now + (connection_.inRoom() ? kLongestMicros : kJoiningMicros);
}

}  // namespace quelmo::loadtest
