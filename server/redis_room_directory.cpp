/*
 * Shares the rooms of several nodes through Redis, so that a player can be seated in a room
 * whichever node hosts it. Callers queue jobs or read cached listings; one worker thread, launched
 * by start(), then makes the Redis calls, and finished seats wait until runCompletions() hands
 * them to their callbacks. Changes to the directory are Lua scripts, which Redis runs atomically,
 * so two nodes cannot both take the last seat. The worker also renews the node's key and keeps
 * own_, a local copy of the hosted rooms from which their entries are rebuilt when Redis has lost
 * them.
 */
#include "server/redis_room_directory.h"

#include <hiredis/hiredis.h>

#include <chrono>
#include <random>

namespace quelmo::server {

namespace {

using protocol::JoinRequest;

// Local waits use the steady clock, which changes of the wall clock do not move. The expiry of
// held seats is judged by Redis' own TIME inside the scripts, so nodes whose clocks differ still
// agree on it.
int64_t steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// This is the L of the key layout. The scripts split "L\nN" at its last line break, so
// "quiz\n1.2\nden" gives the lobby "quiz\n1.2" and the room "den"; a line break inside a room name
// would shift that split.
std::string lobbyId(const LobbyKey& lobby) {
  return lobby.appId + '\n' + lobby.gameVersion;
}

// Key layout, L being "APPID\nVERSION" and N a room name (neither holds a line break past that):
//   quelmo:name:L\nN      the room's name, claimed with SET NX; the value is the node
//   quelmo:room:L\nN      hash: node, app, version, max, open, members, seq
//   quelmo:pending:L\nN   sorted set: seats held for players sent to the node, scored by expiry (ms)
//   quelmo:rooms:L        sorted set: the lobby's rooms by creation
//   quelmo:open:L         sorted set: the lobby's open rooms with fewer members than their maximum, by
//                         creation (seats held for players on their way may still fill them)
//   quelmo:noderooms:NODE set of "L\nN" hosted by the node
//   quelmo:node:NODE      the node's players; expires unless renewed
//   quelmo:nodes          set of nodes that registered
//   quelmo:roomcount, quelmo:seq
constexpr const char* kLibrary = R"lua(
local P = 'quelmo:'
local function now_ms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function rk(L, n) return P .. 'room:' .. L .. '\n' .. n end
local function pk(L, n) return P .. 'pending:' .. L .. '\n' .. n end
local function nk(L, n) return P .. 'name:' .. L .. '\n' .. n end
local function seats(L, n, now)
  redis.call('ZREMRANGEBYSCORE', pk(L, n), '-inf', now)
  return tonumber(redis.call('HGET', rk(L, n), 'members') or '0') + redis.call('ZCARD', pk(L, n))
end
local function ok(L) return P .. 'open:' .. L end
-- Lists the room among those a random join looks at, or takes it out, by its members and state.
local function list_if_open(L, n)
  local info = redis.call('HMGET', rk(L, n), 'max', 'open', 'members', 'seq')
  if info[2] == '1' and tonumber(info[3] or '0') < tonumber(info[1] or '0') then
    redis.call('ZADD', ok(L), tonumber(info[4] or '0'), n)
  else
    redis.call('ZREM', ok(L), n)
  end
end
local function drop_room(L, n)
  local host = redis.call('HGET', rk(L, n), 'node')
  if host then redis.call('SREM', P .. 'noderooms:' .. host, L .. '\n' .. n) end
  if redis.call('DEL', rk(L, n)) == 1 then redis.call('DECR', P .. 'roomcount') end
  redis.call('DEL', nk(L, n), pk(L, n))
  redis.call('ZREM', P .. 'rooms:' .. L, n)
  redis.call('ZREM', ok(L), n)
end
local function drop_node_rooms(node)
  for _, r in ipairs(redis.call('SMEMBERS', P .. 'noderooms:' .. node)) do
    local L, n = string.match(r, '^(.*)\n([^\n]*)$')
    if L and redis.call('HGET', rk(L, n), 'node') == node then drop_room(L, n) end
  end
  redis.call('DEL', P .. 'noderooms:' .. node)
end
)lua";

// ARGV: kind (create, name, random, random-or-create), L, app, version, room, node, maxPlayers,
// maxRooms, token, reservation ms, reservation to claim. Returns {outcome, room, node}.
constexpr const char* kSeat = R"lua(
local kind, L, app, ver, name, node = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6]
local maxp, maxRooms, token, ttl, claim = tonumber(ARGV[7]), tonumber(ARGV[8]), ARGV[9], tonumber(ARGV[10]), ARGV[11]
local now = now_ms()
local function take(n)
  local info = redis.call('HMGET', rk(L, n), 'node', 'max', 'open')
  if not info[1] then return 'notfound', '' end
  if info[3] ~= '1' then return 'closed', info[1] end
  if info[1] == node and claim ~= '0' and redis.call('ZREM', pk(L, n), claim) == 1 then
    redis.call('HINCRBY', rk(L, n), 'members', 1)
    list_if_open(L, n)
    return 'joined', info[1]
  end
  if seats(L, n, now) >= tonumber(info[2]) then return 'full', info[1] end
  if info[1] == node then
    redis.call('HINCRBY', rk(L, n), 'members', 1)
    list_if_open(L, n)
  else
    redis.call('ZADD', pk(L, n), now + ttl, token)
  end
  return 'joined', info[1]
