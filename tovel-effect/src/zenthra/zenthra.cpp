// The final boss's weapons: their starts, draws, anchors and generators by code.
#include "tovel/effect/zenthra.h"

#include "boss/half_turn.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/context.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/element.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::effect::zenthra {
namespace {

// These are the bit patterns of floats, as ps2f arithmetic expects: 120.0 for the raise, 75.0 for
// the speed and pi for the turn.
constexpr std::uint32_t kThunderSpread = 0x43AF0000u /* 350.0 */, kRaise120 = 0x42F00000u,
                        kSpeed75 = 0x42960000u, kTurnPi = 0x40490FDBu;
constexpr std::uint16_t kDrawLayer = 20;

// Gives both object indices or nothing. Without the file or either object the callers draw with no
// swap at all, so a half-filled pair cannot arise.
std::optional<std::pair<std::uint32_t, std::uint32_t>> clut_pair(const EffectFiles& files, std::string_view file,
                                                                 std::string_view base, std::string_view variant) {
  const auto f = files.find(file);
  if (!f) return std::nullopt;
  const desktop::QrsFile& q = files.file(*f);
  const auto a = q.object_index(base), b = q.object_index(variant);
  if (!a || !b) return std::nullopt;
  return std::pair{std::uint32_t(*a), std::uint32_t(*b)};
}

// The id may be empty, when the generator was not made, or outdated, when it has already left the
// pool; both are passed over quietly.
void end_generator(EffectCx& cx, std::optional<std::int32_t> id, std::uint8_t state) {
  if (!id) return;
  if (particle::Generator* g = cx.particles.find_generator(*id)) g->state = state;
}

// Makes a generator that stays at one point, without distance fade. A row that yields no generator
// gives nullopt and adds nothing to the pool.
std::optional<std::int32_t> add_fixed(EffectCx& cx, const BossGenerators& tables, std::uint32_t id,
                                      std::array<std::uint32_t, 4> fields, const ps2f::Vec4& at) {
  auto g = particle::Generator::from_boss_row(tables, cx, id, fields);
  if (!g) return std::nullopt;
  g->position = at;
  g->distance_fade = 0;
  return cx.particles.add_generator(*g);
}

// A request's object with a blank state of its own, until the boss code fills it.
template <class Fx>
Fx own_entry(std::uint32_t id) {
  Fx f;
  f.id = id;
  // Besides marking the state as its own, this flag lets draw_volley ask for the strike sounds.
  f.own = true;
  // The step functions return false for an entry without state, so it has to exist before the
  // first step.
  f.state.emplace();
  return f;
}

void draw_posed(EffectCx& cx, const PosedObject& model, const ps2f::Mat4& m, std::uint32_t alpha,
                std::optional<ClutSwap> swap = std::nullopt) {
  // The swap is added to a copy, because pushing it onto the stored model would pile up one more
  // swap with each draw.
  PosedObject shown = model;
  if (swap) shown.swaps.push_back(*swap);
  push_model_draw(shown, cx, m, alpha);
}

}  // namespace

// Each variant has its own key range, so anchors of different sources do not collide by index:
// variant 3 with index 2 gives 0x40020002, variant 6 with index 2 gives 0x40050002. Variants 4 and
// 8 take their low part from the value and ignore the index; 0 and those above 8 have no key.
std::optional<std::uint32_t> anchor_key(std::uint8_t variant, std::uint8_t index, std::uint64_t value) {
  const std::uint32_t low = std::uint32_t(value);
  switch (variant) {
    case 1: return 0x40000000u;
    case 2: return 0x40010000u + index;
    case 3: return 0x40020000u + index;
    case 4: return 0x40030000u | low;
    case 5: return 0x40040000u + index;
    case 6: return 0x40050000u + index;
    case 7: return 0x40060000u + index;
    case 8: return 0x50000000u | low;
    default: return std::nullopt;
  }
}

