// Gimmick objects: from an entry's row to its slot and record, the random sources they
// draw from, and the save-image words they read and write.
#include "tovel/battle/gimetc.h"

#include <algorithm>
#include <bit>
#include <fmt/format.h>

#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/spawn.h"
#include "tovel/battle/tables.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kHalfTurn = 0x40490FDBu;
constexpr std::uint32_t kFullTurn = 0x40C90FDBu;

constexpr std::uint32_t kBoxWord = 0x453470, kSwitchWord = 0x459670, kSymbolWord = 0x45A060, kFoodWord = 0x458270,
                        kWaterWord = 0x4564A0;

bool in(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// The slot and record every builder starts from.
ObjectBuild base_slot(EntryCx& cx, const EntryPlacement& p, GimmickState& g) {
  Chara body = entry::object_body(cx, p);
  body.reaction = 4;
  body.lifetime = static_cast<std::uint32_t>(p.group_word);
  // The builders read g.entry and g.index, so both must be set before one runs. index is the row
  // in the gimmick table, and the numbers tested in the builders and model functions are such
  // rows.
  g.entry = GimmickEntry::of(p);
  g.index = p.kind;
  return {std::move(body), Box<EntryBoxState>(EntryBoxState::make(p))};
}

void snap(EntryCx& cx, Chara& body) {
  body.pos.z = cx.world_ref().ground_height(body.pos, kEntryGroundMask);
  // Copied after z is set, so that the centre gets the ground height too.
  body.center = body.pos;
}

std::optional<Prim> glow_of(const std::optional<PrimTemplate>& t, Slot slot) {
  if (!t) return std::nullopt;
  return Prim::make(*t, slot, 0);
}

void build_box(GimmickArea& host, EntryCx& cx, Chara& body, GimmickState& g, Slot slot) {
  snap(cx, body);
  g.model = gimetc::box_model(g.index);
  std::int32_t trap = g.entry.trap_kind;
  // Rows 1, 3 and 5 share their models with 0, 2 and 4, and only for them is a trap kind of 3 or
  // more drawn anew. Of the two low bits, 0 and 1 give kind 0, 2 gives kind 1 and 3 gives kind 2:
  // a half, a quarter and a quarter. The result goes back into the entry, so that trap_kind agrees
  // with the skill set below.
  if ((g.index == 1 || g.index == 3 || g.index == 5) && trap >= 3) {
    const std::uint32_t low = cx.random_ref().next_u32() & 3;
    trap = low == 3 ? 2 : low == 2 ? 1 : 0;
    g.entry.trap_kind = trap;
  }
  if (trap == 0) {
    body.skill = 1;
    body.guard[3] = 100;
  } else if (trap == 1) {
    body.skill = 156;
  } else if (trap == 2) {
    body.skill = 162;
  }
  g.display = {0, 0};
  g.fade = {1, 10};
  g.body = GimmickBoxBody{glow_of(host.templates.box_glow, slot)};
  g.kind = GimmickKind::Box;
  g.kind_word = kBoxWord;
}

// Rows 38 to 44 give elements 0 to 6, the range switch_models knows. A trap kind of 0 is a switch
// already used: it starts in phase 2 with the third model, unlit and removed. Any other value
// starts it with the first model.
void build_switch(GimmickArea& host, GimmickState& g, Slot slot) {
  GimmickSwitchBody s{glow_of(host.templates.box_glow, slot), 1, g.index - 38};
  const auto models = gimetc::switch_models(s.element);
  if (g.entry.trap_kind == 0) {
    g.phase = 2;
    g.model = models[2];
    s.lit = 0;
    g.removed = 1;
  } else {
    g.model = models[0];
  }
  g.body = std::move(s);
  g.kind = GimmickKind::Switch;
  g.kind_word = kSwitchWord;
}

void build_symbol(EntryCx& cx, Chara& body, GimmickState& g) {
  static constexpr std::array<std::int16_t, 16> kWords{296, 296, 297, 298, 299, 300, 301, 302,
                                                       303, 187, 188, 189, 190, 191, 192, 296};
  // The low four bits pick the skill: 296 stands at 0, 1 and 15 and so has 3 chances in 16, the
  // others one each. This draw comes before those for the particles, and another order would
  // change what the same random state gives.
  body.skill = kWords[cx.random_ref().next_u32() & 15];
  GimmickSymbolBody s;
  s.light = g.entry.position;
  s.light.z = ps2f::add(s.light.z, std::bit_cast<std::uint32_t>(g.index == 17 ? 160.0f : 60.0f));
  if (g.index == 17) {
    g.model = "ANM_xgsymbol";
    s.particles.resize(GimmickSymbolBody::kParticles);
    // Runs 20 rounds ahead, so the cloud is already in motion at the start. Each round starts one
    // particle if a place is free, then steps the active ones; the null output keeps these steps
    // from making requests.
    for (int round = 0; round < 20; ++round) {
      gimetc::spawn_particle(cx.random_ref(), s);
      for (GimmickParticle& p : s.particles)
        if (p.active != 0) gimetc::step_particle(p, s.limit, nullptr);
    }
  }
  g.body = std::move(s);
  g.kind = GimmickKind::Symbol;
  g.kind_word = kSymbolWord;
}

void build_food(EntryCx& cx, Chara& body, GimmickState& g) {
  snap(cx, body);
  g.model = gimetc::food_model(g.index);
  GimmickFoodBody f;
  f.number = g.index - 22;
  f.heading = g.entry.heading;
  g.body = f;
  g.kind = GimmickKind::Food;
  g.kind_word = kFoodWord;
}

// Row 20 gets a model and random phases, rows 19 and 21 start as removed, and row 19 with trap
// kind 0 may carry a glow. host.draw advances the one word the host keeps, so the phases drawn
// here change what later draws give.
void build_water(GimmickArea& host, EntryCx& cx, Chara& body, GimmickState& g) {
  GimmickWaterBody w;
  w.heading = g.entry.heading;
  if (g.index == 20) {
    for (std::uint16_t& ph : w.phases) ph = host.draw();
    g.model = cx.area_kind >= 4 ? "ANM_xgwater2a" : "ANM_xgwater1a";
    g.kind_word = kWaterWord;
  } else if (g.index == 19 && g.entry.trap_kind == 0) {
    // select counts from 1, and 0 or less also takes the first glow. A number past the list leaves
    // the glow empty.
    const std::size_t variant = g.entry.select > 0 ? static_cast<std::size_t>(g.entry.select - 1) : 0;
    if (variant < host.templates.water_glow.size())
      w.glow = Prim::make(host.templates.water_glow[variant], std::nullopt, 0);
  }
  if (g.index == 19 || g.index == 21) g.removed = 1;
  body.reaction = 4;
  g.body = std::move(w);
  g.kind = GimmickKind::Water;
}

}  // namespace

