#pragma once
// The shared state behind a device: its GL context, limits, hooks, the framebuffer
// objects that render passes reuse and the compiled programs that pipelines share.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "tovel/gpu/gpu.h"

namespace tovel::gpu {

struct Program {
  GLuint name = 0;
  GLint y_sign_location = -1;
  float y_sign = 0.0f;
};

struct DeviceCore {
  std::unique_ptr<GlContext> context;
  Limits limits;
  std::string label;
  std::atomic<bool> lost{false};
  std::mutex hooks_mutex;
  LostCallback lost_callback;
  ErrorHandler error_handler;
  bool loss_reported = false;

  std::map<std::pair<GLuint, GLuint>, GLuint> framebuffers;  // (colour, depth) texture names
  std::map<std::tuple<std::string, std::string, std::string>, std::shared_ptr<Program>> programs;
  // One vertex array per vertex layout, shared by the pipelines that read that layout,
  // so that switching between them keeps the vertex state the driver has validated.
  std::map<std::vector<std::tuple<VertexFormat, std::uint32_t, std::uint32_t>>, GLuint> vertex_arrays;

  ~DeviceCore();
  // Makes this device's context current on the calling thread when another one is.
  void activate();
  void report_error(ErrorKind kind, const std::string& message);
  void report_loss(LossReason reason, const std::string& message);
  GLuint framebuffer(GLuint colour, GLuint depth);
  void forget_texture(GLuint name);
  std::shared_ptr<Program> program(const ShaderModule& module, const std::string& vs, const std::string& fs);
  GLuint vertex_array(const std::vector<VertexBufferLayout>& buffers);
};

struct GlFormat {
  GLenum internal, format, type;
  std::uint32_t bytes;
};
GlFormat gl_format(TextureFormat f);

}  // namespace tovel::gpu
