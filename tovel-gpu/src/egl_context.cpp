// An OpenGL 4.5 core context without any surface, on Mesa's surfaceless EGL platform:
// headless captures and the tests render into textures only, so no display server and
// no GPU are needed (llvmpipe serves).
#include <epoxy/egl.h>

#include <fmt/format.h>

#include "tovel/gpu/context.h"

namespace tovel::gpu {
namespace {

const char* egl_error_name(EGLint e) {
  switch (e) {
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    default: return "EGL error";
  }
}

class SurfacelessContext final : public GlContext {
 public:
  SurfacelessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~SurfacelessContext() override {
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display stays initialised: EGL shares it among every context of the process,
    // and terminating it would pull it from under another device.
  }
  bool make_current() override {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

}  // namespace

std::expected<std::unique_ptr<GlContext>, std::string> make_surfaceless_context() {
  // epoxy resolves EGL lazily; a machine without libEGL fails here with a clear line.
  if (!epoxy_has_egl()) return std::unexpected(std::string("EGL is not available"));
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    return std::unexpected(std::string("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)"));
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return std::unexpected(fmt::format("no surfaceless EGL display ({})", egl_error_name(eglGetError())));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor))
    return std::unexpected(fmt::format("EGL does not initialise ({})", egl_error_name(eglGetError())));
  if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context"))
    return std::unexpected(std::string("EGL cannot make a context current without a surface"));
  if (!eglBindAPI(EGL_OPENGL_API))
    return std::unexpected(fmt::format("EGL has no desktop OpenGL ({})", egl_error_name(eglGetError())));

  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &n) || n < 1)
      return std::unexpected(std::string("EGL has no OpenGL configuration"));
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT)
    return std::unexpected(fmt::format("no OpenGL 4.5 core context ({})", egl_error_name(eglGetError())));
  auto result = std::make_unique<SurfacelessContext>(display, context);
  if (!result->make_current())
    return std::unexpected(fmt::format("the OpenGL context cannot be made current ({})", egl_error_name(eglGetError())));
  return result;
}

}  // namespace tovel::gpu
