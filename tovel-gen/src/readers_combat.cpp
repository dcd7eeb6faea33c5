// The combat group's readers. The ride's search is a seam until its finder is ported;
// the mobble lists hang off globals the bosses' code reaches through $gp; the cinema's
// names come out of the console's own lookup, run in the emulator once per field and
// skill with one machine whose memory each call leaves for the next, as the game's does.
#include "tovel/gen/combat_readers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/eemu/error.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/sinit.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;

constexpr std::uint32_t kVorrakhActs = 0x005eb598;   // three act table pointers
constexpr std::uint32_t kVorrakhWords = 256;         // a table without -1 ends here
constexpr std::uint32_t kMobbleLists1 = 0x004e3570;  // Zenthra 01's code, reads the lists' global
constexpr std::uint32_t kMobbleLists2 = 0x005eced0;  // AllMobbleList_2
constexpr std::uint32_t kMobbleLists3 = 0x004e5d20;  // ListStepUp's third level
constexpr std::uint32_t kMobbleLists4 = 0x005ecee0;  // AllMobbleList_4
constexpr std::uint32_t kMobblePointers = 16;
constexpr std::uint32_t kScanWords = 64;
constexpr std::uint32_t kCinemaSkill = 0x0046a9b0;  // OnCinemaMode's skill function
constexpr std::uint32_t kCinemaFields = 32;
constexpr std::uint32_t kCinemaSkills = 512;
constexpr std::uint32_t kGameField = 0x24;  // `game.field`
constexpr std::uint32_t kGameBytes = 256;
using mips::kGp;

std::string vol(std::uint8_t volume) { return std::string(Volume::from_index(volume).upper()); }

// The volume's copy of a volume-1 gcmn address.
std::expected<std::uint32_t, std::string> carried(const ProgramHandle& h, std::uint32_t address) {
  return codescan::carry(ProgramHandle{h.program, std::string("gcmn"), h.volume}, address);
}

// Whether a named symbol starts exactly at the address.
bool named_at(const Program& p, std::uint32_t address) {
  auto pos = p.last_at_or_below(address);
  for (; pos; pos = *pos == 0 ? std::nullopt : std::optional(*pos - 1)) {
    const Symbol& s = p.symbol_by_position(*pos);
    if (s.value != address) return false;
    if (!s.name.empty()) return true;
  }
  return false;
}

// Five signed halfwords at the address.
Read five_halves(const ProgramHandle& h, std::uint32_t at) {
  auto bytes = h->read(at, 10);
  if (!bytes) return std::unexpected(bytes.error());
  Value::List out;
  for (std::uint32_t k = 0; k < 5; ++k)
    out.push_back(Value::integer(static_cast<std::int16_t>((*bytes)[2 * k] | ((*bytes)[2 * k + 1] << 8))));
  return Value::list(std::move(out));
}

// What up to `max` pointers at the address lead to, the first NULL ending them.
template <class Item>
Read pointed(const ProgramHandle& h, std::uint32_t at, std::uint32_t max, Item item) {
  Value::List out;
  for (std::uint32_t k = 0; k < max; ++k) {
    auto w = h->read_u32(at + 4 * k);
    if (!w) return std::unexpected(w.error());
    if (*w == 0) break;
    auto value = item(h, *w);
    if (!value) return value;
    out.push_back(std::move(*value));
  }
  return Value::list(std::move(out));
}

// Up to 16 pointers at P, the first 0 ending them, each to five halfwords.
Read mobble_set(const ProgramHandle& h, std::uint32_t p) { return pointed(h, p, kMobblePointers, five_halves); }

// The function's first 64 words, up to and without jr $ra; zero past the segment.
std::expected<std::vector<std::uint32_t>, std::string> scanned_words(const ProgramHandle& h, std::uint32_t at) {
  auto code = codescan::prologue(h, at);
  if (!code) return std::unexpected(code.error());
  code->resize(kScanWords);
  return code;
}

Read mobble_sets_at(const ProgramHandle& h, std::uint32_t address, std::uint32_t n) {
  auto at = carried(h, address);
  if (!at) return std::unexpected(at.error());
  return read_mobble_list_sets(h, *at, n);
}

}  // namespace

