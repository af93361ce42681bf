#pragma once

// Holds the first name the lobby's name field is filled with. `mefirstname` is one of the game's
// process-wide values (it outlives scene loads): "player" at first, "Player N" (N 0..499) each time a
// nameFromAPI is created, or whatever an outside caller hands to sendfirst.

#include <string>

#include "platform/core/engine.h"

class nameFromAPI : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "nameFromAPI";
  static void reflect(quelmo::TypeBuilder<nameFromAPI>& t);

  struct Statics {
    std::string mefirstname = "player";
  };
  static std::string& mefirstname(quelmo::Engine& engine) { return engine.statics<Statics>().mefirstname; }

  void sendfirst(std::string param);
  void onCreate() override;
};
