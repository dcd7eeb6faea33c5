/*
 * Finds targets for a member: the nearest character a mask allows, the leader's own target, or the
 * nearest one without a given skill's effect. Each search starts from the slot in the member's AI
 * record, filters by flags and state, checks the line of sight through a world request and
 * compares planar distances held as float bit patterns. The member's conditions can turn the mask
 * or lift the range. nearest_for_skill also leaves its latest finds in the party AI's scratch list
 * from the second volume on.
 */
#include "tovel/battle/party_ai/search.h"

#include <algorithm>
#include <vector>

#include "tovel/battle/refresh.h"
#include "tovel/data/error.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

// Serves twice: as the distance while nothing is found, which works because real distances are not
// negative, and as the world's answer for a clear ray.
constexpr std::uint32_t kMinusOne = 0xBF800000u;
constexpr std::uint32_t kEyeShare = 0x3F4CCCCDu;   // 0.8
constexpr std::uint32_t kOrderedRange = 0x44FA0000u;  // 2000.0
constexpr std::uint32_t kSideBits = 0xE7;
constexpr std::uint32_t kSightMask = 8;
constexpr std::uint16_t kRayRequest = 16;
// The candidate list of the skill search and the entry each side's search clears.
constexpr std::size_t kScratch = 33;
constexpr std::size_t kFoeMark = 32, kPartyMark = 5, kKept = 5;

// Height is left out, so characters at different heights above one spot are at distance 0.
std::uint32_t planar(std::uint8_t volume, std::uint32_t ax, std::uint32_t ay, std::uint32_t bx, std::uint32_t by) {
  const std::uint32_t dx = ps2f::sub(bx, ax);
  const std::uint32_t dy = ps2f::sub(by, ay);
  return libm::sqrtf_sel(volume, ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), 0));
}

// Whether d replaces the best so far: the first found, or one at most as far (so of two
// at one distance the later in the list wins).
bool nearer(std::uint32_t best, std::uint32_t d) { return best == kMinusOne || ps2f::le(d, best); }

bool conditions_lift_range(const Tables& tables, const Chara& c) {
  return tables.volume != 0 && (c.cond_b_timer != 0 || c.cond_c_timer != 0);
}

}  // namespace

// Bit 7 is enough by itself, while bit 6 counts only with a lifetime of 0.
bool boss_like(const Chara& c) {
  const std::uint32_t f = c.flags();
  return (f & 0x80) != 0 || ((f & 0x40) != 0 && c.lifetime == 0);
}

bool any_boss_like(const Scene& scene) {
  return std::ranges::any_of(scene.foes, [&](Slot s) { return boss_like(scene.at(s)); });
}

// A class without a row gives 0, and as the searches reject distances at or beyond the range, no
// target passes a range check then.
std::uint32_t target_range(const Tables& tables, std::size_t ai_class) {
  if (ai_class >= tables.ai_params.size()) return 0;
  return read_u32_at(ByteView{tables.ai_params[ai_class]}, 4).value_or(0);
}

// The c condition swaps the sides: a mask with the party bit becomes foes alone, even if it held
// both. The b condition is applied last and so overrides the swap when both are active.
std::uint32_t adjust_mask(const Chara& member, std::uint32_t mask) {
  if (member.cond_c_timer != 0) {
    if (mask & kMaskParty) mask = kMaskFoes;
    else if (mask & kMaskFoes) mask = kMaskParty;
  }
  if (member.cond_b_timer != 0) mask = kMaskAllButPlayer;
  return mask;
}

std::uint32_t slot_distance(const Tables& tables, const Chara& a, const Chara& b) {
  return planar(tables.volume, a.center.x, a.center.y, b.center.x, b.center.y);
}

bool in_sight(AiCtx& ctx, Slot from, Slot to) {
  // Other kinds of area count as open, and no ray is sent for them.
  if (ctx.area.area_kind != 2) return true;
  const Chara& a = ctx.scene.at(from);
  const Chara& b = ctx.scene.at(to);
  // Both ends are raised by the height of the looking character, not each by its own.
  const std::uint32_t h = ps2f::mul(kEyeShare, static_cast<std::uint32_t>(a.head().word24));
  StageCommand ray;
  ray.kind = kRayRequest;
  ray.slot = from;
  ray.word = kSightMask;
  ray.from = a.pos;
  ray.from.z = ps2f::add(ray.from.z, h);
  ray.to = b.pos;
  ray.to.z = ps2f::add(ray.to.z, h);
  // Only a segment that hits nothing answers -1.0; any hit, even one behind, blocks.
  const std::uint32_t answer = world_request(ctx, ray);
  return ps2f::order_key(answer) == ps2f::order_key(kMinusOne);
}