namespace ride_seek {

std::expected<RideSeekTables, std::string> tables(const ProgramHandle& h) {
  if (h.volume == 0) return std::unexpected(std::string("Saltwhirl's ride has no search"));
  auto answer = seam::find(kRideSeekSeam, h.volume);
  if (!answer) {
    if (answer.error() == fmt::format("{}: {} is not ported yet", vol(h.volume), kRideSeekSeam))
      return std::unexpected(fmt::format("{}: the ride's search finder is not ported yet", vol(h.volume)));
    return std::unexpected(answer.error());
  }
  const seam::Answer& w = *answer;
  // The constructor gives the first two tables, the pad's and movement's code the lines.
  if (w.size() < 6)
    return std::unexpected(fmt::format("the ride's search: too few {} tables (0x{:08x})", w.size() < 2 ? "constructor" : "line",
                                       fmt::join(w, ", 0x")));
  return RideSeekTables{w[0], w[1], w[2], w[3], w[4], w[5]};
}

}  // namespace ride_seek

CustomReader read_ride_seek(Layout layout, RideSeekSelect select) {
  return CustomReader([layout = std::move(layout), select = std::move(select)](const ProgramHandle& h) -> Read {
    auto t = ride_seek::tables(h);
    if (!t) return std::unexpected(t.error());
    return layout::read(layout, h, select(*t));
  });
}

GroupField ride_seek_field(std::string name, RideSeekSelect select, Layout layout, std::string doc) {
  GroupField f{.layout = form::Custom{read_ride_seek(layout, std::move(select)), layout},
               .module = "gcmn",
               .name = std::move(name),
               .doc = std::move(doc)};
  f.fixed_values.emplace_back(0, Value::list({}));
  return f;
}

CustomReader read_vorrakh_acts() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto at = carried(h, kVorrakhActs);
    if (!at) return std::unexpected(at.error());
    Value::List tables;
    for (std::uint32_t t = 0; t < 3; ++t) {
      auto p = h->read_u32(*at + 4 * t);
      if (!p) return std::unexpected(p.error());
      Value::List words;
      bool last = false;
      // The word after the -1 is the table's last, even when the -1 is the 256th word.
      for (std::uint32_t k = 0; k < kVorrakhWords || last; ++k) {
        auto w = h->read_u32(*p + 4 * k);
        if (!w) return std::unexpected(w.error());
        words.push_back(Value::integer(static_cast<std::int32_t>(*w)));
        if (last) break;
        last = *w == 0xFFFFFFFFu;
      }
      tables.push_back(Value::list(std::move(words)));
    }
    return Value::list(std::move(tables));
  });
}

CustomReader read_mobble_lists() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto at = carried(h, kMobbleLists1);
    if (!at) return std::unexpected(at.error());
    const auto gp = h->gp();
    if (!gp) return std::unexpected(std::string("no gp"));
    auto code = scanned_words(h, *at);
    if (!code) return std::unexpected(code.error());
    for (std::uint32_t w : *code) {
      if ((w & 0xffe00000u) != 0x8f800000u) continue;
      auto p = h->read_u32(*gp + static_cast<std::uint32_t>(mips::simm(w)));
      if (!p) return std::unexpected(p.error());
      return mobble_set(h, *p);
    }
    return std::unexpected(fmt::format("0x{:08x} reads no small global", *at));
  });
}

std::expected<Value, std::string> read_mobble_list_sets(const ProgramHandle& h, std::uint32_t a, std::uint32_t n) {
  return pointed(h, a, n, mobble_set);
}

CustomReader read_mobble_lists_2() {
  return CustomReader([](const ProgramHandle& h) { return mobble_sets_at(h, kMobbleLists2, 3); });
}