// Builds three lists that run in step by shot number: the shots in the state, the strike marks,
// and the pair of trail generators. draw_volley indexes all three with the same number.
VolleyFx start_volley(EffectCx& cx, const BossGenerators& tables, std::uint32_t object_number, std::uint32_t id,
                      std::int32_t shot_count) {
  VolleyFx v = own_entry<VolleyFx>(id);
  v.object_number = object_number;
  // Tested before the cast, since a negative count turned into size_t would ask for an enormous
  // list.
  const std::size_t n = shot_count < 1 ? 0 : std::size_t(shot_count);
  v.state->shots.resize(n);
  v.marked.assign(n, 0);
  for (std::size_t j = 0; j < n; ++j) {
    std::array<std::optional<std::int32_t>, 2> ids;
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {{0x5EF1B0, 0x5EF790}, {0x5EF1E8, 0x5EF7B0}};
    for (std::size_t k = 0; k < 2; ++k) {
      auto g = particle::Generator::from_boss_row(tables, cx, rows[k].first, {rows[k].second});
      // A row that fails leaves its id empty while the pair is still stored, so trails stays
      // aligned with the shots.
      if (!g) continue;
      g->distance_fade = 0;
      // The trail reads its position from the pool's anchor under this key. draw_volley writes the
      // shot's position there, so the generator itself needs no further updates.
      g->position_link = {link::kPoolAnchor, 0xFFFF, std::int32_t(v.shot_key(j)), 0};
      ids[k] = cx.particles.add_generator(*g);
    }
    v.trails.push_back(ids);
  }
  return v;
}

ThunderFx start_thunder(EffectCx& cx, std::uint32_t id) {
  ThunderFx t = own_entry<ThunderFx>(id);
  // The model may be missing; draw_thunder checks found before it draws, and the trail and landing
  // generators work without it.
  t.model = object_ref(cx.files, "particle", "CMP_x012");
  t.cluts = clut_pair(cx.files, "particle", "CLT_x012", "CLT_x012c1");
  return t;
}

BallFx start_ball(EffectCx& cx, std::uint32_t id) {
  BallFx b = own_entry<BallFx>(id);
  // May come back empty. draw_ball then still places the anchors but draws nothing.
  b.model = posed_object(cx.files, "xeffect", "ANM_ex31exp3");
  return b;
}

HellFx start_hell(EffectCx& cx, std::uint32_t id) {
  HellFx h = own_entry<HellFx>(id);
  h.model = posed_object(cx.files, "xeffect", "ANM_ex31lhit");
  h.cluts = clut_pair(cx.files, "xeffect", "CLT_exx004", "CLT_exx004c1");
  return h;
}

// The anchors come before the test for an idle volley, so trails keep following shots that are not
// shown. Strikes are then handled once per shot, using the marks kept in the entry.
void draw_volley(VolleyFx& v, Elements& elements, EffectCx& cx, const BossGenerators& tables, const zb::Volley& s) {
  // 1. The trails follow the shots through their keys.
  for (std::size_t j = 0; j < s.shots.size(); ++j) elements.anchors[std::int32_t(v.shot_key(j))] = s.shots[j].position;
  // 2. An idle volley shows nothing.
  v.seen_active = s.active;
  // The state can hold more shots than start_volley was told of. Added places start unmarked and
  // without trails, and the lists are not shrunk, so indexing by shot stays in range.
  if (v.marked.size() < s.shots.size()) v.marked.resize(s.shots.size(), 0);
  if (v.trails.size() < s.shots.size()) v.trails.resize(s.shots.size());
  if (s.active == 0) return;
  // 3. A shot that struck ends its trails; the first shot's strike bursts.
  for (std::size_t j = 0; j < s.shots.size(); ++j) {
    // A shot's hit flag may stay set for many frames; the mark keeps its sound and burst from
    // starting again on each of them.
    if (v.marked[j] || !s.shots[j].hit) continue;
    v.marked[j] = 1;
    const ps2f::Vec4& p = s.shots[j].position;
    // Both trail ids are ended through their state, and an id that was never filled is skipped by
    // end_generator.
    for (const auto& id : v.trails[j]) end_generator(cx, id, particle::state::kKilled);
    if (v.own) push_request(cx, HostRequest{{tag::kSoundAtWith, p.x, p.y, p.z, p.w, 35, 60}});
    // Later shots of the volley get their sound and lose their trails, but the generators and
    // debris below belong to shot 0 alone.
    if (j != 0) continue;
    (void)add_fixed(cx, tables, 0x5EFBB0, {0x5EFE60, 0x5EFE80, 0x5EFEA0}, p);
    (void)add_fixed(cx, tables, 0x5EFBE8, {0x5EFE60, 0x5EFE80, 0x5EFEC0}, p);
    // A raised copy is used, so that the debris further down still starts from the strike point
    // itself.
    ps2f::Vec4 high = p;
    high.z = ps2f::add(high.z, kRaise120);
    (void)add_fixed(cx, tables, 0x5EFC58, {0x5EFF20, 0x5EFE80, 0x5EFF00}, high);
    // The debris is turned by the camera's z angle less pi, brought back into the half-turn range
    // because the subtraction can leave it.
    const std::uint32_t turn = boss::into_half_turn(ps2f::sub(cx.host.camera_angles({0, 0, 0, ps2f::kOne}).z, kTurnPi));
    (void)debris::start(elements, cx, p, {0, 0, turn, ps2f::kOne}, kSpeed75, 20, -1);
  }
}