end
local function create(n)
  if redis.call('EXISTS', nk(L, n)) == 1 then return {'taken', n, ''} end
  if tonumber(redis.call('GET', P .. 'roomcount') or '0') >= maxRooms then return {'toomany', n, ''} end
  if not redis.call('SET', nk(L, n), node, 'NX') then return {'taken', n, ''} end
  redis.call('INCR', P .. 'roomcount')
  local seq = redis.call('INCR', P .. 'seq')
  redis.call('HSET', rk(L, n), 'node', node, 'app', app, 'version', ver, 'max', maxp, 'open', '1',
             'members', 1, 'seq', seq)
  redis.call('ZADD', P .. 'rooms:' .. L, seq, n)
  redis.call('SADD', P .. 'noderooms:' .. node, L .. '\n' .. n)
  list_if_open(L, n)
  return {'created', n, node}
end
local function maxp_of(n) return tonumber(redis.call('HGET', rk(L, n), 'max') or '0') end
-- Only the rooms listed as open with space are looked at, oldest first, a few at a time: full rooms
-- cost a random join nothing however many there are.
local function random()
  local from = 0
  while true do
    local batch = redis.call('ZRANGE', ok(L), from, from + 31)
    if #batch == 0 then return nil end
    local gone = {}
    for _, n in ipairs(batch) do
      local outcome, host = take(n)
      if outcome == 'joined' then return {'joined', n, host} end
      if outcome ~= 'full' or tonumber(redis.call('HGET', rk(L, n), 'members') or '0') >= maxp_of(n) then
        table.insert(gone, n)
      end
    end
    if #gone > 0 then redis.call('ZREM', ok(L), unpack(gone)) end
    from = from + #batch - #gone
  end
end
if kind == 'create' then return create(name) end
if kind == 'name' then
  local outcome, host = take(name)
  return {outcome, name, host}
end
local got = random()
if got then return got end
if kind == 'random' then return {'noopen', '', ''} end
return create(name)
)lua";

// ARGV: L, room, node, delta of members (-1 or 0), open ('1', '0' or '' to keep).
constexpr const char* kUpdate = R"lua(
local L, n, node, delta, open = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4]), ARGV[5]
if redis.call('HGET', rk(L, n), 'node') ~= node then return -1 end
if open ~= '' then redis.call('HSET', rk(L, n), 'open', open) end
if delta == 0 then
  list_if_open(L, n)
  return 1
end
local m = redis.call('HINCRBY', rk(L, n), 'members', delta)
if m <= 0 then
  drop_room(L, n)
else
  list_if_open(L, n)
end
return m
)lua";

