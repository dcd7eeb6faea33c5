#pragma once
// Where a device's GL calls go: an OpenGL 4.5 core context that can be made current on
// the calling thread. The headless path makes one on EGL's surfaceless platform; the
// window path makes one for its window and hands it to gpu::Device.
#include <cstdint>
#include <memory>
#include <string>
#include <expected>

namespace tovel::gpu {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread; false when it cannot be.
  virtual bool make_current() = 0;
  // Whether the context draws into a window of its own (rendering into GL's default
  // framebuffer, which keeps GL's bottom-up rows).
  virtual bool has_surface() const { return false; }
  virtual void swap_buffers() {}
};

// An OpenGL 4.5 core context on EGL's surfaceless platform, current on return; or one
// line saying why there is none.
std::expected<std::unique_ptr<GlContext>, std::string> make_surfaceless_context();

}  // namespace tovel::gpu
