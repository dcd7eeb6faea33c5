/*
 * Makes an OpenGL 4.5 core context for an SDL window, then presents, paces and describes it.
 * Creation first tries a context that can report a driver reset and falls back to a plain one, for
 * which was_reset answers no. Calls that query or set context state make it current first, while
 * swap_buffers does not. The window is borrowed: only the context is deleted at the end.
 */
#include "tovel/gpu/sdl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <fmt/format.h>

#include "gl_text.h"

namespace tovel::gpu {
namespace {

// SDL keeps these attributes for the next context it creates, so they come before the create call,
// and the second attempt has to undo the robust ones.
void* make_context(SDL_Window* window, bool robust) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, robust ? SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG : 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION,
                      robust ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
  return SDL_GL_CreateContext(window);
}

}  // namespace

std::expected<std::unique_ptr<SdlGlContext>, std::string> SdlGlContext::create(SDL_Window* window) {
  bool robust = true;
  void* context = make_context(window, true);
  if (!context) {
    // A driver without robust contexts still plays; it just cannot tell us about resets.
    robust = false;
    context = make_context(window, false);
  }
  if (!context) return std::unexpected(fmt::format("no OpenGL 4.5 core context ({})", SDL_GetError()));
  std::unique_ptr<SdlGlContext> out(new SdlGlContext(window, context, robust));
  if (!out->make_current()) return std::unexpected(fmt::format("the OpenGL context cannot be made current ({})", SDL_GetError()));
  if (epoxy_gl_version() < 45) return std::unexpected(fmt::format("OpenGL {} is below 4.5", epoxy_gl_version()));
  GLint encoding = GL_LINEAR;
  // Framebuffer 0 is the window itself, so the query tells whether its back buffer holds sRGB. If
  // the query fails, encoding stays GL_LINEAR.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                        &encoding);
  out->srgb_ = encoding == GL_SRGB;
  return out;
}

SdlGlContext::~SdlGlContext() {
  if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
}

bool SdlGlContext::make_current() { return SDL_GL_MakeCurrent(window_, context_) == 0; }

void SdlGlContext::swap_buffers() { SDL_GL_SwapWindow(window_); }

void SdlGlContext::set_vsync(bool on) {
  make_current();
  if (on) {
    // -1 asks for adaptive vsync, which swaps at once when a frame is late; drivers without it get
    // plain vsync.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
}

bool SdlGlContext::was_reset() {
  if (!robust_) return false;
  make_current();
  return glGetGraphicsResetStatus() != GL_NO_ERROR;
}

std::string SdlGlContext::description() {
  make_current();
  const std::string renderer = gl_text(GL_RENDERER);
  const bool cpu = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
  return fmt::format("{} (Gl, {}, {} {})", renderer, cpu ? "Cpu" : "Other", gl_text(GL_VENDOR), gl_text(GL_VERSION));
}

}  // namespace tovel::gpu
