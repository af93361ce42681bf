/*
 * Checks that the message encoder and the two decoders, one for each sending side, agree on the
 * wire format and on what they refuse. samples() feeds both the round trip and the fuzz seeds,
 * while Bytes writes raw fields to build packets the encoder would not produce. The message table
 * decides which decoder a sample goes through. The tests share no state, but the last one reads
 * the seed folders on disk and rewrites them when an environment variable is set.
 */
#include "protocol/message_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "protocol/wire_writer.h"
#include "tests/support/test_paths.h"

namespace quelmo::protocol {
namespace {

// One filled-in sample of every message, so a field missed by describe() shows up as a failed round trip.
std::vector<Message> samples() {
  Instantiate inst;
  inst.sender = 3;
  inst.resourcePath = "VantroVehicles/Heli";
  inst.position = {1.5f, -2, 300};
  inst.rotation = {0, 0.7071f, 0, 0.7071f};
  inst.viewIds = {3001, 3002};
  // Eight values of different kinds, starting with the empty one, so each takes its own path
  // through the value encoding.
  inst.data = {std::monostate{},    true,          int32_t{-7},      2.5f,
               std::string("blue"), Vec3{1, 2, 3}, Quat{0, 0, 0, 1}, ViewRef{1001}};
  Call call;
  call.sender = 2;
  call.viewId = 3001;
  // The numeric operation id keeps its default, because a call must carry exactly one of id and
  // name.
  call.operationName = "RPCGunFire";
  call.target = CallTarget::Others;
  call.flags = call_flags::kBuffered | call_flags::kCompact;
  call.masterSwitch = 4;
  call.args = {true, Vec3{1, 2, 3}, Quat{0, 1, 0, 0}};
  StateBatch batch;
  batch.sender = 1;
  // Larger than 32 bits can hold, so a time cut to its lower half would fail the round trip. The
  // sequence below is the highest a 16-bit field takes.
  batch.sendTimeMicros = 123456789012;
  batch.sequence = 65535;
  batch.reliable = true;
  // The mask 0b1010 names slots 1 and 3 of 4, so exactly two values follow; the second entry has
  // one slot, one bit and one value. A different number of values would be refused.
  batch.entries = {StateEntry{3001, 4, 0b1010, {Vec3{1, 1, 1}, Quat{}}},
                   StateEntry{3002, 1, 1, {int32_t{9}}}};
  // The round-trip test compares this list's length with kMessageTypeCount, so a new message type
  // needs a sample here. Fields hold values other than their defaults where possible, since a lost
  // default can't be noticed.
  return {
      Hello{kProtocolVersion, "app-1", "Quelmo_2_UPD", "Player 42", 0x0123456789abcdefull},
      Welcome{kProtocolVersion, 99, 0xfedcba9876543210ull},
      JoinLobby{},
      LobbyJoined{},
      ServiceStats{10, 8, 2},
      RoomList{5, {RoomListing{"4821", 3, 8, true}, RoomListing{"17", 8, 8, false}}},
      JoinRandomRoom{},
      CreateRoom{"4821", 8},
      JoinRoom{"4821"},
      LeaveRoom{},
      JoinRefused{JoinRequest::ByName, RefusalCode::RoomFull, "room 4821 is full"},
      RoomJoined{"4821", 8, 2, 1, 1, {Member{1, "a"}, Member{2, "b"}}, 2000, 1000, true},
      RoomLeft{},
      PlayerEntered{4, "late"},
      PlayerLeft{4},
      MasterSwitched{2, 5},
      SetPlayerName{"Zed"},
      PlayerRenamed{2, "Zed"},
      ViewBlockRequest{},
      ViewBlockGranted{5000, 1000},
      OperationName{3, "Sendname"},
      inst,
      Destroy{3, 3001},
      DestroyOwned{},
      call,
      batch,
      Ping{-5},
      Pong{-5, 77},
      Refusal{MessageType::Destroy, RefusalCode::NotOwner, 3001, "not yours"},
      JoinOrCreateRoom{"4821", 8},
      JoinRedirect{JoinRequest::Random, "4821", "10.0.0.2:5055", 0x1122334455667788ull},
      JoinReserved{"4821", 0x1122334455667788ull},
  };
}

TEST(MessageCodec, EveryMessageRoundTripsToTheSameBytes) {
  const std::vector<Message> all = samples();
  ASSERT_EQ(all.size(), kMessageTypeCount);
  for (const Message& m : all) {
    SCOPED_TRACE(std::string(messageName(typeOf(m))));
    auto bytes = encodeMessage(m);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // The first byte of an encoded message is its type, which leads to the table entry and its
    // origin. Messages either side may send go through the client decoder here.
    const MessageInfo* info = findMessageInfo(bytes.value()[0]);
    ASSERT_NE(info, nullptr);
    auto decoded = info->origin == Origin::Server ? decodeServerMessage(bytes.value())
                                                  : decodeClientMessage(bytes.value());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // Comparing values is what reveals a field absent from the wire format: both encodings would
    // lack it and still match byte for byte. The line below then checks that encoding is
    // repeatable.
    EXPECT_EQ(decoded.value(), m);
    EXPECT_EQ(encodeMessage(decoded.value()).value(), bytes.value());
  }
}

TEST(MessageCodec, TableNamesEveryTypeOnce) {
  std::set<std::string_view> names;
  for (const MessageInfo& info : messageTable()) {
    EXPECT_FALSE(info.name.empty());
    // insert() reports false in second when the name is already there, so a duplicate fails here.
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    // Compares addresses: the lookup must return the table's own entry, not merely one with an
    // equal type.
    EXPECT_EQ(findMessageInfo(static_cast<uint8_t>(info.type)), &info);
  }
  // Zero is no message type, and neither is the number just past the count: with 32 types, 33 must
  // find nothing.
  EXPECT_EQ(findMessageInfo(0), nullptr);
  EXPECT_EQ(findMessageInfo(static_cast<uint8_t>(kMessageTypeCount + 1)), nullptr);
}

// The channel depends on a field and not on the type alone: the same batch moves from one channel
// to the other when its flag changes.
TEST(MessageCodec, ReliableStateBatchesUseTheRoomChannel) {
  StateBatch batch;
  batch.entries = {StateEntry{1001, 1, 1, {1.0f}}};
  EXPECT_EQ(channelOf(batch), Channel::Streams);
  batch.reliable = true;
  EXPECT_EQ(channelOf(batch), Channel::Room);
}

// Bytes of a message with its fields written by hand, so malformed layouts can be built.
struct Bytes {
  WireWriter w;
  // The type byte comes first, as in every encoded message. The methods below append without
  // checking limits or field order and return the object, so calls can be chained.
  explicit Bytes(MessageType type) { w.u8(static_cast<uint8_t>(type)); }
  Bytes& u8(uint8_t v) {
    w.u8(v);
    return *this;
  }
  Bytes& u16(uint16_t v) {
    w.u16(v);
    return *this;
  }
  Bytes& u32(uint32_t v) {
    w.u32(v);
    return *this;
  }
  Bytes& i64(int64_t v) {
    w.i64(v);
    return *this;
  }
  Bytes& f32(float v) {
    w.f32(v);
    return *this;
  }
  // Writes a 16-bit length before the characters. A case that needs a false length uses u16() and
  // raw() instead.
  Bytes& text(std::string_view v) {
    w.text(v);
    return *this;
  }
  Bytes& raw(std::initializer_list<uint8_t> v) {
    for (uint8_t b : v) w.u8(b);
    return *this;
  }
  // In the Instantiate cases, 28 zero bytes fill the position and rotation: 3 + 4 floats of 4
  // bytes each.
  Bytes& repeat(uint8_t b, size_t n) {
    for (size_t i = 0; i < n; ++i) w.u8(b);
    return *this;
  }
  std::vector<uint8_t> done() { return w.take(); }
};

// Writes a call up to its argument count, which the case appends itself, followed by a kind byte
// and the data of each argument. An operation id of 0 means none, so the name alone identifies the
// operation.
Bytes callHead(uint16_t operationId, std::string_view name, uint8_t target = 0, uint8_t flags = 0) {
  Bytes b(MessageType::Call);
  b.u32(0).u32(3001).u16(operationId).text(name).u8(target).u8(flags).u32(0);
  return b;
}

// Writes the batch fields and the entry count but no entries. For each entry the case appends view
// id, slot count, mask and value count, then the values.
Bytes stateHead(uint8_t entries) {
  Bytes b(MessageType::StateBatch);
  b.u32(0).i64(10).u16(1).u8(0).u8(entries);
  return b;
}

TEST(MessageCodec, DecodersRejectMalformedMessagesWithTheReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Picks the decoder: true treats the bytes as sent by a client, false as sent by the server.
    bool fromClient;
    std::string reason;  // a part of the expected reason
  };
  // One byte over the limit, 33 against 32, so an off-by-one in the check would show.
  const std::string longName(kMaxPlayerNameBytes + 1, 'x');
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each packet is meant to fail at the field its reason names, so the fields before it must be
  // valid and those after it may be missing. The NaN case ends after one float, yet must report
  // the bad number and not a truncation. Three view ids need 12 bytes, so a count of 3 with 4
  // bytes left is refused. The block starting at 0xFFFFFF00 with 0x1000 ids would pass the end of
  // the 32-bit range. The oversized packet is the type byte plus the full limit, 16385 bytes.
  const Case cases[] = {
      {"empty packet", {}, true, "message: is empty"},
      {"unknown type", {0xEE}, true, "type 238 is unknown"},
      {"type zero", {0}, true, "type 0 is unknown"},
      {"server message from a client", Bytes(MessageType::RoomJoined).done(), true,
       "may not be sent by the client"},
      {"client message from the server", Bytes(MessageType::Hello).done(), false,
       "may not be sent by the server"},
      {"truncated field", Bytes(MessageType::Ping).raw({1, 2, 3}).done(), true,
       "clientMicros: needs 4 bytes"},
      {"trailing bytes", Bytes(MessageType::JoinLobby).u8(0).done(), true, "1 bytes left over"},
      {"string longer than its bound", Bytes(MessageType::SetPlayerName).text(longName).done(), true,
       "name: is 33 bytes long, at most 32"},
      {"string length past the end", Bytes(MessageType::JoinRoom).u16(20).raw({'a', 'b'}).done(), true,
       "name: needs 20 bytes, 2 left"},
      {"invalid UTF-8", Bytes(MessageType::JoinRoom).text("\xC0\xAF").done(), true,
       "name: is not valid UTF-8"},
      {"control character in a name", Bytes(MessageType::SetPlayerName).text("a\nb").done(), true,
       "name: contains a control character"},
      {"empty room name", Bytes(MessageType::JoinRoom).text("").done(), true, "name: is empty"},
      {"zero max players", Bytes(MessageType::CreateRoom).text("r").u8(0).done(), true,
       "maxPlayers: must be 1..64"},
      {"too many max players", Bytes(MessageType::CreateRoom).text("r").u8(65).done(), true,
       "maxPlayers: must be 1..64"},
      {"empty app id", Bytes(MessageType::Hello).u16(2).text("").text("v").text("n").i64(0).done(), true,
       "appId: is empty"},
      {"hello without its resume token",
       Bytes(MessageType::Hello).u16(2).text("a").text("v").text("n").done(), true,
       "resumeToken: needs 4 bytes"},
      {"join-or-create for no one", Bytes(MessageType::JoinOrCreateRoom).text("r").u8(0).done(), true,
       "maxPlayers: must be 1..64"},
      {"unknown refusal code",
       Bytes(MessageType::JoinRefused).u8(0).u8(static_cast<uint8_t>(kLastRefusalCode) + 1).text("").done(),
       false, "code: 22 is not a known value"},
      {"count beyond its bound", Bytes(MessageType::Instantiate).u32(0).text("p").repeat(0, 28).u8(17).done(),
       true, "viewIds: has 17 items, at most 16"},
      {"count beyond the bytes left",
       Bytes(MessageType::Instantiate).u32(0).text("p").repeat(0, 28).u8(3).u32(1001).done(), true,
       "viewIds: claims 3 items but only 4 bytes are left"},
      {"no view ids", Bytes(MessageType::Instantiate).u32(0).text("p").repeat(0, 28).u8(0).u8(0).done(), true,
       "viewIds: is empty"},
      {"view id zero",
       Bytes(MessageType::Instantiate).u32(0).text("p").repeat(0, 28).u8(1).u32(0).u8(0).done(), true,
       "viewIds: contains 0"},
      {"NaN position", Bytes(MessageType::Instantiate).u32(0).text("p").f32(nan).done(), true,
       "position: is not a finite number"},
      {"unknown value kind", callHead(0, "Op").u8(1).u8(9).done(), true, "args: value kind 9 is unknown"},
      {"bool that is neither 0 nor 1", callHead(0, "Op").u8(1).u8(1).u8(2).done(), true,
       "args: is 2, not 0 or 1"},
      {"call without an operation", callHead(0, "").u8(0).done(), true, "needs exactly one of id and name"},
      {"call with id and name", callHead(3, "Op").u8(0).done(), true, "needs exactly one of id and name"},
      {"unknown call target", callHead(0, "Op", 3).u8(0).done(), true, "target: 3 is not a known value"},
      {"unknown call flag", callHead(0, "Op", 0, 0x10).u8(0).done(), true, "flags: has unknown bits"},
      {"buffered call to the master", callHead(0, "Op", 2, call_flags::kBuffered).u8(0).done(), true,
       "cannot be buffered"},
      {"too many call args", callHead(0, "Op").u8(17).done(), true, "args: has 17 items, at most 16"},
      {"empty state batch", stateHead(0).done(), true, "entries: is empty"},
      {"state mask past slot count", stateHead(1).u32(3001).u8(2).u32(0b100).u8(1).u8(0).done(), true,
       "mask: names slots past slotCount"},
      {"state values differ from mask", stateHead(1).u32(3001).u8(2).u32(0b11).u8(1).u8(0).done(), true,
       "count differs from the slots"},
      {"state slot count past 32", stateHead(1).u32(3001).u8(33).u32(0).u8(0).done(), true,
       "slotCount: is more than 32"},
      {"view block among scene ids", Bytes(MessageType::ViewBlockGranted).u32(5).u32(10).done(), false,
       "first: lies among the scene view ids"},
      {"view block past the last id",
       Bytes(MessageType::ViewBlockGranted).u32(0xFFFFFF00u).u32(0x1000).done(), false,
       "runs past the last view id"},
      {"room list total below its entries",
       Bytes(MessageType::RoomList).u32(0).u8(1).text("r").u8(1).u8(8).u8(1).done(), false,
       "totalRooms: is less than the rooms listed"},
      {"oversized packet", Bytes(MessageType::Ping).repeat(0, kMaxMessageBytes).done(), true,
       "at most 16384 allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = c.fromClient ? decodeClientMessage(c.bytes) : decodeServerMessage(c.bytes);
    // Stops the test at the first packet that is accepted, since there would be no error text to
    // look at below.
    ASSERT_FALSE(result.ok());
    // Looks for the reason anywhere in the error, so the cases needn't repeat the message name or
    // byte position around it.
    EXPECT_NE(result.error().find(c.reason), std::string::npos) << result.error();
  }
}

TEST(MessageCodec, EncoderRefusesWhatTheDecoderWouldRefuse) {
  SetPlayerName longName{std::string(kMaxPlayerNameBytes + 1, 'x')};
  auto a = encodeMessage(longName);
  ASSERT_FALSE(a.ok());
  // Compares the entire text, including the message name the encoder puts in front.
  EXPECT_EQ(a.error(), "SetPlayerName: name: is 33 bytes long, at most 32 allowed");

  Call call;
  // View id and operation name are filled in so that the 17 arguments are the only fault.
  call.viewId = 1001;
  call.operationName = "Op";
  call.args.assign(kMaxCallArgs + 1, WireValue{true});
  auto b = encodeMessage(call);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), "Call: args: has 17 items, at most 16 allowed");

