/*
 * Writes the combat tables of one volume into its program regions and collects what a reader needs
 * to find them again. Some tables and functions go to fixed addresses moved by the volume's shift,
 * others wherever the region allots space, and pointers, code or symbols lead from the first to
 * the second. Contents vary with the volume, so that data read from the wrong one shows. The
 * addresses that no symbol names are handed back as a line of text.
 */
#include "combat_disc.h"

#include <algorithm>

#include <fmt/format.h>

#include "iso_builder.h"
#include "mips_encoder.h"
#include "tovel/gen/combat_readers.h"

namespace tovel::test {

namespace {

constexpr std::uint32_t kVorrakhActs = 0x005eb598;
constexpr std::uint32_t kMobbleCode1 = 0x004e3570;
// Three pointers from here end at 0x005ecedc, four bytes short of the fourth level's list. There
// is room for one more, not for two.
constexpr std::uint32_t kAllMobbleList2 = 0x005eced0;
constexpr std::uint32_t kMobbleCode3 = 0x004e5d20;
constexpr std::uint32_t kAllMobbleList4 = 0x005ecee0;
constexpr std::uint32_t kBuiltTable = 0x004b2610;
constexpr std::uint32_t kCinemaSkill = 0x0046a9b0;
constexpr std::uint32_t kCinemaSkillSize = 0x18;
constexpr std::uint32_t kCinemaLookup = 0x0046aa00;
// The tables are 16 bytes apart and hold four words each, so they touch; a fifth word would
// overwrite the next eye's first.
constexpr std::uint32_t kEyeTables[] = {0x005ecae0, 0x005ecaf0, 0x005ecb00};
constexpr const char* kEyeSymbols[] = {"boss08KillerEyeActTbl", "boss08DownnerEyeActTbl", "boss08RipsEyeActTbl"};
// Each eye's script under operand table E: 7 takes one operand, 2 one, -1 closes.
constexpr std::int32_t kEyeScripts[3][4] = {{7, -1, 3, -1}, {2, -1, -1, 0}, {-1, 0, 0, 0}};

using Words = std::vector<std::uint32_t>;
using mips::kT2, mips::kT3;

struct CombatWriter {
  Region& gcmn;
  Region& main;
  Volume v;
  std::uint32_t s;
  std::uint32_t gp;
  CombatTables out;

  void symbol(std::string name, std::uint32_t address, std::uint32_t size, bool function = false) {
    out.symbols.push_back({std::move(name), address, size, function, false});
  }
  // Code where nothing else lies.
  void code(std::uint32_t at, const Words& words, std::string name) {
    // `at` has the shift in it already and must lie inside the region. The whole range is checked
    // for nonzero bytes before a word is written, so a clash stops the build and leaves the
    // earlier data as it was.
    const auto first = gcmn.bytes.begin() + (at - gcmn.base);
    if (std::any_of(first, first + 4 * static_cast<std::ptrdiff_t>(words.size()), [](std::uint8_t b) { return b; }))
      fatal(fmt::format("combat disc: {} would overwrite other data", name));
    for (std::size_t i = 0; i < words.size(); ++i) gcmn.put32(at + 4 * static_cast<std::uint32_t>(i), words[i]);
    // An empty name writes the code without a symbol, for functions that are to stay nameless or
    // get a symbol of another size.
    if (!name.empty()) symbol(std::move(name), at, 4 * static_cast<std::uint32_t>(words.size()), true);
  }
  std::uint32_t words(const std::vector<std::int32_t>& w) {
    const std::uint32_t at = gcmn.alloc(4 * static_cast<std::uint32_t>(w.size()));
    for (std::size_t i = 0; i < w.size(); ++i) gcmn.put32(at + 4 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(w[i]));
    return at;
  }
  std::uint32_t text(std::string_view what, std::uint32_t k) { return gcmn.texts({fmt::format("{} {} v{}", what, k, v.index() + 1)}); }

  void vorrakh() {
    std::vector<std::int32_t> long_table;
    // The longest table has 256 entries, 1000 to 1255, and then the -1 that closes it.
    for (std::int32_t k = 0; k < 256; ++k) long_table.push_back(1000 + k);
    long_table.push_back(-1);
    const std::uint32_t tables[] = {words({std::begin(kVorrakhAct0), std::end(kVorrakhAct0)}),
                                    words({std::begin(kVorrakhAct1), std::end(kVorrakhAct1)}), words(long_table)};
    for (std::uint32_t t = 0; t < 3; ++t) gcmn.put32(kVorrakhActs + s + 4 * t, tables[t]);
    symbol("Boss01ActTbls", kVorrakhActs + s, 12);
  }

