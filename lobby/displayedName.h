#pragma once

// The name tag of a networked avatar. The owner announces its room-service name with the buffered
// remote call "Sendname", so every peer (late joiners too) writes it into the tag's two texts and
// names the avatar's object after it; the owner hides its own tag. A "Sendname" that does not come
// from the avatar's owner is refused and logged, so no player can rename another's avatar; the owner
// then announces its name again, so that a forged buffered call cannot take the place of its own.

#include <cstdint>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/net/network_view.h"
#include "platform/ui/text.h"

class displayedName : public quelmo::net::NetworkBehaviour {
 public:
  static constexpr const char* kTypeName = "displayedName";
  static void reflect(quelmo::TypeBuilder<displayedName>& t);

  std::string Mename;
  quelmo::Ref<quelmo::SceneObject> plname;
  quelmo::Ref<quelmo::ui::Text> Myname1;
  quelmo::Ref<quelmo::ui::Text> Myname2;

  void onStart() override;
  void Sendname(std::string param);

 private:
  void announce();
  bool announced_ = false;
  uint64_t reannouncedFrame_ = UINT64_MAX;
};