// ARGV: L, limit. Returns {rooms, players, then name, players, max, open, node for the first `limit`}.
constexpr const char* kList = R"lua(
local L, limit = ARGV[1], tonumber(ARGV[2])
local now = now_ms()
local out = {0, 0}
local players, rooms = 0, 0
for _, n in ipairs(redis.call('ZRANGE', P .. 'rooms:' .. L, 0, -1)) do
  local info = redis.call('HMGET', rk(L, n), 'node', 'max', 'open')
  if info[1] then
    local s = seats(L, n, now)
    players = players + s
    rooms = rooms + 1
    if rooms <= limit then
      for _, v in ipairs({n, s, tonumber(info[2]), info[3], info[1]}) do table.insert(out, v) end
    end
  end
end
out[1], out[2] = rooms, players
return out
)lua";

// ARGV: node, players, ttl ms, 'register' to clear an earlier run's rooms first. Renews the node's key,
// removes the rooms of every node whose key has expired, and returns {the key was there (1/0), players
// on all live nodes, nodes removed...}.
constexpr const char* kHeartbeat = R"lua(
local node, players, ttl, mode = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
if mode == 'register' then
  drop_node_rooms(node)
  redis.call('DEL', P .. 'node:' .. node)
end
local existed = redis.call('SET', P .. 'node:' .. node, players, 'PX', ttl, 'GET')
redis.call('SADD', P .. 'nodes', node)
local out = {existed and 1 or 0, 0}
for _, n in ipairs(redis.call('SMEMBERS', P .. 'nodes')) do
  local count = redis.call('GET', P .. 'node:' .. n)
  if count then
    out[2] = out[2] + tonumber(count)
  else
    drop_node_rooms(n)
    redis.call('SREM', P .. 'nodes', n)
    table.insert(out, n)
  end
end
return out
)lua";

// ARGV: node, then per room: L, app, version, name, max, open, members. Lists the node's rooms again;
// returns the names another node has taken meanwhile.
constexpr const char* kRepublish = R"lua(
local node = ARGV[1]
local lost = {}
for i = 2, #ARGV, 7 do
  local L, app, ver, n, maxp, open, members = ARGV[i], ARGV[i+1], ARGV[i+2], ARGV[i+3], ARGV[i+4], ARGV[i+5], ARGV[i+6]
  local owner = redis.call('GET', nk(L, n))
  if owner and owner ~= node then
    table.insert(lost, n)
  else
    if not owner or redis.call('EXISTS', rk(L, n)) == 0 then
      redis.call('SET', nk(L, n), node)
      if redis.call('EXISTS', rk(L, n)) == 0 then redis.call('INCR', P .. 'roomcount') end
      local seq = redis.call('INCR', P .. 'seq')
      redis.call('HSET', rk(L, n), 'seq', seq)
      redis.call('ZADD', P .. 'rooms:' .. L, seq, n)
    end
    redis.call('HSET', rk(L, n), 'node', node, 'app', app, 'version', ver, 'max', maxp, 'open', open,
               'members', members)
    redis.call('SADD', P .. 'noderooms:' .. node, L .. '\n' .. n)
    list_if_open(L, n)
  end
end
return lost
)lua";

// ARGV: node. A node that stops takes its rooms and its key out.
constexpr const char* kUnregister = R"lua(
drop_node_rooms(ARGV[1])
redis.call('DEL', P .. 'node:' .. ARGV[1])
redis.call('SREM', P .. 'nodes', ARGV[1])
return 1
)lua";

// The words must match those kSeat compares with. The script tests for create, name and random,
// and whatever is left creates a room once the search for an open one has failed, which is what
// RandomOrCreate needs.
const char* requestKind(JoinRequest kind) {
  switch (kind) {
    case JoinRequest::Create:
      return "create";
    case JoinRequest::ByName:
      return "name";
    case JoinRequest::Random:
      return "random";
    case JoinRequest::RandomOrCreate:
      break;
  }
  return "random-or-create";
}

