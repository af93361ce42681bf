/*
 * Turns messages into bytes and back, using one describe function per message type for both
 * directions. describe names the fields in wire order and is run with DecodeIo, which fills them
 * from a reader, or with EncodeIo, which writes them and notes the first broken bound. A message
 * is one type byte followed by its body; the type code is the message's index in the Message
 * variant plus one, and the tables here are indexed the same way. Both directions end with the
 * message's own invalid check, if it has one, and return either a result or a reason.
 */
#include "protocol/message_codec.h"

#include <array>
#include <cmath>
#include <utility>

#include "protocol/wire_writer.h"

namespace quelmo::protocol {
namespace {

// Reads fields into a message. Once a read fails the rest are skipped; the reader keeps the reason.
class DecodeIo {
 public:
  // The reader is borrowed and must outlive this object; the caller learns of failed reads from
  // it, not from here.
  explicit DecodeIo(WireReader& reader) : r_(reader) {}

  void u8(uint8_t& v, std::string_view what) { r_.u8(v, what); }
  void u16(uint16_t& v, std::string_view what) { r_.u16(v, what); }
  void u32(uint32_t& v, std::string_view what) { r_.u32(v, what); }
  void i64(int64_t& v, std::string_view what) { r_.i64(v, what); }
  void u64(uint64_t& v, std::string_view what) { r_.u64(v, what); }
  void boolean(bool& v, std::string_view what) { r_.boolean(v, what); }
  void text(std::string& v, size_t maxBytes, TextRule rule, std::string_view what) {
    r_.text(v, maxBytes, rule, what);
  }
  // The && chain stops at the first component that cannot be read, so the later ones keep their
  // values.
  void vec3(Vec3& v, std::string_view what) { r_.f32(v.x, what) && r_.f32(v.y, what) && r_.f32(v.z, what); }
  void quat(Quat& v, std::string_view what) {
    r_.f32(v.x, what) && r_.f32(v.y, what) && r_.f32(v.z, what) && r_.f32(v.w, what);
  }
  template <class E>
  void enumeration(E& v, E last, std::string_view what) {
    uint8_t raw = 0;
    if (!r_.u8(raw, what)) return;
    // Accepts each number from 0 to last, so the enumerators must run without gaps. On a bad byte
    // v is left as it was.
    if (raw > static_cast<uint8_t>(last)) {
      r_.fail(what, std::to_string(raw) + " is not a known value");
      return;
    }
    v = static_cast<E>(raw);
  }
  void u32s(std::vector<uint32_t>& v, size_t maxItems, std::string_view what) {
    size_t n = 0;
    // The 4 is the size of one item in bytes. The vector is resized only after the count has been
    // accepted, so a count beyond maxItems does not lead to an allocation.
    if (!r_.count(n, maxItems, 4, what)) return;
    v.resize(n);
    for (uint32_t& item : v) r_.u32(item, what);
  }
  // The kind byte is what EncodeIo takes from the variant's index, so ValueKind has to number its
  // entries in the order of WireValue's alternatives.
  void value(WireValue& v, std::string_view what) {
    uint8_t kind = 0;
    if (!r_.u8(kind, what)) return;
    switch (static_cast<ValueKind>(kind)) {
      case ValueKind::None:
        v = std::monostate{};
        return;
      case ValueKind::Bool: {
        bool b = false;
        if (r_.boolean(b, what)) v = b;
        return;
      }
      case ValueKind::Int32: {
        int32_t i = 0;
        if (r_.i32(i, what)) v = i;
        return;
      }
      case ValueKind::Float: {
        float f = 0;
        if (r_.f32(f, what)) v = f;
        return;
      }
      case ValueKind::String: {
        std::string s;
        if (r_.text(s, kMaxValueStringBytes, TextRule::Any, what)) v = std::move(s);
        return;
      }
      case ValueKind::Vec3: {
        Vec3 x;
        // A failed read may leave x half filled and still assigned; that does no harm because the
        // reader has failed and decodeBody drops the whole message.
        vec3(x, what);
        v = x;
        return;
      }
      case ValueKind::Quat: {
        Quat q;
        quat(q, what);
        v = q;
        return;
      }
      case ValueKind::ViewRef: {
        ViewRef ref;
        if (r_.u32(ref.viewId, what)) v = ref;
        return;
      }
    }
    // Reached only by a kind without a case, since every case returns.
    r_.fail(what, "value kind " + std::to_string(kind) + " is unknown");
  }
  void values(std::vector<WireValue>& v, size_t maxItems, std::string_view what) {
    size_t n = 0;
    // An item takes at least 1 byte, its kind; a None value is nothing more than that.
    if (!r_.count(n, maxItems, 1, what)) return;
    v.resize(n);
    for (WireValue& item : v) {
      // After a failure the remaining items keep their default values and the message is rejected
      // as a whole.
      if (!r_.ok()) return;
      value(item, what);
    }
  }
  // Calls item with this object and each element, so a message can describe its nested entries
  // with the same code for reading and writing. minItemBytes is the smallest encoding of one entry
  // and goes to the reader's count check.
  template <class T, class Fn>
  void list(std::vector<T>& v, size_t maxItems, size_t minItemBytes, std::string_view what, Fn&& item) {
    size_t n = 0;
    if (!r_.count(n, maxItems, minItemBytes, what)) return;
    v.resize(n);
    for (T& x : v) {
      if (!r_.ok()) return;
      item(*this, x);
    }
  }

