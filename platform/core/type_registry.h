#pragma once

// Reflection: each component class registers its name, its fields (name -> member) and its public
// operations (name -> member function with no argument or one), in a small function beside the class:
//
//   void Spinner::reflect(TypeBuilder<Spinner>& t) {
//     t.field("speed", &Spinner::speed);
//     t.op("Stop", &Spinner::Stop);
//     t.remoteCall("SyncSpeed", &Spinner::SyncSpeed);   // callable by peers over the network
//   }
//   registry.add<Spinner>();   // uses Spinner::kTypeName and Spinner::reflect
//
// Names are checked when registered: a duplicate name is a programmer error.

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/field_traits.h"
#include "platform/core/scene_object.h"
#include "platform/core/symbol.h"
#include "platform/core/value.h"

namespace quelmo {

// Thrown when an operation is called with an argument it cannot take.
class BadArgument : public std::runtime_error {
 public:
  explicit BadArgument(const std::string& what) : std::runtime_error(what) {}
};

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<Value(const Component&)> get;
  std::function<bool(Component&, const Value&)> set;  // false when the value does not convert
  std::function<bool(Component&, const nlohmann::json&, LoadContext&, std::string& error)> load;
};

struct OpInfo {
  using Thunk = void (*)(Component&, const Value&, const OpInfo&);
  Symbol name;
  bool takesArgument = false;
  std::string argumentType;
  Thunk thunk = nullptr;
  alignas(void*) unsigned char fn[2 * sizeof(void*)] = {};
  void call(Component& c, const Value& arg) const { thunk(c, arg, *this); }
};

struct RemoteCallInfo {
  using Thunk = void (*)(Component&, const std::vector<Value>&, const RemoteCallInfo&);
  std::string name;
  Symbol symbol;
  std::vector<ValueType> arguments;
  // Only the newest buffered call of one object and this operation needs to be kept for late joiners.
  bool keepNewestOnly = false;
  Thunk thunk = nullptr;
  alignas(void*) unsigned char fn[2 * sizeof(void*)] = {};
  // Checks the argument types first; throws BadArgument naming the mismatch.
  void call(Component& c, const std::vector<Value>& args) const;
};

struct TypeInfo {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  uint32_t hookMask = 0;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<RemoteCallInfo> remoteCalls;
  // Operation index + 1 by symbol id (0: none); see findOp.
  std::vector<uint16_t> opBySymbol;
  // Which classes objects of this type are, for getComponent<T> (see type_id.h).
  TypeCasts casts;

  const FieldInfo* findField(std::string_view n) const;
  const OpInfo* findOp(Symbol s) const {
    return s.id() < opBySymbol.size() && opBySymbol[s.id()] ? &ops[opBySymbol[s.id()] - 1] : nullptr;
  }
  const RemoteCallInfo* findRemoteCall(std::string_view n) const;
  bool hasHook(Hook h) const { return hookMask & (1u << static_cast<unsigned>(h)); }
};

