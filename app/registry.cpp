/*
 * Builds the type registry by passing one new TypeRegistry through the registerTypes function of
 * each platform and game module in turn. Nothing is cached: each call returns a registry of its
 * own, and the game engine and the content check both get theirs here. A new module needs its
 * header included and its call added to the list.
 */
#include "app/registry.h"

#include "character/character.h"
#include "chat/chat.h"
#include "common/common.h"
#include "enemies/enemies.h"
#include "helicopter/helicopter.h"
#include "lobby/lobby.h"
#include "missions/missions.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_types_registration.h"
#include "platform/packages/packages.h"
#include "platform/render/render_types_registration.h"
#include "platform/nav/nav_mesh_system.h"
#include "platform/net/net_system.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/ui_types.h"
#include "weapons/weapons.h"
#include "world/world.h"

namespace quelmo::app {

std::shared_ptr<TypeRegistry> makeRegistry() {
  // Shared ownership lets an engine's config hold the registry after the caller has dropped its
  // own pointer.
  auto registry = std::make_shared<TypeRegistry>();
  audio::registerTypes(*registry);
  render::registerTypes(*registry);
  anim::registerTypes(*registry);
  packages::registerTypes(*registry);
  physics::registerTypes(*registry);
  nav::registerTypes(*registry);
  net::registerTypes(*registry);
  common::registerTypes(*registry);
  ui::registerTypes(*registry);
  lobby::registerTypes(*registry);
  chat::registerTypes(*registry);
  world::registerTypes(*registry);
  character::registerTypes(*registry);
  helicopter::registerTypes(*registry);
  weapons::registerTypes(*registry);
  enemies::registerTypes(*registry);
  missions::registerTypes(*registry);
  return registry;
}

}  // namespace quelmo::app
