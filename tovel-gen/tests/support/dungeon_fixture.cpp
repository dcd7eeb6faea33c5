/*
 * Builds small MIPS programs that hold a dungeon floor's switch code and tables, from a
 * description a test can alter. FloorFixture::standard fills in the description, image lays it out
 * as data and code words, and floor_executable wraps the result in an ELF file with symbols. Data
 * is written targets first, so that a pointer's value is known when it is written; the jump tables
 * are the exception and are patched once the case code has its addresses. routine_executable is a
 * shorter way to wrap a single routine.
 */
#include "dungeon_fixture.h"

#include <algorithm>

#include <fmt/format.h>

#include "data_segment.h"
#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/gen/elf.h"

namespace tovel::test {

// Room i has i % 3 + 1 rows, and row k has k + 1 parts, so row and part counts vary between rooms.
// Room 4, for example, has two rows, with one and two parts and exit masks 41 and 42.
FloorFixture FloorFixture::standard() {
  FloorFixture f;
  for (std::size_t i = 0; i < 6; ++i) {
    Room room;
    for (std::size_t k = 0; k <= i % 3; ++k) {
      Row row;
      for (std::size_t j = 0; j < k + 1; ++j) row.parts.push_back(fmt::format("part{}_{}_{}", i, k, j));
      row.exit_mask = static_cast<std::uint32_t>(1 + i * 10 + k);
      row.rotation = std::array<std::uint32_t, 4>{0, 0x3FC90FDBu, 0x40490FDBu, 0xBFC90FDBu}[(i + k) % 4];
      room.rows.push_back(std::move(row));
    }
    f.rooms.push_back(std::move(room));
  }
  // The remainder gives rooms 0 to 4, so room 5 is reached just through the two entries set below,
  // which replace rooms 2 and 0.
  for (std::size_t t = 0; t < 4; ++t)
    for (std::size_t c = 0; c < 10; ++c) f.uses[t][c] = (t * 10 + c) % 5;
  f.uses[0][2] = 5;
  f.uses[2][5] = 5;
  for (std::size_t k = 0; k < 10; ++k) f.initialisers[k] = fmt::format("symroom{}", k);
  return f;
}

FloorImage FloorFixture::image() { return image(kCode, kData); }

FloorImage FloorFixture::image(std::uint32_t code_base, std::uint32_t data_base) {
  using namespace mips;
  DataSegment d(data_base);
  // The row addresses are kept on the fixture, so they are cleared here to let image run again
  // after a change without piling up old ones.
  info.clear();
  for (const Room& room : rooms) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tables;
    for (const Row& row : room.rows) {
      // The texts are written before the table that points at them, since a text placed between
      // two pointers would split the table.
      std::vector<std::uint32_t> names;
      for (const std::string& p : row.parts) names.push_back(d.text(p));
      tables.emplace_back(d.at(), static_cast<std::uint32_t>(names.size()));
      for (std::uint32_t n : names) d.u32(n);
    }
    // The room's address is taken after all its part tables, so its rows follow each other without
    // gaps: row k starts at this address plus 16 * k.
    info.push_back(d.at());
    for (std::size_t k = 0; k < room.rows.size(); ++k) {
      d.u32(tables[k].first);
      d.u32(tables[k].second);
      d.u32(room.rows[k].exit_mask);
      d.u32(room.rows[k].rotation);
    }
  }
  std::vector<std::uint32_t> init_names;
  for (const std::string& n : initialisers) init_names.push_back(d.text(n));
  initialiser_table = d.at();
  for (std::uint32_t n : init_names) d.u32(n);
  std::vector<FloorImage::Global> globals;
  std::array<std::vector<std::uint32_t>, 2> row_names;
  for (std::size_t t = 0; t < 2; ++t)
    for (const std::string& n : dungeon_names[t]) row_names[t].push_back(d.text(n));
  for (std::size_t t = 0; t < 2; ++t) {
    globals.push_back({t == 0 ? "DungeonName" : "DungeonName2", d.at(), 80, false});
    for (std::size_t k = 0; k < 10; ++k) {
      d.u32(static_cast<std::uint32_t>(k));
      d.u32(row_names[t][k]);
    }
  }
  std::vector<std::uint32_t> gimmick_at;
  for (const std::string& g : gimmicks) gimmick_at.push_back(d.text(g));
  globals.push_back({"volumeNum", d.at(), 4, false});
  d.u32(volume_num);
  globals.push_back({"dungeonData", d.at(), dungeon_size, false});
  // A size beyond the 22 known words is filled with zeros: 100 bytes give 25 words, the last three
  // zero. A smaller size cuts the known words short.
  for (std::uint32_t k = 0; k < dungeon_size / 4; ++k) d.u32(k < 22 ? dungeon_data[k] : 0);
  std::array<std::uint32_t, 4> jump{};
  // Ten empty words are reserved for each table now, because the switch code below needs the
  // table's address before any case has one.
  for (std::uint32_t& j : jump) {
    j = d.at();
    for (int c = 0; c < 10; ++c) d.u32(0);
  }