// Returns the distance and slot of the nearest match, or -1.0 and an empty slot. Party and foes
// share one running best, so with both sides in the mask a foe normally has to be at most as far
// as the best party member.
std::pair<std::uint32_t, std::optional<Slot>> nearest_target(AiCtx& ctx, Slot member, std::uint32_t mask,
                                                             bool ignore_range) {
  // 1. Own slot, range and the mask as the member's conditions turn it.
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Slot own = ai.slot;
  const Chara& me = ctx.scene.at(own);
  std::uint32_t range = target_range(ctx.tables, ai.ai_class);
  mask = adjust_mask(me, mask);
  const bool first_volume = ctx.tables.volume == 0;
  // 2. Nothing found yet.
  std::uint32_t best = kMinusOne;
  std::optional<Slot> best_slot;
  // 3. The party.
  if (mask & kMaskParty) {
    const bool ranged = !ignore_range && !conditions_lift_range(ctx.tables, me);
    const std::vector<Slot> party = ctx.scene.party.items();
    for (const Slot s : party) {
      const Chara& c = ctx.scene.at(s);
      if (s == own || (c.flags() & mask) == 0 || c.state > 1 || (c.party_bits & 7) == 0) continue;
      if (!in_sight(ctx, own, s)) continue;
      const std::uint32_t d = slot_distance(ctx.tables, me, c);
      // A target exactly at the range is already out.
      if (ranged && ps2f::le(range, d)) continue;
      if (nearer(best, d)) {
        best = d;
        best_slot = s;
      }
    }
  }
  // 4. The foe rules: an ordered all-out attack reaches further, and from the second
  // volume on a boss in the fight lifts the range.
  if (!first_volume && ai.request_kind == 2 && ai.request == 14 && ai.order_now == 6) range = kOrderedRange;
  const bool boss_present = any_boss_like(ctx.scene);
  const bool foe_ranged =
      first_volume ? !ignore_range : (!ignore_range && !conditions_lift_range(ctx.tables, me) && !boss_present);
  // 5. The foes.
  if (mask & kMaskFoes) {
    const std::vector<Slot> foes = ctx.scene.foes.items();
    for (const Slot s : foes) {
      const Chara& c = ctx.scene.at(s);
      if (s == own || (c.flags() & mask) == 0 || c.state > 1) continue;
      if (!in_sight(ctx, own, s)) continue;
      const std::uint32_t d = slot_distance(ctx.tables, me, c);
      // This skips both the range and the comparison, so a later foe also replaces a nearer one
      // and a party member found before.
      if (first_volume && boss_present) {
        // The first volume goes for the last foe standing in the list when a boss fights.
        best = d;
        best_slot = s;
        continue;
      }
      if (foe_ranged && ps2f::le(range, d)) continue;
      if (nearer(best, d)) {
        best = d;
        best_slot = s;
      }
    }
  }
  return {best, best_slot};
}

// A member under order 1 whose low party bits equal 1 first tries the leader's follow target; when
// that does not qualify, the nearest-target search decides.
std::pair<bool, std::optional<Slot>> pick_target(AiCtx& ctx, Slot member, std::uint32_t mask, bool ignore_range) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Slot own = ai.slot;
  const Chara& me = ctx.scene.at(own);
  const std::optional<Slot> leader = ctx.party.members[0];
  if ((me.party_bits & 7) == 1 && ai.order_now == 1 && leader) {
    const auto f = ctx.party_ai.follow_ais.find(*leader);
    const std::optional<Slot> t = f == ctx.party_ai.follow_ais.end() ? std::nullopt : f->second.target;
    if (t && *t < ctx.scene.slot_count()) {
      const bool shares = (ctx.scene.at(*t).flags() & me.flags() & kSideBits) != 0;
      // In the first volume the target must share no side bit with the member. Later volumes use
      // it only when it does share one, is not the member itself, and the b or c condition is
      // active.
      const bool taken = ctx.tables.volume == 0
                             ? !shares
                             : shares && *t != own && (me.cond_b_timer != 0 || me.cond_c_timer != 0);
      if (taken && ctx.scene.contains(*t) && ctx.scene.at(*t).state == 0) return {true, t};
    }
  }
  const auto [d, slot] = nearest_target(ctx, member, mask, ignore_range);
  return {slot.has_value(), slot};
}