GimmickEntry GimmickEntry::of(const EntryPlacement& p) {
  // The placement keeps the box's save flag in its group mode, the trap kind (a switch's
  // "still unused" word) in its group kind, the variant in its group size and the
  // lifetime in its group word, as the save check that places it reads them.
  return {p.position, p.tilt, p.heading, p.save_bit, p.group_mode, p.group_kind, p.group_size, p.kind, p.group_word};
}

// Prints floats as raw bit patterns, so a difference in the last bit shows in the text. A missing
// slot shows as a dash, and the optional parts add text only when they are set.
std::string describe(const GimmickRequest& r) {
  std::string out = fmt::format("{} slot {} value {} at {:08x} {:08x} {:08x} words {:08x} {:08x} {:08x} {:08x}", r.kind,
                                r.slot ? fmt::format("{}", *r.slot) : std::string("-"), r.value, r.position.x,
                                r.position.y, r.position.z, r.words[0], r.words[1], r.words[2], r.words[3]);
  if (r.command) out += fmt::format(" command {}", static_cast<int>(r.command->kind));
  if (r.transform) {
    const ps2f::Mat4& m = *r.transform;
    out += fmt::format(" turn {:08x} {:08x} {:08x} at {:08x} {:08x} {:08x}", m[0].x, m[1].y, m[2].z, m[3].x, m[3].y,
                       m[3].z);
  }
  if (r.lights) {
    for (const GimmickLight& l : *r.lights)
      out += fmt::format(" light {:08x} {:06x} {:08x} {:08x},{:08x}", l.position.z, l.colour, l.radius, l.angles[0],
                         l.angles[1]);
  }
  return out;
}

