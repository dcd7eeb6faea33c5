#pragma once
// A volume's five programs for the symbol passes' tests: a main executable built in code,
// and each overlay module loaded over it as a small empty module.
//
//   tovel::test::insert_with_empty_overlays(1, *program);
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "elf_builder.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/volume.h"

namespace tovel::test {

inline void insert_with_empty_overlays(std::uint8_t volume, const Program& main, std::uint32_t base = 0x00400000) {
  volume::insert({std::make_shared<const Program>(main), std::nullopt, volume});
  for (std::string_view m : volume::kModules) {
    auto overlay = OverlayModule::parse(overlay_bytes(fmt::format("{}.prg", m), base, std::vector<std::uint8_t>(16, 0),
                                                      std::vector<std::uint8_t>(16, 0), 0));
    if (!overlay) fatal("an empty overlay module did not parse");
    volume::insert({std::make_shared<const Program>(main.with_overlay(std::string(m), std::move(*overlay))),
                    std::string(m), volume});
  }
}

}  // namespace tovel::test
