/*
 * Forwards a behaviour's shortcuts to its engine and keeps no state of its own. Calls about
 * invocations and routines pass the behaviour along, so that the engine knows whose they are. The
 * engine pointer starts as null, so none of these may be called before it is set, for instance in
 * a constructor.
 */
#include "platform/core/behaviour.h"

#include "platform/core/engine.h"

namespace quelmo {

void Behaviour::invoke(std::string_view method, float delay) { engine().invoke(*this, method, delay); }
void Behaviour::invokeRepeating(std::string_view method, float delay, float period) {
  engine().invoke(*this, method, delay, period);
}
void Behaviour::cancelInvoke(std::string_view method) { engine().cancelInvoke(*this, method); }
void Behaviour::cancelInvoke() { engine().cancelInvoke(*this); }
// The const_cast lets this query stay const although the behaviour is handed to the engine as a
// non-const reference.
bool Behaviour::isInvoking(std::string_view method) const {
  return engine().isInvoking(const_cast<Behaviour&>(*this), method);
}
void Behaviour::startRoutine(Routine r) { engine().startRoutine(*this, std::move(r)); }
void Behaviour::stopAllRoutines() { engine().stopRoutines(*this); }
EngineLog& Behaviour::log() const { return engine().log(); }
double Behaviour::time() const { return engine().time(); }
float Behaviour::deltaTime() const { return engine().deltaTime(); }
SceneObject* Behaviour::find(std::string_view name) const { return engine().find(name); }
void Behaviour::destroy(SceneObject& o, float delay) const { engine().destroy(o, delay); }

}  // namespace quelmo