// Maps the first element of kSeat's reply. A word added to the script has to be added here too, or
// the caller sees Unavailable.
SeatGrant::Outcome outcomeNamed(const std::string& name) {
  using Outcome = SeatGrant::Outcome;
  if (name == "joined") return Outcome::Joined;
  if (name == "created") return Outcome::Created;
  if (name == "noopen") return Outcome::NoOpenRoom;
  if (name == "notfound") return Outcome::NotFound;
  if (name == "full") return Outcome::Full;
  if (name == "closed") return Outcome::Closed;
  if (name == "taken") return Outcome::NameTaken;
  if (name == "toomany") return Outcome::TooManyRooms;
  return Outcome::Unavailable;
}

}  // namespace

// A reply, freed with it; empty when the call failed (the error is logged).
struct RedisRoomDirectory::Reply {
  redisReply* reply = nullptr;
  Reply() = default;
  explicit Reply(redisReply* r) : reply(r) {}
  // The source is left null, so exactly one Reply frees the hiredis object.
  Reply(Reply&& other) noexcept : reply(std::exchange(other.reply, nullptr)) {}
  Reply& operator=(Reply&&) = delete;
  ~Reply() {
    if (reply != nullptr) freeReplyObject(reply);
  }
  explicit operator bool() const { return reply != nullptr; }
  // Gives 0 for a reply that is not an array, so a check of size() also guards text() and
  // number(), which index without checking. The reply itself must not be null.
  size_t size() const { return reply->type == REDIS_REPLY_ARRAY ? reply->elements : 0; }
  // Element i as text ("" for nil) or as a number (0 unless an integer or a number in text).
  std::string text(size_t i) const {
    const redisReply* e = reply->element[i];
    // The length comes from Redis and not from a terminator, so text with embedded zero bytes
    // survives.
    if (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS) return std::string(e->str, e->len);
    if (e->type == REDIS_REPLY_INTEGER) return std::to_string(e->integer);
    return "";
  }
  long long number(size_t i) const {
    const redisReply* e = reply->element[i];
    if (e->type == REDIS_REPLY_INTEGER) return e->integer;
    if (e->type == REDIS_REPLY_STRING) return std::strtoll(e->str, nullptr, 10);
    return 0;
  }
};

RedisRoomDirectory::RedisRoomDirectory(RedisDirectorySettings settings, std::shared_ptr<spdlog::logger> log)
    : settings_(std::move(settings)), log_(std::move(log)) {
  std::random_device device;
  // One draw fills the upper 32 bits and another the lower. Tokens of all nodes meet as members of
  // a room's pending set, where an equal token would overwrite another player's hold; random
  // starting points make that unlikely.
  nextToken_ = (uint64_t{device()} << 32) ^ device();
}

RedisRoomDirectory::~RedisRoomDirectory() {
  if (worker_.joinable()) {
    {
      // Set under the mutex, so the worker cannot test the flag, miss the change and then go to
      // sleep past the notification.
      std::lock_guard lock(jobsMutex_);
      stopping_ = true;
    }
    jobsReady_.notify_all();
    // The worker must be finished before the code below uses context_, since a hiredis context
    // cannot be shared by two threads without locking.
    worker_.join();
  }
  if (context_ != nullptr) {
    // Takes the rooms out at once instead of leaving them listed until the node's key expires. If
    // Redis cannot be reached this is skipped, and the heartbeat of another node removes them
    // after the expiry.
    if (reachable()) (void)eval(kUnregister, {settings_.node});
    redisFree(context_);
  }
}

// The first connection and registration have to succeed, or the caller gets a failure and no
// worker runs. Later outages are handled by the worker, which reconnects and registers again.
protocol::Status RedisRoomDirectory::start() {
  const std::string where = settings_.host + ":" + std::to_string(settings_.port);
  if (!ensureConnected()) return protocol::Status::failure("room directory: cannot reach Redis at " + where);
  // What an earlier run of this node left listed has no players any more.
  {
    // Register mode drops the rooms and the key of an earlier run before the key is set again,
    // with a player count of 0.
    Reply beat = eval(kHeartbeat, {settings_.node, "0", std::to_string(settings_.nodeTtlMs), "register"});
    if (!beat) return protocol::Status::failure("room directory: Redis at " + where + " refused to register");
  }
  wasReachable_ = true;
  log_->info("room directory: Redis at {}, node {}", where, settings_.node);
  // Launched last: up to here this thread uses context_, from here on the worker does.
  worker_ = std::thread([this] { work(); });
  return protocol::success();
}

