#pragma once
// The layout benchmark's table, which the group benchmarks measure themselves against:
// 10,000 rows of a 40-byte console struct of numbers, a bit field and floats, in an
// in-memory program.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "elf_builder.h"
#include "tovel/gen/layout.h"
#include "tovel/gen/volume.h"

namespace tovel::bench {

inline constexpr std::uint32_t kBase = 0x00100000;
inline constexpr std::uint32_t kRows = 10000;
inline constexpr std::uint32_t kRowSize = 40;

inline ProgramHandle rows_program() {
  std::vector<std::uint8_t> mem(kRows * kRowSize);
  for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<std::uint8_t>(i * 7);
  test::ElfBuilder elf;
  auto sec = elf.add_section("main", kBase, mem);
  elf.add_segment({sec});
  auto p = Program::load(elf.build());
  return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::nullopt, 0};
}

inline Layout bench_row() {
  std::vector<RowMember> m;
  m.push_back({"id", 0, Layout::int_of(IntKind::U16)});
  m.push_back({"kind", 2, Layout::int_of(IntKind::I16)});
  m.push_back({"flags", 4, form::BitField{3, 5, IntKind::U32}});
  for (std::uint32_t i = 0; i < 4; ++i) m.push_back({"f" + std::to_string(i), 8 + 4 * i, form::Float{}});
  m.push_back({"counts", 24, Layout::array(4, Layout::int_of(IntKind::U16))});
  m.push_back({"a", 32, Layout::int_of(IntKind::U32)});
  m.push_back({"b", 36, Layout::int_of(IntKind::I32)});
  return form::RowStruct::make("BenchRow", kRowSize, std::move(m), "Bench rows.");
}

}  // namespace tovel::bench
