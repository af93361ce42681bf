/*
 * Fires the machine gun on the owner's input and plays out each shot. onFrame paces the fire with
 * weapon_Fire_Timer and calls fire, which resets the timer and sends OneShoot over the networked
 * view, or calls it directly without one. OneShoot casts its ray on each peer for the look of the
 * shot, but creates the impact and sends the damage on the owner's alone. The reticle runs apart
 * from this: cameraAIM sets a flag that onGui reads.
 */
#include "weapons/KXHeliWeapons.h"

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_system.h"
#include "platform/ui/gui.h"
#include "weapons/KXBulletImpact.h"
#include "weapons/weapon_effects.h"

namespace TarnHeliproject {

using namespace quelmo;

void KXHeliWeapons::reflect(TypeBuilder<KXHeliWeapons>& t) {
  t.field("gun_Emitter_Object", &KXHeliWeapons::gun_Emitter_Object);
  t.field("weapon_Fire_Delay", &KXHeliWeapons::weapon_Fire_Delay);
  t.field("bullet_Impact_Prefab", &KXHeliWeapons::bullet_Impact_Prefab);
  t.field("damage", &KXHeliWeapons::damage);
  t.field("isMachineGunActive", &KXHeliWeapons::isMachineGunActive);
  t.field("canShoot", &KXHeliWeapons::canShoot);
  t.field("smoke", &KXHeliWeapons::smoke);
  t.field("bigExplosion", &KXHeliWeapons::bigExplosion);
  t.field("_aimTEX", &KXHeliWeapons::_aimTEX);
  t.field("objectDestructibleTag", &KXHeliWeapons::objectDestructibleTag);
  t.field("muzzleFlash", &KXHeliWeapons::muzzleFlash);
  t.field("tracer", &KXHeliWeapons::tracer);
  t.field("gunSound", &KXHeliWeapons::gunSound);
  t.field("range", &KXHeliWeapons::range);
  t.op("gotMachineGunShootDOWN", &KXHeliWeapons::gotMachineGunShootDOWN);
  t.op("gotMachineGunShootUP", &KXHeliWeapons::gotMachineGunShootUP);
  t.op("_canShoot", &KXHeliWeapons::_canShoot);
  t.op("cameraAIM", &KXHeliWeapons::cameraAIM);
  t.remoteCall("OneShoot", &KXHeliWeapons::OneShoot);
}

void KXHeliWeapons::_canShoot(bool) {
  canShoot = true;
}

void KXHeliWeapons::cameraAIM(bool isAIM) {
  if (isMine()) _enableAIM = isAIM;
}

void KXHeliWeapons::fire() {
  weapon_Fire_Timer = 0;
  if (auto* view = networkView())
    view->rpc("OneShoot", net::CallTarget::All, false);
  else
    OneShoot();
}

void KXHeliWeapons::onFrame() {
  // Returning here also stops the timer, so time spent inactive or forbidden to shoot does not
  // count towards the delay.
  if (!isMachineGunActive || !canShoot) return;
  if (isMine()) {
    Input& input = inputOf(engine());
    if ((input.getKeyDown("Mouse0") || MUIShoot) && weapon_Fire_Timer >= weapon_Fire_Delay) fire();
    // A shot from the check above has set the timer back to 0, so a second one in the same frame
    // needs a weapon_Fire_Delay of 0 or less.
    if ((input.getKeyDown("E") || MUIShoot) && weapon_Fire_Timer >= weapon_Fire_Delay) fire();
  }
  // Added after the checks. With a delay of 0.1 s and frames of 0.04 s, the checks after a shot
  // see 0.04, 0.08 and 0.12, so the third frame can fire again.
  weapon_Fire_Timer += deltaTime();
}

void KXHeliWeapons::OneShoot() {
  SceneObject* emitter = gun_Emitter_Object.get();
  if (!emitter) throw std::runtime_error("KXHeliWeapons: no gun_Emitter_Object");
  const Vec3 origin = emitter->transform().position();
  const Quat aim = emitter->transform().rotation();
  const Vec3 forward = emitter->transform().forward();
  // Every peer sees the same shot; where it ends is worked out here too, for the tracer's length only.
  auto hit = physics::physicsOf(engine()).raycast(origin, forward, range);
  // A miss draws the tracer over the full range.
  const float reach = hit ? hit->distance : range;
  if (muzzleFlash) engine().instantiate(*muzzleFlash, origin, aim);
  if (tracer) weapons::launchTracer(engine(), *tracer, origin, aim, reach);
  if (gunSound)
    if (auto* source = emitter->getComponent<audio::AudioSource>()) source->playOneShot(gunSound);

  // Effects end here for the other peers; going on would make each of them send the damage again.
  if (!isMine() || !hit) return;
  SceneObject* struck = hit->object;
  if (bullet_Impact_Prefab) {
    const bool metal = hit->rigidbody != nullptr;
    engine().instantiate(*bullet_Impact_Prefab, hit->point, lookRotation(hit->normal), nullptr,
                         [metal](SceneObject& impact) {
                           if (auto* i = impact.getComponent<KXBulletImpact>()) i->metal = metal;
                         });
  }
  if (struck) struck->sendMessage("ApplyDamage", Value(damage), Receiver::NotRequired);
}

Vec4 KXHeliWeapons::reticleRect(int width, int height) {
  // The halves are integer divisions: a 1921 x 1081 screen gives 960 - 50 = 910 and 540 - 50 = 490
  // for the corner.
  return Vec4(float(width / 2 - 50), float(height / 2 - 50), 100.0f, 100.0f);
}

void KXHeliWeapons::onGui() {
  if (!isMine() || !_enableAIM) return;
  ui::Gui* gui = ui::Gui::current();
  if (!gui) return;
  render::TextureId texture{};
  if (_aimTEX)
    if (auto* rs = RenderSystem::of(engine())) texture = rs->textureFor(_aimTEX);
  const Vec4 r = reticleRect(engine().screenWidth(), engine().screenHeight());
  gui->drawTexture(ui::GuiRect{r.x, r.y, r.z, r.w}, texture, ui::ScaleMode::ScaleToFit, true);
}

}  // namespace TarnHeliproject
