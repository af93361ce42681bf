#pragma once

// Small helpers the weapons share for their templates and effects.

#include <string>

#include "platform/core/behaviour.h"

namespace quelmo::weapons {

// A template's name as the weapons compare it: the last part of its resource path
// ("Weapons/HeatSeekingMissile" is "HeatSeekingMissile").
std::string templateName(const Template& t);

// Creates `tracer` at `origin` facing `aim`. Its particles (the ParticleEmitters of its root) live only
// as long as they take to fly `reach` units at their start speed, so the streak ends where the shot does.
SceneObject& launchTracer(Engine& engine, const Template& tracer, Vec3 origin, Quat aim, float reach);

}  // namespace quelmo::weapons