  // Up to 16 pointers (n of them, then 0), each to five halfwords.
  std::uint32_t mobble_set(std::uint32_t n, std::int32_t seed) {
    // A set is 64 bytes, 16 pointers. With n = 2 the first two point at lists and the other 14 are
    // 0; with n = 16 there would be no 0 to end the set.
    const std::uint32_t set = gcmn.alloc(64);
    for (std::uint32_t k = 0; k < 16; ++k) {
      std::uint32_t list = 0;
      if (k < n) {
        list = gcmn.alloc(10);
              // The seed tells the sets apart, k the lists within a set and the last value the
              // volume. The -1 is stored as 0xffff.
              const std::int32_t halves[5] = {seed, static_cast<std::int32_t>(k), -1, 4, 100 + static_cast<std::int32_t>(v.index())};
        for (std::uint32_t h = 0; h < 5; ++h) {
          std::uint8_t b[2];
          le::store16(b, static_cast<std::uint16_t>(halves[h]));
          gcmn.put(list + 2 * h, b);
        }
      }
      gcmn.put32(set + 4 * k, list);
    }
    return set;
  }
  void mobbles() {
    // The set's address lies in the main region, while the function that loads it through gp lies
    // in the other. Both use kMobbleGlobal, so the offset in the code leads to this word.
    main.put32(gp + static_cast<std::uint32_t>(kMobbleGlobal), mobble_set(kMobbleLists, 1));
    code(kMobbleCode1 + s,
         {mips::addiu(mips::kSp, mips::kSp, -16), mips::lw(mips::kV0, kMobbleGlobal, mips::kGp), mips::jr(mips::kRa),
          mips::nop()},
         "Init__13qrZenthra01Fv");
    for (std::uint32_t k = 0; k < 3; ++k) {
      // On the first volume the middle pointer is null, so a null has to be passed over with a set
      // still to come after it.
      const bool null = v.index() == 0 && k == 1;
      gcmn.put32(kAllMobbleList2 + s + 4 * k, null ? 0 : mobble_set(1 + k, 20 + static_cast<std::int32_t>(k)));
    }
    symbol("AllMobbleList_2", kAllMobbleList2 + s, 12);
    for (std::uint32_t k = 0; k < kMobbleSets4; ++k)
      gcmn.put32(kAllMobbleList4 + s + 4 * k, mobble_set(1 + k % 3, 40 + static_cast<std::int32_t>(k)));
    symbol("AllMobbleList_4", kAllMobbleList4 + s, 4 * kMobbleSets4);
    // The third level's code loads four addresses from Gleamrot on: the sets' table is
    // the third and the fourth lies past its last set. Saltwhirl's loads three.
    const std::uint32_t sets = gcmn.alloc(4 * kMobbleSets3);
    for (std::uint32_t k = 0; k < kMobbleSets3; ++k) gcmn.put32(sets + 4 * k, mobble_set(2, 60 + static_cast<std::int32_t>(k)));
    // This address, made from gp, counts as the first. The text is then the second and the sets'
    // table the third on every volume, whether or not a fourth follows.
    Words step{mips::addiu(mips::kA0, mips::kGp, -0x28)};
    mips::load_address(step, mips::kA1, text("step", 0));
    mips::load_address(step, mips::kA2, sets);
    if (v.index() != 0) mips::load_address(step, mips::kA3, sets + 4 * kMobbleSets3);
    step.insert(step.end(), {mips::jr(mips::kRa), mips::nop()});
    code(kMobbleCode3 + s, step, "ListStepUp__13qrZenthraCoreFv");
  }

  // Two pairs building a table, the second read; after them a pair on two registers,
  // which builds nothing.
  void built_table() {
    const std::uint32_t first = words({3, -1}), second = words({18, -1, 7, -1});
    Words w;
    mips::load_address(w, mips::kT0, first);
    mips::load_address(w, mips::kV0, second);
    w.push_back(mips::lui(mips::kT1, mips::hi(first)));
    // The high half went into t1, but this adds to t3. Joined by mistake, the two halves would
    // give `first`, the table that must not be chosen.
    w.push_back(mips::addiu(kT2, kT3, mips::lo(first)));
    w.insert(w.end(), {mips::jr(mips::kRa), mips::nop()});
    code(kBuiltTable + s, w, "SetPatternMode__10qrBoss08cFi");
  }

  void eyes() {
    for (std::uint32_t e = 0; e < 3; ++e) {
      for (std::uint32_t k = 0; k < 4; ++k)
        gcmn.put32(kEyeTables[e] + s + 4 * k, static_cast<std::uint32_t>(kEyeScripts[e][k]));
      symbol(kEyeSymbols[e], kEyeTables[e] + s, 16);
    }
  }