 private:
  WireReader& r_;
};

// Writes fields of a message, checking the same bounds the decoder checks.
class EncodeIo {
 public:
  explicit EncodeIo(WireWriter& writer) : w_(writer) {}

  // Empty as long as no bound was broken. Writing carries on after a problem, so the caller must
  // look here before using the bytes.
  const std::string& problem() const { return problem_; }

  // The field name is not needed for writing; the parameter keeps the signature in line with
  // DecodeIo, so that one describe compiles against both.
  void u8(uint8_t v, std::string_view) { w_.u8(v); }
  void u16(uint16_t v, std::string_view) { w_.u16(v); }
  void u32(uint32_t v, std::string_view) { w_.u32(v); }
  void i64(int64_t v, std::string_view) { w_.i64(v); }
  void u64(uint64_t v, std::string_view) { w_.u64(v); }
  void boolean(bool v, std::string_view) { w_.boolean(v); }
  // Reports at most one problem per string, length first, and writes something in each case, so
  // that describe can run to its end without checks of its own.
  void text(const std::string& v, size_t maxBytes, TextRule rule, std::string_view what) {
    if (v.size() > maxBytes) {
      note(what, "is " + std::to_string(v.size()) + " bytes long, at most " + std::to_string(maxBytes) +
                     " allowed");
    } else if (!isValidUtf8(v)) {
      note(what, "is not valid UTF-8");
    } else if (rule == TextRule::Label && !isLabelText(v)) {
      note(what, "contains a control character");
    }
    // The cut may fall inside a UTF-8 character. This does not reach the wire, because a string
    // over the limit has already been noted and encodeMessage returns a failure.
    w_.text(std::string_view(v).substr(0, maxBytes));
  }
  void f32(float v, std::string_view what) {
    // NaN and infinity are noted here; vec3, quat and float values all pass through this method.
    if (!std::isfinite(v)) note(what, "is not a finite number");
    w_.f32(v);
  }
  void vec3(const Vec3& v, std::string_view what) {
    f32(v.x, what);
    f32(v.y, what);
    f32(v.z, what);
  }
  void quat(const Quat& v, std::string_view what) {
    f32(v.x, what);
    f32(v.y, what);
    f32(v.z, what);
    f32(v.w, what);
  }
  template <class E>
  void enumeration(E v, E last, std::string_view what) {
    if (static_cast<uint8_t>(v) > static_cast<uint8_t>(last)) note(what, "is not a known value");
    w_.u8(static_cast<uint8_t>(v));
  }
  void u32s(const std::vector<uint32_t>& v, size_t maxItems, std::string_view what) {
    if (!countFits(v.size(), maxItems, what)) return;
    for (uint32_t item : v) w_.u32(item);
  }
  void value(const WireValue& v, std::string_view what) {
    // The variant's index is the kind byte that DecodeIo switches on.
    w_.u8(static_cast<uint8_t>(v.index()));
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          // An empty value matches none of the branches and is therefore the kind byte alone. A
          // new alternative without a branch would be written the same way, with no compile error.
          if constexpr (std::is_same_v<T, bool>)
            w_.boolean(x);
          else if constexpr (std::is_same_v<T, int32_t>)
            w_.i32(x);
          else if constexpr (std::is_same_v<T, float>)
            f32(x, what);
          else if constexpr (std::is_same_v<T, std::string>)
            text(x, kMaxValueStringBytes, TextRule::Any, what);
          else if constexpr (std::is_same_v<T, Vec3>)
            vec3(x, what);
          else if constexpr (std::is_same_v<T, Quat>)
            quat(x, what);
          else if constexpr (std::is_same_v<T, ViewRef>)
            w_.u32(x.viewId);
        },
        v);
  }
  void values(const std::vector<WireValue>& v, size_t maxItems, std::string_view what) {
    if (!countFits(v.size(), maxItems, what)) return;
    for (const WireValue& item : v) value(item, what);
  }
  template <class T, class Fn>
  void list(const std::vector<T>& v, size_t maxItems, size_t, std::string_view what, Fn&& item) {
    if (!countFits(v.size(), maxItems, what)) return;
    for (const T& x : v) item(*this, x);
  }