// Compares the state's change counter with the one seen last and does nothing when they match. On
// the first call there is nothing seen yet, so the bolt always goes through once.
void draw_thunder(ThunderFx& t, EffectCx& cx, const BossGenerators& tables, const zb::Thunder& s) {
  // Only a change of the bolt shows anew.
  if (t.seen_changes && *t.seen_changes == s.changes) return;
  t.seen_changes = s.changes;
  if (!t.trail_started && s.active) {
    // Set before the generator is made, so a row that yields none is not tried again on later
    // changes.
    t.trail_started = true;
    // The spread has a floor of 350.0 and joins it without a jump: a value of 250 or less gives
    // 350.0, 251 gives 351.0 and 300 gives 400.0.
    const std::uint32_t spread = s.value > 250 ? ps2f::from_i32(s.value + 100) : kThunderSpread;
    if (auto g = particle::Generator::from_boss_row_2(tables, cx, 0x5EF220, {0x5EF810}, s.value16, spread)) {
      g->position = s.position;
      g->distance_fade = 0;
      (void)cx.particles.add_generator(*g);
    }
  }
  if (t.model.found) {
    std::optional<ClutSwap> swap;
    // Mode 1 pairs the base clut with its variant. Other modes pair the base with itself, which
    // leaves the colours as they are.
    if (t.cluts) swap = ClutSwap{t.cluts->first, s.mode == 1 ? t.cluts->second : t.cluts->first};
    for (const ps2f::Mat4& m : s.segments)
      cx.draws.emplace_back(ClumpDraw{m, t.model.file, std::uint32_t(t.model.object), ps2f::kOne, swap, kDrawLayer, 0});
  }
  // Unlike the trail this has no started flag, so each change of an active, landing bolt adds
  // another generator.
  if (s.landing && s.active) (void)add_fixed(cx, tables, 0x5EFC20, {0x5EFEE0}, s.position);
}

// Anchors are written on every call, before the early returns, because generators linked to them
// must follow the ball even when it has no model or has not changed.
void draw_ball(BallFx& b, Elements& elements, EffectCx& cx, const zb::MagicBall& s) {
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    elements.anchors[std::int32_t(0x40040000u | i)] = s.points[i][0];
    elements.anchors[std::int32_t(0x40050000u | i)] = s.points[i][1];
  }
  ps2f::Vec4 scale = s.scale;
  // The opacity takes the scale's w in the compared copy, so a ball that merely fades counts as
  // changed. The matrix below still uses the state's untouched scale.
  scale.w = s.opacity;
  const std::array<ps2f::Vec4, 2> now{s.position, scale};
  // A ball with the same position, scale and opacity as at its last change pushes no draw this
  // time.
  if (b.seen && *b.seen == now) return;
  b.seen = now;
  if (!b.model) return;
  const ps2f::Mat4 m = ps2f::Mat4::from_srt_xyz(s.position, {0, 0, 0, ps2f::kOne}, s.scale);
  draw_posed(cx, *b.model, m, s.opacity);
}

void draw_hell(HellFx& h, Elements& elements, EffectCx& cx, const zb::HellPillar& s) {
  // The five points are kept under 0x40060000 to 0x40060004, also while the pillar is hidden, so
  // linked generators do not lose their place.
  for (std::uint32_t k = 0; k < 5; ++k) elements.anchors[std::int32_t(0x40060000u + k)] = s.points[k];
  if (!s.visible || !h.model) return;
  std::optional<ClutSwap> swap;
  // Chosen as for the thunder: clut 1 selects the variant, and other numbers swap the base for
  // itself.
  if (h.cluts) swap = ClutSwap{h.cluts->first, s.clut == 1 ? h.cluts->second : h.cluts->first};
  const ps2f::Mat4 m = ps2f::Mat4::from_srt_xyz(s.position, s.rotation, s.scale);
  // Drawn twice over itself: the pillar's glow is the two copies added together.
  draw_posed(cx, *h.model, m, ps2f::kOne, swap);
  draw_posed(cx, *h.model, m, ps2f::kOne, swap);
}

// The boss code's callback changes the state first and the drawing reads it afterwards, so the
// frame shows the new state. The callback's answer is returned only after drawing, which means the
// last frame is still shown. Without a callback the entry is kept; without a state it ends.
bool step_volley(VolleyFx& v, Elements& elements, EffectCx& cx, const BossGenerators& tables, const Updates& u) {
  if (!v.state) return false;
  const bool keep = u.volley ? u.volley(*v.state) : true;
  draw_volley(v, elements, cx, tables, *v.state);
  return keep;
}

