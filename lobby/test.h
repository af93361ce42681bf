#pragma once

// An alternative connection: straight to the room service's master server with `AppID`; if 2 s later
// the service counts no players, or more than `maxplays`, it reconnects once with the fallback id.
// A `Port` outside 1..65535 is refused with an error naming it, and nothing connects.

#include <cstdint>
#include <string>

#include "platform/core/behaviour.h"

class test : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "test";
  static void reflect(quelmo::TypeBuilder<test>& t);

  int32_t playercounts = 0;
  int32_t maxplays = 0;
  std::string AppID;
  std::string AppVersion = "1.0";
  int32_t Port = 5055;
  // The master server's address (the regional one in the shipped game).
  std::string masterAddress = "127.0.0.1";
  // The application id used when the first one looks wrong.
  std::string fallbackAppID = "7e5d9a1c-6f4b-4c8e-a3d7-e2f9mowafita3";

  void onStart() override;

 private:
  bool portUsable();
  quelmo::Routine checkCount();
};