std::uint16_t GimmickArea::draw() {
  // The sum wraps at 16 bits and is then rotated left by two; the result is both the answer and
  // the next state. From 0, 0x1100 - 25939 wraps to 0xABAD, which rotates to 0xAEB6.
  const auto v = static_cast<std::uint16_t>((word ^ 0x1100u) - 25939u);
  word = static_cast<std::uint16_t>((v << 2) | (v >> 14));
  return word;
}

// A 64-bit linear congruential step. Bits 32 to 62 are returned, as the low bits of such a
// generator repeat after short periods, and the answer is below 2^31.
std::uint32_t GimmickRand::next_u32() {
  x_ = x_ * 6364136223846793005ull + 1;
  return static_cast<std::uint32_t>((x_ >> 32) & 0x7FFFFFFFu);
}

namespace gimetc {

GimmickKind kind_of(const GimmickTable& table, std::int32_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= table.gimmicks.size()) return GimmickKind::None;
  const std::optional<EntryFunc>& func = table.gimmicks[static_cast<std::size_t>(row)].func;
  if (!func) return GimmickKind::None;
  switch (*func) {
    case EntryFunc::GimBox: return GimmickKind::Box;
    case EntryFunc::GimEtc: return GimmickKind::Water;
    case EntryFunc::GimFood: return GimmickKind::Food;
    case EntryFunc::GimIdol: return GimmickKind::Switch;
    case EntryFunc::GimSymbol: return GimmickKind::Symbol;
    default: return GimmickKind::None;
  }
}

std::optional<ObjectBuild> gimmick_for_entry(GimmickArea& host, EntryCx& cx, const EntryPlacement& p, Slot slot) {
  // The refusals come before base_slot, so an entry turned down here has no body built and takes
  // no random draw.
  if (p.mode != 1 || cx.gimmicks == nullptr) return std::nullopt;
  const GimmickKind kind = kind_of(*cx.gimmicks, p.kind);
  if (kind == GimmickKind::None) return std::nullopt;
  GimmickState g;
  ObjectBuild built = base_slot(cx, p, g);
  switch (kind) {
    case GimmickKind::Box: build_box(host, cx, built.body, g, slot); break;
    case GimmickKind::Switch: build_switch(host, g, slot); break;
    case GimmickKind::Symbol: build_symbol(cx, built.body, g); break;
    case GimmickKind::Food: build_food(cx, built.body, g); break;
    case GimmickKind::Water: build_water(host, cx, built.body, g); break;
    case GimmickKind::None: break;
  }
  // Read after the builder, because snap has by then put boxes and food on the ground, and before
  // g is moved from below.
  g.model_pos = built.body.pos;
  built.state->gimmick = CloneBox<EntryGimmick>(std::make_unique<GimmickState>(std::move(g)));
  return built;
}

std::string box_model(std::int32_t index) {
  static constexpr std::array<const char*, 15> kModels{
      "ANM_xgbbox00", "ANM_xgbbox00", "ANM_xgbcont0", "ANM_xgbcont0", "ANM_xgbbutt0",
      "ANM_xgbbutt0", "ANM_xgvirus0", "ANM_xgbcont0", "ANM_xgbbutt0", "ANM_xgbpot1",
      "ANM_xgbpot0",  "ANM_xgbske1",  "ANM_xgbske0",  "ANM_xgbegg0",  "ANM_xgbegg1"};
  return in(index, 0, 14) ? kModels[static_cast<std::size_t>(index)] : "";
}

std::string food_model(std::int32_t index) {
  return in(index, 22, 37) ? fmt::format("ANM_xgfood0{:x}a", index - 22) : "";
}

// build_switch relies on this order: 0 for a live switch and 2 for a used one. Element 1 gives
// ANM_xgsfnut0, ANM_xgsfdwn0 and ANM_xgsfnut1; outside 0 to 6 all three names are empty.
std::array<std::string, 3> switch_models(std::int32_t element) {
  static constexpr std::array<char, 7> kLetters{'a', 'f', 'w', 'l', 'e', 'd', 't'};
  if (!in(element, 0, 6)) return {};
  const char c = kLetters[static_cast<std::size_t>(element)];
  return {fmt::format("ANM_xgs{}nut0", c), fmt::format("ANM_xgs{}dwn0", c), fmt::format("ANM_xgs{}nut1", c)};
}

