/*
 * Turns key presses and touch operations into missile launches that each peer carries out for
 * itself. All of them end in the coroutine launch, which waits, draws a launch point and sends
 * RPCGunFire through the networked view, or calls it directly when there is none. The flag
 * missileFired is the lock they share, so one launch is under way at a time. RPCGunFire then
 * creates the missile and writes owner and damage into its MissileTrajectory, along with a target
 * for a heat-seeker's KXObjectiveFinder.
 */
#include "weapons/KXHeliMissileLauncer.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/net/net_system.h"
#include "platform/ui/gui.h"
#include "weapons/KXObjectiveFinder.h"
#include "weapons/MissileTrajectory.h"
#include "weapons/weapon_effects.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXHeliMissileLauncer::reflect(TypeBuilder<KXHeliMissileLauncer>& t) {
  t.field("missile", &KXHeliMissileLauncer::missile);
  t.field("missileSound", &KXHeliMissileLauncer::missileSound);
  t.field("missileLaunchPoint_1", &KXHeliMissileLauncer::missileLaunchPoint_1);
  t.field("missileLaunchPoint_2", &KXHeliMissileLauncer::missileLaunchPoint_2);
  t.field("missileLaunchPoint_3", &KXHeliMissileLauncer::missileLaunchPoint_3);
  t.field("heatSeekingMissilePrefab", &KXHeliMissileLauncer::heatSeekingMissilePrefab);
  t.field("canShoot", &KXHeliMissileLauncer::canShoot);
  t.field("isLaucherActive", &KXHeliMissileLauncer::isLaucherActive);
  t.field("is2DGame", &KXHeliMissileLauncer::is2DGame);
  t.field("check", &KXHeliMissileLauncer::check);
  t.field("num", &KXHeliMissileLauncer::num);
  t.field("multiplayerDamageToApply", &KXHeliMissileLauncer::multiplayerDamageToApply);
  t.op("MUI_Shoot", &KXHeliMissileLauncer::MUI_Shoot);
  t.op("MUI_ShootHeatSeeking", &KXHeliMissileLauncer::MUI_ShootHeatSeeking);
  t.op("_canShoot", &KXHeliMissileLauncer::_canShoot);
  t.remoteCall("RPCGunFire", &KXHeliMissileLauncer::RPCGunFire);
}

void KXHeliMissileLauncer::request(const std::shared_ptr<const Template>& which) {
  if (canShoot && isLaucherActive && !missileFired) startRoutine(launch(which));
}

void KXHeliMissileLauncer::MUI_Shoot() {
  request(missile);
}

void KXHeliMissileLauncer::MUI_ShootHeatSeeking() {
  request(heatSeekingMissilePrefab);
}

void KXHeliMissileLauncer::_canShoot(bool) {
  canShoot = true;
}

void KXHeliMissileLauncer::onFrame() {
  Input& input = inputOf(engine());
  const bool chat = ui::Gui::chatOpen();
  const bool player = object().compareTag("Player");
  if (input.getKeyDown("F") && !chat && player && canShoot && isLaucherActive && !missileFired)
    startRoutine(launch(missile));
  if (input.getKeyDown("V") && !chat) {
    // Counted before the launch conditions are tested, so a press that launches nothing, for
    // instance because another missile is still pending, uses up one of the thirty as well.
    ++num;
    if (canShoot && isLaucherActive && player && !missileFired && !check)
      startRoutine(launch(heatSeekingMissilePrefab));
    // Tested after the launch, so press 30 can still fire: num goes from 29 to 30 while check is
    // false above, and only then is check set. Press 31 finds it true.
    if (num == kHeatSeekingKeyPresses) check = true;
  }
}

