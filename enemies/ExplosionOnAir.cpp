/*
 * Deals the damage of a burst in a single pass when it starts, then only waits for its timed
 * removal. The flag customControlled picks one of two exclusive passes: one selects by name and
 * keeps the object's own values, the other selects by tag and takes the shared ones.
 */
#include "enemies/ExplosionOnAir.h"

#include "common/KXCommonStaticData.h"
#include "platform/core/type_registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace TarnFlakFramework {

using namespace quelmo;
using tarn::utility::KXCommonStaticData;

void ExplosionOnAir::reflect(TypeBuilder<ExplosionOnAir>& t) {
  t.field("radiusImpact", &ExplosionOnAir::radiusImpact);
  t.field("damage", &ExplosionOnAir::damage);
  t.field("explosionToPlayer", &ExplosionOnAir::explosionToPlayer);
  t.field("customControlled", &ExplosionOnAir::customControlled);
  t.field("customNameToFind", &ExplosionOnAir::customNameToFind);
  t.field("autodestroyInSeconds", &ExplosionOnAir::autodestroyInSeconds);
  t.op("autodestroy", &ExplosionOnAir::autodestroy);
}

void ExplosionOnAir::autodestroy() {
  destroy(object());
}

void ExplosionOnAir::onStart() {
  invoke("autodestroy", autodestroyInSeconds);
  const Vec3 centre = transform().position();
  if (customControlled) {
    for (physics::Collider* c : physics::physicsOf(engine()).overlapSphere(centre, radiusImpact)) {
      SceneObject& hit = c->object();
      if (hit.name().find(customNameToFind) == std::string::npos) continue;
      log().info("*************************** : " + hit.name() + " : " + customNameToFind);
      float d = distance(centre, hit.transform().position());
      // With radius 100 and damage 10, an object 30 units away is sent 7.
      hit.sendMessageUpwards("applyDamage", Value(damage * (1 - d / radiusImpact)), Receiver::NotRequired);
    }
    return;
  }
  // Overwrites the values from the content, so only custom bursts can be tuned one by one.
  radiusImpact = KXCommonStaticData::explosionOnAirRadiusImpact();
  damage = KXCommonStaticData::explosionOnAirDamageFactor();
  const char* hurts = explosionToPlayer ? "Player" : "enemy";
  for (physics::Collider* c : physics::physicsOf(engine()).overlapSphere(centre, radiusImpact)) {
    SceneObject& hit = c->object();
    if (!hit.compareTag(hurts)) continue;
    float f = 1 - distance(centre, hit.transform().position()) / radiusImpact;
    // With 50 and 20, an object 25 units away gets 10, and one at 47.5 units gets nothing because
    // the result is only 1. If a collider reaches into the sphere but its object's origin lies
    // outside, the factor is negative and this test drops it.
    if (damage * f > 1) hit.sendMessage("applyDamage", Value(f * damage), Receiver::NotRequired);
  }
}

}  // namespace TarnFlakFramework