template <class T>
struct ArgTraits {
  using Plain = std::remove_cvref_t<T>;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& field(const std::string& name, F C::*member) {
    FieldInfo f;
    f.name = name;
    f.typeName = FieldTraits<F>::typeName();
    f.get = [member](const Component& c) {
      return FieldTraits<F>::toValue(static_cast<const C&>(c).*member);
    };
    f.set = [member](Component& c, const Value& v) {
      return FieldTraits<F>::fromValue(v, static_cast<C&>(c).*member);
    };
    f.load = [member](Component& c, const nlohmann::json& j, LoadContext& ctx, std::string& error) {
      return FieldTraits<F>::fromJson(j, static_cast<C&>(c).*member, ctx, error);
    };
    for (const auto& existing : info_.fields) {
      if (existing.name == name) throw std::logic_error(info_.name + ": field " + name + " registered twice");
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // Fields and operations of a registered base class.
  template <class Base>
  TypeBuilder& inherit() {
    static_assert(std::is_base_of_v<Base, C>);
    TypeInfo base;
    TypeBuilder<Base> b(base);
    Base::reflect(b);
    for (auto& f : base.fields) info_.fields.push_back(f);
    for (auto& o : base.ops) addOp(o);
    for (auto& r : base.remoteCalls) info_.remoteCalls.push_back(r);
    return *this;
  }

  // The fast form: the member is a template argument, so the call compiles to a direct (or one
  // virtual) call.  t.op<&Door::Open>("Open");
  template <auto Fn>
  TypeBuilder& op(const std::string& name) {
    using F = decltype(Fn);
    if constexpr (std::is_same_v<F, void (C::*)()>) {
      OpInfo o;
      o.name = Symbol(name);
      o.thunk = [](Component& c, const Value&, const OpInfo&) { (static_cast<C&>(c).*Fn)(); };
      addOp(o);
    } else {
      op(name, Fn);
    }
    return *this;
  }

  TypeBuilder& op(const std::string& name, void (C::*fn)()) {
    OpInfo o;
    o.name = Symbol(name);
    o.thunk = [](Component& c, const Value&, const OpInfo& self) {
      void (C::*f)();
      std::memcpy(&f, self.fn, sizeof f);
      (static_cast<C&>(c).*f)();
    };
    store(o.fn, fn);
    addOp(o);
    return *this;
  }

  template <class A>
  TypeBuilder& op(const std::string& name, void (C::*fn)(A)) {
    using P = std::remove_cvref_t<A>;
    OpInfo o;
    o.name = Symbol(name);
    o.takesArgument = true;
    o.argumentType = FieldTraits<P>::typeName();
    o.thunk = [](Component& c, const Value& v, const OpInfo& self) {
      P a{};
      if (!FieldTraits<P>::fromValue(v, a)) {
        throw BadArgument("operation " + self.name.str() + " takes " + FieldTraits<P>::typeName() + ", not " +
                          valueTypeName(v.type()));
      }
      void (C::*f)(A);
      std::memcpy(&f, self.fn, sizeof f);
      (static_cast<C&>(c).*f)(std::move(a));
    };
    store(o.fn, fn);
    addOp(o);
    return *this;
  }

  template <class... A>
  TypeBuilder& remoteCall(const std::string& name, void (C::*fn)(A...), bool keepNewestOnly = false) {
    RemoteCallInfo r;
    r.name = name;
    r.symbol = Symbol(name);
    r.keepNewestOnly = keepNewestOnly;
    r.arguments = {valueTypeOf<std::remove_cvref_t<A>>()...};
    r.thunk = [](Component& c, const std::vector<Value>& args, const RemoteCallInfo& self) {
      void (C::*f)(A...);
      std::memcpy(&f, self.fn, sizeof f);
      callWith(static_cast<C&>(c), f, args, std::index_sequence_for<A...>{});
    };
    store(r.fn, fn);
    for (const auto& existing : info_.remoteCalls) {
      if (existing.name == name)
        throw std::logic_error(info_.name + ": remote call " + name + " registered twice");
    }
    info_.remoteCalls.push_back(std::move(r));
    return *this;
  }

 private:
  template <class F>
  static void store(unsigned char* dst, F fn) {
    static_assert(sizeof(F) <= 2 * sizeof(void*), "member function pointer too large");
    std::memcpy(dst, &fn, sizeof fn);
  }

  template <class P>
  static constexpr ValueType valueTypeOf() {
    if constexpr (std::is_same_v<P, bool>)
      return ValueType::Bool;
    else if constexpr (std::is_same_v<P, int32_t>)
      return ValueType::Int;
    else if constexpr (std::is_same_v<P, float>)
      return ValueType::Float;
    else if constexpr (std::is_same_v<P, std::string>)
      return ValueType::String;
    else if constexpr (std::is_same_v<P, Vec3>)
      return ValueType::Vec3;
    else if constexpr (std::is_same_v<P, Quat>)
      return ValueType::Quat;
    else if constexpr (std::is_same_v<P, Color>)
      return ValueType::Color;
    else if constexpr (std::is_same_v<P, Ref<SceneObject>>)
      return ValueType::Object;
    else
      static_assert(sizeof(P) == 0,
                    "remote calls take bool, int, float, string, vector, rotation, colour or object");
  }

  template <class... A, size_t... I>
  static void callWith(C& c, void (C::*f)(A...), const std::vector<Value>& args, std::index_sequence<I...>) {
    std::tuple<std::remove_cvref_t<A>...> values;
    ((void)FieldTraits<std::remove_cvref_t<A>>::fromValue(args[I], std::get<I>(values)), ...);
    (c.*f)(std::move(std::get<I>(values))...);
  }

  void addOp(const OpInfo& o) {
    for (const auto& existing : info_.ops) {
      if (existing.name == o.name)
        throw std::logic_error(info_.name + ": operation " + o.name.str() + " registered twice");
    }
    info_.ops.push_back(o);
    uint32_t id = o.name.id();
    if (info_.opBySymbol.size() <= id) info_.opBySymbol.resize(id + 1, 0);
    info_.opBySymbol[id] = static_cast<uint16_t>(info_.ops.size());
  }

  TypeInfo& info_;
};

// All component classes known to an engine, by name and by C++ type.
class TypeRegistry {
 public:
  template <class C>
  TypeInfo& add() {
    return add<C>(C::kTypeName);
  }
  template <class C>
  TypeInfo& add(const std::string& name) {
    if (byName_.count(name)) throw std::logic_error("component type " + name + " registered twice");
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = std::type_index(typeid(C));
    if constexpr (!std::is_abstract_v<C>) info->create = [] { return std::unique_ptr<Component>(new C()); };
    info->hookMask = hookMaskOf<C>();
    TypeBuilder<C> builder(*info);
    if constexpr (requires { C::reflect(builder); }) C::reflect(builder);
    TypeInfo& ref = *info;
    byType_[info->type] = info.get();
    byName_[name] = info.get();
    owned_.push_back(std::move(info));
    return ref;
  }
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index t) const;
  // The info of C, registering it (without reflection data unless C has reflect) on first use.
  template <class C>
  const TypeInfo& of() {
    if (const TypeInfo* t = find(std::type_index(typeid(C)))) return *t;
    if constexpr (requires { C::kTypeName; })
      return add<C>(C::kTypeName);
    else
      return add<C>(typeid(C).name());
  }
  std::vector<const TypeInfo*> all() const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> owned_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// The engine's registry (for SceneObject::addComponent<T>, which registers T on first use).
TypeRegistry& registryOf(Engine& engine);

template <class T>
T* SceneObject::addComponent() {
  return static_cast<T*>(addComponent(registryOf(engine()).of<T>()));
}

// Component references read and written as values (defined here: they need SceneObject).
template <class T>
Value FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::toValue(const Ref<T>& v) {
  T* c = v.get();
  return c ? Value(&c->object()) : Value(Ref<SceneObject>());
}

template <class T>
bool FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::fromValue(const Value& v,
                                                                                       Ref<T>& out) {
  auto o = v.asObject();
  if (!o) return false;
  SceneObject* so = o->get();
  out = so ? Ref<T>(so->getComponent<T>()) : Ref<T>();
  return true;
}

}  // namespace quelmo
