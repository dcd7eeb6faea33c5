#pragma once
// Test helpers for windows: a private X server (Xvfb) for the test process, and PNG
// files of read-back pixels for a person to look at.
#include <expected>
#include <string>
#include <sys/types.h>

#include "tovel/ui/element.h"

namespace tovel::ui::testing {

// Starts `Xvfb` on a free display and points DISPLAY at it for this process; the server
// stops when the object goes, or when the process ends without running its destructors
// (a crash, a kill at the test's time limit). Fails with a sentence when Xvfb is missing
// or does not start.
class VirtualDisplay {
 public:
  static std::expected<VirtualDisplay, std::string> start(int width = 1280, int height = 800);
  VirtualDisplay(VirtualDisplay&& o) noexcept : pid_(o.pid_), name_(std::move(o.name_)) { o.pid_ = -1; }
  VirtualDisplay& operator=(VirtualDisplay&&) = delete;
  ~VirtualDisplay();
  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }

 private:
  VirtualDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  pid_t pid_;
  std::string name_;
};

// Keeps the GL driver libraries that are loaded now in memory until the process ends.
// The window system unloads them when the last window goes, and the leak checker could
// then no longer tell the driver's own lifetime allocations (which the shared
// suppressions name by library) from ours.
void keep_gl_driver_loaded();

// Writes RGBA pixels as a PNG file; false when it cannot.
bool write_png(const std::string& path, const Image& image);

// The colour of one pixel.
Color pixel(const Image& image, int x, int y);

}  // namespace tovel::ui::testing
