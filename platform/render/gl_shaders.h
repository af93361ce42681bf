/*
 * Holds the GLSL text for the lit scene, the sun's shadow map, particles and a flat overlay. The
 * sources carry no #version line, so one has to be put in front, followed by any defines.
 * kLighting must precede both scene stages: kSceneVertex takes uAmbient from it, kSceneFragment
 * takes uCameraPosition, and either may call its functions. Light gathers in a diffuse and a
 * specular sum, begun in the vertex stage and finished per pixel with whatever the defines left
 * over. The shadow pair has to draw its depth before the scene stage compares against it.
 */
#pragma once

// Internal to platform/render: GLSL 3.30 sources of the forward renderer.

namespace quelmo::render::shaders {

// kLighting sizes its three point light arrays with MAX_POINT_LIGHTS, which must be defined ahead
// of it and agree with this value. Its loop runs to uPointCount without clamping, so the count set
// there must not exceed the array size. Each uPointRange in use must be above zero, as the
// distance is divided by it. Halfway to the range, r is 0.5: the window is 1 - 0.0625 = 0.9375,
// squared 0.879, and divided by 1 + 6.25 it leaves about 0.12 of the light's colour.
inline constexpr int kMaxPointLights = 16;

// Shared by both stages: lighting is evaluated per vertex or per pixel depending on the quality level.
inline constexpr const char* kLighting = R"(
uniform vec3 uAmbient;
uniform vec3 uSunDirection;  // towards the sun, unit length
uniform vec3 uSunColor;      // colour times intensity; zero when the sun is off
uniform int uPointCount;
uniform vec3 uPointPosition[MAX_POINT_LIGHTS];
uniform vec3 uPointColor[MAX_POINT_LIGHTS];
uniform float uPointRange[MAX_POINT_LIGHTS];
uniform float uSpecular;     // highlight strength; 0 turns highlights off
uniform vec3 uCameraPosition;

// `visibility`: 1 in full sun, 0 in the sun's shadow.
void addSun(vec3 p, vec3 n, float visibility, inout vec3 diffuse, inout vec3 specular) {
  float nl = max(dot(n, uSunDirection), 0.0) * visibility;
  diffuse += uSunColor * nl;
  if (uSpecular > 0.0 && nl > 0.0) {
    vec3 v = normalize(uCameraPosition - p);
    specular += uSunColor * pow(max(dot(n, normalize(uSunDirection + v)), 0.0), 48.0) * uSpecular * visibility;
  }
}

void addPointLights(vec3 p, vec3 n, inout vec3 diffuse, inout vec3 specular) {
  vec3 v = normalize(uCameraPosition - p);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPosition[i] - p;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float r = dist / uPointRange[i];
    // Falls off with distance and reaches exactly zero at the light's range.
    float window = clamp(1.0 - r * r * r * r, 0.0, 1.0);
    float attenuation = window * window / (1.0 + 25.0 * r * r);
    float nli = max(dot(n, l), 0.0);
    diffuse += uPointColor[i] * nli * attenuation;
    if (uSpecular > 0.0 && nli > 0.0) {
      specular += uPointColor[i] * pow(max(dot(n, normalize(l + v)), 0.0), 48.0) * uSpecular * attenuation;
    }
  }
}
)";

// Variants (defined before this source): SUN_PER_VERTEX and POINTS_PER_VERTEX move that part of the
// lighting to the vertex stage.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uTextureTransform;  // scale xy, offset zw
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vDiffuse;   // what the vertex stage lit: ambient plus the per-vertex lights
out vec3 vSpecular;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vNormal = normalize(uNormalMatrix * aNormal);
  vUv = aUv * uTextureTransform.xy + uTextureTransform.zw;
  vColor = aColor;
  vDiffuse = uAmbient;
  vSpecular = vec3(0.0);
#ifdef SUN_PER_VERTEX
  addSun(world.xyz, vNormal, 1.0, vDiffuse, vSpecular);
#endif
#ifdef POINTS_PER_VERTEX
  addPointLights(world.xyz, vNormal, vDiffuse, vSpecular);
#endif
  gl_Position = uViewProjection * world;
}
)";

// Must be built with the same defines as kSceneVertex: a sun lit in both stages counts twice, and
// one lit in neither is lost. With SUN_PER_VERTEX the sun has no shadows, because the vertex stage
// passes a visibility of 1. Near the rim of the map the shadow thins out: at c.x = 0.95 reach is
// 0.9, smoothstep gives about 0.26, and a fully shadowed point gets that much sun. Fog also covers
// unlit surfaces. f is the share of the surface colour that stays, so linear fog from 10 to 50
// gives 0.5 at distance 30.
inline constexpr const char* kSceneFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vDiffuse;
in vec3 vSpecular;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uUnlit;
uniform int uFogMode;     // 0 none, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;  // start, end, density
out vec4 fragColor;

#ifndef SUN_PER_VERTEX
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform int uShadowsOn;
uniform float uShadowTexel;       // one texel in the map's uv
uniform float uShadowNormalOffset;  // world units along the normal, against acne on slopes

float sunVisibility(vec3 p, vec3 n) {
  if (uShadowsOn == 0) return 1.0;
  vec4 s = uShadowMatrix * vec4(p + n * uShadowNormalOffset, 1.0);
  vec3 c = s.xyz / s.w * 0.5 + 0.5;
  if (c.z >= 1.0) return 1.0;
  vec2 edge = abs(c.xy - 0.5) * 2.0;
  float reach = max(edge.x, edge.y);
  if (reach >= 1.0) return 1.0;
  // Four filtered comparisons half a texel apart soften the edge over about three texels.
  float ref = c.z - 0.0008;
  float lit = texture(uShadowMap, vec3(c.xy + vec2(-0.5, -0.5) * uShadowTexel, ref)) +
              texture(uShadowMap, vec3(c.xy + vec2(0.5, -0.5) * uShadowTexel, ref)) +
              texture(uShadowMap, vec3(c.xy + vec2(-0.5, 0.5) * uShadowTexel, ref)) +
              texture(uShadowMap, vec3(c.xy + vec2(0.5, 0.5) * uShadowTexel, ref));
  // Fade out towards the rim of the shadowed region instead of ending in a hard line.
  return mix(lit * 0.25, 1.0, smoothstep(0.85, 1.0, reach));
}
#endif

