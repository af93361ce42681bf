/*
 * Lets a HeliType be read from content and carried in an engine value. One table of names serves
 * both readers, while toValue writes the plain number. The specialisation must be seen before code
 * that uses the trait for this type, because C++ does not allow it to be declared after the
 * general template has been instantiated.
 */
#pragma once

// Content form of the helicopter model: its name ("realHeli", "cubeHeli") or its number (0, 1).

#include <array>
#include <span>

#include "common/KXStaticVariable.h"
#include "helicopter/enum_names.h"
#include "platform/core/field_traits.h"

namespace TarnHeliproject {

// A further helicopter type needs a row here and a larger count, as a third row does not compile
// with 2.
inline constexpr std::array<EnumName<HeliType>, 2> kHeliTypeNames{{
    {"realHeli", HeliType::realHeli},
    {"cubeHeli", HeliType::cubeHeli},
}};

}  // namespace TarnHeliproject

namespace quelmo {

template <>
struct FieldTraits<TarnHeliproject::HeliType> {
  static std::string typeName() { return "helicopter type"; }
  static bool fromJson(const nlohmann::json& j, TarnHeliproject::HeliType& out, LoadContext&,
                       std::string& error) {
    return TarnHeliproject::enumFromJson(
        j,
        std::span<const TarnHeliproject::EnumName<TarnHeliproject::HeliType>>(
            TarnHeliproject::kHeliTypeNames),
        out, error);
  }
  static Value toValue(TarnHeliproject::HeliType v) { return Value(static_cast<int32_t>(v)); }
  static bool fromValue(const Value& v, TarnHeliproject::HeliType& out) {
    return TarnHeliproject::enumFromValue(
        v,
        std::span<const TarnHeliproject::EnumName<TarnHeliproject::HeliType>>(
            TarnHeliproject::kHeliTypeNames),
        out);
  }
};

}  // namespace quelmo