  const std::uint32_t make_floor = code_base;
  std::vector<std::uint32_t> code;
  // Tables are taken in turn, so a fifth switch loads the first table again.
  for (std::size_t s = 0; s < switches; ++s) {
    const std::uint32_t table = jump[s % 4];
    code.push_back(sltiu(kAt, kA1, 10));
    code.push_back(beq(kAt, kZero, 1));
    code.push_back(lui(kV0, hi(table)));
    code.push_back(addiu(kV0, kV0, lo(table)));
  }
  // MakeFloor ends with its cases and a return; MakeRoom follows it.
  std::vector<std::vector<std::uint32_t>> cases;
  std::size_t case_words = 0;
  std::uint32_t make_room_at = 0;
  // The cases call MakeRoom, whose address depends on how long the cases are. The first pass
  // measures them with a placeholder address of 0 and the second writes them with the real one, so
  // a body callback runs twice and must return the same number of words each time. With four
  // switches and the default cases, MakeRoom lands 4 * (16 + 160 + 2) = 712 bytes after MakeFloor.
  for (int pass = 0; pass < 2; ++pass) {
    cases.clear();
    case_words = 0;
    for (std::size_t t = 0; t < 4; ++t)
      for (std::size_t c = 0; c < 10; ++c) {
        const std::size_t room = uses[t][c];
        const Call call{info[room], static_cast<std::uint32_t>(rooms[room].rows.size())};
        std::vector<std::uint32_t> w;
        if (auto it = body.find({t, c}); it != body.end()) {
          w = it->second(call, make_room_at);
        } else {
          // The row count is loaded in the delay slot of the jal, so it is in t0 before the callee
          // starts.
          w = {lui(kA3, hi(call.info)), addiu(kA3, kA3, lo(call.info)), jal(make_room_at),
               addiu(kT0, kZero, static_cast<std::int32_t>(call.count))};
        }
        case_words += w.size();
        cases.push_back(std::move(w));
      }
    make_room_at = make_floor + 4 * static_cast<std::uint32_t>(code.size() + case_words + 2);
  }
  for (std::size_t t = 0; t < 4; ++t)
    for (std::size_t c = 0; c < 10; ++c) {
      const std::uint32_t address = make_floor + 4 * static_cast<std::uint32_t>(code.size());
      const auto it = target.find({t, c});
      // A target override changes the table entry alone; the case's code is still emitted at its
      // usual place, which keeps the computed addresses right.
      d.put(jump[t] + 4 * static_cast<std::uint32_t>(c), it != target.end() ? it->second(make_floor) : address);
      code.insert(code.end(), cases[t * 10 + c].begin(), cases[t * 10 + c].end());
    }
  code.push_back(jr(kRa));
  code.push_back(nop());
  // floor_trim, counted in words, shortens the size the symbol declares and leaves the code itself
  // whole.
  const std::uint32_t floor_size = 4 * static_cast<std::uint32_t>(code.size() - floor_trim);
  std::vector<std::uint32_t> room_code =
      make_room ? make_room(initialiser_table)
                : std::vector<std::uint32_t>{lui(kV0, hi(initialiser_table)), addiu(kV0, kV0, lo(initialiser_table)),
                                             nop(), ld(kA0, 0x20, kS0), jr(kRa), nop()};
  code.insert(code.end(), room_code.begin(), room_code.end());
  const std::uint32_t gim_at = code_base + 4 * static_cast<std::uint32_t>(code.size());
  for (std::uint32_t a : gimmick_at)
    code.insert(code.end(), {lui(kA1, hi(a)), addiu(kA1, kA1, lo(a)), jal(code_base), nop()});
  code.insert(code.end(), {jr(kRa), nop()});
  // The size is the end of the code minus the routine's start, so this has to come after the
  // return is appended. Three gimmicks give 3 * 4 + 2 words, or 56 bytes.
  globals.push_back(
      {"SetAllGim__7DUNGEONFi", gim_at, code_base + 4 * static_cast<std::uint32_t>(code.size()) - gim_at, true});