CustomReader read_mobble_lists_3() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto at = carried(h, kMobbleLists3);
    if (!at) return std::unexpected(at.error());
    const auto gp = h->gp();
    if (!gp) return std::unexpected(std::string("no gp"));
    auto code = codescan::prologue(h, *at);
    if (!code) return std::unexpected(code.error());
    std::vector<std::uint32_t> loaded;
    for (std::uint32_t i = 0; i < kScanWords && (*code)[i] != mips::kJrRa; ++i) {
      const std::uint32_t w = (*code)[i], next = (*code)[i + 1];
      if (mips::opcode(w) == mips::kOpAddiu && mips::rs(w) == kGp)
        loaded.push_back(*gp + static_cast<std::uint32_t>(mips::simm(w)));
      else if (mips::opcode(w) == mips::kOpLui && mips::opcode(next) == mips::kOpAddiu)
        loaded.push_back((mips::imm(w) << 16) + static_cast<std::uint32_t>(mips::simm(next)));
    }
    if (loaded.size() != 4) return Value::list({});
    // Signed: two tables in the other order give no sets, not a count near 2^30 that
    // would walk on to the first zero word.
    const auto gap = static_cast<std::int32_t>(loaded[3] - loaded[2]);
    if (gap <= 0) return Value::list({});
    return read_mobble_list_sets(h, loaded[2], static_cast<std::uint32_t>(gap) / 4);
  });
}

CustomReader read_mobble_lists_4() {
  return CustomReader([](const ProgramHandle& h) { return mobble_sets_at(h, kMobbleLists4, 5); });
}

CustomReader read_cinema_skill_rows() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    // 1-3. The skill function, and the one after it: named before Fernhold.
    auto at = carried(h, kCinemaSkill);
    if (!at) return std::unexpected(at.error());
    auto hit = h->symbol_at(*at);
    if (!hit || hit->offset != 0 || !named_at(*h, *at))
      return std::unexpected(fmt::format("no function starts at 0x{:08x}", *at));
    const std::uint32_t next = (*at + hit->symbol->size + 15) & ~15u;
    if (named_at(*h, next)) return Value::list({});
    // 4. Its first call is the lookup.
    auto code = codescan::prologue(h, next);
    if (!code) return std::unexpected(code.error());
    std::optional<std::uint32_t> lookup;
    for (std::uint32_t i = 0; i < kScanWords && (*code)[i] != mips::kJrRa && !lookup; ++i)
      if (mips::is_jal((*code)[i])) lookup = ((*code)[i] & 0x03FFFFFFu) << 2;
    if (!lookup) return std::unexpected(fmt::format("0x{:08x} calls nothing", next));
    // 5-6. The `game` pointer the lookup loads through $gp.
    const auto gp = h->gp();
    if (!gp) return std::unexpected(std::string("no $gp"));
    auto head = codescan::words(h, *lookup, 4);
    if (!head) return std::unexpected(head.error());
    std::optional<std::uint32_t> game;
    for (std::uint32_t w : *head)
      if (!game && mips::opcode(w) == 35 && mips::rs(w) == kGp) game = *gp + static_cast<std::uint32_t>(mips::simm(w));
    if (!game) return std::unexpected(fmt::format("0x{:08x} reads no game", *lookup));
    // 7. One machine, `game` pointing at a cleared block.
    auto m = sinit::machine(*h);
    if (!m) return std::unexpected(m.error());
    if (auto w = m->write_u32(*game, kCinemaGame); !w) return std::unexpected(w.error().text());
    if (auto c = m->fill(kCinemaGame, kGameBytes, 0); !c) return std::unexpected(c.error().text());
    // 8-9. Every field, every skill.
    const Layout name = Layout::opt_ptr(Layout::text());
    Value::List rows;
    for (std::uint32_t f = 0; f < kCinemaFields; ++f) {
      if (auto w = m->write_u32(kCinemaGame + kGameField, f); !w) return std::unexpected(w.error().text());
      for (std::uint32_t s = 0; s < kCinemaSkills; ++s) {
        auto r = m->call(*lookup, {s}, kCinemaCallBudget);
        if (!r) return std::unexpected(fmt::format("0x{:08x}({}): {}", *lookup, s, r.error().text()));
        if (*r == 0) continue;
        auto file = layout::read(name, h, *r);
        if (!file) return file;
        auto tex = layout::read(name, h, *r + 4);
        if (!tex) return tex;
        auto row = h->read_u32(*r + 8);
        if (!row) return std::unexpected(row.error());
        rows.push_back(Value::list({Value::integer(f), Value::integer(s), std::move(*file), std::move(*tex),
                                    Value::integer(static_cast<std::int32_t>(*row))}));
      }
    }
    return Value::list(std::move(rows));
  });
}

}  // namespace tovel::manifest