// Returns true with a usable context_, or false with context_ null or waiting for its next
// attempt. A context on which hiredis has recorded an error cannot be used again, so it is freed
// and replaced. Script digests are kept across this, since eval() notices when the server no
// longer knows them.
bool RedisRoomDirectory::ensureConnected() {
  if (context_ != nullptr && context_->err == 0) return true;
  const int64_t now = steadyMillis();
  if (context_ != nullptr) {
    redisFree(context_);
    context_ = nullptr;
  }
  // Reconnects at most twice a second while Redis is away.
  if (lastConnectAttempt_ != 0 && now - lastConnectAttempt_ < 500) return false;
  lastConnectAttempt_ = now;
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
  timeval timeout{static_cast<time_t>(settings_.commandTimeoutMs / 1000),
                  static_cast<suseconds_t>(settings_.commandTimeoutMs % 1000 * 1000)};
  context_ = redisConnectWithTimeout(settings_.host.c_str(), settings_.port, timeout);
  if (context_ == nullptr || context_->err != 0) {
    // Clearing wasReachable_ right after the warning limits it to one per outage, and heartbeat()
    // uses the flag to notice the recovery.
    if (wasReachable_) log_->warn("room directory: cannot reach Redis: {}", context_ ? context_->errstr : "no memory");
    wasReachable_ = false;
    reachable_ = false;
    if (context_ != nullptr) {
      redisFree(context_);
      context_ = nullptr;
    }
    return false;
  }
  // The timeout given at connecting does not cover later commands. Without this one, a Redis that
  // stops answering would block the worker, and with it the queued seats.
  redisSetTimeout(context_, timeout);
  return true;
}

// Sends one command with explicit lengths, so line breaks and other bytes in names need no
// quoting. The pointers refer into words, which must stay unchanged until the call returns.
// context_ must not be null; eval() sees to that through ensureConnected().
RedisRoomDirectory::Reply RedisRoomDirectory::command(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& w : words) {
    argv.push_back(w.data());
    lengths.push_back(w.size());
  }
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  // A null reply is a failure of the connection, not of the command. hiredis marks the context as
  // broken, and the next ensureConnected() replaces it. An error that Redis itself reports arrives
  // as a normal reply and is left to eval().
  if (reply == nullptr) {
    if (reachable_) log_->warn("room directory: Redis call failed: {}", context_->errstr);
    reachable_ = false;
    return {};
  }
  reachable_ = true;
  return Reply(reply);
}

// Scripts are sent once and then called by their digest; Redis forgets them when it restarts, and
// then they are sent again.
RedisRoomDirectory::Reply RedisRoomDirectory::eval(const char* script, const std::vector<std::string>& args) {
  if (!ensureConnected()) return {};
  // A reference into the map, so a digest stored or cleared below is remembered for the next call.
  std::string& digest = scriptDigests_[script];
  // Two rounds are enough: the first may learn that the digest is unknown, the second loads the
  // script and calls it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (digest.empty()) {
      // The helpers go in front of every script, because scripts on the server do not share local
      // functions. The digest therefore covers both parts.
      Reply loaded = command({"SCRIPT", "LOAD", std::string(kLibrary) + script});
      if (!loaded) return {};
      if (loaded.reply->type != REDIS_REPLY_STRING) {
        log_->error("room directory: Redis refused a script: {}", std::string(loaded.reply->str, loaded.reply->len));
        return {};
      }
      digest.assign(loaded.reply->str, loaded.reply->len);
    }
    // The "0" declares no keys, so all arguments arrive in ARGV, in the order given; the scripts
    // build their key names themselves.
    std::vector<std::string> words = {"EVALSHA", digest, "0"};
    words.insert(words.end(), args.begin(), args.end());
    Reply reply = command(words);
    if (!reply) return {};
    if (reply.reply->type != REDIS_REPLY_ERROR) return reply;
    const std::string error(reply.reply->str, reply.reply->len);
    // Only an error that begins with NOSCRIPT is worth another round, as the script did not run.
    // Repeating after another error could apply a change twice.
    if (error.rfind("NOSCRIPT", 0) == 0) {
      digest.clear();
      continue;
    }
    log_->error("room directory: Redis refused a script: {}", error);
    return {};
  }
  return {};
}