void spawn_particle(Rand& rand, GimmickSymbolBody& body) {
  const auto rest = std::ranges::find(body.particles, std::uint8_t{0}, &GimmickParticle::active);
  // With no free particle this returns before a number is drawn, so a full cloud does not advance
  // the random source.
  if (rest == body.particles.end()) return;
  auto unit = [&] { return static_cast<float>(rand.next_u32() & 0xFFFF) / 65536.0f; };
  // unit is at least 0 and under 1, so the angle starts at -pi and spans one turn. The angle,
  // radius and height are drawn in separate statements, which fixes their order.
  const std::uint32_t angle = ps2f::sub(std::bit_cast<std::uint32_t>(unit() * 6.2831853f), kHalfTurn);
  const std::uint32_t radius = std::bit_cast<std::uint32_t>(unit() * 10.0f);
  const std::uint32_t height = std::bit_cast<std::uint32_t>(unit() * 10.0f);
  const ps2f::SinCos sc = ps2f::sin_cos(angle);
  *rest = GimmickParticle{};
  rest->pos = {ps2f::add(body.light.x, ps2f::mul(radius, sc.cos)), ps2f::add(body.light.y, ps2f::mul(radius, sc.sin)),
               ps2f::add(body.light.z, height), ps2f::kOne};
  rest->active = 1;
}

// A particle lives for two spells of limit steps, brightening in the first and fading in the
// second. With a limit of 20, step 20 sets fading and restarts the counter, and step 40 clears
// active, which frees the place for spawn_particle.
void step_particle(GimmickParticle& p, std::int32_t limit, std::vector<GimmickRequest>* out) {
  if (p.active == 0) return;
  if (p.fading == 0) {
    if (p.counter == 0) p.size = {std::bit_cast<std::uint32_t>(1.2f), std::bit_cast<std::uint32_t>(1.2f)};
    p.scale = ps2f::add(p.scale, std::bit_cast<std::uint32_t>(0.8f));
    for (std::uint8_t& c : p.colour) c = static_cast<std::uint8_t>(std::min(255, c + 3));
  } else {
    p.scale = ps2f::add(p.scale, std::bit_cast<std::uint32_t>(1.6f));
    for (std::uint8_t& c : p.colour) c = static_cast<std::uint8_t>(std::max(0, c - 3));
  }
  ++p.counter;
  if (out != nullptr) {
    out->push_back({.kind = 34,
                    .value = p.counter,
                    .position = p.pos,
                    .words = {p.size[0], p.size[1], std::bit_cast<std::uint32_t>(p.colour), p.scale}});
  }
  if (p.counter >= limit) {
    p.counter = 0;
    // fading is tested before it is set below; the other way round, a particle would go out after
    // its first spell.
    if (p.fading != 0) p.active = 0;
    p.fading = 1;
  }
}

ps2f::Mat4 particle_transform(Rand& rand, const GimmickSymbolBody& body, std::uint32_t scale) {
  auto angle = [&] {
    const float unit = static_cast<float>(rand.next_u32() & 0xFFFF) / 65536.0f;
    return ps2f::sub(std::bit_cast<std::uint32_t>(unit * 6.2831853f), kHalfTurn);
  };
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m = ps2f::Mat4::rotate_x(m, angle());
  m = ps2f::Mat4::rotate_y(m, angle());
  m = ps2f::Mat4::rotate_z(m, angle());
  for (std::size_t row = 0; row < 3; ++row) m[row] = ps2f::Vec4::scale_xyz(m[row], scale);
  return ps2f::Mat4::translate(m, body.light);
}

std::array<std::uint32_t, 3> light_angles(const ps2f::Vec4& d) {
  // Degrees, as the lights' own rotation reads them back.
  const std::uint32_t per_radian = ps2f::div(0x43340000u, 0x40490FDBu);  // 180 / pi
  // For (0, 2, 2) the flat length is 2, so the pitch is 45 and the heading 90 degrees.
  const std::uint32_t flat = libm::sqrtf(ps2f::add(ps2f::mul(d.x, d.x), ps2f::mul(d.y, d.y)));
  const std::uint32_t pitch = ps2f::mul(libm::atan2f(d.z, flat), per_radian);
  const std::uint32_t heading = ps2f::mul(libm::atan2f(d.y, d.x), per_radian);
  return {pitch, heading, 0};
}

