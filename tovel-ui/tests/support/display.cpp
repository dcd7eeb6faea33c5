#include "display.h"

#include <csignal>
#include <dlfcn.h>
#include <fstream>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

namespace tovel::ui::testing {

namespace {

// The program's path along PATH, looked up before the fork so the child only execs.
std::string program_on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::expected<VirtualDisplay, std::string> VirtualDisplay::start(int width, int height) {
  const std::string program = program_on_path("Xvfb");
  if (program.empty()) return std::unexpected(std::string("Xvfb is not installed"));
  int fds[2];
  if (pipe(fds) != 0) return std::unexpected(std::string("no pipe for Xvfb"));
  // Xvfb picks a free display itself and writes its number to the descriptor.
  std::string fd = std::to_string(fds[1]);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                        "-nolisten", "tcp", "-noreset", nullptr};
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // A test that crashes, or is killed at its time limit, runs no destructor: the
    // server is told to end when this process goes, however it goes. (The signal follows
    // the thread that forked, and the tests start their displays on their main thread.)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // gone before the line above took hold
    close(fds[0]);
    if (null >= 0) dup2(null, 2);
    execv(program.c_str(), const_cast<char**>(argv));
    _exit(127);
  }
  if (null >= 0) close(null);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return std::unexpected(std::string("Xvfb could not be started"));
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The server says its number once it listens; the bound is only against one that hangs,
  // far past the second it takes on a busy machine.
  while (poll(&p, 1, 60000) == 1) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return std::unexpected(std::string("Xvfb did not start"));
  }
  std::string name = ":" + number;
  setenv("DISPLAY", name.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  return VirtualDisplay(pid, name);
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

void keep_gl_driver_loaded() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> seen;
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    bool driver = path.find("/dri/") != std::string::npos || path.find("libgallium") != std::string::npos ||
                  path.find("libLLVM") != std::string::npos || path.find("libGLX_mesa") != std::string::npos ||
                  path.find("libEGL_mesa") != std::string::npos;
    if (!driver || !seen.insert(path).second) continue;
    // NOLOAD: only libraries already there; NODELETE: never unmapped from now on.
    dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

bool write_png(const std::string& path, const Image& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
      png_write_row(png, image.rgba.data() + std::size_t(y) * image.width * 4);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

Color pixel(const Image& image, int x, int y) {
  const std::uint8_t* p = image.rgba.data() + (std::size_t(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace tovel::ui::testing
