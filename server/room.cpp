#include "server/room.h"

#include <algorithm>

namespace quelmo::server {

using namespace protocol;

namespace {

// Resource paths name content inside the game's own folders: relative, no parent steps, no backslashes.
bool isSafeResourcePath(std::string_view path) {
  if (path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

Room::Room(std::string name, LobbyKey lobby, uint8_t maxPlayers, const ServerSettings& limits,
           RoomOutbox& outbox, spdlog::logger& log)
    : name_(std::move(name)),
      lobby_(std::move(lobby)),
      maxPlayers_(maxPlayers),
      limits_(limits),
      outbox_(outbox),
      log_(log) {}

uint32_t Room::join(SessionId session, std::string playerName) {
  const uint32_t actor = nextActor_++;
  Member& member = members_[actor];
  member.session = session;
  member.name = std::move(playerName);
  const auto block = grantBlock(member);
  if (master_ == 0) {
    master_ = actor;
    ++masterSwitch_;
  }

  RoomJoined joined;
  joined.roomName = name_;
  joined.maxPlayers = maxPlayers_;
  joined.localActor = actor;
  joined.masterActor = master_;
  joined.masterSwitch = masterSwitch_;
  for (const auto& [a, m] : members_) joined.members.push_back(protocol::Member{a, m.name});
  joined.viewBlockFirst = block.first;
  joined.viewBlockCount = block.second - block.first;
  sendTo(actor, joined);

  for (size_t i = 0; i < operationNames_.size(); ++i) {
    sendTo(actor, OperationName{static_cast<uint16_t>(i + 1), operationNames_[i]});
  }
  auto sendLastState = [&](uint32_t viewId, uint32_t owner) {
    auto state = states_.find(viewId);
    if (state == states_.end()) return;
    StateBatch batch;
    batch.sender = owner;
    batch.sendTimeMicros = state->second.sendTimeMicros;
    batch.reliable = true;
    StateEntry entry{viewId, state->second.slotCount, state->second.known, {}};
    for (uint8_t slot = 0; slot < state->second.slotCount; ++slot) {
      if (state->second.known & (1u << slot)) entry.values.push_back(state->second.slots[slot]);
    }
    batch.entries.push_back(std::move(entry));
    sendTo(actor, batch);
  };
  for (const auto& [viewId, state] : states_) {
    if (viewId < kSceneViewIdEnd) sendLastState(viewId, master_);
  }
  const SessionId newcomer[] = {session};
  for (const auto& [order, object] : objects_) {
    outbox_.deliver(newcomer, Channel::Room, object.instantiateBytes);
    for (uint32_t viewId : object.viewIds) sendLastState(viewId, object.owner);
  }
  for (const BufferedCall& call : buffered_) outbox_.deliver(newcomer, Channel::Room, call.bytes);

  const auto others = sessionsExcept(actor);
  send(others, PlayerEntered{actor, members_[actor].name});
  log_.info("room {}: actor {} joined ({} of {})", name_, actor, members_.size(), maxPlayers_);
  return actor;
}

void Room::leave(uint32_t actor) {
  auto it = members_.find(actor);
  if (it == members_.end()) return;
  std::vector<uint32_t> owned;
  for (const auto& [order, object] : objects_) {
    if (object.owner == actor) owned.push_back(object.viewIds.front());
  }
  for (uint32_t view : owned) destroyObject(view, actor, actor);
  buffered_.remove_if([actor](const BufferedCall& call) { return call.sender == actor; });
  members_.erase(it);
  send(sessionsExcept(0), PlayerLeft{actor});
  log_.info("room {}: actor {} left, {} objects destroyed", name_, actor, owned.size());
  if (master_ == actor) {
    master_ = members_.empty() ? 0 : members_.begin()->first;
    if (master_ != 0) {
      ++masterSwitch_;
      send(sessionsExcept(0), MasterSwitched{master_, masterSwitch_});
      log_.info("room {}: master is now actor {} (switch {})", name_, master_, masterSwitch_);
    }
  }
}

bool Room::handle(uint32_t actor, Message&& message) {
  if (!members_.contains(actor)) return false;
  switch (typeOf(message)) {
    case MessageType::Instantiate:
      return onInstantiate(actor, std::get<Instantiate>(std::move(message)));
    case MessageType::Destroy:
      return onDestroy(actor, std::get<Destroy>(message));
    case MessageType::DestroyOwned:
      return onDestroyOwned(actor);
    case MessageType::Call:
      return onCall(actor, std::get<Call>(std::move(message)));
    case MessageType::StateBatch:
      return onState(actor, std::get<StateBatch>(std::move(message)));
    case MessageType::SetPlayerName:
      return onRename(actor, std::get<SetPlayerName>(message));
    case MessageType::ViewBlockRequest:
      return onViewBlockRequest(actor);
    default:
      return refuse(actor, typeOf(message), RefusalCode::NotAllowedNow, 0, "not a room message");
  }
}

bool Room::onInstantiate(uint32_t actor, Instantiate&& m) {
  Member& member = members_[actor];
  if (member.objects >= limits_.maxObjectsPerMember || objects_.size() >= limits_.maxObjectsPerRoom) {
    return refuse(actor, m.kType, RefusalCode::TooManyObjects, m.viewIds.front(),
                  "too many networked objects");
  }
  if (!isSafeResourcePath(m.resourcePath)) {
    return refuse(actor, m.kType, RefusalCode::InvalidValue, m.viewIds.front(),
                  "resource path \"" + m.resourcePath + "\" is not a relative path inside the content");
  }
  uint32_t last = member.lastViewId;
  for (uint32_t id : m.viewIds) {
    if (!ownsViewId(member, id)) {
      return refuse(actor, m.kType, RefusalCode::ViewIdOutsideBlock, id,
                    "view id " + std::to_string(id) + " is outside the blocks granted to actor " +
                        std::to_string(actor));
    }
    if (id <= last) {
      return refuse(actor, m.kType, RefusalCode::ViewIdInUse, id,
                    "view id " + std::to_string(id) + " was used before (ids are never reused)");
    }
    last = id;
  }
  member.lastViewId = last;
  m.sender = actor;
  auto bytes = encodeMessage(m);
  if (!bytes.ok()) return refuse(actor, m.kType, RefusalCode::InvalidValue, m.viewIds.front(), bytes.error());
  const uint64_t order = nextObjectOrder_++;
  for (uint32_t id : m.viewIds) objectOfView_[id] = order;
  ++member.objects;
  NetObject& object = objects_[order];
  object.owner = actor;
  object.viewIds = std::move(m.viewIds);
  object.instantiateBytes = std::move(bytes).value();
  outbox_.deliver(sessionsExcept(actor), Channel::Room, object.instantiateBytes);
  log_.debug("room {}: actor {} instantiated {} as view {}", name_, actor, m.resourcePath,
             object.viewIds.front());
  return true;
}

bool Room::onDestroy(uint32_t actor, const Destroy& m) {
  auto found = objectOfView_.find(m.viewId);
  if (found == objectOfView_.end() || objects_.at(found->second).viewIds.front() != m.viewId) {
    // Not a violation: the object may have gone with its owner a moment ago.
    decline(actor, m.kType, RefusalCode::UnknownView, m.viewId,
            "no object has view " + std::to_string(m.viewId));
    return true;
  }
  if (uint32_t owner = objects_.at(found->second).owner; owner != actor) {
    return refuse(actor, m.kType, RefusalCode::NotOwner, m.viewId,
                  "view " + std::to_string(m.viewId) + " belongs to actor " + std::to_string(owner));
  }
  destroyObject(m.viewId, actor, actor);
  return true;
}

bool Room::onDestroyOwned(uint32_t actor) {
  std::vector<uint32_t> owned;
  for (const auto& [order, object] : objects_) {
    if (object.owner == actor) owned.push_back(object.viewIds.front());
  }
  for (uint32_t view : owned) destroyObject(view, actor, actor);
  return true;
}

bool Room::onCall(uint32_t actor, Call&& m) {
  const uint32_t owner = ownerOfView(m.viewId);
  if (owner == 0) {
    log_.debug("room {}: call from actor {} on unknown view {} dropped", name_, actor, m.viewId);
    return true;
  }
  if ((m.flags & call_flags::kOwnerOnly) && owner != actor) {
    return refuse(
        actor, m.kType, RefusalCode::NotOwner, m.viewId,
        "owner-only call on view " + std::to_string(m.viewId) + " of actor " + std::to_string(owner));
  }
  if (m.flags & call_flags::kMasterOnly) {
    // A master that has just lost its role, or a message sent before a switch, is stale, not hostile.
    if (actor != master_) {
      decline(actor, m.kType, RefusalCode::NotMaster, m.viewId,
              "master-only call from a member that is not master");
      return true;
    }
    if (m.masterSwitch != masterSwitch_) {
      decline(actor, m.kType, RefusalCode::StaleMaster, m.viewId,
              "master-only call sent under master switch " + std::to_string(m.masterSwitch) + ", now " +
                  std::to_string(masterSwitch_));
      return true;
    }
  }
  std::string operation;
  if (m.operationId != 0) {
    if (m.operationId > operationNames_.size()) {
      return refuse(actor, m.kType, RefusalCode::InvalidValue, m.viewId,
                    "operation id " + std::to_string(m.operationId) + " is not interned in this room");
    }
    operation = operationNames_[m.operationId - 1];
  } else {
    operation = m.operationName;
    if (uint16_t id = internOperation(operation); id != 0) {
      m.operationId = id;
      m.operationName.clear();
    }
  }
  m.sender = actor;
  auto bytes = encodeMessage(m);
  if (!bytes.ok()) return refuse(actor, m.kType, RefusalCode::InvalidValue, m.viewId, bytes.error());
  if (m.target == CallTarget::MasterClient) {
    // Also back to the sender when it is the master: it sent because it did not know yet.
    const SessionId to[] = {members_.at(master_).session};
    outbox_.deliver(to, Channel::Room, bytes.value());
  } else {
    outbox_.deliver(sessionsExcept(actor), Channel::Room, bytes.value());
  }
  if (m.flags & call_flags::kBuffered) {
    bufferCall(
        BufferedCall{actor, m.viewId, objectViewOf(m.viewId), std::move(operation), std::move(bytes).value()},
        (m.flags & call_flags::kCompact) != 0);
  }
  return true;
}

bool Room::onState(uint32_t actor, StateBatch&& m) {
  bool violation = false;
  std::vector<StateEntry> kept;
  kept.reserve(m.entries.size());
  for (StateEntry& entry : m.entries) {
    const uint32_t owner = ownerOfView(entry.viewId);
    if (owner != actor) {
      // An unknown view is a race with its destroy; another member's view is a violation.
      if (owner != 0 && !violation) {
        violation = true;
        lastViolation_ = "room " + name_ + ": state for view " + std::to_string(entry.viewId) +
                         " from actor " + std::to_string(actor) + ": owned by actor " + std::to_string(owner);
      }
      continue;
    }
    mergeState(entry.viewId, entry, m.sendTimeMicros);
    kept.push_back(std::move(entry));
  }
  if (!kept.empty()) {
    m.entries = std::move(kept);
    m.sender = actor;
    auto bytes = encodeMessage(m);
    if (bytes.ok())
      outbox_.deliver(sessionsExcept(actor), m.reliable ? Channel::Room : Channel::Streams, bytes.value());
  }
  return !violation;
}

bool Room::onRename(uint32_t actor, const SetPlayerName& m) {
  members_[actor].name = m.name;
  send(sessionsExcept(0), PlayerRenamed{actor, m.name});
  return true;
}

bool Room::onViewBlockRequest(uint32_t actor) {
  Member& member = members_[actor];
  auto block = grantBlock(member);
  if (block.first == block.second) {
    return refuse(actor, MessageType::ViewBlockRequest, RefusalCode::TooManyObjects, 0,
                  "no more view id blocks for actor " + std::to_string(actor));
  }
  sendTo(actor, ViewBlockGranted{block.first, block.second - block.first});
  return true;
}

void Room::destroyObject(uint32_t objectView, uint32_t destroyer, uint32_t except) {
  auto found = objectOfView_.find(objectView);
  if (found == objectOfView_.end()) return;
  auto object = objects_.find(found->second);
  for (uint32_t id : object->second.viewIds) {
    objectOfView_.erase(id);
    states_.erase(id);
  }
  if (auto owner = members_.find(object->second.owner); owner != members_.end()) --owner->second.objects;
  objects_.erase(object);
  buffered_.remove_if([objectView](const BufferedCall& call) { return call.objectView == objectView; });
  send(sessionsExcept(except), Destroy{destroyer, objectView});
}

uint32_t Room::ownerOfView(uint32_t viewId) const {
  if (viewId < kSceneViewIdEnd) return master_;
  auto found = objectOfView_.find(viewId);
  return found == objectOfView_.end() ? 0 : objects_.at(found->second).owner;
}

uint32_t Room::objectViewOf(uint32_t viewId) const {
  auto found = objectOfView_.find(viewId);
  return found == objectOfView_.end() ? viewId : objects_.at(found->second).viewIds.front();
}

void Room::mergeState(uint32_t viewId, const StateEntry& entry, int64_t sendTimeMicros) {
  StateRecord& record = states_[viewId];
  if (record.slotCount != entry.slotCount) {
    record = StateRecord{};
    record.slotCount = entry.slotCount;
    record.slots.resize(entry.slotCount);
  }
  size_t next = 0;
  for (uint8_t slot = 0; slot < entry.slotCount; ++slot) {
    if (entry.mask & (1u << slot)) record.slots[slot] = entry.values[next++];
  }
  record.known |= entry.mask;
  record.sendTimeMicros = sendTimeMicros;
}

void Room::bufferCall(BufferedCall call, bool compact) {
  auto sameSlot = [&](const BufferedCall& c) {
    return c.viewId == call.viewId && c.operation == call.operation;
  };
  // A newer call replaces only its own sender's earlier ones: otherwise any member could erase what
  // another buffered for late joiners by sending the same operation through the same view.
  if (compact) {
    buffered_.remove_if([&](const BufferedCall& c) { return sameSlot(c) && c.sender == call.sender; });
  }
  if (buffered_.size() >= limits_.maxBufferedCallsPerRoom) {
    // The oldest call of the same view and operation goes first; it is the one most likely replaced.
    auto victim = std::find_if(buffered_.begin(), buffered_.end(), sameSlot);
    if (victim == buffered_.end()) victim = buffered_.begin();
    log_.debug("room {}: buffered call {} on view {} dropped at the bound of {}", name_, victim->operation,
               victim->viewId, limits_.maxBufferedCallsPerRoom);
    buffered_.erase(victim);
  }
  buffered_.push_back(std::move(call));
}

uint16_t Room::internOperation(const std::string& name) {
  if (auto found = operationIds_.find(name); found != operationIds_.end()) return found->second;
  if (operationNames_.size() >= kMaxInternedOperations) return 0;
  operationNames_.push_back(name);
  const auto id = static_cast<uint16_t>(operationNames_.size());
  operationIds_.emplace(name, id);
  send(sessionsExcept(0), OperationName{id, name});
  return id;
}

std::pair<uint32_t, uint32_t> Room::grantBlock(Member& member) {
  if (member.blocks.size() >= limits_.maxViewBlocksPerMember ||
      UINT32_MAX - nextBlockStart_ < limits_.viewBlockSize) {
    return {0, 0};
  }
  std::pair<uint32_t, uint32_t> block{nextBlockStart_, nextBlockStart_ + limits_.viewBlockSize};
  nextBlockStart_ = block.second;
  member.blocks.push_back(block);
  return block;
}

bool Room::ownsViewId(const Member& member, uint32_t viewId) const {
  return std::any_of(member.blocks.begin(), member.blocks.end(),
                     [viewId](const auto& b) { return viewId >= b.first && viewId < b.second; });
}

std::vector<SessionId> Room::sessionsExcept(uint32_t actor) const {
  std::vector<SessionId> sessions;
  sessions.reserve(members_.size());
  for (const auto& [a, m] : members_) {
    if (a != actor) sessions.push_back(m.session);
  }
  return sessions;
}

void Room::send(std::span<const SessionId> to, const Message& message) {
  if (to.empty()) return;
  auto bytes = encodeMessage(message);
  if (!bytes.ok()) {
    log_.error("room {}: could not encode {}: {}", name_, messageName(typeOf(message)), bytes.error());
    return;
  }
  outbox_.deliver(to, channelOf(message), bytes.value());
}

void Room::sendTo(uint32_t actor, const Message& message) {
  const SessionId to[] = {members_.at(actor).session};
  send(to, message);
}

bool Room::refuse(uint32_t actor, MessageType refused, RefusalCode code, uint32_t viewId, std::string text) {
  lastViolation_ = "room " + name_ + ": " + std::string(messageName(refused)) + " from actor " +
                   std::to_string(actor) + " refused: " + text;
  sendTo(actor, Refusal{refused, code, viewId, std::move(text)});
  return false;
}

void Room::decline(uint32_t actor, MessageType refused, RefusalCode code, uint32_t viewId, std::string text) {
  log_.debug("room {}: {} from actor {} not carried out: {}", name_, messageName(refused), actor, text);
  sendTo(actor, Refusal{refused, code, viewId, std::move(text)});
}

}  // namespace quelmo::server
