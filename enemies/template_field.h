#pragma once

// Templates that a behaviour's content must set before an operation can create them.

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/behaviour.h"

namespace quelmo::enemies {

// The template of field `field` of `owner`; a missing one fails the calling hook with the field's name.
inline const Template& required(const std::shared_ptr<const Template>& t, const Component& owner,
                                const char* field) {
  if (!t)
    throw std::runtime_error(owner.object().path() + ": " + owner.typeName() + "." + field + " is not set");
  return *t;
}

}  // namespace quelmo::enemies