 private:
  void note(std::string_view what, const std::string& problem) {
    // Keeps the first problem only; later ones are often just consequences of it.
    if (problem_.empty()) problem_ = std::string(what) + ": " + problem;
  }
  // Writes the count itself, so on true the caller adds only the items. On false a zero count
  // stands in and the items are skipped.
  bool countFits(size_t n, size_t maxItems, std::string_view what) {
    if (n > maxItems) {
      note(what, "has " + std::to_string(n) + " items, at most " + std::to_string(maxItems) + " allowed");
      w_.u8(0);
      return false;
    }
    // The count is one byte, so no maxItems may exceed 255: 300 items would go out as 44.
    w_.u8(static_cast<uint8_t>(n));
    return true;
  }

  WireWriter& w_;
  std::string problem_;
};

// Messages with rules across fields offer invalid(), which returns an empty text when all is well.
// For those without it the check compiles to an empty result.
template <class M>
std::string_view invalidOf(const M& m) {
  if constexpr (requires { m.invalid(); }) {
    return m.invalid();
  } else {
    return {};
  }
}

template <class M>
Result<Message> decodeBody(WireReader& reader) {
  M message;
  DecodeIo io(reader);
  M::describe(io, message);
  // The reads above report nothing to this function, so this is where it learns of a failed field
  // as well as of bytes left after the last one.
  if (!reader.expectEnd())
    return Result<Message>::failure(std::string(messageName(M::kType)) + ": " + reader.reason());
  // Runs only on a completely read message, so invalid() may rely on the bounds that describe has
  // checked.
  if (std::string_view problem = invalidOf(message); !problem.empty()) {
    return Result<Message>::failure(std::string(messageName(M::kType)) + ": " + std::string(problem));
  }
  return Message(std::move(message));
}

using BodyDecoder = Result<Message> (*)(WireReader&);