// Same order as step_volley. No element pool is passed because the thunder places no anchors.
bool step_thunder(ThunderFx& t, EffectCx& cx, const BossGenerators& tables, const Updates& u) {
  if (!t.state) return false;
  const bool keep = u.thunder ? u.thunder(*t.state) : true;
  draw_thunder(t, cx, tables, *t.state);
  return keep;
}

bool step_ball(BallFx& b, Elements& elements, EffectCx& cx, const Updates& u) {
  if (!b.state) return false;
  // The callback may move the ball's points, so it has to run before draw_ball copies them into
  // the anchors.
  const bool keep = u.ball ? u.ball(*b.state) : true;
  draw_ball(b, elements, cx, *b.state);
  return keep;
}

bool step_hell(HellFx& h, Elements& elements, EffectCx& cx, const Updates& u) {
  if (!h.state) return false;
  // Runs before the draw for the same reason: the visible flag and clut it sets decide what this
  // frame shows.
  const bool keep = u.hell ? u.hell(*h.state) : true;
  draw_hell(h, elements, cx, *h.state);
  return keep;
}

// Turns a pick into row and field ids, makes the generator, places it and returns its pool id. The
// result is empty when the table number is out of range or the row yields no generator.
std::optional<std::int32_t> start_generator(EffectCx& cx, const BossGenerators& tables, std::uint32_t code,
                                            const GeneratorPick& pick, const EventPlace& place,
                                            std::uint32_t owner_key,
                                            std::unordered_map<std::uint32_t, std::uint32_t>& owners) {
  // For each pick table, the id of its first row and of its first field entry.
  static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 7> kBases{{{0x5F0DB0, 0x5F14E0},
                                                                                  {0x5F13D0, 0x5F1440},
                                                                                  {0x5F0B30, 0x5F0D30},
                                                                                  {0x5F0620, 0x5F07B0},
                                                                                  {0x5F0910, 0x5F0AD0},
                                                                                  {0x5EF060, 0x5EF6F0},
                                                                                  {0x5EF9F0, 0x5EFD00}}};
  if (pick.table >= kBases.size()) return std::nullopt;
  // 1. Two kinds of code reshape their generator.
  const std::uint8_t kind = std::uint8_t(code & 0xFF);
  std::optional<std::int16_t> first, second;
  // The upper half of the code is passed on as a signed number: 0x0120000F has kind 15 and gives
  // 288, while an upper half of 0x8000 or more turns negative.
  if (kind == 15) first = std::int16_t(code >> 16);
  if (kind == 18) {
    // Code 0x0112 has kind 18 and sub 1, so the second value is 120. Subs other than 0 and 1 leave
    // it empty.
    const std::uint32_t sub = (code >> 8) & 0xFF;
    if (sub == 0) second = 150;
    if (sub == 1) second = 120;
  }
  const auto [rows, fields] = kBases[pick.table];
  // Rows lie 56 apart and field entries 32 apart. Table 0, row 2 with item 3 gives row 0x5F0DB0 +
  // 112 = 0x5F0E20 and field 0x5F14E0 + 96 = 0x5F1540. An absent item leaves its id at 0.
  std::array<std::uint32_t, 4> ids{};
  for (std::size_t k = 0; k < 4; ++k)
    if (pick.items[k]) ids[k] = fields + 32u * *pick.items[k];
  auto g = particle::Generator::from_boss_row_3(tables, cx, rows + 56u * pick.row, ids, first, second);
  if (!g) return std::nullopt;
  // 2. Placed by the event.
  switch (place.kind) {
    case EventPlace::Kind::kFixed: g->position = place.position; break;
    case EventPlace::Kind::kAnchor: {
      // Variant 8 has a key in anchor_key but is not accepted here; it ends in the fatal call like
      // the variants that have no key.
      const auto key = place.variant >= 1 && place.variant <= 7 ? anchor_key(place.variant, place.index, place.value)
                                                                : std::nullopt;
      if (!key) fatal("internal error: entered unreachable code: a member's anchor");
      g->position_link = {link::kPoolAnchor, 0xFFFF, std::int32_t(*key), 0};
      break;
    }
    case EventPlace::Kind::kOffset:
      g->position = place.position;
      g->position_offset = place.offset;
      break;
  }
  // 3. Added, and kept under its owner.
  const std::int32_t id = cx.particles.add_generator(*g);
  // A low byte of 0xFF stands for no owner. Otherwise the newest generator replaces the one
  // recorded under the same key; the older one is not ended here.
  if ((owner_key & 0xFFu) != 0xFFu) owners[owner_key] = std::uint32_t(id);
  return id;
}

}  // namespace tovel::effect::zenthra
