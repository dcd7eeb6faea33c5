// Random code as the console's qrGetEventAreaInfo__Fi of an executable that otherwise
// holds good area globals, put in the program cache: the area generator follows whatever
// addresses the code forms and must fail with a message, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "area_fixture.h"
#include "tovel/gen/placement/area.h"
#include "tovel/gen/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovel::test::AreaGlobals g;
  g.list('a', 1).push_back({.name = "First"});
  g.event_areas.push_back({.first = 1, .names = {"Hidden", std::nullopt, "Ground"}});
  g.code_areas.push_back({.first = 2});
  std::vector<std::uint32_t> code(size / 4);
  for (std::size_t i = 0; i < code.size(); ++i) {
    const std::uint8_t* w = data + 4 * i;
    code[i] = w[0] | w[1] << 8 | w[2] << 16 | std::uint32_t(w[3]) << 24;
  }
  g.code = std::move(code);
  auto program = tovel::Program::load(tovel::test::area_executable(g));
  if (!program) std::abort();  // the fixture itself is well formed
  tovel::volume::insert({std::make_shared<const tovel::Program>(std::move(*program)), std::nullopt, 0});
  auto handle = tovel::volume::program(0);
  if (!handle) std::abort();
  (void)tovel::area::event_area_targets(**handle);
  auto made = tovel::area::generate(0);
  if (!made && made.error().empty()) std::abort();
  return 0;
}
