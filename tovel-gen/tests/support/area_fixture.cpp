/*
 * Turns area globals into bytes, code and symbols, and wraps them in an executable. Data goes down
 * in one pass, texts before the rows that point at them, and the addresses met on the way become
 * symbols or, for the coded rows, the input of the generated switch. That is why the data is
 * finished before the code is made. The globals come from a fixed sample or from an existing
 * table, whose fields are put back in the word order of the rows.
 */
#include "area_fixture.h"

#include <algorithm>

#include <fmt/format.h>

#include "data_segment.h"
#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/area.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/elf.h"

namespace tovel::test {

// Each case takes five words. The bne is the second, and its offset of 3 counts from its delay
// slot, so case 0 branches from word 1 to word 5, where case 1 starts. The lui in the delay slot
// runs on a miss too, which does no harm because v0 is set again before any return. With n rows
// the code has 5n + 2 words.
std::vector<std::uint32_t> event_area_switch(const std::vector<std::uint32_t>& rows) {
  using namespace mips;
  std::vector<std::uint32_t> code;
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    code.push_back(addiu(kV1, kZero, static_cast<std::int32_t>(i)));
    code.push_back(bne(kA0, kV1, 3));
    code.push_back(lui(kV0, hi(rows[i])));
    code.push_back(jr(kRa));
    code.push_back(addiu(kV0, kV0, lo(rows[i])));
  }
  code.push_back(jr(kRa));
  code.push_back(addu(kV0, kZero, kZero));
  return code;
}

AreaImage area_image(const AreaGlobals& g, std::uint32_t data_base, std::uint32_t code_base) {
  AreaImage out;
  out.data_base = data_base;
  out.code_base = code_base;
  DataSegment d(data_base);
  // A name in `missing` loses its symbol only; its data stays where it is, so the other addresses
  // do not move.
  const auto keep = [&](std::string name, std::uint32_t address, std::uint32_t size, bool function = false) {
    if (std::find(g.missing.begin(), g.missing.end(), name) == g.missing.end())
      out.symbols.push_back({std::move(name), address, size, function});
  };

  // Names first, then the rows that point at them.
  std::array<std::vector<std::uint32_t>, 12> names;
  for (std::size_t l = 0; l < 12; ++l)
    for (const auto& k : g.lists[l]) names[l].push_back(d.text(k.name));
  const auto event_names = [&](const std::vector<AreaGlobals::EventArea>& rows) {
    std::vector<std::array<std::uint32_t, 3>> out_names;
    for (const auto& r : rows) out_names.push_back({d.text(r.names[0]), d.text(r.names[1]), d.text(r.names[2])});
    return out_names;
  };
  const auto listed_names = event_names(g.event_areas);
  const auto code_names = event_names(g.code_areas);

  for (std::size_t l = 0; l < 12; ++l) {
    const std::uint32_t start = d.at();
    for (std::size_t i = 0; i < g.lists[l].size(); ++i) {
      d.u32(names[l][i]);
      for (std::uint32_t w : g.lists[l][i].words) d.u32(w);
    }
    // The tail counts towards the symbol's size, the alignment after it does not. A row is 12
    // words, so two rows with a tail of 4 give 2 * 48 + 4 = 100 bytes.
    d.zeros(g.tails[l]);
    // Undoes the index that list() computes: l = 7 gives 'a' + 1 and 7 / 3 + 1, the symbol
    // word_b3.
    keep(fmt::format("word_{}{}", static_cast<char>('a' + l % 3), l / 3 + 1), start, d.at() - start);
    d.align();
  }

  const std::uint32_t dungeon = d.at();
  for (std::uint32_t w : g.dungeon_data) d.u32(w);
  // The 22 words are written whatever the size. The test guards an unsigned subtraction, which
  // would wrap for a size under 88; such a size shortens the symbol but not the data.
  if (g.dungeon_size > 88) d.zeros(g.dungeon_size - 88);
  keep("dungeonData", dungeon, g.dungeon_size);
  d.align();

  // A row is 1 + 3 + 17 words, 84 bytes. When `at` is given, it receives each row's address before
  // the row is written.
  const auto rows = [&](const std::vector<AreaGlobals::EventArea>& areas,
                        const std::vector<std::array<std::uint32_t, 3>>& row_names, std::vector<std::uint32_t>* at) {
    const std::uint32_t start = d.at();
    for (std::size_t i = 0; i < areas.size(); ++i) {
      if (at) at->push_back(d.at());
      d.u32(areas[i].first);
      for (std::uint32_t n : row_names[i]) d.u32(n);
      for (std::uint32_t w : areas[i].words) d.u32(w);
    }
    return start;
  };
  const std::uint32_t listed = rows(g.event_areas, listed_names, nullptr);
  keep("eventAreaInfo", listed, static_cast<std::uint32_t>(g.event_areas.size() * 84));
  // These rows get no symbol and are left out of the count below, so their addresses are found
  // only through the function's code.
  rows(g.code_areas, code_names, &out.code_rows);

  const std::uint32_t count = d.at();
  d.u32(static_cast<std::uint32_t>(g.event_areas.size()));
  keep("eventAreaInfoNum", count, 4);
  const std::uint32_t number = d.at();
  d.u32(g.volume_num);
  keep("volumeNum", number, 4);
  out.data = d.take();

  const std::vector<std::uint32_t> code = g.code ? *g.code : event_area_switch(out.code_rows);
  for (std::uint32_t w : code) le::put32(out.code, w);
  keep("qrGetEventAreaInfo__Fi", code_base, static_cast<std::uint32_t>(out.code.size()), true);
  return out;
}

