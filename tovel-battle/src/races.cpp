/*
 * Turns a foe's kind number into a body and a state ready to spawn. Static tables split the kinds
 * into races, and each race into runs that give a form, a weapon table and a dust table. build_foe
 * has default_foe set up the model, hit volume and dust in the world, then lays the race's
 * settings, class tuning and breaths over the result. Sounds, tables and the like are not loaded
 * here but queued as events in the entry context. Random values come from one counter in that
 * context, so the order and number of draws decide what later foes get.
 */
#include "tovel/battle/races.h"

#include <algorithm>
#include <bit>

#include "tovel/battle/scene.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/tables.h"

namespace tovel::battle::races {
namespace {

using R = RaceRun;

// The first two values are whole kind numbers, both inclusive, not offsets into the race; the
// fifth is the form. A race's runs follow one another without a gap or overlap, so any kind the
// race owns finds exactly one run.
constexpr R kRace0[] = {{0, 0, "e1x1", 1, 0},  {1, 1, "e1f1", 1, 1},           {2, 2, "e1fa", 2, 1},
                        {3, 4, "e1s1", 2, 2},  {5, 5, "e1k1", 1, 3, "e1k1", 1}, {6, 6, "e1ka", 2, 3, "e1k1", 1},
                        {7, 9, "e1z1", 2, 4, "e1z1", 1}, {10, 12, "e1h1", 2, 5, "e1h1", 5}};
constexpr R kRace1[] = {{13, 13, "e2x1", 1, 0}, {14, 15, "e2k1", 2, 1}, {16, 18, "e2p1", 3, 2}, {19, 21, "e2v1", 1, 3}};
constexpr R kRace2[] = {{22, 22, "e3x1", 2, 0}, {23, 28, "e3s1", 1, 1}, {29, 34, "e3m1", 2, 2}};
constexpr R kRace3[] = {{35, 35, "e4x1", 2, 0}, {36, 41, "e4m1", 1, 1}, {42, 47, "e4w1", 1, 2}};
constexpr R kRace4[] = {{48, 48, "eax1", 2, 0},           {49, 49, "eag1", 2, 1, "eag1", 3},
                        {50, 50, "eaga", 2, 1, "eag1", 3}, {51, 51, "eagb", 2, 1, "eag1", 3},
                        {52, 55, "eac1", 2, 2, "eac1", 4}, {56, 60, "ea11", 2, 3, "ea11", 1},
                        {61, 65, "eak1", 6, 4, "eak1", 4}};
constexpr R kRace5[] = {{66, 66, "ebx1", 1, 0},
                        {67, 69, "ebl1", 2, 1, "ebl1", 3},
                        {70, 72, "ebq1", 5, 2, "ebq1", 3},
                        {73, 78, "ebk1", 6, 3, "ebk1", 3}};
constexpr R kRace6[] = {{79, 79, "ecx1", 1, 0},
                        {80, 82, "ecc1", 2, 1, "ecc1", 1},
                        {83, 85, "ecm1", 2, 2},
                        {86, 88, "ecs1", 2, 3, "ecs1", 4}};
constexpr R kRace7[] = {{89, 89, "edx1", 1, 0},
                        {90, 92, "edi1", 2, 1, "edi1", 2},
                        {93, 96, "edd1", 4, 2, "edd1", 3},
                        {97, 99, "edv1", 3, 3, "edv1", 1},
                        {100, 103, "ede1", 6, 4, "ede1", 6}};
constexpr R kRace8[] = {{104, 104, "eex1", 1, 0},
                        {105, 107, "eer1", 5, 1, "eer1", 2},
                        {108, 112, "eee1", 3, 2},
                        {113, 115, "eet1", 4, 3, "eet1", 8}};
constexpr R kRace9[] = {{116, 116, "efx1", 1, 0},
                        {117, 119, "eff1", 3, 1},
                        {120, 121, "efm1", 1, 2, "efm1", 1},
                        {122, 123, "efs1", 1, 3, "efs1", 1},
                        {124, 128, "efe1", 5, 4, "efe1", 3}};
constexpr R kRace10[] = {{129, 129, "egx1", 2, 0},           {130, 138, "egn1", 1, 1, "egn1", 1},
                         {139, 143, "egf1", 1, 2, "egn1", 1}, {144, 150, "egk1", 1, 3, "egn1", 1},
                         {151, 157, "egm1", 1, 4, "egn1", 1}, {158, 160, "ego1", 1, 5, "ego1", 3},
                         {161, 166, "egg1", 3, 6, "egg1", 5}};
// Kinds 174 to 177 share their codes and are split into three runs because kind 176 alone has form
// 4.
constexpr R kRace11[] = {{167, 167, "ehx1", 1, 0},           {168, 170, "ehs1", 4, 1},
                         {171, 173, "ehh1", 3, 2, "ehh1", 1}, {174, 175, "ehk1", 3, 3, "ehk1", 1},
                         {176, 176, "ehk1", 3, 4, "ehk1", 1}, {177, 177, "ehk1", 3, 3, "ehk1", 1}};
constexpr R kRace12[] = {{178, 178, "eix1", 1, 0}, {179, 183, "eii1", 1, 1, "eii1", 3}};
constexpr R kRace13[] = {
    {184, 184, "ekx1", 1, 0}, {185, 186, "ekd1", 3, 1}, {187, 189, "eks1", 1, 2}, {190, 192, "eka1", 2, 3, "eka1", 3}};
// Kinds 203 to 206 have no code at all. Their run keeps the race's range whole, but build_foe
// turns these kinds away before it looks them up.
constexpr R kRace14[] = {{193, 193, "elx1", 1, 0},           {194, 196, "ell1", 4, 1},
                         {197, 202, "elw1", 5, 2, "elw1", 3}, {203, 206, nullptr, 0, 3},
                         {207, 207, "eldf", 3, 4, "eld1", 7}, {208, 208, "elda", 3, 4, "eld1", 7},
                         {209, 209, "eldw", 3, 4, "eld1", 7}, {210, 210, "elde", 3, 4, "eld1", 7},
                         {211, 211, "eldl", 3, 4, "eld1", 7}, {212, 212, "eldd", 3, 4, "eld1", 7},
                         {213, 213, "eldf", 3, 4, "eld1", 7}, {214, 214, "eldz", 3, 4, "eld1", 7},
                         {215, 217, "eldf", 3, 4, "eld1", 7}};
constexpr R kRace15[] = {{218, 218, "epx1", 1, 0},
                         {219, 221, "epg1", 1, 1},
                         {222, 225, "epw1", 2, 2, "epw1", 1},
                         {226, 228, "epm1", 2, 3, "epm1", 1}};
constexpr R kRace16[] = {{229, 229, "esx1", 1, 0},
                         {230, 232, "esf1", 3, 1},
                         {233, 235, "ess1", 3, 2, "ess1", 3},
                         {236, 238, "est1", 4, 3, "est1", 5}};
constexpr R kRace17[] = {{239, 239, "etx1", 1, 0}, {240, 244, "etn1", 2, 1, "etn1", 1}};
constexpr R kRace18[] = {{245, 245, "eux1", 1, 0},           {246, 248, "eus1", 1, 1, "eus1", 1},
                         {249, 251, "euz1", 1, 2, "euz1", 2}, {252, 257, "eud1", 3, 3, "eud1", 2},
                         {258, 258, "eug1", 3, 4, "eug1", 3}, {259, 259, "euga", 4, 4, "eug1", 3},
                         {260, 261, "eug1", 3, 4, "eug1", 3}, {262, 262, "eugz", 6, 5, "eugz", 7},
                         {263, 266, "euc1", 4, 6, "euc1", 3}};
constexpr R kRace19[] = {{267, 267, "evx1", 1, 0},           {268, 270, "evm1", 3, 1, "evm1", 5},
                         {271, 271, "evb1", 4, 2},           {272, 272, "evba", 4, 2},
                         {273, 273, "evbb", 4, 2},           {274, 275, "evr1", 3, 3, "evr1", 4},
                         {276, 278, "evg1", 5, 4, "evg1", 3}};
constexpr R kRace20[] = {{279, 279, "ewx1", 1, 0},
                         {280, 281, "eww1", 1, 1},
                         {282, 284, "ewp1", 2, 2, "ewp1", 1},
                         {285, 287, "ewi1", 2, 3, "ewi1", 2}};
constexpr R kRace21[] = {{288, 288, "ezx1", 1, 0, "ezx1", 1},
                         {289, 291, "eza1", 5, 1, "eza1", 1},
                         {292, 296, "ezb1", 4, 2},
                         {297, 302, "ezc1", 4, 3, "ezc1", 3}};

// First kind and number of kinds come first, and each race starts where the one before ends: 129 +
// 38 = 167. Giving a race another kind therefore shifts every race after it, along with the kind
// numbers written out in the code below.
constexpr std::array<Race, kRaces> kTable = {{
    {0, 13, 0x43ED40, 1, 0, kRace0},      {13, 9, 0x43F960, 0, 0, kRace1},     {22, 13, 0x440320, 0, 0, kRace2},
    {35, 13, 0x440BB0, 0, 0, kRace3},     {48, 18, 0x4415A0, 1, -1, kRace4},   {66, 13, 0x442130, 0, 0, kRace5},
    {79, 10, 0x442AD0, 0, 0, kRace6},     {89, 15, 0x443930, 0, 0, kRace7},    {104, 12, 0x444860, 1, -1, kRace8},
    {116, 13, 0x4454F0, 1, -1, kRace9},   {129, 38, 0x446010, 1, 0, kRace10},  {167, 11, 0x449320, 0, 0, kRace11},
    {178, 6, 0x449EB0, 1, -1, kRace12},   {184, 9, 0x44A780, 0, 0, kRace13},   {193, 25, 0x44B180, 0, 0, kRace14},
    {218, 11, 0x44E4F0, 1, -1, kRace15},  {229, 10, 0x44EEC0, 0, 0, kRace16},  {239, 6, 0x44F990, 0, 0, kRace17},
    {245, 22, 0x450380, 0, 0, kRace18},   {267, 12, 0x451400, 1, -1, kRace19}, {279, 9, 0x451FE0, 0, 0, kRace20},
    {288, 15, 0x452A50, 0, 0, kRace21},
}};

// Indexed by kind minus 129, the first kind of race 10. The entries set to 1 are exactly the kinds
// that have a nonzero class in kClasses, such as 131 to 138 and 140 to 143, so the two tables have
// to change together.
constexpr std::array<std::uint8_t, kRace10Rows> kRace10Marks = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1,
                                                                1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The classes of kinds 131 to 157; 0 keeps the kind's class.
constexpr std::array<std::uint8_t, 27> kClasses = {1, 1, 2, 2, 3, 3, 4, 4, 0, 1, 2, 3, 4, 0,
                                                   0, 0, 1, 2, 3, 4, 0, 0, 0, 1, 2, 3, 4};
constexpr std::int32_t kFirstClassKind = 131;

constexpr std::uint32_t kVolumeHead = 0xFFFFFFFFu;
constexpr std::uint32_t kVolumeKind = 0x40000002u;
constexpr std::uint32_t kFoeGroundMask = 0x20000000u;
constexpr std::uint32_t kRaceTwo = 0x40000000u;
constexpr std::uint32_t kLinkedSides = 64;
// Counted from zero, so a foe needs at least seven names to have a model.
constexpr std::size_t kModelName = 6;
// Ground colours that raise the grey dust.
constexpr std::uint32_t kStoneColours[] = {0x304050, 0x404040, 0x405060, 0x505050, 0x507080, 0x606060,
                                           0x7090A0, 0x90B0C0, 0xC0C0C0, 0xD0D0D0, 0xE0E0E0};
constexpr std::uint32_t kTenth = 0x3DCCCCCDu;
constexpr std::uint32_t kFourTenths = 0x3ECCCCCDu;

constexpr char kRace11Breath[] = "ehkBreathInfo";
constexpr char kRace14Breath[] = "elBrInfo";

void event(EntryCx& cx, EntryEvent e) { entry::push_event(cx.events, std::move(e)); }

std::int16_t counter_draw(EntryCx& cx) {
  // Each draw moves the shared counter on, so an added or dropped call changes the values of all
  // later draws. The result is read as signed and may be negative.
  cx.counter = counter_step(cx.counter);
  return static_cast<std::int16_t>(cx.counter);
}

// The remainder keeps the sign of x: -45 over 30 gives -15. Results for n = 30 therefore run from
// -29 to 29.
std::int16_t mod(std::int16_t x, std::int32_t n) { return static_cast<std::int16_t>(signed_remainder(x, n)); }

bool present(const Bytes& name) { return !name.empty(); }

}  // namespace

const std::array<Race, kRaces>& table() { return kTable; }
const std::array<std::uint8_t, kRace10Rows>& race10_marks() { return kRace10Marks; }

std::optional<std::int32_t> race_class_of(std::int32_t kind) {
  const std::int32_t i = kind - kFirstClassKind;
  // A class of 0 is reported as no value, the same as a kind outside the table, so the caller
  // keeps what it had. Kind 139 is such a gap, while 131 gives 1 and 157 gives 4.
  if (i < 0 || static_cast<std::size_t>(i) >= kClasses.size() || kClasses[static_cast<std::size_t>(i)] == 0) {
    return std::nullopt;
  }
  return kClasses[static_cast<std::size_t>(i)];
}

const RaceRun* run_of(const Race& race, std::int32_t row) {
  for (const RaceRun& run : race.runs) {
    // Both ends belong to the run; a row outside them all gives null.
    if (row >= run.first && row <= run.last) return &run;
  }
  return nullptr;
}

// The code e1k1 gives e1k1WpInfo. A null code is not allowed, so build_foe tests for it first.
std::string weapon_table(const char* code) { return std::string(code) + "WpInfo"; }
std::string dust_table(const char* code) { return std::string(code) + "DustInfo"; }

std::int32_t race_of(const Tables& tables, std::int32_t kind) {
  std::int64_t sum = 0;
  for (std::size_t r = 0; r < tables.race_sizes.size(); ++r) {
    sum += tables.race_sizes[r];
    // The first race whose running total passes the kind is its race. With sizes 13 and 9, kind 12
    // is in race 0 and kind 13 in race 1, since 13 is not above 13 but 22 is. A kind past the last
    // total gives -1.
    if (sum > kind) return static_cast<std::int32_t>(r);
  }
  return -1;
}

std::uint16_t counter_step(std::uint16_t x) {
  // Arithmetic is modulo 65536 and the next line rotates left by two bits. From 0 this gives
  // 0xABAD, then 0xAEB6. Each step can be undone, so two different counters never run into the
  // same value.
  const auto y = static_cast<std::uint16_t>((x ^ 0x1100u) - 25939u);
  return static_cast<std::uint16_t>((y << 2) | (y >> 14));
}

std::string variant_name(std::span<const std::uint8_t> bytes) {
  Bytes copy(bytes.begin(), bytes.end());
  // The eighth byte is what sets the second body's name apart from the model's; a name shorter
  // than eight bytes comes back without that change.
  if (copy.size() >= 8) copy[7] = 'x';
  // Read as UTF-8: each ill-formed sequence becomes U+FFFD.
  std::string out;
  std::size_t i = 0;
  while (i < copy.size()) {
    const std::uint8_t b = copy[i];
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A two-byte lead below 0xC2 would encode a plain ASCII character in a longer form, so it is
    // refused. The length test comes first and keeps the loop below from reading past the end.
    bool ok = n != 0 && i + n <= copy.size() && !(n == 2 && b < 0xC2);
    for (std::size_t k = 1; ok && k < n; ++k) ok = (copy[i + k] & 0xC0) == 0x80;
    if (ok && n == 3) {
      const std::uint8_t c = copy[i + 1];
      // Refuses three-byte forms of characters that fit in two, and the surrogate range U+D800 to
      // U+DFFF.
      ok = !(b == 0xE0 && c < 0xA0) && !(b == 0xED && c >= 0xA0);
    }
    if (ok && n == 4) {
      const std::uint8_t c = copy[i + 1];
      // Refuses four-byte forms of characters that fit in three, and anything above U+10FFFF.
      ok = b <= 0xF4 && !(b == 0xF0 && c < 0x90) && !(b == 0xF4 && c >= 0x90);
    }
    if (ok) {
      out.append(reinterpret_cast<const char*>(copy.data() + i), n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte only, so each leftover byte is judged afresh: a name cut off after E2
      // 82 ends in two replacement characters.
      ++i;
    }
  }
  return out;
}

FoeBuild construct_foe(const EntryCx& cx, const FoeRow& row, const EntryPlacement& placement, const HitVolume& volume,
                       std::uint8_t name_bits, bool first_name, char dust_letter) {
  FoeBuild out{Chara::new_foe(row), EnemyState{}};
  out.body.pos = placement.position;
  // Centre and position start out equal, both at the placement.
  out.body.center = placement.position;
  EnemyState& s = out.state;
  s.tag = 0;
  s.kind = placement.kind;
  s.row = placement.kind;
  s.tilt = placement.tilt;
  s.heading = placement.heading;
  s.scale = placement.scale;
  // The whole placement is kept as well, so fields without a copy of their own in the state can
  // still be read later.
  s.placement = placement;
  s.id = row.head.char_id;
  s.volume = volume;
  s.alpha = {ps2f::kOne, ps2f::kOne};
  s.name_bits = name_bits;
  s.first_name = first_name ? 1 : 0;
  s.dust_letter = dust_letter;
  s.state_values = cx.state_values;
  return out;
}

FoeBuild default_foe(EntryCx& cx, const EntryPlacement& placement, Slot slot) {
  // 1. The row of the kind; the entry code only spawns kinds the tables have.
  const Tables& tables = cx.tables_ref();
  if (placement.kind < 0 || static_cast<std::size_t>(placement.kind) >= tables.enemies.size()) {
    // The index below holds only for kinds that pass this test. A negative kind goes through an
    // unsigned cast, so -1 is reported as 4294967295.
    store::index_out_of_range(static_cast<std::size_t>(static_cast<std::uint32_t>(placement.kind)),
                              tables.enemies.size());
  }
  const EnemyEntry& entry = tables.enemies[static_cast<std::size_t>(placement.kind)];
  const CharaHead& head = entry.row.head;
  // 2. The model is the seventh name.
  const bool has_names = entry.names.has_value();
  // Stands in for a missing name list. It is a local of the whole function because names refers to
  // it until the end.
  const std::vector<Bytes> none;
  const std::vector<Bytes>& names = has_names ? *entry.names : none;
  // With fewer than seven names the model is empty, and the empty name is still passed on to the
  // world.
  const Bytes model = names.size() > kModelName ? names[kModelName] : Bytes{};
  // 3. The world's body, and a linked foe's second body.
  EntryWorld& world = cx.world_ref();
  world.rebuild_member_record(slot, placement.kind);
  world.set_member_object(slot, false, model);
  // The flags must equal 64 exactly; 64 together with another bit gives no second body.
  const bool second = head.flags == kLinkedSides && head.kind_source >= 0;
  if (second) {
    const std::string variant = variant_name(model);
    // The span only views the string's bytes, so variant has to stay alive until the call returns.
    world.set_member_object(slot, true,
                            std::span(reinterpret_cast<const std::uint8_t*>(variant.data()), variant.size()));
  }
  // 4. The hit volume, registered at once.
  HitVolume volume;
  volume.words = {kVolumeHead, kVolumeKind, head.flags, head.body_radius,
                  ps2f::div(static_cast<std::uint32_t>(head.word24), kRaceTwo)};
  volume.a = placement.position;
  volume.b = ps2f::Vec4{};
  world.set_volume(slot, volume, true);
  // 5. The ground's colour chooses the dust.
  world.ground_height(placement.position, kFoeGroundMask);
  // Keeps the upper four bits of each channel, so near shades match one table entry: 0x4A4F43
  // becomes 0x404040 and counts as stone.
  const std::uint32_t colour = world.ground_kind() & 0xF0F0F0u;
  const bool stone = std::ranges::find(kStoneColours, colour) != std::end(kStoneColours);
  // 6. The state's constructor.
  std::uint8_t bits = 0;
  for (std::size_t k = 1; k <= 5 && k < names.size(); ++k) {
    // Names 1 to 5 fill bits 0 to 4, so a foe with only names 1 and 3 gets 5. Name 0 is passed on
    // separately, and the model is not part of the bits.
    if (present(names[k])) bits |= static_cast<std::uint8_t>(1u << (k - 1));
  }
  const bool first = !names.empty() && present(names[0]);
  FoeBuild out = construct_foe(cx, entry.row, placement, volume, bits, first, stone ? 't' : 'u');
  // 7. What the constructor leaves to the builder.
  out.body.drain_heal_enable = 1;
  if (second) out.state.second_body = {ps2f::kOne, ps2f::kOne};
  // One is added so that 0 can mean no names at all, even for kind 0.
  out.state.names_marker = has_names ? placement.kind + 1 : 0;
  return out;
}

std::optional<FoeBuild> build_foe(EntryCx& cx, std::uint32_t race_number, const EntryPlacement& placement,
                                  Slot slot) {
  // 1. No race, or the race-14 kinds that have no tables.
  if (race_number >= kRaces) return std::nullopt;
  const std::int32_t k = placement.kind;
  if (race_number == 14 && k >= 203 && k <= 206) return std::nullopt;
  // 2. The default foe.
  const Race& race = kTable[race_number];
  FoeBuild out = default_foe(cx, placement, slot);
  EnemyState& s = out.state;
  // Counted from the race's first kind, as kRace10Marks needs it; kind 131 of race 10 has index 2.
  const std::int32_t i = k - race.first_row;
  // 3. The marked kinds of race 10.
  if (race_number == 10 && k >= 154 && k <= 157) event(cx, {.slot = slot, .kind = 11});
  // 4. The race's settings.
  s.reset_word = 0;
  s.reset_pair = {6, -1};
  if (race.state_flag != 0) {
    s.race_flag = 1;
    s.race_value = race.state_value;
  }
  if (race_number == 10) s.race10 = RaceBlock{{0, 0, 0, ps2f::kOne}, 0};
  // 5. The row's form and mark.
  const RaceRun* run = i >= 0 && i < race.rows ? run_of(race, k) : nullptr;
  if (run != nullptr) {
    s.form = run->form;
    if (race_number == 10 && store::element(std::span<const std::uint8_t>(kRace10Marks), static_cast<std::size_t>(i))) {
      s.race10.tuned = 1;
    }
  } else {
    s.weapon_table.clear();
    s.dust_table.clear();
    s.weapon_count = s.dust_count = 0;
  }
  // 6. The class tuning.
  if (s.race10.tuned != 0) tune_state(cx, s);
  // 7. The breaths of race 11.
  if (race_number == 11 && (s.form == 3 || s.form == 4)) {
    event(cx, {.slot = slot, .kind = 10, .value = 0, .table = kRace11Breath});
    event(cx, {.slot = slot, .kind = 10, .value = 1, .table = kRace11Breath});
    s.breath = 1;
  }
  // 8. The weapon and dust tables.
  if (run != nullptr) {
    // A run without a code leaves the name empty and queues no event, though the count is still
    // copied.
    s.weapon_table = run->weapon ? weapon_table(run->weapon) : std::string{};
    s.weapon_count = run->weapon_count;
    if (run->weapon) event(cx, {.slot = slot, .kind = 8, .value = s.weapon_count, .table = s.weapon_table});
    s.dust_table = run->dust ? dust_table(run->dust) : std::string{};
    s.dust_count = run->dust_count;
    if (run->dust) event(cx, {.slot = slot, .kind = 9, .value = s.dust_count, .table = s.dust_table});
  }
  // 9. Race 14's breath and its four random slots.
  if (race_number == 14) {
    if (s.form == 2 || s.form == 4) {
      // The two forms share one row of numbers: kinds 197 to 202 give 0 to 5, and kinds 207 to 217
      // go on with 6 to 16, closing the gap of the four refused kinds.
      event(cx, {.slot = slot, .kind = 10, .value = s.form == 2 ? k - 197 : k - 201, .table = kRace14Breath});
      s.breath = 1;
    }
    // Done for every race 14 foe whatever its form, so each one moves the shared counter on by the
    // number of slots.
    for (std::int32_t& r : s.random_slots) r = counter_draw(cx);
  }
  // 10. The first action candidates of some forms.
  if ((race_number == 10 && s.form == 4) || ((race_number == 2 || race_number == 3) && (s.form == 1 || s.form == 2))) {
    constexpr std::array<std::uint32_t, 4> kWeights = {kTenth, kTenth, kFourTenths, kFourTenths};
    // The count is held to the four weights there are, and a negative one writes none. With fewer
    // than four candidates only the first weights are set: two candidates get 0.1 each.
    const auto n = static_cast<std::size_t>(std::clamp(s.candidate_count, 0, 4));
    for (std::size_t w = 0; w < n; ++w) s.weights[w] = kWeights[w];
  }
  // 11. The key the foe's motion uses.
  s.address = race.address;
  return out;
}

void tune_state(EntryCx& cx, EnemyState& s) {
  const std::int32_t k = s.kind;
  // 1. and 2. The race class, then the form class.
  if (const auto b = race_class_of(k)) s.race_class = *b;
  if (s.form == 1) {
    // Alternates by kind: 131 gives 1, 132 gives 2, 133 gives 1 again. Forms 2 to 4 below become
    // classes 3 to 5, so the form classes from both branches stay within 1 to 5.
    if (k >= 131 && k <= 138) s.form_class = ((k - 131) & 1) + 1;
  } else if (s.form >= 2 && s.form <= 4) {
    s.form_class = s.form + 1;
  }
  const std::int32_t b = s.race_class;
  const std::int32_t d = s.form_class;
  const std::int16_t c = s.value;
  // 3. The strong classes are announced.
  if (b == 3 || b == 4) event(cx, {.kind = 12, .value = k});
  // The tables below are read at d - 1 and have five entries, so this test keeps the index in
  // range.
  if (d < 1 || d > 5) return;
  auto set = [&](std::int32_t t1, std::int32_t t2, std::int32_t t3, std::int32_t t4) {
    s.tuning = {static_cast<std::int16_t>(t1), static_cast<std::int16_t>(t2), static_cast<std::int16_t>(t3),
                static_cast<std::int16_t>(t4)};
  };
  if (b == 1) {
    set(0, 0, 80, 80);
  } else if (b == 2) {
    constexpr std::int32_t kFirst[] = {1, 2, 2, 2, 2};
    constexpr std::int32_t kRange[] = {120, 150, 150, 160, 140};
    set(kFirst[d - 1], 1, kRange[d - 1], kRange[d - 1]);
  } else if (b == 3 || b == 4) {
    // The bases of the two ranges by class and form class.
    constexpr std::int32_t kBase[2][5][2] = {{{180, 180}, {200, 200}, {160, 160}, {170, 170}, {170, 170}},
                                             {{200, 210}, {220, 230}, {180, 190}, {190, 200}, {190, 200}}};
    // Race class 4 with form class 2 gives the bases 220 and 230.
    const auto& base = kBase[b - 3][d - 1];
    const std::int16_t one = c & 1;
    if (d == 1 || d == 2) {
      // The draws are stored first because C++ doesn't fix the order in which function arguments
      // are evaluated; drawn inside the call, the values could change places. With race class 3,
      // form class 1, a value of 5 and draws of -45 and 47, the result is 1, 1, 165, 187.
      const std::int16_t s1 = counter_draw(cx);
      const std::int16_t s2 = counter_draw(cx);
      set(d == 1 ? one : mod(c, 3), one, mod(s1, 30) + base[0], mod(s2, 20) + base[1]);
    } else {
      // Form classes 3 to 5 take three draws against two above, so the form class also decides how
      // far the counter moves. The first draw sets the first value: for class 4 a remainder over
      // 3, which can be negative, and for the others 1 or 2.
      const std::int16_t s1 = counter_draw(cx);
      const std::int16_t s2 = counter_draw(cx);
      const std::int16_t s3 = counter_draw(cx);
      set(d == 4 ? mod(s1, 3) : (s1 & 1) + 1, one + 1, mod(s2, 30) + base[0], mod(s3, 20) + base[1]);
    }
  }
}

}  // namespace tovel::battle::races