// Returns without waiting for Redis. The callback runs later, on the thread that calls
// runCompletions(), and gets Unavailable if Redis cannot be asked.
void RedisRoomDirectory::takeSeat(const LobbyKey& lobby, const SeatRequest& request, SeatDone done) {
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(Job{Job::Kind::Seat, lobby, request, std::move(done), true});
  }
  jobsReady_.notify_one();
}

void RedisRoomDirectory::releaseSeat(const LobbyKey& lobby, std::string_view name) {
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(Job{Job::Kind::Release, lobby, SeatRequest{JoinRequest::ByName, std::string(name)}, {}, true});
  }
  jobsReady_.notify_one();
}

void RedisRoomDirectory::setOpen(const LobbyKey& lobby, std::string_view name, bool open) {
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(Job{Job::Kind::SetOpen, lobby, SeatRequest{JoinRequest::ByName, std::string(name)}, {}, open});
  }
  jobsReady_.notify_one();
}

// The queue is swapped out under the lock and the callbacks run without it, so a callback may ask
// for another seat and the worker can go on adding results meanwhile.
void RedisRoomDirectory::runCompletions() {
  std::deque<std::pair<SeatDone, SeatGrant>> done;
  {
    std::lock_guard lock(completionsMutex_);
    done.swap(completions_);
  }
  for (auto& [callback, grant] : done) callback(std::move(grant));
}

// The caller must hold cacheMutex_ for as long as it uses the pointer. An unknown lobby gets an
// empty entry, so its first answer shows no rooms until a refresh has run.
RedisRoomDirectory::Listing* RedisRoomDirectory::cached(const LobbyKey& lobby) const {
  // A lobby asked about is watched from now on: the worker refreshes its listing.
  return &cache_[lobbyId(lobby)];
}

std::vector<DirectoryRoom> RedisRoomDirectory::listRooms(const LobbyKey& lobby, size_t limit) const {
  std::lock_guard lock(cacheMutex_);
  const auto& rooms = cached(lobby)->rooms;
  // The limit is cut to the number of cached rooms: a limit of 10 with 3 rooms copies 3.
  return std::vector<DirectoryRoom>(rooms.begin(), rooms.begin() + static_cast<std::ptrdiff_t>(std::min(limit, rooms.size())));
}

LobbyCounts RedisRoomDirectory::lobbyCounts(const LobbyKey& lobby) const {
  std::lock_guard lock(cacheMutex_);
  return cached(lobby)->counts;
}

// Adds the other nodes' players as of the last successful heartbeat to this node's current count,
// so local changes show at once and remote ones with a delay.
size_t RedisRoomDirectory::playersOnService() const {
  return othersPlayers_.load(std::memory_order_relaxed) + connected_.load(std::memory_order_relaxed);
}

