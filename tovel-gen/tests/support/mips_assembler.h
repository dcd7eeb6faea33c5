#pragma once
// The real assembler as a check of the fixtures' hand-encoded words: a listing through
// mipsel-linux-gnu-as -march=r5900 (the 64-bit ABI, so that ld and sd stay single
// instructions) gives the words of its text section.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tovel::test {

inline bool assembler_available() {
  return std::system("command -v mipsel-linux-gnu-as >/dev/null 2>&1 && command -v mipsel-linux-gnu-objcopy "
                     ">/dev/null 2>&1") == 0;
}

// Skips the test without the assembler, except under CI, where it must be there.
#define TOVEL_NEED_ASSEMBLER()                                                      \
  do {                                                                             \
    if (!::tovel::test::assembler_available()) {                                   \
      const char* ci = std::getenv("CI");                                          \
      if (ci && std::string_view(ci) == "true") FAIL() << "needs mipsel-linux-gnu-as"; \
      GTEST_SKIP() << "needs mipsel-linux-gnu-as (binutils-mipsel-linux-gnu)";     \
    }                                                                              \
  } while (0)

// The words of the listing's text section (padded to its alignment with nops), or none
// with the assembler's messages in `error`.
inline std::vector<std::uint32_t> assemble(const std::string& source, std::string& error) {
  namespace fs = std::filesystem;
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path() / fmt::format("tovel-encoder-{}-{}", ::getpid(), ++serial);
  fs::create_directories(dir);
  std::ofstream(dir / "in.s") << ".set noreorder\n.set noat\n.text\n" << source;
  const std::string cmd = fmt::format(
      "mipsel-linux-gnu-as -march=r5900 -mabi=o64 {0}/in.s -o {0}/in.o 2>{0}/err && "
      "mipsel-linux-gnu-objcopy -O binary -j .text {0}/in.o {0}/out.bin 2>>{0}/err",
      dir.string());
  std::vector<std::uint32_t> out;
  if (std::system(cmd.c_str()) != 0) {
    std::ifstream e(dir / "err");
    error.assign(std::istreambuf_iterator<char>(e), {});
  } else {
    std::ifstream in(dir / "out.bin", std::ios::binary);
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4)
      out.push_back(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | std::uint32_t(b[i + 3]) << 24);
  }
  fs::remove_all(dir);
  return out;
}

}  // namespace tovel::test
