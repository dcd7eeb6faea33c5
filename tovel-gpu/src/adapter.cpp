/*
 * Turns a GL context, or the error in its place, into one line of text, making the context current
 * first because GL strings are read from the current context.
 */
#include "tovel/gpu/adapter.h"

#include <fmt/format.h>

#include "gl_text.h"

namespace tovel::gpu {

std::string describe_context(const std::expected<std::unique_ptr<GlContext>, std::string>& context) {
  if (!context) return fmt::format("none found ({})", context.error());
  if (!(*context)->make_current()) return "none found (the OpenGL context cannot be made current)";
  return fmt::format("{} (OpenGL, {} {})", gl_text(GL_RENDERER), gl_text(GL_VENDOR), gl_text(GL_VERSION));
}

std::string describe_graphics_adapter() { return describe_context(make_surfaceless_context()); }

}  // namespace tovel::gpu
