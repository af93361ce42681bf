#include "bench/loadtest/load_bot.h"

#include <chrono>

namespace quelmo::loadtest {

using namespace net;

int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

LoadBot::LoadBot(int id, LoadRun& run)
    : id_(id),
      room_(id / run.players),
      index_(id % run.players),
      run_(run),
      seen_(static_cast<size_t>(run.players) * static_cast<size_t>(run.maxCalls), 0) {
  connection_.setSendRate(0);  // every poll: the run measures the relay, not the batching
  connection_.setStreamRate(10);
  (void)connection_.setPlayerName("bot" + std::to_string(id));
}

protocol::Status LoadBot::connect() {
  ConnectSettings settings;
  settings.host = run_.host;
  settings.port = run_.port;
  settings.appId = "quelmo-loadtest";
  settings.gameVersion = "load";
  settings.timeoutMs = 15000;
  return connection_.connect(settings);
}

void LoadBot::step(int64_t now, std::vector<int64_t>& latencies) {
  connection_.poll();
  const std::string roomName = "load-" + std::to_string(room_);
  while (auto event = connection_.nextEvent()) {
    if (auto* call = std::get_if<CallReceived>(&*event)) {
      const int sender = std::get<int32_t>(call->args.at(0));
      const int seq = std::get<int32_t>(call->args.at(1));
      if (seq < 0 || seq >= run_.maxCalls) continue;
      uint8_t& times = seen_[static_cast<size_t>(sender % run_.players) * static_cast<size_t>(run_.maxCalls) +
                             static_cast<size_t>(seq)];
      if (++times == 1) {
        ++unique_;
        const int64_t sent = run_.sendTimes[static_cast<size_t>(sender) * static_cast<size_t>(run_.maxCalls) +
                                            static_cast<size_t>(seq)]
                                 .load(std::memory_order_acquire);
        if (sent != 0) latencies.push_back(steadyMicros() - sent);
      } else {
        ++duplicates_;
      }
    } else if (std::holds_alternative<ObjectInstantiated>(*event)) {
      ++othersSeen_;
    } else if (std::holds_alternative<RoomJoined>(*event)) {
      if (index_ == 0) run_.roomCreated[static_cast<size_t>(room_)].store(true);
      auto ids = connection_.instantiate("LoadTest/Bot", {}, {});
      if (ids.ok()) view_ = ids.value()[0];
    } else if (std::holds_alternative<JoinFailed>(*event)) {
      requested_ = false;  // the room was not there yet: ask again
    } else if (std::holds_alternative<Disconnected>(*event)) {
      failed_ = true;
    }
  }
  if (connection_.state() == ConnectionState::JoinedLobby && !requested_) {
    if (index_ == 0) {
      requested_ = connection_.createRoom(roomName, static_cast<uint8_t>(run_.players)).ok();
    } else if (run_.roomCreated[static_cast<size_t>(room_)].load()) {
      requested_ = connection_.joinRoom(roomName).ok();
    }
  }
  if (!connection_.inRoom() || view_ == 0) return;
  if (!ready_ && othersSeen_ == run_.players - 1) {
    ready_ = true;
    run_.ready.fetch_add(1);
  }
  if (connection_.streamTickDue()) {
    const auto t = static_cast<float>(now % 1'000'000) * 1e-6f;
    (void)connection_.writeState(view_,
                                 {protocol::Vec3{t, 1, static_cast<float>(id_)}, protocol::Quat{0, 0, 0, 1}});
  }
  const int64_t start = run_.measureStart.load(std::memory_order_acquire);
  if (start == 0 || run_.sendingOver.load()) return;
  // Spread the bots' calls over the second.
  const int64_t due =
      start + (static_cast<int64_t>(id_) * 7919 % 1'000'000) + int64_t{callsSent_} * 1'000'000;
  if (now >= due && callsSent_ < run_.maxCalls) {
    const size_t slot =
        static_cast<size_t>(id_) * static_cast<size_t>(run_.maxCalls) + static_cast<size_t>(callsSent_);
    run_.sendTimes[slot].store(steadyMicros(), std::memory_order_release);
    if (connection_.call(view_, "loadTick", CallTarget::Others, {int32_t{id_}, int32_t{callsSent_}}).ok()) {
      ++callsSent_;
      connection_.flush();
    }
  }
}

}  // namespace quelmo::loadtest
