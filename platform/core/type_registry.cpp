/*
 * Finds registered types, fields and remote calls, and checks a remote call's arguments before its
 * thunk runs. Fields and calls are found by linear scan, types through hash maps, and a miss gives
 * null.
 */
#include "platform/core/type_registry.h"

namespace quelmo {

void RemoteCallInfo::call(Component& c, const std::vector<Value>& args) const {
  // callWith indexes args without a bounds check, so the count must match before the thunk runs.
  if (args.size() != arguments.size()) {
    throw BadArgument("remote call " + name + " takes " + std::to_string(arguments.size()) + " arguments, got " +
                      std::to_string(args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) {
    ValueType want = arguments[i];
    ValueType got = args[i].type();
    // Int may stand in for Float and None for Object, but not the reverse: a Float sent for an Int
    // parameter throws. callWith drops fromValue's result, so a mismatch has to be caught here.
    bool ok = got == want || (want == ValueType::Float && got == ValueType::Int) ||
              (want == ValueType::Object && got == ValueType::None);
    if (!ok) {
      throw BadArgument("remote call " + name + ": argument " + std::to_string(i + 1) + " must be " +
                        valueTypeName(want) + ", not " + valueTypeName(got));
    }
  }
  thunk(c, args, *this);
}

const FieldInfo* TypeInfo::findField(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const RemoteCallInfo* TypeInfo::findRemoteCall(std::string_view n) const {
  for (const auto& r : remoteCalls)
    if (r.name == n) return &r;
  return nullptr;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : owned_) out.push_back(t.get());
  return out;
}

}  // namespace quelmo
