#pragma once
// An OpenGL 4.5 core context for an SDL window: the window path's GPU surface. It draws
// into the window's own framebuffer, presents by swapping, paces by the swap interval
// and asks the driver for robust access, so a reset (a lost GPU) can be noticed.
#include <expected>
#include <memory>
#include <string>

#include "tovel/gpu/context.h"
#include "tovel/gpu/gpu.h"

struct SDL_Window;

namespace tovel::gpu {

class SdlGlContext final : public GlContext {
 public:
  // SDL's video subsystem must be up; the window was made with SDL_WINDOW_OPENGL.
  static std::expected<std::unique_ptr<SdlGlContext>, std::string> create(SDL_Window* window);
  ~SdlGlContext() override;
  SdlGlContext(const SdlGlContext&) = delete;
  SdlGlContext& operator=(const SdlGlContext&) = delete;

  bool make_current() override;
  bool has_surface() const override { return true; }
  void swap_buffers() override;

  // Vertical sync on or off (the swap interval; adaptive sync first when on).
  void set_vsync(bool on);
  // Whether the window's framebuffer encodes to sRGB.
  bool srgb() const { return srgb_; }
  TextureFormat surface_format() const { return srgb_ ? TextureFormat::Rgba8UnormSrgb : TextureFormat::Rgba8Unorm; }
  // True once the driver reported a reset of this context (robust contexts only).
  bool was_reset();
  // "{renderer} (Gl, {device type}, {vendor} {version})".
  std::string description();

 private:
  SdlGlContext(SDL_Window* window, void* context, bool robust) : window_(window), context_(context), robust_(robust) {}
  SDL_Window* window_;
  void* context_;
  bool robust_;
  bool srgb_ = false;
};

}  // namespace tovel::gpu
