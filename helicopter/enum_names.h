/*
 * Both lookups scan a caller-supplied table from the front, so the first matching entry wins, and
 * names must match exactly, case included. `out` is written only on a match, so a caller's default
 * survives a failed lookup. The JSON form also builds an error text, while the Value form just
 * returns false.
 */
#pragma once

// Content fields of enumerations that may be written by name ("compass") or by number (3), with an
// error that lists the names when neither fits.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace TarnHeliproject {

template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

template <class E>
bool enumFromJson(const nlohmann::json& j, std::span<const EnumName<E>> names, E& out, std::string& error) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    for (const auto& n : names)
      if (n.name == s) {
        out = n.value;
        return true;
      }
  } else if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    for (const auto& n : names)
      if (static_cast<int64_t>(n.value) == v) {
        out = n.value;
        return true;
      }
  }
  // Unknown names, unknown numbers and other JSON types, including a float such as 3.0, all end
  // here. With entries a=0 and b=1, input 7 gives: expected one of "a" (0), "b" (1), not 7.
  error = "expected one of";
  for (size_t i = 0; i < names.size(); ++i)
    error += std::string(i ? ", \"" : " \"") + std::string(names[i].name) + "\" (" +
             std::to_string(static_cast<int64_t>(names[i].value)) + ")";
  error += ", not " + j.dump();
  return false;
}

template <class E>
bool enumFromValue(const quelmo::Value& v, std::span<const EnumName<E>> names, E& out) {
  if (auto i = v.asInt()) {
    for (const auto& n : names)
      if (static_cast<int32_t>(n.value) == *i) {
        out = n.value;
        return true;
      }
  } else if (const std::string* s = v.asString()) {
    for (const auto& n : names)
      if (n.name == *s) {
        out = n.value;
        return true;
      }
  }
  return false;
}

}  // namespace TarnHeliproject
