/*
 * Runs the rules of one room: a decoded message enters through handle(), is checked against
 * ownership, master role and byte budgets, then changes the stored objects, states or calls and is
 * relayed through the outbox. What is relayed is also what is kept, so join() can replay the room
 * to a late member from stored bytes and last states. Objects, state records and buffered calls
 * share one accounting: whatever is stored is charged to the room and usually to a member, and
 * must be released with the same figure when it goes. Actor numbers start at 1, which leaves 0
 * free to mean nobody, no master or no exception. A member must have joined before its messages
 * are handled, and leave() undoes its objects, calls and charges.
 */
#include "server/room.h"

#include <algorithm>
#include <variant>

namespace quelmo::server {

using namespace protocol;

namespace {

// Resource paths name content inside the game's own folders: relative, no parent steps, no backslashes.
bool isSafeResourcePath(std::string_view path) {
  // A leading slash would make the path absolute, and a backslash anywhere is refused because only
  // '/' is split on below.
  if (path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  // The bound is <= so that a trailing slash yields one last empty part: for "a/" the second round
  // starts at 2, equal to the size, and is refused. For "props/crate" the parts end at 5 and 11,
  // start becomes 12 and the loop stops.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// What one value of a stored state record costs, roughly as it travels.
size_t valueBytes(const WireValue& v) {
  struct {
    size_t operator()(std::monostate) const { return 0; }
    size_t operator()(bool) const { return 1; }
    size_t operator()(int32_t) const { return 4; }
    size_t operator()(float) const { return 4; }
    size_t operator()(const std::string& s) const { return 2 + s.size(); }
    size_t operator()(const Vec3&) const { return 12; }
    size_t operator()(const Quat&) const { return 16; }
    size_t operator()(const ViewRef&) const { return 4; }
    size_t operator()(const PackedPose&) const { return PackedPose::kBytes; }
  } size;
  // One byte is added to the payload of whatever type is held, so even an empty value counts 1; a
  // string of 5 characters counts 1 + 2 + 5 = 8.
  return 1 + std::visit(size, v);
}

// Flat charge per state record on top of its values, so that many tiny records still use up the
// budget.
constexpr size_t kRecordOverhead = 64;
// Flat charge per object on top of its encoded message and 16 bytes for each view id.
constexpr size_t kObjectOverhead = 96;

}  // namespace

// The limits, the outbox and the logger are held by reference and must outlive the room. A new
// room has no members and no master until the first join.
Room::Room(std::string name, LobbyKey lobby, uint8_t maxPlayers, const ServerSettings& limits,
           RoomOutbox& outbox, spdlog::logger& log)
    : name_(std::move(name)),
      lobby_(std::move(lobby)),
      maxPlayers_(maxPlayers),
      limits_(limits),
      outbox_(outbox),
      log_(log) {}

// Registers the member first and then replays the room to it, so the member list it receives
// already contains itself. The replay order matters, because later messages refer to names and
// views announced by earlier ones.
uint32_t Room::join(SessionId session, std::string playerName, bool created) {
  const uint32_t actor = nextActor_++;
  Member& member = members_[actor];
  member.session = session;
  member.name = std::move(playerName);
  roster_.emplace_back(actor, session);  // actors only grow: the roster stays in order
  // May be an empty range when the id space is used up; the member still joins, with a block count
  // of 0.
  const auto block = grantBlock(member);
  // Only a joiner that finds the room without a master takes the role. Later joiners have higher
  // actor numbers, so the master remains the lowest one.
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
  joined.created = created;
  sendTo(actor, joined);

  // Names go out before the buffered calls, which may carry only an operation id. Ids are index +
  // 1: the first name is sent as id 1.
  for (size_t i = 0; i < operationNames_.size(); ++i) {
    sendTo(actor, OperationName{static_cast<uint16_t>(i + 1), operationNames_[i]});
  }
  // Rebuilds a state message from the stored record. A view that was never written has no record
  // and sends nothing.
  auto sendLastState = [&](uint32_t viewId, uint32_t owner) {
    auto state = states_.find(viewId);
    if (state == states_.end()) return;
    StateBatch batch;
    batch.sender = owner;
    batch.sendTimeMicros = state->second.sendTimeMicros;
    batch.reliable = true;
    StateEntry entry{viewId, state->second.slotCount, state->second.known, {}};
    for (uint8_t slot = 0; slot < state->second.slotCount; ++slot) {
      // Only the known slots are sent, in ascending slot order, matching the mask given in the
      // entry; with known = 0b101 the values are those of slots 0 and 2.
      if (state->second.known & (1u << slot)) entry.values.push_back(state->second.slots[slot]);
    }
    batch.entries.push_back(std::move(entry));
    sendTo(actor, batch);
  };
  // Scene views belong to no object, so the loop over objects below would miss them. They are sent
  // in the master's name, as it is their owner.
  for (const auto& [viewId, state] : states_) {
    if (viewId < kSceneViewIdEnd) sendLastState(viewId, master_);
  }
  const SessionId newcomer[] = {session};
  // The object has to reach the newcomer before the states of its views. The stored bytes are sent
  // as they are, without encoding them again.
  for (const auto& [order, object] : objects_) {
    outbox_.deliver(newcomer, Channel::Room, object.instantiateBytes);
    for (uint32_t viewId : object.viewIds) sendLastState(viewId, object.owner);
  }
  for (const BufferedCall& call : buffered_) outbox_.deliver(newcomer, Channel::Room, call.bytes);

  const auto others = sessionsExcept(actor);
  send(others, PlayerEntered{actor, members_[actor].name});
  log_.debug("room {}: actor {} joined ({} of {})", name_, actor, members_.size(), maxPlayers_);
  return actor;
}

// The order of steps matters: objects and calls are released while the member still exists, and
// the others hear of the destroyed objects, then the departure, then any new master. An unknown
// actor is ignored.
void Room::leave(uint32_t actor) {
  auto it = members_.find(actor);
  if (it == members_.end()) return;
  // The views are collected first because destroyObject() erases from objects_, which would
  // invalidate the iterator of this loop.
  std::vector<uint32_t> owned;
  for (const auto& [order, object] : objects_) {
    if (object.owner == actor) owned.push_back(object.viewIds.front());
  }
  for (uint32_t view : owned) destroyObject(view, actor, actor);
  // Calls on its own objects went with them; this removes those it buffered on scene views and on
  // other members' objects.
  dropBufferedCalls([actor](const BufferedCall& call) { return call.sender == actor; });
  // What it wrote into scene views stays with the room; the charge goes with the member.
  for (auto& [viewId, state] : states_) {
    // The bytes stay in the room's total, but no member carries them until the next write to that
    // view takes over the charge.
    if (state.chargedTo == actor) state.chargedTo = 0;
  }
  members_.erase(it);
  std::erase_if(roster_, [actor](const auto& entry) { return entry.first == actor; });
  send(sessionsExcept(0), PlayerLeft{actor});
  log_.debug("room {}: actor {} left, {} objects destroyed", name_, actor, owned.size());
  if (master_ == actor) {
    // members_ is ordered by actor, so the first entry is the lowest: when 1 leaves 1, 3 and 4,
    // the master becomes 3.
    master_ = members_.empty() ? 0 : members_.begin()->first;
    if (master_ != 0) {
      // The new number lets onCall() recognise master-only calls sent under the previous master.
      // An emptied room keeps its number, and the next join raises it.
      ++masterSwitch_;
      send(sessionsExcept(0), MasterSwitched{master_, masterSwitch_});
      log_.debug("room {}: master is now actor {} (switch {})", name_, master_, masterSwitch_);
    }
  }
}

bool Room::handle(uint32_t actor, Message&& message) {
  // The handlers index members_ with operator[], which would create a member for an unknown actor,
  // so this check has to come first.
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

// Checks everything before changing anything: a refused instantiate uses up no view ids and leaves
// no charge.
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
  // Ids must rise within one message as well as across messages. With lastViewId 1003, the list
  // 1004, 1006 passes, while 1006, 1005 is refused at 1005; after the first list, 1005 can no
  // longer be used.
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
  m.sender = actor;
  // Encoded after the sender is stamped, since the same bytes are both relayed now and replayed to
  // late joiners.
  auto bytes = encodeMessage(m);
  if (!bytes.ok()) return refuse(actor, m.kType, RefusalCode::InvalidValue, m.viewIds.front(), bytes.error());
  // An encoded size of 100 bytes with two views costs 100 + 96 + 32 = 228. The figure is stored
  // with the object so that its removal releases the same amount.
  const size_t cost = bytes.value().size() + kObjectOverhead + m.viewIds.size() * 16;
  if (!fits(actor, cost)) {
    return refuse(actor, m.kType, RefusalCode::OverBudget, m.viewIds.front(),
                  "the room keeps no more for actor " + std::to_string(actor) + " (" +
                      std::to_string(members_.at(actor).storedBytes) + " of " +
                      std::to_string(limits_.maxStoredBytesPerMember) + " bytes; room " +
                      std::to_string(storedBytes_) + " of " + std::to_string(limits_.maxStoredBytesPerRoom) +
                      ")");
  }
  member.lastViewId = last;
  const uint64_t order = nextObjectOrder_++;
  // Must run before the ids are moved into the object below.
  for (uint32_t id : m.viewIds) objectOfView_[id] = order;
  ++member.objects;
  charge(actor, cost);
  NetObject& object = objects_[order];
  object.owner = actor;
  object.viewIds = std::move(m.viewIds);
  object.instantiateBytes = std::move(bytes).value();
  object.bytes = cost;
  outbox_.deliver(sessionsExcept(actor), Channel::Room, object.instantiateBytes);
  log_.debug("room {}: actor {} instantiated {} as view {}", name_, actor, m.resourcePath,
             object.viewIds.front());
  return true;
}

bool Room::onDestroy(uint32_t actor, const Destroy& m) {
  auto found = objectOfView_.find(m.viewId);
  // An object is addressed by its first view id only; a destroy naming one of its other views is
  // declined like an unknown view.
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
  // Each object is announced to the others as its own Destroy; the sender gets none back.
  for (uint32_t view : owned) destroyObject(view, actor, actor);
  return true;
}

// Checks the caller's right to the view, resolves the operation name, checks the budget, and only
// then relays and buffers. A call declined for a race returns true so that it does not count as a
// violation.
bool Room::onCall(uint32_t actor, Call&& m) {
  const uint32_t owner = ownerOfView(m.viewId);
  if (owner == 0) {
    log_.debug("room {}: call from actor {} on unknown view {} dropped", name_, actor, m.viewId);
    return true;
  }
  // For a scene view the owner is the master, so an owner-only call there is open to the master
  // alone.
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
  // The name is resolved even when the call carries an id, because buffered calls are matched by
  // name. Id 3 is operationNames_[2], and id 0 means the name travels in the call.
  std::string operation;
  if (m.operationId != 0) {
    if (m.operationId > operationNames_.size()) {
      return refuse(actor, m.kType, RefusalCode::InvalidValue, m.viewId,
                    "operation id " + std::to_string(m.operationId) + " is not interned in this room");
    }
    operation = operationNames_[m.operationId - 1];
  } else {
    operation = m.operationName;
    // Interning announces the name to the members before this call goes out with the id alone.
    // When the table is full the result is 0 and the call keeps its name.
    if (uint16_t id = internOperation(operation); id != 0) {
      m.operationId = id;
      m.operationName.clear();
    }
  }
  m.sender = actor;
  auto bytes = encodeMessage(m);
  if (!bytes.ok()) return refuse(actor, m.kType, RefusalCode::InvalidValue, m.viewId, bytes.error());
  if (m.flags & call_flags::kBuffered) {
    // A compacted call frees what it replaces; whatever else, the newest must fit.
    size_t freed = 0;
    // Must match what bufferCall() will drop for a compact call: same view, operation and sender.
    if (m.flags & call_flags::kCompact) {
      for (const BufferedCall& c : buffered_) {
        if (c.viewId == m.viewId && c.operation == operation && c.sender == actor) freed += c.charged();
      }
    }
    // The same sum as BufferedCall::charged(), worked out before the call is built.
    const size_t cost = bytes.value().size() + operation.size() + 64;
    // Only the growth has to fit: replacing 200 bytes with 180 passes even at a full budget, and
    // replacing them with 260 needs 60 free. Testing cost > freed first keeps the unsigned
    // subtraction from wrapping.
    if (cost > freed && !fits(actor, cost - freed)) {
      return refuse(
          actor, m.kType, RefusalCode::OverBudget, m.viewId,
          "buffered call " + operation + ": the room keeps no more for actor " + std::to_string(actor));
    }
  }
  if (m.target == CallTarget::MasterClient) {
    // Also back to the sender when it is the master: it sent because it did not know yet.
    const SessionId to[] = {members_.at(master_).session};
    outbox_.deliver(to, Channel::Room, bytes.value());
  } else {
    outbox_.deliver(othersOf(actor), Channel::Room, bytes.value());
  }
  // Comes after the relay because the encoded bytes are moved into the buffer here.
  if (m.flags & call_flags::kBuffered) {
    bufferCall(
        BufferedCall{actor, m.viewId, objectViewOf(m.viewId), std::move(operation), std::move(bytes).value()},
        (m.flags & call_flags::kCompact) != 0);
  }
  return true;
}

// Judges each entry by itself, so one bad entry does not stop the others from being stored and
// relayed. The result is still false if any entry broke ownership or passed a budget.
bool Room::onState(uint32_t actor, StateBatch&& m) {
  bool violation = false;
  // The entries relayed are moved to the front, in their order; the rest is cut off after.
  size_t kept = 0;
  bool overBudget = false;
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
    // Merged before the entry is moved forward, since moving would empty the values the merge
    // reads.
    if (!mergeState(actor, entry.viewId, entry, m.sendTimeMicros)) {
      // One Refusal per batch is enough, however many of its entries do not fit.
      if (!overBudget) {
        overBudget = true;
        refuse(actor, m.kType, RefusalCode::OverBudget, entry.viewId,
               "state of view " + std::to_string(entry.viewId) + ": the room keeps no more for actor " +
                   std::to_string(actor));
      }
      continue;
    }
    // With entries A, B, C and B skipped, C moves to index 1 and the batch is cut to 2. The
    // address test avoids moving an entry onto itself.
    if (&entry != &m.entries[kept]) m.entries[kept] = std::move(entry);
    ++kept;
  }
  if (kept > 0) {
    m.entries.resize(kept);
    m.sender = actor;
    auto bytes = encodeMessage(m);
    // Follows the sender's choice: reliable batches share the channel of calls and instantiates,
    // the others go over Streams.
    if (bytes.ok())
      outbox_.deliver(othersOf(actor), m.reliable ? Channel::Room : Channel::Streams, bytes.value());
  }
  return !violation && !overBudget;
}

bool Room::onRename(uint32_t actor, const SetPlayerName& m) {
  members_[actor].name = m.name;
  // The sender is included, so it learns of its new name from the same message as the others.
  send(sessionsExcept(0), PlayerRenamed{actor, m.name});
  return true;
}

bool Room::onViewBlockRequest(uint32_t actor) {
  Member& member = members_[actor];
  auto block = grantBlock(member);
  // An empty range is how grantBlock() reports that nothing was granted.
  if (block.first == block.second) {
    return refuse(actor, MessageType::ViewBlockRequest, RefusalCode::TooManyObjects, 0,
                  "no more view id blocks for actor " + std::to_string(actor));
  }
  sendTo(actor, ViewBlockGranted{block.first, block.second - block.first});
  return true;
}

// Takes the object's view first, not any of its views. The view mapping, states, charges and
// buffered calls go together with the object; leaving one behind would break checkInvariants().
void Room::destroyObject(uint32_t objectView, uint32_t destroyer, uint32_t except) {
  auto found = objectOfView_.find(objectView);
  if (found == objectOfView_.end()) return;
  auto object = objects_.find(found->second);
  for (uint32_t id : object->second.viewIds) {
    objectOfView_.erase(id);
    dropState(id);
  }
  if (auto owner = members_.find(object->second.owner); owner != members_.end()) --owner->second.objects;
  // Owner and size are read from the object, so this has to precede its erasure.
  release(object->second.owner, object->second.bytes);
  objects_.erase(object);
  // Matching on the object's view also catches calls sent to its other views: with views 1004 and
  // 1005, a call on 1005 was stored with objectView 1004.
  dropBufferedCalls([objectView](const BufferedCall& call) { return call.objectView == objectView; });
  send(sessionsExcept(except), Destroy{destroyer, objectView});
}

uint32_t Room::ownerOfView(uint32_t viewId) const {
  // Scene ids are never in objectOfView_, so their owner follows the master role without any
  // record to update.
  if (viewId < kSceneViewIdEnd) return master_;
  auto found = objectOfView_.find(viewId);
  return found == objectOfView_.end() ? 0 : objects_.at(found->second).owner;
}

uint32_t Room::objectViewOf(uint32_t viewId) const {
  auto found = objectOfView_.find(viewId);
  return found == objectOfView_.end() ? viewId : objects_.at(found->second).viewIds.front();
}

// Works out the merged size first and changes the record only once both budgets allow it. Values
// in the entry are packed: one for each set mask bit, in slot order.
bool Room::mergeState(uint32_t actor, uint32_t viewId, const StateEntry& entry, int64_t sendTimeMicros) {
  auto [it, fresh] = states_.try_emplace(viewId);
  StateRecord& record = it->second;
  // A different slot count means the old slots cannot be matched to the new ones, so they are
  // discarded instead of merged.
  const bool reshaped = fresh || record.slotCount != entry.slotCount;
  // The record's size once merged: the new slots replace theirs, the others keep what they hold.
  size_t bytes = kRecordOverhead;
  size_t next = 0;
  for (uint8_t slot = 0; slot < entry.slotCount; ++slot) {
    if (entry.mask & (1u << slot)) {
      // For a new record of 3 slots, mask 0b101, a float and a Vec3, this gives 64 + 5 + 1 + 13 =
      // 83: slot 0 takes values[0], slot 2 takes values[1], and slot 1 counts as empty.
      bytes += valueBytes(entry.values[next++]);
    } else if (!reshaped) {
      bytes += valueBytes(record.slots[slot]);
    } else {
      bytes += 1;
    }
  }
  // The writer takes over the whole charge of the record.
  const size_t roomAfter = storedBytes_ - record.bytes + bytes;
  const auto member = members_.find(actor);
  // If someone else or nobody carried the record, the writer's charge grows by the full size, not
  // by the difference.
  const size_t ownCharge = record.chargedTo == actor ? record.bytes : 0;
  const size_t memberAfter = member == members_.end() ? 0 : member->second.storedBytes - ownCharge + bytes;
  if (roomAfter > limits_.maxStoredBytesPerRoom || memberAfter > limits_.maxStoredBytesPerMember) {
    // Removes the empty record that try_emplace just made, so the view still counts as having no
    // state.
    if (fresh) states_.erase(it);
    return false;
  }
  release(record.chargedTo, record.bytes);
  if (reshaped) {
    record.slotCount = entry.slotCount;
    record.known = 0;
    record.slots.assign(entry.slotCount, WireValue{});
  }
  next = 0;
  for (uint8_t slot = 0; slot < entry.slotCount; ++slot) {
    if (entry.mask & (1u << slot)) record.slots[slot] = entry.values[next++];
  }
  // On a reshaped record this starts from 0; otherwise slots received earlier stay known.
  record.known |= entry.mask;
  record.sendTimeMicros = sendTimeMicros;
  record.bytes = bytes;
  record.chargedTo = actor;
  charge(actor, bytes);
  return true;
}

void Room::dropState(uint32_t viewId) {
  auto state = states_.find(viewId);
  if (state == states_.end()) return;
  release(state->second.chargedTo, state->second.bytes);
  states_.erase(state);
}

void Room::bufferCall(BufferedCall call, bool compact) {
  auto sameSlot = [&](const BufferedCall& c) {
    return c.viewId == call.viewId && c.operation == call.operation;
  };
  // A newer call replaces only its own sender's earlier ones: otherwise any member could erase what
  // another buffered for late joiners by sending the same operation through the same view.
  if (compact) {
    // Runs before the bound is tested, so a replacement frees its own place and need not push out
    // another call.
    dropBufferedCalls([&](const BufferedCall& c) { return sameSlot(c) && c.sender == call.sender; });
  }
  // At the bound one call gives way, whoever sent it: the oldest on the same view and operation,
  // or else the oldest in the room.
  if (buffered_.size() >= limits_.maxBufferedCallsPerRoom) {
    // The oldest call of the same view and operation goes first; it is the one most likely replaced.
    auto victim = std::find_if(buffered_.begin(), buffered_.end(), sameSlot);
    if (victim == buffered_.end()) victim = buffered_.begin();
    log_.debug("room {}: buffered call {} on view {} dropped at the bound of {}", name_, victim->operation,
               victim->viewId, limits_.maxBufferedCallsPerRoom);
    release(victim->sender, victim->charged());
    buffered_.erase(victim);
  }
  // The charge is read before the call is moved into the list.
  charge(call.sender, call.charged());
  buffered_.push_back(std::move(call));
}

template <class Pred>
void Room::dropBufferedCalls(Pred&& pred) {
  for (auto it = buffered_.begin(); it != buffered_.end();) {
    if (pred(*it)) {
      // Releases before erasing, as the sender and size are read from the element; erase() then
      // returns the next iterator.
      release(it->sender, it->charged());
      it = buffered_.erase(it);
    } else {
      ++it;
    }
  }
}

// Both limits are inclusive: a total that exactly reaches the budget still fits. For an actor that
// is not a member only the room's budget is tested.
bool Room::fits(uint32_t actor, size_t bytes) const {
  if (storedBytes_ + bytes > limits_.maxStoredBytesPerRoom) return false;
  auto member = members_.find(actor);
  return member == members_.end() || member->second.storedBytes + bytes <= limits_.maxStoredBytesPerMember;
}

// With actor 0 or a departed member only the room's total changes.
void Room::charge(uint32_t actor, size_t bytes) {
  storedBytes_ += bytes;
  if (auto member = members_.find(actor); member != members_.end()) member->second.storedBytes += bytes;
}

void Room::release(uint32_t actor, size_t bytes) {
  // The min keeps the unsigned counters from wrapping below zero.
  storedBytes_ -= std::min(bytes, storedBytes_);
  if (auto member = members_.find(actor); member != members_.end()) {
    member->second.storedBytes -= std::min(bytes, member->second.storedBytes);
  }
}

std::string Room::checkInvariants() const {
  const std::string at = "room " + name_ + ": ";
  if (members_.size() > maxPlayers_) {
    return at + std::to_string(members_.size()) + " members, at most " + std::to_string(maxPlayers_);
  }
  if (members_.empty() ? master_ != 0 : master_ != members_.begin()->first) {
    return at + "master is actor " + std::to_string(master_) + ", not the lowest member";
  }
  if (roster_.size() != members_.size() ||
      !std::equal(roster_.begin(), roster_.end(), members_.begin(),
                  [](const auto& entry, const auto& member) {
                    return entry.first == member.first && entry.second == member.second.session;
                  })) {
    return at + "the roster is not the members in actor order";
  }
  // Counts and charges are summed again from the stored items and then compared with the running
  // counters. The first mismatch found is returned.
  std::map<uint32_t, size_t> owned, charged;
  size_t total = 0;
  for (const auto& [order, object] : objects_) {
    if (!members_.contains(object.owner))
      return at + "an object of actor " + std::to_string(object.owner) + ", who is gone";
    if (object.viewIds.empty()) return at + "an object without views";
    for (uint32_t id : object.viewIds) {
      auto view = objectOfView_.find(id);
      if (view == objectOfView_.end() || view->second != order)
        return at + "view " + std::to_string(id) + " is not mapped to its object";
    }
    ++owned[object.owner];
    charged[object.owner] += object.bytes;
    total += object.bytes;
  }
  for (const auto& [id, order] : objectOfView_) {
    if (!objects_.contains(order)) return at + "view " + std::to_string(id) + " names no object";
  }
  for (const auto& [id, state] : states_) {
    if (id >= kSceneViewIdEnd && !objectOfView_.contains(id))
      return at + "a state of view " + std::to_string(id) + ", which is gone";
    if (state.chargedTo != 0 && !members_.contains(state.chargedTo))
      return at + "a state charged to a member who is gone";
    // States charged to nobody gather under actor 0, which no member has, so they count in the
    // room's total only.
    charged[state.chargedTo] += state.bytes;
    total += state.bytes;
  }
  for (const BufferedCall& call : buffered_) {
    if (!members_.contains(call.sender))
      return at + "a buffered call of actor " + std::to_string(call.sender) + ", who is gone";
    if (call.objectView >= kSceneViewIdEnd && !objectOfView_.contains(call.objectView)) {
      return at + "a buffered call on view " + std::to_string(call.viewId) + ", whose object is gone";
    }
    charged[call.sender] += call.charged();
    total += call.charged();
  }
  if (buffered_.size() > limits_.maxBufferedCallsPerRoom) return at + "more buffered calls than the bound";
  if (total != storedBytes_)
    return at + "stored bytes " + std::to_string(storedBytes_) + ", items add up to " + std::to_string(total);
  if (storedBytes_ > limits_.maxStoredBytesPerRoom) return at + "over the room's byte budget";
  for (const auto& [actor, member] : members_) {
    // A member that owns nothing gets a 0 entry here, which is what its counter must hold.
    if (member.objects != owned[actor])
      return at + "actor " + std::to_string(actor) + " counts objects wrongly";
    if (member.storedBytes != charged[actor])
      return at + "actor " + std::to_string(actor) + " is charged wrongly";
    if (member.storedBytes > limits_.maxStoredBytesPerMember)
      return at + "actor " + std::to_string(actor) + " is over its byte budget";
  }
  return "";
}

// Returns the existing id, or a new one after telling the whole room, the caller included. 0 means
// the table is full and the name has to be sent in full.
uint16_t Room::internOperation(const std::string& name) {
  if (auto found = operationIds_.find(name); found != operationIds_.end()) return found->second;
  if (operationNames_.size() >= kMaxInternedOperations) return 0;
  operationNames_.push_back(name);
  // Taken after the push, so the first name gets id 1 and 0 stays free.
  const auto id = static_cast<uint16_t>(operationNames_.size());
  operationIds_.emplace(name, id);
  send(sessionsExcept(0), OperationName{id, name});
  return id;
}

std::pair<uint32_t, uint32_t> Room::grantBlock(Member& member) {
  // The second test keeps the end of the block from overflowing 32 bits. Block starts only grow,
  // so the ranges of departed members are not handed out again.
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

// Passing 0 leaves nobody out, since no member has that number.
std::vector<SessionId> Room::sessionsExcept(uint32_t actor) const {
  std::vector<SessionId> sessions;
  sessions.reserve(roster_.size());
  for (const auto& [a, session] : roster_) {
    if (a != actor) sessions.push_back(session);
  }
  return sessions;
}

std::span<const SessionId> Room::othersOf(uint32_t actor) {
  recipients_.clear();
  for (const auto& [a, session] : roster_) {
    if (a != actor) recipients_.push_back(session);
  }
  return recipients_;
}

void Room::send(std::span<const SessionId> to, const Message& message) {
  // Saves the encoding when nobody is left to hear it, as when the last member leaves.
  if (to.empty()) return;
  auto bytes = encodeMessage(message);
  if (!bytes.ok()) {
    log_.error("room {}: could not encode {}: {}", name_, messageName(typeOf(message)), bytes.error());
    return;
  }
  outbox_.deliver(to, channelOf(message), bytes.value());
}

void Room::sendTo(uint32_t actor, const Message& message) {
  // at() throws for an actor that is not a member, so this may only be called while the member is
  // still in the map.
  const SessionId to[] = {members_.at(actor).session};
  send(to, message);
}

bool Room::refuse(uint32_t actor, MessageType refused, RefusalCode code, uint32_t viewId, std::string text) {
  // Built before the text is moved into the Refusal below. The constant false result lets handlers
  // end with a single return.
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
