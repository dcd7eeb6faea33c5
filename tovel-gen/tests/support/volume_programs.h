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

// A volume whose main executable is the code words at `base`, with an empty gcmn beside
// it: volume 1 (index 0) names the functions, any other volume is stripped.
struct CodeFunction {
  std::string name;
  std::uint32_t address = 0, size = 0;
};
inline void insert_code_volume(std::uint8_t volume, std::uint32_t base, const std::vector<std::uint32_t>& words,
                               std::uint32_t entry, const std::vector<CodeFunction>& functions,
                               std::uint32_t overlay = 0x00400000) {
  ElfBuilder elf;
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t w : words)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
  const auto main = elf.add_section("main", base, std::move(bytes));
  const auto gcmn = elf.add_section("gcmn.prg", overlay, std::vector<std::uint8_t>(0x40, 0));
  if (volume == 0) {
    for (const CodeFunction& f : functions) elf.add_symbol(f.name, f.address, f.size, main, elf::kSttFunc);
  } else {
    elf.strip();
  }
  elf.set_entry(entry);
  elf.add_segment({main});
  elf.add_segment({gcmn});
  auto program = Program::load(elf.build());
  if (!program) fatal(program.error());
  insert_with_empty_overlays(volume, *program, overlay);
}

}  // namespace tovel::test