void set_wave(GimmickWaterBody& w, std::uint32_t period, std::uint32_t a, std::uint32_t b) {
  w.period = period;
  // The two ratios are opposite ways round: period 4, a = 2 and b = 16 give 0.5 and 0.25. period
  // and b are divisors, so neither may be 0.
  w.ratio_a = ps2f::div(a, period);
  w.ratio_b = ps2f::div(period, b);
}

std::uint32_t angle_add_wrapped(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t s = ps2f::add(a, b);
  if (ps2f::lt(kHalfTurn, s)) return ps2f::sub(s, kFullTurn);
  if (ps2f::lt(s, kHalfTurn ^ 0x80000000u)) return ps2f::add(s, kFullTurn);
  return s;
}

std::uint32_t item_code_by_cat_id(const Tables& tables, std::uint32_t code) {
  // The low byte of the code is its letter or digit, which picks the category: G is at 2 in
  // kLetters, so category 8, the arm list. A match at index 5 there gives 8 * 65536 + 5 = 524293.
  const char letter = static_cast<char>(code & 0xFF);
  static constexpr std::string_view kLetters = "HAGBRDUXTE";
  std::uint32_t category = 0;
  if (const auto at = kLetters.find(letter); at != std::string_view::npos)
    category = 6 + static_cast<std::uint32_t>(at);
  else if (letter >= '1' && letter <= '6') category = static_cast<std::uint32_t>(letter - '1');
  else return 0;
  // Weapons 0 to 5, the four armour lists 6 to 9, then the six item lists.
  auto find = [&](const auto& list) -> std::uint32_t {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].code == code) return category * 65536 + static_cast<std::uint32_t>(i);
    // A code not in its list still gives the category, with the low 24 bits of the code added in
    // place of an index.
    return category * 65536 + (code & 0xFFFFFF);
  };
  if (category < 6) return find(tables.weapons[category]);
  if (category >= 10) return find(tables.items[category - 10]);
  const std::array<const std::vector<EquipRow>*, 4> armour{&tables.head, &tables.body, &tables.arm, &tables.leg};
  return find(*armour[category - 6]);
}

bool area_object_available(const SaveData& save, std::int32_t area) {
  struct Place {
    std::int32_t area;
    std::size_t offset;
  };
  // An area listed here is available while bit 30 of its save word is clear. Areas 103 to 106
  // share one word, so the bit closes all four together. An area in neither list is available.
  static constexpr std::array<Place, 17> kPlaces{{{17, 21868}, {18, 21892}, {19, 21900}, {21, 21924}, {22, 21948},
                                                  {44, 22588}, {45, 22596}, {50, 22660}, {72, 23404}, {74, 23428},
                                                  {75, 23460}, {76, 23468}, {100, 24172}, {103, 24244}, {104, 24244},
                                                  {105, 24244}, {106, 24244}}};
  for (const Place& p : kPlaces)
    if (p.area == area) return (save.u32_at(p.offset) & (1u << 30)) == 0;
  static constexpr std::array<std::int32_t, 6> kNever{23, 25, 48, 71, 77, 101};
  return std::ranges::find(kNever, area) == kNever.end();
}

void clear_gimmick_save_bit(SaveData& save, std::int32_t area, const GimmickEntry& entry, bool box) {
  // An entry with no save bit or with a lifetime clears nothing, nor does a box whose save flag is
  // -1; for other kinds the save flag is not looked at.
  if (entry.save_bit == -1 || entry.lifetime != 0 || (box && entry.save_flag == -1)) return;
  EntryPlacement p;
  p.mode = 1;
  p.group_word = 0;
  p.save_bit = entry.save_bit;
  clear_area_flag(save, area, p);
}

void record_water_place(SaveData& save, std::uint32_t word) {
  constexpr std::size_t kList = 26076, kCount = 26476, kEntries = 100;
  // The whole list is searched whatever the count, since the count is only the next place to write
  // and returns to 0 after 99.
  for (std::size_t i = 0; i < kEntries; ++i)
    if (save.u32_at(kList + 4 * i) == word) return;
  const std::uint16_t n = save.u16_at(kCount);
  // The remainder keeps a stored count of 100 or more inside the list: 250 writes place 50, and
  // the count restarts at 0. Once the count has gone round, new words replace the ones at the
  // front.
  save.set_u32(kList + 4 * (n % kEntries), word);
  save.set_u16(kCount, static_cast<std::uint16_t>(n + 1u >= kEntries ? 0 : n + 1));
}

}  // namespace gimetc

}  // namespace tovel::battle
