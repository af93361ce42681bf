/*
 * Splits watch specifications and prints the fields they name at game-time intervals; each print
 * looks up object, component and field again by name, so a target may appear or vanish mid-run.
 */
#include "app/watch.h"

#include <cstdio>

namespace quelmo::app {

bool parseWatch(const std::string& s, Watch& out, std::string& error) {
  size_t last = s.rfind(':');
  size_t mid = last == std::string::npos || last == 0 ? std::string::npos : s.rfind(':', last - 1);
  // "A:B:Pos:x" gives last 7 and mid 3, so the object is "A:B"; "A::x" fails because its component
  // is empty.
  if (last == std::string::npos || mid == std::string::npos || mid == 0 || last == mid + 1 || last + 1 == s.size()) {
    error = "--watch takes OBJECT:COMPONENT:FIELD, got \"" + s + "\"";
    return false;
  }
  out.object = s.substr(0, mid);
  out.component = s.substr(mid + 1, last - mid - 1);
  out.field = s.substr(last + 1);
  return true;
}

std::string watchValue(Engine& engine, const Watch& w) {
  SceneObject* o = engine.find(w.object);
  if (!o) return "<missing: no active object \"" + w.object + "\">";
  Component* c = o->getComponent(w.component);
  if (!c) return "<missing: no component " + w.component + ">";
  const FieldInfo* f = c->typeInfo().findField(w.field);
  if (!f) return "<missing: no field " + w.field + ">";
  return f->get(*c).toString();
}

// An interval of zero or less becomes 1, as endFrame's catch-up loop could not finish otherwise;
// next_ needs every_ declared before it.
WatchPrinter::WatchPrinter(Engine& engine, std::vector<Watch> watches, double every)
    : engine_(engine), watches_(std::move(watches)), every_(every > 0 ? every : 1.0), next_(every_) {}

void WatchPrinter::endFrame() {
  if (watches_.empty() || engine_.time() + 1e-9 < next_) return;
  for (const auto& w : watches_) {
    std::printf("watch t=%.2f %s=%s\n", engine_.time(), w.text().c_str(), watchValue(engine_, w).c_str());
  }
  // A long frame prints once: with next_ 2, every_ 1 and time 3.2, next_ moves to 4.
  std::fflush(stdout);
  while (next_ <= engine_.time() + 1e-9) next_ += every_;
}

}  // namespace quelmo::app