// The template is taken by value because the coroutine's frame has to own it across the wait; a
// reference parameter could outlive what it refers to.
Routine KXHeliMissileLauncer::launch(std::shared_ptr<const Template> which) {
  missileFired = true;
  co_await wait(kLaunchWait);
  const int32_t point = engine().randomInt(1, 3);
  SceneObject* at = (point == 1   ? missileLaunchPoint_1
                     : point == 2 ? missileLaunchPoint_2
                                  : missileLaunchPoint_3)
                        .get();
  if (!at)
    throw std::runtime_error("KXHeliMissileLauncer: missileLaunchPoint_" + std::to_string(point) +
                             " is not set");
  // Read after the wait, so the missile leaves from where the helicopter has got to by then, not
  // from where it was at the key press.
  const Vec3 pos = at->transform().position();
  const std::string name = which ? weapons::templateName(*which) : std::string();
  log().info("------------------------------------------------------>> : " + name + " : " + name);
  // The kind is decided by name, not by pointer: two templates whose paths end in the same part
  // count as the same. A null template has an empty name and is never heat-seeking.
  const bool heatSeeking =
      heatSeekingMissilePrefab && which && name == weapons::templateName(*heatSeekingMissilePrefab);
  const Quat rot = transform().rotation();
  if (auto* view = networkView())
    view->rpc("RPCGunFire", net::CallTarget::All, false, heatSeeking, pos, rot);
  else
    RPCGunFire(heatSeeking, pos, rot);
  missileFired = false;
}

std::string KXHeliMissileLauncer::ownerName() const {
  const auto* view = networkView();
  return view ? view->ownerName() : std::string();
}

SceneObject* KXHeliMissileLauncer::GetClosestObject(const std::string& _tag) const {
  const Vec3 here = transform().position();
  SceneObject* best = nullptr;
  for (SceneObject* candidate : engine().findAllWithTag(_tag)) {
    if (!best) best = candidate;
    // The first candidate is compared with itself and stays. With distances 40, 25 and 25, the <=
    // lets the third replace the second.
    if (distance(here, candidate->transform().position()) <= distance(here, best->transform().position()))
      best = candidate;
  }
  return best;
}

bool KXHeliMissileLauncer::offline() const {
  auto* net = engine().system<net::NetSystem>();
  return !networkView() || !net || !net->inRoom();
}

SceneObject* KXHeliMissileLauncer::seekerTarget() const {
  // Alone there are no other players' helicopters: the enemies are what a seeker is for.
  if (offline()) {
    if (SceneObject* enemy = GetClosestObject(kEnemyTag)) return enemy;
  }
  return GetClosestObject(isMine() ? "remote" : "Player");
}

void KXHeliMissileLauncer::RPCGunFire(bool isHeatSeeking, Vec3 pos, Quat rot) {
  const std::string owner = ownerName();
  const float damage = multiplayerDamageToApply;
  if (isHeatSeeking) {
    SceneObject* target = seekerTarget();
    if (target && heatSeekingMissilePrefab) {
      Ref<SceneObject> aim(target);
      engine().instantiate(*heatSeekingMissilePrefab, pos, rot, nullptr, [&](SceneObject& m) {
        if (auto* finder = m.getComponent<KXObjectiveFinder>()) {
          // The finder's onStart prefers a non-empty tag to target and would look up an object of
          // its own, so the tag has to go for aim to be followed.
          finder->targetTag.clear();
          finder->target = aim;
        }
        if (auto* trajectory = m.getComponent<MissileTrajectory>()) {
          // Stops MissileTrajectory from adding its own thrust, since the finder moves this
          // missile.
          trajectory->isHeatSeeking = true;
          trajectory->ownerName = owner;
          trajectory->damage = damage;
        }
      });
    }
  } else if (missile) {
    engine().instantiate(*missile, pos, rot, nullptr, [&](SceneObject& m) {
      if (auto* trajectory = m.getComponent<MissileTrajectory>()) {
        trajectory->ownerName = owner;
        trajectory->damage = damage;
      }
    });
  }
  log().info("[LumoRPC][KXHeliMissileLauncer] missile owner : " + owner);
}

}  // namespace TarnHeliproject