void main() {
  vec4 albedo = uColor * vColor * texture(uTexture, vUv);
  vec3 rgb = albedo.rgb;
  if (uUnlit == 0) {
    vec3 diffuse = vDiffuse;
    vec3 specular = vSpecular;
    vec3 n = normalize(vNormal);
#ifndef SUN_PER_VERTEX
    addSun(vWorldPosition, n, sunVisibility(vWorldPosition, n), diffuse, specular);
#endif
#ifndef POINTS_PER_VERTEX
    addPointLights(vWorldPosition, n, diffuse, specular);
#endif
    rgb = albedo.rgb * diffuse + specular;
  }
  if (uFogMode != 0) {
    float dist = length(vWorldPosition - uCameraPosition);
    float f;
    if (uFogMode == 1) f = clamp((uFogParams.y - dist) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.z * dist);
    else f = exp(-(uFogParams.z * dist) * (uFogParams.z * dist));
    rgb = mix(uFogColor, rgb, f);
  }
  fragColor = vec4(rgb, albedo.a);
}
)";

// Depth only, for the sun's shadow map.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// Empty because the depth value is written without any help from the fragment stage, and no colour
// is wanted. Nothing is discarded and no texture is read, so a triangle casts its whole shape as a
// shadow, even where its texture is transparent.
inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Camera-facing particles, one instance each, expanded from a four-vertex strip. A particle with a
// stretch draws as a streak from its head to its tail, as wide as its size, fading towards the tail.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 iPosition;
layout(location = 1) in float iSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec3 iStretch;
layout(location = 4) in float iRotation;
uniform mat4 uView;
uniform mat4 uProjection;
uniform float uAspect;  // viewport width / height
out vec2 vUv;
out vec4 vColor;
out float vTail;  // 0 at a streak's head, 1 at its tail; 0 for round particles
out float vDistance;  // from the camera
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  vUv = corner * 0.5 + 0.5;
  vColor = iColor;
  float half_ = iSize * 0.5;
  vec4 head = uView * vec4(iPosition, 1.0);
  vec4 view;
  if (dot(iStretch, iStretch) > 1e-8) {
    vec4 tail = uView * vec4(iPosition + iStretch, 1.0);
    vec4 ch = uProjection * head, ct = uProjection * tail;
    vec2 dir = ct.xy / max(ct.w, 1e-4) - ch.xy / max(ch.w, 1e-4);
    dir.x *= uAspect;
    dir = dot(dir, dir) > 1e-10 ? normalize(dir) : vec2(1.0, 0.0);
    vec2 side = vec2(-dir.y, dir.x);
    float along = corner.x * 0.5 + 0.5;
    view = mix(head, tail, along);
    view.xy += side * corner.y * half_ + dir * (along * 2.0 - 1.0) * half_;
    vTail = along;
  } else {
    // Drawn half its size nearer the camera (and shrunk to look as large): a puff lying on the
    // ground is cut by it less sharply.
    float dist = length(head.xyz);
    float pull = min(half_, dist * 0.5);
    float keep = (dist - pull) / max(dist, 1e-4);
    float c = cos(iRotation), s = sin(iRotation);
    view = vec4(head.xyz * keep, 1.0);
    view.xy += mat2(c, s, -s, c) * corner * half_ * keep;
    vTail = 0.0;
  }
  vDistance = length(view.xyz);
  gl_Position = uProjection * view;
}
)";

// The colour goes out without being multiplied by alpha, so the blend function has to apply alpha
// or neither the tail nor the additive fog will fade. Halfway along a streak vTail is 0.5 and 1 -
// 0.25 = 0.75 of the alpha is left; at the tail it is zero. Additive particles lose alpha in fog
// because mixing in the fog colour would add that colour to the picture once per particle. The fog
// curves repeat those in kSceneFragment and must change with them, or particles will fog
// differently from the scene around them.
inline constexpr const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vTail;
in float vDistance;
uniform sampler2D uTexture;
uniform int uAdditive;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  float a = vColor.a * t.a * (1.0 - vTail * vTail);
  vec3 rgb = vColor.rgb * t.rgb;
  if (uFogMode != 0) {
    float dist = vDistance;
    float f;
    if (uFogMode == 1) f = clamp((uFogParams.y - dist) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.z * dist);
    else f = exp(-(uFogParams.z * dist) * (uFogParams.z * dist));
    // Light added through fog fades out; a smoke puff takes the fog's colour.
    if (uAdditive != 0) a *= f;
    else rgb = mix(uFogColor, rgb, f);
  }
  fragColor = vec4(rgb, a);
}
)";

// Takes positions in the units of uScreenSize, with the origin at the bottom left and y going up.
// On an 800 by 600 screen the point (400, 150) becomes (0, -0.5) in clip space. Neither component
// of uScreenSize may be zero. Depth is the constant 0, so elements don't sort themselves by depth
// and their order comes from the order of drawing.
inline constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The vertex colour tints the texture and scales its alpha, with no lighting or fog. A plain
// coloured shape therefore needs a white texel to sample.
inline constexpr const char* kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

}  // namespace quelmo::render::shaders
