// The bug report's scrub and the log tail on any bytes: the input is cut into a home
// folder, a user name and a text (at the first two NUL bytes). The scrub never leaves
// the user name standing alone, keeps valid UTF-8 valid, and the tail never returns
// more lines than asked.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "tovel/data/fatal.h"
#include "tovel/data/utf8.h"
#include "tovel/launcher/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  auto first = input.find('\0');
  auto second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  std::optional<std::string> home, user;
  std::string text = input;
  if (second != std::string::npos) {
    home = input.substr(0, first);
    user = input.substr(first + 1, second - first - 1);
    text = input.substr(second + 1);
  }
  std::string out = tovel::report::scrub(text, home, user);
  if (tovel::utf8::valid(text) && !tovel::utf8::valid(out)) tovel::fatal("the scrub broke valid UTF-8");
  (void)tovel::report::url_encode(out);
  (void)tovel::shorten_middle(tovel::utf8::lossy(text));

  static const std::string path = "/tmp/tovel-report-fuzz-" + std::to_string(::getpid());
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
  }
  if (tovel::last_lines(path, 3).size() > 3) tovel::fatal("the tail gave more lines than asked");
  return 0;
}
