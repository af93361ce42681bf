#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace quelmo::app {

// --watch OBJECT:COMPONENT:FIELD.
struct Watch {
  std::string object, component, field;
  std::string text() const { return object + ":" + component + ":" + field; }
};

// Parses "OBJECT:COMPONENT:FIELD" (the object name may itself hold colons: the last two parts are the
// component and the field). False with `error` set when a part is missing.
bool parseWatch(const std::string& s, Watch& out, std::string& error);

// The value text of a watch, or "<missing: reason>".
std::string watchValue(Engine& engine, const Watch& w);

// Prints each watch every `every` seconds of game time as
// "watch t=<time> OBJECT:COMPONENT:FIELD=<value>".
class WatchPrinter : public EngineSystem {
 public:
  WatchPrinter(Engine& engine, std::vector<Watch> watches, double every);
  void endFrame() override;

 private:
  Engine& engine_;
  std::vector<Watch> watches_;
  double every_;
  double next_;
};

}  // namespace quelmo::app