// Expands the Message variant into one table entry and one decoder per alternative, both at the
// alternative's index. Adding a message to the variant extends both tables. The name is left empty
// for kTables to fill in.
template <size_t... I>
constexpr auto makeTables(std::index_sequence<I...>) {
  using Infos = std::array<MessageInfo, sizeof...(I)>;
  using Decoders = std::array<BodyDecoder, sizeof...(I)>;
  return std::pair<Infos, Decoders>{Infos{MessageInfo{std::variant_alternative_t<I, Message>::kType,
                                                      {},
                                                      std::variant_alternative_t<I, Message>::kOrigin,
                                                      std::variant_alternative_t<I, Message>::kChannel}...},
                                    Decoders{&decodeBody<std::variant_alternative_t<I, Message>>...}};
}

// Codes start at 1, so that 0 is no message. typeOf, findMessageInfo and decodeFrom convert
// between code and index by adding or subtracting 1 and would pick the wrong type if the order
// differed.
template <size_t... I>
constexpr bool typeCodesMatchOrder(std::index_sequence<I...>) {
  return ((static_cast<size_t>(std::variant_alternative_t<I, Message>::kType) == I + 1) && ...);
}
static_assert(typeCodesMatchOrder(std::make_index_sequence<kMessageTypeCount>{}),
              "Message alternatives must be in MessageType order");

// Matched by position only: the first name belongs to code 1. The compiler refuses too many names
// but not swapped ones, so a new message gets its name at the place it has in the variant.
constexpr std::array<std::string_view, kMessageTypeCount> kNames = {
    "Hello",          "Welcome",        "JoinLobby",     "LobbyJoined",      "ServiceStats",
    "RoomList",       "JoinRandomRoom", "CreateRoom",    "JoinRoom",         "LeaveRoom",
    "JoinRefused",    "RoomJoined",     "RoomLeft",      "PlayerEntered",    "PlayerLeft",
    "MasterSwitched", "SetPlayerName",  "PlayerRenamed", "ViewBlockRequest", "ViewBlockGranted",
    "OperationName",  "Instantiate",    "Destroy",       "DestroyOwned",     "Call",
    "StateBatch",     "Ping",           "Pong",          "Refusal",          "JoinOrCreateRoom",
    "JoinRedirect",   "JoinReserved"};

const auto kTables = [] {
  auto tables = makeTables(std::make_index_sequence<kMessageTypeCount>{});
  for (size_t i = 0; i < kMessageTypeCount; ++i) tables.first[i].name = kNames[i];
  return tables;
}();

Result<Message> decodeFrom(std::span<const uint8_t> bytes, Origin from) {
  if (bytes.empty()) return Result<Message>::failure("message: is empty");
  // The limit includes the type byte, as it does in encodeMessage; a message of exactly
  // kMaxMessageBytes is accepted.
  if (bytes.size() > kMaxMessageBytes) {
    return Result<Message>::failure("message: is " + std::to_string(bytes.size()) + " bytes, at most " +
                                    std::to_string(kMaxMessageBytes) + " allowed");
  }
  const MessageInfo* info = findMessageInfo(bytes[0]);
  if (info == nullptr)
    return Result<Message>::failure("message: type " + std::to_string(bytes[0]) + " is unknown");
  // Checked before the body is read, so a message from the wrong side is refused whatever it
  // contains.
  if (info->origin != Origin::Either && info->origin != from) {
    return Result<Message>::failure(std::string(info->name) + ": may not be sent by the " +
                                    (from == Origin::Client ? "client" : "server"));
  }
  WireReader reader(bytes.subspan(1));
  // The index is in range because findMessageInfo has refused code 0 and codes above
  // kMessageTypeCount.
  return kTables.second[bytes[0] - 1](reader);
}

}  // namespace

std::span<const MessageInfo> messageTable() {
  return kTables.first;
}

// Takes any byte, straight from the wire, and returns null for codes outside 1 to
// kMessageTypeCount. The pointer refers to the static table, so the caller does not own it.
const MessageInfo* findMessageInfo(uint8_t typeCode) {
  if (typeCode == 0 || typeCode > kMessageTypeCount) return nullptr;
  return &kTables.first[typeCode - 1];
}

