#pragma once
// A line naming the graphics adapter for the bug report: what renders, through which
// interface, and the driver behind it. Making a context can take a while on some
// machines (a driver waking a discrete card), so callers ask from a worker thread.
#include <expected>
#include <memory>
#include <string>

#include "tovel/gpu/context.h"

namespace tovel::gpu {

// "{renderer} (OpenGL, {vendor} {version})" of a context current on this thread, or
// "none found ({reason})" when there is no context.
std::string describe_context(const std::expected<std::unique_ptr<GlContext>, std::string>& context);
// The same, of a fresh surfaceless context made and dropped on the calling thread.
std::string describe_graphics_adapter();

}  // namespace tovel::gpu