std::pair<bool, std::optional<Slot>> nearest_for_skill(AiCtx& ctx, Slot member, std::int32_t skill, bool foes) {
  // 1. Own slot and range; the candidate list made ready.
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Slot own = ai.slot;
  const std::uint32_t range = target_range(ctx.tables, ai.ai_class);
  const bool first_volume = ctx.tables.volume == 0;
  std::vector<std::optional<Slot>>& scratch = ctx.party_ai.scratch;
  if (!first_volume) {
    if (scratch.size() < kScratch) scratch.resize(kScratch);
    // Each find pushes this emptied entry one place down, so after two finds the list reads
    // newest, older, empty.
    scratch[0].reset();
    scratch[foes ? kFoeMark : kPartyMark].reset();
  }
  // 2.-4. The nearest who qualifies and does not carry the skill's effect yet.
  const std::vector<Slot> list = foes ? ctx.scene.foes.items() : ctx.scene.party.items();
  const Chara& me = ctx.scene.at(own);
  std::optional<Slot> best_slot;
  std::uint32_t best = 0;
  for (const Slot s : list) {
    const Chara& c = ctx.scene.at(s);
    if (foes ? c.state > 1 : c.state != 0) continue;
    // From the second volume on, party members are accepted without a line of sight.
    if ((foes || first_volume) && !in_sight(ctx, own, s)) continue;
    if (param_by_code(ctx.scene.lent_copy(s).get(), skill) != 0) continue;
    const std::uint32_t d = slot_distance(ctx.tables, me, c);
    if (ps2f::le(range, d)) continue;
    if (best_slot && !ps2f::le(d, best)) continue;
    best = d;
    best_slot = s;
    if (!first_volume) {
      // Moves entries 0 to 3 to places 1 to 4, dropping the fifth. Copying from the back is needed
      // because the two ranges overlap.
      std::copy_backward(scratch.begin(), scratch.begin() + (kKept - 1), scratch.begin() + kKept);
      scratch[0] = s;
    }
  }
  return {best_slot.has_value(), best_slot};
}

// Counts others within the radius, the edge included, unlike the range test of the searches. Party
// members must be in state 0, while foes may also be in state 1 and come from seen_foes rather
// than from the whole scene.
std::int32_t count_in_radius(AiCtx& ctx, Slot member, std::uint32_t mask, std::uint32_t radius) {
  const Slot own = member_ai(ctx.party_ai, member).slot;
  const Chara& me = ctx.scene.at(own);
  mask = adjust_mask(me, mask);
  std::int32_t n = 0;
  if (mask & kMaskParty) {
    const std::vector<Slot> party = ctx.scene.party.items();
    for (const Slot s : party) {
      const Chara& c = ctx.scene.at(s);
      if (s == own || (c.flags() & mask) == 0 || c.state != 0 || !in_sight(ctx, own, s)) continue;
      if (ps2f::le(slot_distance(ctx.tables, me, c), radius)) ++n;
    }
  }
  if (mask & kMaskFoes) {
    const std::vector<Slot> seen(ctx.seen_foes.begin(), ctx.seen_foes.end());
    for (const Slot s : seen) {
      const Chara& c = ctx.scene.at(s);
      if (s == own || (c.flags() & mask) == 0 || c.state > 1 || !in_sight(ctx, own, s)) continue;
      // The foe is measured where the battle frame shows it, the short way across a
      // wrapping field.
      const ps2f::Vec4 p = ctx.world.wrap_near(c.pos);
      if (ps2f::le(planar(ctx.tables.volume, me.center.x, me.center.y, p.x, p.y), radius)) ++n;
    }
  }
  return n;
}

}  // namespace tovel::battle::party_ai