// Runs queued jobs in order, then the heartbeat and the refresh when they are due. Both times
// start at 0, so both are due in the first turn.
void RedisRoomDirectory::work() {
  int64_t nextBeat = 0;
  int64_t nextRefresh = 0;
  while (true) {
    std::deque<Job> batch;
    {
      std::unique_lock lock(jobsMutex_);
      // Sleeps until the earlier of the two due times, or less if a job arrives. A time already
      // past gives 0 instead of a negative wait.
      const int64_t wait = std::max<int64_t>(0, std::min(nextBeat, nextRefresh) - steadyMillis());
      jobsReady_.wait_for(lock, std::chrono::milliseconds(wait), [&] { return stopping_ || !jobs_.empty(); });
      // Leaves before taking the queue, so jobs still waiting stay in jobs_ for the loop at the
      // end.
      if (stopping_) break;
      batch.swap(jobs_);
    }
    for (Job& job : batch) runJob(job);
    const int64_t now = steadyMillis();
    if (now >= nextBeat) {
      // Counted from now and not from the missed time, so a long stall is followed by one beat and
      // not by a burst of them.
      nextBeat = now + settings_.heartbeatMs;
      heartbeat();
    }
    if (now >= nextRefresh) {
      nextRefresh = now + settings_.refreshMs;
      refreshListings();
    }
  }
  // Seats asked for at the end are answered, so nobody waits for them.
  std::lock_guard lock(jobsMutex_);
  for (Job& job : jobs_) {
    // Only seat jobs carry a callback; releases and changes of the open state left in the queue
    // are dropped here.
    if (job.done) {
      std::lock_guard done(completionsMutex_);
      completions_.emplace_back(std::move(job.done), SeatGrant{SeatGrant::Outcome::Unavailable, job.request.room, {}, 0});
    }
  }
  jobs_.clear();
}

// Runs one job against Redis and keeps own_ in step. own_ needs no lock, since the worker alone
// uses it.
void RedisRoomDirectory::runJob(Job& job) {
  const std::string key = lobbyId(job.lobby) + '\n' + job.request.room;
  switch (job.kind) {
    case Job::Kind::Seat: {
      SeatGrant grant = seat(job.lobby, job.request);
      if (grant.node == settings_.node) {
        if (grant.outcome == SeatGrant::Outcome::Created) {
          // The key uses the granted name, because a random request does not know its room
          // beforehand. The creator is already the first member, matching the 1 that kSeat writes.
          own_[lobbyId(job.lobby) + '\n' + grant.room] = OwnRoom{job.lobby, grant.room, 1, job.request.maxPlayers, true};
        } else if (grant.outcome == SeatGrant::Outcome::Joined) {
          if (auto it = own_.find(lobbyId(job.lobby) + '\n' + grant.room); it != own_.end()) ++it->second.members;
        }
      }
      std::lock_guard lock(completionsMutex_);
      completions_.emplace_back(std::move(job.done), std::move(grant));
      return;
    }
    case Job::Kind::Release: {
      auto it = own_.find(key);
      // The local count changes whether or not Redis can be reached, so that a later republish()
      // sends the present state. The last member leaving removes the room here, as kUpdate does in
      // Redis.
      if (it != own_.end() && --it->second.members <= 0) own_.erase(it);
      (void)eval(kUpdate, {lobbyId(job.lobby), job.request.room, settings_.node, "-1", ""});
      return;
    }
    case Job::Kind::SetOpen: {
      if (auto it = own_.find(key); it != own_.end()) it->second.open = job.open;
      (void)eval(kUpdate, {lobbyId(job.lobby), job.request.room, settings_.node, "0", job.open ? "1" : "0"});
      return;
    }
  }
}

// Asks for a seat in one atomic step. A room hosted here gains a member at once; a room on another
// node gets a timed hold, and the token returned as reservation lets the player claim it there.
// With a maximum of 4, 3 members and 1 hold, a newcomer is refused as full, while the holder
// trades the hold for membership and makes it 4.
SeatGrant RedisRoomDirectory::seat(const LobbyKey& lobby, const SeatRequest& request) {
  // Zero is skipped when the counter wraps, because a reservation of 0 tells kSeat that there is
  // none to claim.
  const uint64_t token = ++nextToken_ == 0 ? ++nextToken_ : nextToken_;
  Reply reply = eval(kSeat, {requestKind(request.kind), lobbyId(lobby), lobby.appId, lobby.gameVersion, request.room,
                             settings_.node, std::to_string(request.maxPlayers), std::to_string(settings_.maxRooms),
                             std::to_string(token), std::to_string(settings_.reservationMs),
                             std::to_string(request.reservation)});
  if (!reply || reply.size() != 3) return SeatGrant{SeatGrant::Outcome::Unavailable, request.room, {}, 0};
  SeatGrant grant{outcomeNamed(reply.text(0)), reply.text(1), reply.text(2), 0};
  if (grant.outcome == SeatGrant::Outcome::Joined && grant.node != settings_.node) grant.reservation = token;
  // The script names the host for full and closed rooms too. Clearing it leaves a node only in
  // grants that really hold a seat.
  if (grant.outcome != SeatGrant::Outcome::Joined && grant.outcome != SeatGrant::Outcome::Created) grant.node.clear();
  return grant;
}