// Keyword number `seed`, from 1 to 24, holds the words 16 * seed to 16 * seed + 10. No two
// keywords share a word, so a value read back tells which keyword and word it came from.
AreaGlobals series_area_globals() {
  AreaGlobals g;
  std::uint32_t seed = 1;
  for (int digit = 1; digit <= 4; ++digit)
    for (char letter : {'a', 'b', 'c'})
      for (const char* which : {"one", "two"}) {
        AreaGlobals::Keyword k{fmt::format("{}{} {}", letter, digit, which), {}};
        for (std::uint32_t i = 0; i < 11; ++i) k.words[i] = seed * 16 + i;
        g.list(letter, digit).push_back(std::move(k));
        ++seed;
      }
  for (std::uint32_t i = 0; i < 22; ++i) g.dungeon_data[i] = 3 + i;
  const auto area = [](std::uint32_t code, std::array<std::optional<std::string>, 3> names) {
    AreaGlobals::EventArea e{code, std::move(names), {}};
    for (std::uint32_t i = 0; i < 17; ++i) e.words[i] = code + i;
    return e;
  };
  g.event_areas = {area(11, {"Hidden", "Forbidden", "Holy Ground"}), area(12, {"Lost", std::nullopt, "Shore"})};
  g.code_areas = {area(21, {"Coded", "Event", "Area"}), area(22, {std::nullopt, std::nullopt, std::nullopt})};
  return g;
}

void carry_areas(AreaGlobals& g, const AreaTable& table) {
  // Keeps the bits, so -1 becomes 0xffffffff.
  const auto word = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  g.lists = {};
  g.tails = {};
  for (const Keyword& k : table.keywords) {
    // list() checks nothing itself: table 5 would index from 12, past the array, and position 3 of
    // table 1 would land in index 3, the first list of table 2.
    if (k.position > 2 || k.table < 1 || k.table > 4) fatal("area globals: a keyword outside the twelve lists");
    g.list(static_cast<char>('a' + k.position), k.table)
        .push_back({std::string(k.word),
                    {word(k.id), word(k.rank), word(k.field_type), word(k.dungeon_size), word(k.sky), word(k.hills),
                     word(k.scenery), word(k.area_level), word(k.enemy_strength), word(k.treasure_worth),
                     word(k.magic_circles)}});
  }
  const auto rows = [&](const std::vector<EventArea>& areas) {
    std::vector<AreaGlobals::EventArea> out;
    for (const EventArea& e : areas) {
      AreaGlobals::EventArea row{e.code, {}, {}};
      for (std::size_t i = 0; i < 3; ++i)
        if (e.words[i]) row.names[i] = std::string(*e.words[i]);
      std::size_t i = 0;
      // The order here is the order of the words in the row and must be kept; all 17 are filled.
      for (std::int32_t v : {e.server, e.magic_circles, e.enemy_strength, e.treasure_worth, e.value_4, e.dungeon_kind,
                             e.field_type, e.sky, e.value_8, e.value_9, e.flag, e.value_11, e.value_12, e.value_13,
                             e.value_14, e.value_15, e.value_16})
        row.words[i++] = word(v);
      out.push_back(std::move(row));
    }
    return out;
  };
  g.event_areas = rows(table.event_areas);
  g.code_areas = rows(table.code_areas);
  g.volume_num = word(table.volume_num);
}

Bytes area_executable(const AreaGlobals& globals) {
  constexpr std::uint32_t kCode = 0x00100000, kData = 0x00300000;
  // Based 8 bytes in because the entry's two instructions come first in the section. Code and
  // symbol then agree on the address.
  AreaImage image = area_image(globals, kData, kCode + 8);
  Bytes code = words({mips::jr(mips::kRa), mips::nop()});
  code.insert(code.end(), image.code.begin(), image.code.end());
  ElfBuilder elf;
  const auto main = elf.add_section("main", kCode, std::move(code));
  const auto data = elf.add_section(".data", kData, std::move(image.data), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({data});
  elf.set_entry(kCode);
  elf.add_symbol("entry", kCode, 8, main, elf::kSttFunc);
  // The address is fixed by now; the flag chooses the section and the symbol type together.
  for (const AreaSymbol& s : image.symbols)
    elf.add_symbol(s.name, s.address, s.size, s.function ? main : data, s.function ? elf::kSttFunc : elf::kSttObject);
  return elf.build();
}

}  // namespace tovel::test