  FloorImage image;
  for (std::uint32_t w : code) le::put32(image.code, w);
  image.data = std::move(d.bytes());
  image.floor_size = floor_size;
  image.code_base = code_base;
  image.data_base = data_base;
  image.make_room = make_room_at - code_base;
  image.make_room_size = 4 * static_cast<std::uint32_t>(room_code.size());
  // A name listed as missing loses its symbol, while its bytes stay in the image and other
  // addresses do not move.
  for (auto& g : globals)
    if (std::find(missing.begin(), missing.end(), g.name) == missing.end()) image.globals.push_back(std::move(g));
  // Names are read 64 bytes at a time.
  image.data.resize(image.data.size() + 64, 0);
  return image;
}

Bytes FloorFixture::executable() { return floor_executable(image()); }

// The whole code becomes one function symbol at kCode. Globals keep the addresses they come with,
// and their function flag decides which of the two sections they belong to.
Bytes routine_executable(std::string_view name, const std::vector<std::uint32_t>& code, Bytes data,
                         const std::vector<FloorImage::Global>& globals) {
  Bytes text;
  for (std::uint32_t w : code) le::put32(text, w);
  ElfBuilder elf;
  const auto main = elf.add_section("main", FloorFixture::kCode, std::move(text));
  const auto d = elf.add_section(".data", FloorFixture::kData, std::move(data), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({d});
  elf.add_symbol(std::string(name), FloorFixture::kCode, 4 * static_cast<std::uint32_t>(code.size()), main,
                 elf::kSttFunc);
  for (const FloorImage::Global& g : globals)
    elf.add_symbol(g.name, g.address, g.size, g.function ? main : d, g.function ? elf::kSttFunc : elf::kSttObject);
  return elf.build();
}

// The sections are placed at kCode and kData whatever bases the image records, so its pointers are
// right if it was built at those bases. The image is taken by value because its code and data are
// moved out.
Bytes floor_executable(FloorImage image) {
  // The size is read before the move below, which takes the words out of the vector.
  const std::uint32_t code_size = static_cast<std::uint32_t>(image.code.size());
  ElfBuilder elf;
  const auto main = elf.add_section("main", FloorFixture::kCode, std::move(image.code));
  const auto data =
      elf.add_section(".data", FloorFixture::kData, std::move(image.data), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({data});
  elf.set_entry(FloorFixture::kCode);
  elf.add_symbol("MakeFloor__7DUNGEONFv", FloorFixture::kCode, image.floor_size, main, elf::kSttFunc);
  // The offset is rounded down to a whole instruction. If no size is given, the symbol runs to the
  // end of the code, and it gets size 0 when the offset lies past that end.
  const std::uint32_t room = image.make_room & ~3u;
  elf.add_symbol("MakeRoom__7DUNGEONFiP4FOOTP9ROOM_INFOi", FloorFixture::kCode + room,
                 image.make_room_size ? image.make_room_size : room < code_size ? code_size - room : 0, main,
                 elf::kSttFunc);
  for (const FloorImage::Global& g : image.globals)
    elf.add_symbol(g.name, g.address, g.size, g.function ? main : data, g.function ? elf::kSttFunc : elf::kSttObject);
  return elf.build();
}

}  // namespace tovel::test
