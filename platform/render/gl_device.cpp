/*
 * Draws frames with OpenGL 3.3 core behind the RenderDevice interface. A frame starts with
 * beginFrame, which stores the window size and picks the target, goes on with drawCamera for the
 * cameras and ends its 3D part with endScene; drawOverlay then draws on top of the window and
 * capture reads the result back. Scene passes go to a multisampled offscreen target when there is
 * one, and straight to the window while targetFbo_ is 0. GL state outlives a call, so the passes
 * set what they rely on and put back what would disturb later ones. The GL context must be current
 * throughout, destruction included.
 */
#include "platform/render/gl_shaders.h"
#include "platform/render/render_device.h"
#include "platform/render/renderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace quelmo::render {
namespace {

// Returns 0 on failure, with the shader object already deleted and the stage name and compiler log
// in `error`. A log longer than the 4096-byte buffer is cut off.
GLuint compileStage(GLenum stage, const std::string& source, std::string* error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string log(4096, '\0');
    GLsizei length = 0;
    glGetShaderInfoLog(shader, GLsizei(log.size()), &length, log.data());
    // GL reports the length without the terminator, so this trims the unused zero bytes.
    log.resize(size_t(length));
    if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Puts `header` in front of both stages, so they see the same defines; it has to lead because
// #version must come before any other code. Returns a program the caller owns, or 0 with no GL
// object left behind.
GLuint buildProgram(const std::string& header, const std::string& vertex, const std::string& fragment,
                    std::string* error) {
  GLuint vs = compileStage(GL_VERTEX_SHADER, header + vertex, error);
  if (!vs) return 0;
  GLuint fs = compileStage(GL_FRAGMENT_SHADER, header + fragment, error);
  if (!fs) {
    // The vertex stage compiled, but there will be no program to hold it, so it must be freed
    // here.
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader just marks it; GL frees it together with the program. Doing this
  // before the link check covers both outcomes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string log(4096, '\0');
    GLsizei length = 0;
    glGetProgramInfoLog(program, GLsizei(log.size()), &length, log.data());
    log.resize(size_t(length));
    if (error) *error = "shader link: " + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// One linked lighting variant with its uniform locations. GL reports -1 for a uniform that a
// variant does not use and ignores uploads to -1, so drawCamera can run the same uploads for all
// variants. The program is deleted by GlDevice, not here.
struct SceneProgram {
  GLuint id = 0;
  GLint model = -1, viewProjection = -1, normalMatrix = -1, textureTransform = -1;
  GLint ambient = -1, sunDirection = -1, sunColor = -1, pointCount = -1, pointPosition = -1, pointColor = -1,
        pointRange = -1, specular = -1, cameraPosition = -1;
  GLint color = -1, texture = -1, unlit = -1, fogMode = -1, fogColor = -1, fogParams = -1;
  GLint shadowMap = -1, shadowMatrix = -1, shadowsOn = -1, shadowTexel = -1, shadowNormalOffset = -1;

  // Needs `id` to be a linked program already; locations belong to that one program and cannot be
  // shared between variants.
  void locate() {
    auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
    model = at("uModel");
    viewProjection = at("uViewProjection");
    normalMatrix = at("uNormalMatrix");
    textureTransform = at("uTextureTransform");
    ambient = at("uAmbient");
    sunDirection = at("uSunDirection");
    sunColor = at("uSunColor");
    pointCount = at("uPointCount");
    pointPosition = at("uPointPosition");
    pointColor = at("uPointColor");
    pointRange = at("uPointRange");
    specular = at("uSpecular");
    cameraPosition = at("uCameraPosition");
    color = at("uColor");
    texture = at("uTexture");
    unlit = at("uUnlit");
    fogMode = at("uFogMode");
    fogColor = at("uFogColor");
    fogParams = at("uFogParams");
    shadowMap = at("uShadowMap");
    shadowMatrix = at("uShadowMatrix");
    shadowsOn = at("uShadowsOn");
    shadowTexel = at("uShadowTexel");
    shadowNormalOffset = at("uShadowNormalOffset");
  }
};

// Owns its programs, the particle and overlay buffers and the two offscreen targets. Meshes and
// textures it uploads are not tracked: whoever holds them gives them back through releaseMesh and
// releaseTexture.
class GlDevice final : public RenderDevice {
 public:
  // Stops at the first failure and returns false. Whatever was created up to then stays in the
  // members, and the destructor frees it.
  bool init(std::string* error) {
    // epoxy packs the version as major * 10 + minor: 3.2 gives 32, which is refused and reported
    // as "3.2".
    if (epoxy_gl_version() < 33) {
      if (error)
        *error = "OpenGL 3.3 is needed, the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                 std::to_string(epoxy_gl_version() % 10);
      return false;
    }
    // The shader's array size comes from the same constant as the arrays in drawCamera, so the
    // uploads there fit the uniforms.
    const std::string header =
        "#version 330 core\n#define MAX_POINT_LIGHTS " + std::to_string(shaders::kMaxPointLights) + "\n";
    // The order is that of LightingDetail, whose numeric value indexes scene_ in drawCamera;
    // reorder one and the other must follow. Going down the list, first the sun and then the point
    // lights stop being computed per vertex.
    const char* variants[] = {"#define SUN_PER_VERTEX\n#define POINTS_PER_VERTEX\n",
                              "#define POINTS_PER_VERTEX\n", ""};
    for (size_t i = 0; i < scene_.size(); ++i) {
      scene_[i].id = buildProgram(header + variants[i] + shaders::kLighting, shaders::kSceneVertex,
                                  shaders::kSceneFragment, error);
      if (!scene_[i].id) return false;
      scene_[i].locate();
    }
    overlay_ = buildProgram(header, shaders::kOverlayVertex, shaders::kOverlayFragment, error);
    if (!overlay_) return false;
    shadowProgram_ = buildProgram(header, shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (!shadowProgram_) return false;
    shadowModel_ = glGetUniformLocation(shadowProgram_, "uModel");
    shadowLightViewProjection_ = glGetUniformLocation(shadowProgram_, "uLightViewProjection");
    particleProgram_ = buildProgram(header, shaders::kParticleVertex, shaders::kParticleFragment, error);
    if (!particleProgram_) return false;
    particleView_ = glGetUniformLocation(particleProgram_, "uView");
    particleProjection_ = glGetUniformLocation(particleProgram_, "uProjection");
    particleAspect_ = glGetUniformLocation(particleProgram_, "uAspect");
    particleTexture_ = glGetUniformLocation(particleProgram_, "uTexture");
    particleAdditive_ = glGetUniformLocation(particleProgram_, "uAdditive");
    particleFogMode_ = glGetUniformLocation(particleProgram_, "uFogMode");
    particleFogColor_ = glGetUniformLocation(particleProgram_, "uFogColor");
    particleFogParams_ = glGetUniformLocation(particleProgram_, "uFogParams");
    // No attribute layout is recorded here, unlike for the overlay below: drawParticles sets the
    // pointers for each draw, because their start moves through the buffer.
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    overlayScreen_ = glGetUniformLocation(overlay_, "uScreenSize");
    overlayTexture_ = glGetUniformLocation(overlay_, "uTexture");
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);

    glGenVertexArrays(1, &overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    // The vertex array remembers, for each attribute, the buffer bound when its pointer is set, so
    // both must be bound first. drawOverlay later refills this same buffer and needs no new
    // pointers.
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    using V = OverlayBatch::Vertex2D;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                          reinterpret_cast<void*>(offsetof(V, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, color)));
    glBindVertexArray(0);
    return true;
  }

  // Works on a device whose init failed halfway, since GL ignores the name 0 in these deletes.
  ~GlDevice() override {
    releaseTarget();
    releaseShadowMap();
    glDeleteProgram(shadowProgram_);
    glDeleteProgram(particleProgram_);
    glDeleteBuffers(1, &particleVbo_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteBuffers(1, &overlayVbo_);
    glDeleteVertexArrays(1, &overlayVao_);
    for (const SceneProgram& program : scene_) glDeleteProgram(program.id);
    glDeleteProgram(overlay_);
  }

  // Returns GL names that the caller owns until releaseMesh. Indices are stored as 32-bit values,
  // which the GL_UNSIGNED_INT in the draw calls relies on.
  GpuMesh uploadMesh(const MeshData& mesh) override {
    GpuMesh gpu;
    glGenVertexArrays(1, &gpu.vertexArray);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding is part of the vertex array's state, so it must happen while that
    // array is bound. Drawing then needs nothing but the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // An entry's place in the table is its attribute location and must match the vertex shaders;
    // the size counts floats.
    const struct {
      GLint size;
      size_t offset;
    } attributes[] = {{3, offsetof(Vertex, position)},
                      {3, offsetof(Vertex, normal)},
                      {2, offsetof(Vertex, uv)},
                      {4, offsetof(Vertex, color)}};
    for (GLuint i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<void*>(attributes[i].offset));
    }
    glBindVertexArray(0);
    return gpu;
  }

  // The names in `mesh` are not cleared, so the caller must not draw with its copy afterwards.
  void releaseMesh(const GpuMesh& mesh) override {
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteBuffers(1, &mesh.indexBuffer);
    glDeleteVertexArrays(1, &mesh.vertexArray);
  }

  GpuTexture uploadTexture(const Image& image, const TextureSettings& settings) override {
    GpuTexture texture;
    glGenTextures(1, &texture.name);
    updateTexture(texture, image, settings);
    return texture;
  }

  // Replaces the whole picture under the same GL name, so places that already hold the name show
  // the new one. The size may differ from before, because glTexImage2D allocates the storage anew.
  void updateTexture(const GpuTexture& texture, const Image& image,
                     const TextureSettings& settings) override {
    // GL takes the first row as the bottom one (v = 0), while images are stored top row first. The
    // flip works on a copy to leave the caller's image as it is.
    Image flipped = image;
    flipped.flipVertically();
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.rgba.data());
    const GLint wrap = settings.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, settings.smooth ? GL_LINEAR : GL_NEAREST);
    // Without mipmaps this filter must be set explicitly: GL's default expects a mipmap chain, and
    // a texture lacking one counts as incomplete and does not sample properly.
    GLint minFilter = settings.smooth ? GL_LINEAR : GL_NEAREST;
    if (settings.mipmaps) {
      // Builds the smaller levels from the level just uploaded, so it has to follow glTexImage2D.
      glGenerateMipmap(GL_TEXTURE_2D);
      minFilter = settings.smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  void releaseTexture(const GpuTexture& texture) override { glDeleteTextures(1, &texture.name); }

  // Fixes the size that endScene, drawOverlay and capture use, sets up or drops the multisampled
  // target, and clears the window and the target to black.
  void beginFrame(glm::ivec2 screenSize, const QualitySettings& quality) override {
    size_ = screenSize;
    // Asking for 8 samples where GL offers 4 gives 4. A result of 1 or less means drawing straight
    // to the window, which is also what follows once ensureTarget has failed and set maxSamples_
    // to 0.
    const int samples = std::min(quality.msaaSamples, int(maxSamples_));
    if (samples > 1) {
      ensureTarget(screenSize, samples);
    } else {
      releaseTarget();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The scissor test limits glClear too, so a leftover rectangle would leave the rest of the
    // window uncleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, size_.x, size_.y);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (targetFbo_) {
      glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
  }

  // Draws the shadow map, then opaque meshes, blended meshes and particles, and returns the number
  // of draw calls including those for shadows. The later steps depend on the depth left by the
  // opaque ones.
  int drawCamera(const CameraPass& pass, const QualitySettings& quality) override {
    int calls = 0;
    // The shadow map is created on demand, after the cheaper tests have passed. If that fails, the
    // camera is drawn without shadows.
    const bool shadows = pass.shadows && quality.lighting != LightingDetail::PerVertex &&
                         ensureShadowMap(quality.shadowMapSize);
    if (shadows) calls += drawShadowMap(pass);
    // Must come after the shadow steps, which bind framebuffers of their own. Name 0 is the
    // window.
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    const GLint x = GLint(pass.viewport.x), y = GLint(pass.viewport.y);
    const GLsizei w = GLsizei(pass.viewport.width), h = GLsizei(pass.viewport.height);
    glViewport(x, y, w, h);
    // glClear ignores the viewport; the scissor rectangle is what keeps this camera's clear from
    // wiping the pictures of others.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    // With depth writes off, glClear would leave the depth buffer untouched.
    glDepthMask(GL_TRUE);
    if (pass.clear == ClearMode::Color) {
      glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.clear == ClearMode::DepthOnly) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    const SceneProgram& p = scene_[size_t(quality.lighting)];
    glUseProgram(p.id);
    const glm::mat4 viewProjection = pass.projection * pass.view;
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(p.cameraPosition, 1, glm::value_ptr(pass.position));
    glUniform3fv(p.ambient, 1, glm::value_ptr(pass.ambient));
    // The shader gets the unit vector towards the sun, the reverse of the way light travels: (0.3,
    // -1, 0.4) has length 1.118 and becomes about (-0.27, 0.89, -0.36). A zero direction cannot be
    // normalized, so it counts as light from straight above.
    glm::vec3 toSun =
        glm::length(pass.sun.direction) > 0.0f ? -glm::normalize(pass.sun.direction) : glm::vec3(0, 1, 0);
    // A disabled sun is sent as black, which spares the shader a switch.
    glm::vec3 sunColor = pass.sun.enabled ? pass.sun.color * pass.sun.intensity : glm::vec3(0.0f);
    glUniform3fv(p.sunDirection, 1, glm::value_ptr(toSun));
    glUniform3fv(p.sunColor, 1, glm::value_ptr(sunColor));
    // Lights past the limit are dropped, so the order of pass.pointLights decides which ones
    // count.
    const int count = std::min(int(pass.pointLights.size()), shaders::kMaxPointLights);
    std::array<glm::vec3, shaders::kMaxPointLights> positions{}, colors{};
    std::array<float, shaders::kMaxPointLights> ranges{};
    for (int i = 0; i < count; ++i) {
      const PointLight& l = pass.pointLights[size_t(i)];
      positions[size_t(i)] = l.position;
      colors[size_t(i)] = l.color * l.intensity;
      ranges[size_t(i)] = l.range;
    }
    glUniform1i(p.pointCount, count);
    glUniform3fv(p.pointPosition, shaders::kMaxPointLights, glm::value_ptr(positions[0]));
    glUniform3fv(p.pointColor, shaders::kMaxPointLights, glm::value_ptr(colors[0]));
    glUniform1fv(p.pointRange, shaders::kMaxPointLights, ranges.data());
    glUniform1f(p.specular, quality.specular ? 0.35f : 0.0f);
    // These numbers are a contract with the shaders: 0 is no fog, then linear, exponential and
    // squared exponential. drawParticles gets the same value, so particles fade like the meshes
    // around them.
    const int fogMode = !pass.fog.enabled                       ? 0
                        : pass.fog.mode == FogMode::Linear      ? 1
                        : pass.fog.mode == FogMode::Exponential ? 2
                                                                : 3;
    glUniform1i(p.fogMode, fogMode);
    glUniform3fv(p.fogColor, 1, glm::value_ptr(pass.fog.color));
    glUniform3f(p.fogParams, pass.fog.start, pass.fog.end, pass.fog.density);
    // Unit 0 changes with the packets' textures; the shadow map sits on unit 1, where drawPackets
    // does not disturb it.
    glUniform1i(p.texture, 0);
    glUniform1i(p.shadowMap, 1);
    glUniform1i(p.shadowsOn, shadows ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture_ : 0);
    if (shadows) {
      glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(pass.shadowMatrix));
      glUniform1f(p.shadowTexel, 1.0f / float(shadowSize_));
      // One and a half shadow texels in world units: texels 0.02 wide give an offset of 0.03, so
      // the offset follows the map's resolution.
      glUniform1f(p.shadowNormalOffset, pass.shadowTexelWorld * 1.5f);
    }
    // drawPackets binds to the active unit. Left on unit 1, the first packet's texture would
    // replace the shadow map.
    glActiveTexture(GL_TEXTURE0);

    calls += drawPackets(p, pass.opaque);
    if (!pass.blended.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Blended surfaces are tested against depth but do not write it, or they would hide
      // see-through things drawn later behind them. Writing is turned on again below because later
      // clears need it.
      glDepthMask(GL_FALSE);
      calls += drawPackets(p, pass.blended);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    if (!pass.particles.empty()) calls += drawParticles(pass, fogMode);
    // drawPackets leaves clockwise winding behind when its last packet was mirrored.
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    return calls;
  }

  // Resolves the multisampled picture into the window; without a target it just binds the window
  // and resets the viewport. Call it after the last camera and before drawOverlay, whose pixels
  // the copy would overwrite.
  void endScene() override {
    if (targetFbo_) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // Averages the samples into one colour per pixel. Both rectangles have the same size, as GL
      // demands of a multisample resolve.
      glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size_.x, size_.y);
  }

  // `segmentTextures` runs parallel to the batch's segments and needs an entry for each. There is
  // no depth test, so later segments cover earlier ones. This goes to the window itself and gets
  // no multisampling from the scene target.
  void drawOverlay(const OverlayBatch& batch, const std::vector<uint32_t>& segmentTextures) override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size_.x, size_.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlay_);
    glUniform2f(overlayScreen_, float(size_.x), float(size_.y));
    glUniform1i(overlayTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    const auto vertices = batch.vertices();
    // Giving the buffer a whole new store lets the driver hand out fresh memory instead of waiting
    // for draws that still read the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size_bytes()), vertices.data(), GL_STREAM_DRAW);
    const auto segments = batch.segments();
    for (size_t i = 0; i < segments.size(); ++i) {
      glBindTexture(GL_TEXTURE_2D, segmentTextures[i]);
      glDrawArrays(GL_TRIANGLES, GLint(segments[i].firstVertex), GLsizei(segments[i].vertexCount));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  }

  // Reads the window's back buffer, so it belongs after endScene and the overlay but before the
  // buffers are swapped, when the contents become undefined. GL delivers the bottom row first,
  // hence the flip.
  Image capture() override {
    Image image(size_.x, size_.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    image.flipVertically();
    // The window's alpha channel holds blending leftovers, not coverage: a screenshot is opaque.
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
  }

 private:
  // Returns true when a map of this size is ready, and rebuilds it when the size changes. On
  // failure nothing is kept, so the next call tries again. Building one leaves the window's
  // framebuffer bound.
  bool ensureShadowMap(int size) {
    if (size <= 0) return false;
    if (shadowFbo_ && shadowSize_ == size) return true;
    releaseShadowMap();
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    // Linear filtering with comparison gives each lookup a smoothed 2x2 test for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup now returns the outcome of "reference depth <= stored depth" rather than the depth:
    // 1 for lit, 0 for shadowed. With the linear filter, three of four equally weighted texels
    // passing gives 0.75.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // There is no colour attachment, and a framebuffer that still names one to draw to or read
    // from would count as incomplete. The setting belongs to this framebuffer and leaves the
    // window's alone.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      releaseShadowMap();
      return false;
    }
    shadowSize_ = size;
    return true;
  }

  // Checks the two names separately and may run at any stage of construction, including right
  // after a failed completeness check.
  void releaseShadowMap() {
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    shadowFbo_ = shadowTexture_ = 0;
    shadowSize_ = 0;
  }

  // Expects ensureShadowMap to have succeeded. It changes framebuffer, viewport and culling and
  // does not restore them; drawCamera sets all three afterwards.
  int drawShadowMap(const CameraPass& pass) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces cast: open shapes (planes, quads) must shadow too; the offset keeps surfaces off themselves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The first number grows with the surface's slope as seen from the light, the second is a
    // constant step; together they push the stored depth away from the light.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(shadowLightViewProjection_, 1, GL_FALSE, glm::value_ptr(pass.shadowMatrix));
    for (const DrawPacket& packet : pass.shadowCasters) {
      glUniformMatrix4fv(shadowModel_, 1, GL_FALSE, glm::value_ptr(packet.world));
      glBindVertexArray(packet.mesh->vertexArray);
      // With a buffer bound, the last argument is a byte offset into it: first index 300 starts at
      // byte 1200.
      glDrawElements(GL_TRIANGLES, GLsizei(packet.range.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(packet.range.firstIndex) * sizeof(uint32_t)));
    }
    // Left on, the offset would shift the depth of the camera's own surfaces too.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    return int(pass.shadowCasters.size());
  }

  // Draws in the order given, which blended packets depend on. The caller must have made `p` the
  // current program, chosen the blend state and made texture unit 0 active.
  int drawPackets(const SceneProgram& p, const std::vector<DrawPacket>& packets) {
    int calls = 0;
    for (const DrawPacket& packet : packets) {
      const glm::mat3 linear(packet.world);
      // A mirroring transform turns the winding around; keep its outside facing out.
      glFrontFace(glm::determinant(linear) < 0.0f ? GL_CW : GL_CCW);
      // Keeps normals at right angles to a surface under uneven scaling: stretching x by 2
      // multiplies the normal's x by 0.5.
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
      const Material& m = *packet.material;
      glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(packet.world));
      glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
      glUniform4fv(p.color, 1, glm::value_ptr(m.color));
      glUniform4f(p.textureTransform, m.textureScale.x, m.textureScale.y, m.textureOffset.x,
                  m.textureOffset.y);
      glUniform1i(p.unlit, m.unlit ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, packet.texture);
      glBindVertexArray(packet.mesh->vertexArray);
      glDrawElements(GL_TRIANGLES, GLsizei(packet.range.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(packet.range.firstIndex) * sizeof(uint32_t)));
      ++calls;
    }
    return calls;
  }

  // Draws all batches from one shared buffer, one instanced call per batch, in the order given.
  // Relies on drawCamera for the framebuffer, viewport and depth test, and returns before touching
  // any state when there are no particles.
  int drawParticles(const CameraPass& pass, int fogMode) {
    size_t total = 0;
    for (const ParticleDraw& d : pass.particles) total += d.count;
    if (total == 0) return 0;
    glUseProgram(particleProgram_);
    glUniformMatrix4fv(particleView_, 1, GL_FALSE, glm::value_ptr(pass.view));
    glUniformMatrix4fv(particleProjection_, 1, GL_FALSE, glm::value_ptr(pass.projection));
    // The lower bound of 1 avoids dividing by zero for a viewport without height.
    glUniform1f(particleAspect_, pass.viewport.width / std::max(pass.viewport.height, 1.0f));
    glUniform1i(particleTexture_, 0);
    glUniform1i(particleFogMode_, fogMode);
    glUniform3fv(particleFogColor_, 1, glm::value_ptr(pass.fog.color));
    glUniform3f(particleFogParams_, pass.fog.start, pass.fog.end, pass.fog.density);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // One upload for the camera: the draws follow each other in the buffer.
    const GLsizeiptr bytes = GLsizeiptr(total * sizeof(ParticleInstance));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    size_t offset = 0;
    // Packs the batches end to end: with 100 and 50 particles, the second starts at particle 100.
    // The draw loop below repeats the same count and must visit the batches in the same order.
    for (const ParticleDraw& d : pass.particles) {
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset * sizeof(ParticleInstance)),
                      GLsizeiptr(d.count * sizeof(ParticleInstance)), d.particles);
      offset += d.count;
    }
    glEnable(GL_BLEND);
    // Particles are hidden by meshes in front of them but do not hide one another.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    using P = ParticleInstance;
    const struct {
      GLint size;
      size_t offset;
    } attributes[] = {{3, offsetof(P, position)},
                      {1, offsetof(P, size)},
                      {4, offsetof(P, color)},
                      {3, offsetof(P, stretch)},
                      {1, offsetof(P, rotation)}};
    int calls = 0;
    offset = 0;
    for (const ParticleDraw& d : pass.particles) {
      // The pointers move to the batch's first particle, since a plain instanced draw starts
      // reading at instance 0. With 48-byte particles, the colour (16 bytes in) of a batch
      // starting at particle 100 is read from byte 4816.
      for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(P),
                              reinterpret_cast<void*>(offset * sizeof(P) + attributes[i].offset));
        // Advances once per instance instead of once per vertex, so the four corners of a quad
        // share one particle.
        glVertexAttribDivisor(i, 1);
      }
      const bool additive = d.blend == ParticleBlend::Additive;
      // Additive keeps the full background: 0.5 at alpha 0.5 over 0.6 gives 0.25 + 0.6 = 0.85,
      // while alpha blending gives 0.25 + 0.3 = 0.55.
      glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      glUniform1i(particleAdditive_, additive ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, d.texture);
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(d.count));
      offset += d.count;
      ++calls;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    return calls;
  }

  // Keeps the present target while size and sample count match, so it is rebuilt after a window
  // resize or a quality change and not every frame.
  void ensureTarget(glm::ivec2 size, int samples) {
    if (targetFbo_ && targetSize_ == size && targetSamples_ == samples) return;
    releaseTarget();
    glGenFramebuffers(1, &targetFbo_);
    glGenRenderbuffers(1, &targetColor_);
    glGenRenderbuffers(1, &targetDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, targetColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    // Must have the same sample count as the colour buffer, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      // Anti-aliasing is an improvement, not a requirement: draw straight to the window instead.
      releaseTarget();
      // Makes beginFrame settle on no multisampling from now on, so the failed attempt is not
      // repeated every frame.
      maxSamples_ = 0;
      return;
    }
    targetSize_ = size;
    targetSamples_ = samples;
  }

  // The three names are created together, so testing one is enough. The old size may stay, because
  // ensureTarget looks at targetFbo_ first.
  void releaseTarget() {
    if (!targetFbo_) return;
    glDeleteFramebuffers(1, &targetFbo_);
    glDeleteRenderbuffers(1, &targetColor_);
    glDeleteRenderbuffers(1, &targetDepth_);
    targetFbo_ = targetColor_ = targetDepth_ = 0;
  }

  std::array<SceneProgram, 3> scene_;  // by LightingDetail
  GLuint shadowProgram_ = 0;
  GLint shadowModel_ = -1, shadowLightViewProjection_ = -1;
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;
  GLuint particleProgram_ = 0;
  GLint particleView_ = -1, particleProjection_ = -1, particleAspect_ = -1, particleTexture_ = -1,
        particleAdditive_ = -1, particleFogMode_ = -1, particleFogColor_ = -1, particleFogParams_ = -1;
  GLuint particleVao_ = 0, particleVbo_ = 0;
  GLuint overlay_ = 0;
  GLint overlayScreen_ = -1, overlayTexture_ = -1;
  GLuint overlayVao_ = 0, overlayVbo_ = 0;
  // The limit GL reports, or 0 once a multisampled target could not be built.
  GLint maxSamples_ = 0;
  glm::ivec2 size_{1};
  // All 0 when there is no multisampled target; targetFbo_ can then be bound as it is to mean the
  // window.
  GLuint targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
  glm::ivec2 targetSize_{0};
  int targetSamples_ = 0;
};

}  // namespace

// Needs a current GL context. Returns null with the reason in `error` when init fails; otherwise
// the caller owns the device and must destroy it while the context still exists.
std::unique_ptr<RenderDevice> makeGlDevice(std::string* error) {
  auto device = std::make_unique<GlDevice>();
  if (!device->init(error)) return nullptr;
  return device;
}

}  // namespace quelmo::render