  // The skill function; from Fernhold on a nameless function after it calls the lookup.
  void cinema() {
    code(kCinemaSkill + s, {mips::jr(mips::kRa), mips::nop()}, "");
    // The symbol claims 0x18 bytes though the code has only two words, which is why code() was
    // given no name. The size decides where the next function is looked for.
    symbol("OnCinemaMode__10qrBoss08cFi", kCinemaSkill + s, kCinemaSkillSize, true);
    // Unshifted this is 0x0046a9b0 + 0x18 + 8 = 0x0046a9d0. Adding 8 equals rounding up only while
    // the shift is a multiple of 16.
    const std::uint32_t next = kCinemaSkill + s + kCinemaSkillSize + 8;  // rounded up to 16
    if (v.index() < 2) {
      code(next, {mips::jr(mips::kRa), mips::nop()}, "OnCinemaModeSkill__10qrBoss08cFii");
      return;
    }
    code(next, {mips::jal(kCinemaLookup + s), mips::nop(), mips::jr(mips::kRa), mips::nop()}, "");
    // Two name records 16 bytes apart, the second without its texture.
    const std::uint32_t names = gcmn.alloc(32);
    const std::uint32_t record[2][3] = {{text("cinema file", 0), text("cinema tex", 0), 7}, {text("cinema file", 1), 0, 8}};
    for (std::uint32_t r = 0; r < 2; ++r)
      for (std::uint32_t k = 0; k < 3; ++k) gcmn.put32(names + 16 * r + 4 * k, record[r][k]);
    // v0 = (skill & 0x7f) == 3 ? names + 16 * (game->field & 1) : 0.
    Words w{mips::lw(mips::kV1, kGameGlobal, mips::kGp), mips::andi(mips::kT0, mips::kA0, 0x7f),
            mips::addiu(mips::kT1, mips::kZero, 3), mips::bne(mips::kT0, mips::kT1, 11), mips::nop(),
            mips::lw(mips::kV1, 0x24, mips::kV1), mips::andi(mips::kV1, mips::kV1, 1)};
    // Doubling four times multiplies by 16, the distance between records: a field value of 5 gives
    // 5 & 1 = 1 and so the second record.
    for (int k = 0; k < 4; ++k) w.push_back(mips::addu(mips::kV1, mips::kV1, mips::kV1));
    mips::load_address(w, mips::kV0, names);
    w.insert(w.end(), {mips::jr(mips::kRa), mips::addu(mips::kV0, mips::kV0, mips::kV1), mips::jr(mips::kRa),
                       mips::addu(mips::kV0, mips::kZero, mips::kZero)});
    code(kCinemaLookup + s, w, "qrGetCinemaSkillName__Fi");
  }

  // Weapon blocks under three symbols (one listed twice, one name at two addresses) and
  // dust blocks, one too small for a row.
  void blocks() {
    const auto rows = [&](std::uint32_t bytes, std::uint32_t seed) {
      const std::uint32_t at = gcmn.alloc(bytes);
      gcmn.put(at, pattern_bytes(bytes, seed + 17 * v.index()));
      return at;
    };
    const std::uint32_t eh = rows(kWpInfoRows[0] * 96, 1), zl_low = rows(kWpInfoRows[1] * 96, 2),
                        zl_high = rows(kWpInfoRows[2] * 96, 3);
    // The higher block is listed before the lower one, so the order of the symbols is not the
    // order of the addresses. The second ehWpInfo repeats both address and size and stands for the
    // same block.
    symbol("zlWpInfo", zl_high, kWpInfoRows[2] * 96);
    symbol("ehWpInfo", eh, kWpInfoRows[0] * 96);
    symbol("zlWpInfo", zl_low, kWpInfoRows[1] * 96);
    symbol("ehWpInfo", eh, kWpInfoRows[0] * 96);
    symbol("elDustInfo", rows(kDustInfoRows[1] * 32, 4), kDustInfoRows[1] * 32);
    // A row is 32 bytes, so these 20 hold none.
    symbol("ehkDustInfo", rows(20, 5), 20);
  }

  void ride_seek() {
    // The first volume has no such tables, and `finders` stays empty for it.
    if (v.index() == 0) return;
    manifest::RideSeekTables t;
    t.types = gcmn.alloc(36);
    gcmn.put(t.types, pattern_bytes(36, 70 + v.index()));
    t.ranges = gcmn.alloc(12);
    gcmn.put(t.ranges, pattern_bytes(12, 80 + v.index()));
    // Pointers to the fields, so that one loop allots and fills all four tables, each with nine
    // text addresses in 36 bytes.
    std::uint32_t* lines[] = {&t.found, &t.none, &t.cancel, &t.near};
    for (std::uint32_t l = 0; l < 4; ++l) {
      *lines[l] = gcmn.alloc(36);
      for (std::uint32_t k = 0; k < 9; ++k) gcmn.put32(*lines[l] + 4 * k, text(fmt::format("ride line {}", l), k));
    }
    // The volume counts from 1 here, and the addresses are in hex without a prefix. No symbol is
    // written for these six tables, so this line is the one way to them.
    out.finders = fmt::format("{} {} {:x} {:x} {:x} {:x} {:x} {:x}\n", manifest::kRideSeekSeam, v.index() + 1, t.types,
                              t.ranges, t.found, t.none, t.cancel, t.near);
  }
};

}  // namespace

CombatTables write_combat_tables(Region& gcmn, Region& main, Volume v, std::uint32_t shift, std::uint32_t gp) {
  // Filled in the order the members are declared, so moving a member changes which argument it
  // gets; `shift` and `gp` have the same type and would swap unnoticed.
  CombatWriter w{gcmn, main, v, shift, gp, {}};
  w.vorrakh();
  w.mobbles();
  w.built_table();
  w.eyes();
  w.cinema();
  w.blocks();
  w.ride_seek();
  // A member of a local object is not moved by a plain return; without the move the symbols and
  // the text would be copied.
  return std::move(w.out);
}

}  // namespace tovel::test