void RedisRoomDirectory::heartbeat() {
  const size_t players = connected_.load(std::memory_order_relaxed);
  Reply beat = eval(kHeartbeat, {settings_.node, std::to_string(players), std::to_string(settings_.nodeTtlMs), ""});
  if (!beat || beat.size() < 2) return;
  if (!wasReachable_) log_->info("room directory: Redis reachable again");
  const long long total = beat.number(1);
  // The total includes the count this node has just sent: 35 in all with 10 here leaves 25
  // elsewhere. A total that is not above the own count gives 0, which keeps the unsigned
  // subtraction from wrapping.
  othersPlayers_ = total > static_cast<long long>(players) ? static_cast<size_t>(total) - players : 0;
  for (size_t i = 2; i < beat.size(); ++i) {
    log_->warn("room directory: node {} stopped renewing its heartbeat; its rooms are gone", beat.text(i));
  }
  // The key was gone: Redis lost it (a restart) or this node stalled past its time to live and another
  // node removed its rooms. Either way they are listed again.
  if (beat.number(0) == 0 && (!own_.empty() || !wasReachable_)) republish();
  wasReachable_ = true;
}

// Sends every room of own_ with its absolute member count, replacing what Redis may still hold.
// Each room adds seven arguments after the node, in the order in which kRepublish reads them; both
// sides have to change together.
void RedisRoomDirectory::republish() {
  std::vector<std::string> args = {settings_.node};
  for (const auto& [key, room] : own_) {
    args.insert(args.end(), {lobbyId(room.lobby), room.lobby.appId, room.lobby.gameVersion, room.name,
                             std::to_string(room.maxPlayers), room.open ? "1" : "0", std::to_string(room.members)});
  }
  Reply lost = eval(kRepublish, args);
  if (!lost) return;
  log_->info("room directory: node {} registered again with {} rooms", settings_.node, own_.size() - lost.size());
  for (size_t i = 0; i < lost.size(); ++i) {
    log_->warn("room directory: room {} was taken by another node while this one was away", lost.text(i));
  }
}

// Refreshes each lobby that cached() has ever entered. The ids are copied first so that
// cacheMutex_ is not held during the Redis calls, which would make listRooms() and lobbyCounts()
// wait for the network.
void RedisRoomDirectory::refreshListings() {
  std::vector<std::string> lobbies;
  {
    std::lock_guard lock(cacheMutex_);
    for (const auto& [id, listing] : cache_) lobbies.push_back(id);
  }
  for (const std::string& id : lobbies) {
    Reply reply = eval(kList, {id, std::to_string(protocol::kMaxRoomListEntries)});
    // On a failure the previous listing stays, so readers see old rooms and not an empty lobby.
    if (!reply || reply.size() < 2) continue;
    Listing listing;
    // The two counts cover the whole lobby, even where the limit cuts the list of rooms short.
    listing.counts.rooms = static_cast<size_t>(reply.number(0));
    listing.counts.playersInRooms = static_cast<size_t>(reply.number(1));
    // After the two counts come groups of five: name, players, maximum, open and node. The test on
    // i + 4 admits complete groups only: 12 elements give rooms at 2 and 7.
    for (size_t i = 2; i + 4 < reply.size(); i += 5) {
      listing.rooms.push_back(DirectoryRoom{reply.text(i), static_cast<int>(reply.number(i + 1)),
                                            static_cast<int>(reply.number(i + 2)), reply.text(i + 3) == "1",
                                            reply.text(i + 4)});
    }
    std::lock_guard lock(cacheMutex_);
    cache_[id] = std::move(listing);
  }
}

}  // namespace quelmo::server
