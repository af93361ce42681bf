/*
 * Connects to the master server at start, then checks the player count once, two seconds later,
 * and may reconnect under another application ID. The port check comes before both connects, since
 * the routine starts only after it has passed.
 */
#include "lobby/test.h"

#include "platform/net/net_system.h"

void test::reflect(quelmo::TypeBuilder<test>& t) {
  t.field("playercounts", &test::playercounts);
  t.field("maxplays", &test::maxplays);
  t.field("AppID", &test::AppID);
  t.field("AppVersion", &test::AppVersion);
  t.field("Port", &test::Port);
  t.field("masterAddress", &test::masterAddress);
  t.field("fallbackAppID", &test::fallbackAppID);
}

bool test::portUsable() {
  if (Port >= 1 && Port <= 65535) return true;
  // A port that does not fit would otherwise wrap to another port and connect somewhere else.
  log().error("test on " + object().path() + ": Port " + std::to_string(Port) +
              " is not a port number (1..65535); not connecting");
  return false;
}

void test::onStart() {
  if (!portUsable()) return;
  quelmo::net::netOf(engine()).connectToMaster(masterAddress, static_cast<uint16_t>(Port), AppID, AppVersion);
  startRoutine(checkCount());
}

quelmo::Routine test::checkCount() {
  // Gives the connection time to come up before the count is read.
  co_await quelmo::wait(2);
  quelmo::net::NetSystem& net = quelmo::net::netOf(engine());
  playercounts = net.playersOnService();
  log().info(std::to_string(playercounts));
  // With maxplays 20, counts 1 to 20 keep the connection; 0 or 21 switches to the fallback.
  if (playercounts == 0 || playercounts > maxplays) {
    net.disconnect();
    // Overwrites the field itself, so AppID holds the fallback from here on.
    AppID = fallbackAppID;
    net.connectToMaster(masterAddress, static_cast<uint16_t>(Port), AppID, AppVersion);
  }
}
