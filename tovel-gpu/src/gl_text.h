#pragma once
// A text the current GL context reports about itself (renderer, vendor, version).
#include <epoxy/gl.h>

#include <string>

namespace tovel::gpu {

inline std::string gl_text(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? std::string(text) : std::string("unknown");
}

}  // namespace tovel::gpu