std::string_view messageName(MessageType type) {
  const MessageInfo* info = findMessageInfo(static_cast<uint8_t>(type));
  return info ? info->name : std::string_view("unknown message");
}

MessageType typeOf(const Message& message) {
  return static_cast<MessageType>(message.index() + 1);
}

Channel channelOf(const Message& message) {
  // A reliable batch leaves the channel listed for its type and goes over the room channel; an
  // unreliable one falls through to the table like the other messages.
  if (const auto* batch = std::get_if<StateBatch>(&message); batch && batch->reliable) return Channel::Room;
  return kTables.first[message.index()].channel;
}

Result<std::vector<uint8_t>> encodeMessage(const Message& message) {
  WireWriter writer;
  writer.u8(static_cast<uint8_t>(typeOf(message)));
  std::string problem = std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        EncodeIo io(writer);
        M::describe(io, m);
        // A broken bound takes precedence; invalid() is asked only when each field is fine by
        // itself.
        if (!io.problem().empty()) return io.problem();
        return std::string(invalidOf(m));
      },
      message);
  // The total can be too large even though each field keeps its own limit, so the finished size is
  // checked as well, type byte included.
  if (problem.empty() && writer.size() > kMaxMessageBytes) {
    problem = "message: is " + std::to_string(writer.size()) + " bytes, at most " +
              std::to_string(kMaxMessageBytes) + " allowed";
  }
  if (!problem.empty()) {
    // Reasons read from the outside in: the message, then the field, then what is wrong with it.
    return Result<std::vector<uint8_t>>::failure(std::string(messageName(typeOf(message))) + ": " + problem);
  }
  return writer.take();
}

Result<Message> decodeClientMessage(std::span<const uint8_t> bytes) {
  return decodeFrom(bytes, Origin::Client);
}
Result<Message> decodeServerMessage(std::span<const uint8_t> bytes) {
  return decodeFrom(bytes, Origin::Server);
}

std::string_view refusalCodeName(RefusalCode code) {
  // Indexed by the code's number and sized by kLastRefusalCode, so a new code needs its text at
  // the same position. A code left without a text would give an empty string, not a compile error.
  static constexpr std::array<std::string_view, static_cast<size_t>(kLastRefusalCode) + 1> kCodeNames = {
      "bad message",
      "protocol version",
      "application rejected",
      "not allowed now",
      "no open room",
      "room exists",
      "room not found",
      "room full",
      "too many rooms",
      "invalid value",
      "view id outside block",
      "view id in use",
      "unknown view",
      "not owner",
      "not master",
      "stale master",
      "rate limited",
      "too many objects",
      "server full",
      "over budget",
      "no answer",
      "directory unavailable"};
  auto index = static_cast<size_t>(code);
  // The code may be newer than this table or out of range, so the index is checked first.
  return index < kCodeNames.size() ? kCodeNames[index] : "unknown refusal";
}

std::string_view disconnectReasonName(DisconnectReason reason) {
  // Without a default case the compiler can warn about a reason that has no text here; a number
  // outside the enumeration drops out of the switch to "unknown".
  switch (reason) {
    case DisconnectReason::None:
      return "none";
    case DisconnectReason::ProtocolVersion:
      return "protocol version mismatch";
    case DisconnectReason::AppRejected:
      return "application rejected";
    case DisconnectReason::Flood:
      return "message flood";
    case DisconnectReason::Backlog:
      return "send backlog too large";
    case DisconnectReason::BadMessage:
      return "malformed message";
    case DisconnectReason::ServerShutdown:
      return "server shut down";
    case DisconnectReason::ServerFull:
      return "server full";
    case DisconnectReason::Timeout:
      return "connection lost";
    case DisconnectReason::Replaced:
      return "replaced by a new connection";
  }
  return "unknown";
}

}  // namespace quelmo::protocol