  Instantiate noViews;
  noViews.resourcePath = "p";
  EXPECT_EQ(encodeMessage(noViews).error(), "Instantiate: viewIds: is empty");
}

// The fuzzers start from one seed per message their decoder accepts (fuzz/corpus/<fuzzer>/<Name>-<i>):
// every seed must still decode, and every message must have one. QUELMO_WRITE_FUZZ_SEEDS=1 writes them
// afresh from the samples above after a change of the wire format.
TEST(MessageCodec, FuzzSeedsDecodeAndCoverEveryMessage) {
  // The corpus is found relative to the content folder, as its sibling, and not from the working
  // directory.
  const auto corpus = quelmo::testing::sourceContentFolder().parent_path() / "fuzz" / "corpus";
  // Only the variable's presence counts: set to 0 or to nothing, it still turns writing on.
  const bool write = std::getenv("QUELMO_WRITE_FUZZ_SEEDS") != nullptr;
  const std::vector<Message> all = samples();
  for (const char* side : {"client", "server"}) {
    SCOPED_TRACE(side);
    const bool fromClient = std::string_view(side) == "client";
    const auto folder = corpus / ("quelmo_fuzz_protocol_" + std::string(side) + "_message");
    if (write) {
      // Clears the whole folder, so no seed of a renamed or removed message stays behind. Anything
      // else kept there goes too.
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      int index = 0;
      for (const Message& m : all) {
        // Indexes the table by the position of the message in the variant, so both must list the
        // types in the same order.
        const Origin origin = messageTable()[m.index()].origin;
        // Skips what this side may not send. RoomJoined comes from the server, so it is left out
        // of the client folder; a message of either origin goes into both.
        if (origin != Origin::Either && (origin == Origin::Client) != fromClient) continue;
        auto bytes = encodeMessage(m).value();
        // The stream is a temporary that closes at the end of the statement, so each file is
        // complete before the loop below reads it. The index counts the seeds written for this
        // side.
        std::ofstream(folder / (std::string(messageName(typeOf(m))) + "-" + std::to_string(index++)),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    }
    std::set<std::string_view> covered;
    // Throws if the folder does not exist, which fails the test rather than passing with nothing
    // checked.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses around the first argument keep this from being parsed as a function
      // declaration.
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto decoded = fromClient ? decodeClientMessage(bytes) : decodeServerMessage(bytes);
      ASSERT_TRUE(decoded.ok()) << entry.path() << ": " << decoded.error();
      // Coverage follows the decoded type and not the file name, so a misnamed seed can't hide a
      // gap. The set holds views, so the names must outlive the decoded message.
      covered.insert(messageName(typeOf(decoded.value())));
    }
    // Applies the same origin rule as the writing loop; were the two to differ, freshly written
    // seeds could fail this check.
    for (const MessageInfo& info : messageTable()) {
      if (info.origin != Origin::Either && (info.origin == Origin::Client) != fromClient) continue;
      EXPECT_TRUE(covered.contains(info.name)) << "no seed for " << info.name;
    }
  }
}

}  // namespace
}  // namespace quelmo::protocol
