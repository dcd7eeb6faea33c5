/*
 * Runs the trails a weapon leaves during a swing, from the sampled points to the draw lists. Each
 * trail owns a fixed set of segments joined from newest to oldest by index, and a life of 0 marks
 * a segment as free. WeaponTrail::step ages that chain, adds a segment while the swing is on,
 * writes the ribbons and then drives the glow. key_event only sets the glow fields, which the next
 * step picks up. Most real numbers are held as 32-bit float patterns and worked on through ps2f,
 * so ordinary integer arithmetic on them would be wrong.
 */
#include "tovel/battle/weapon.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

// A full turn in radians as a float pattern, about 6.2831855. run_glow divides it by the glow's
// segment count, so 8 segments give about 0.785.
constexpr std::uint32_t kSweepTurn = 0x40C90FDBu;
constexpr std::uint32_t kHalfF = 0x3F000000u;
constexpr std::uint32_t kThreeF = 0x40400000u;
constexpr std::uint32_t kTwoF = 0x40000000u;
// Both colour tables are indexed through table_index. These entries carry their top byte already,
// while those of kHue get 0x80 there when they are used.
constexpr std::array<std::uint32_t, 8> kFixed{0x80FFFFFFu, 0x80FFFF00u, 0x800080FFu, 0x80FF0000u,
                                              0x800000FFu, 0x8000FF00u, 0x8000FFFFu, 0x80FF00FFu};
constexpr std::array<std::uint32_t, 8> kHue{0x80FFFFu, 0x80FFFFu, 0x1CFFFFu, 0x98FFFFu,
                                            0x08FFFFu, 0x55FFFFu, 0x2AFFFFu, 0xD5FFFFu};

// Zero and negative colours use entry 0 and larger ones wrap at eight: 8 gives 0 and 9 gives 1.
std::size_t table_index(std::int32_t colour) { return colour <= 0 ? 0 : static_cast<std::size_t>(colour & 7); }

TrailSegment& seg(WeaponTrail& t, std::size_t i) {
  if (i >= t.segments.size()) {
    tovel::fatal(fmt::format("trail segment {} past the ring's {} segments", i, t.segments.size()));
  }
  return t.segments[i];
}

// The points, params and control arrays hold four entries, so a larger point_count must not reach
// the loops over them.
std::size_t used(const WeaponTrail& t) { return std::min<std::size_t>(t.point_count, 4); }

std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Alpha is the top byte and factor a float pattern: 0x80 times 0.5 gives 0x40. The clamp matters
// for factors above one, where 240 times 1.1 would no longer fit the byte.
std::uint32_t scale_alpha(std::uint32_t colour, std::uint32_t factor) {
  const std::uint8_t a = clamp_byte(ps2f::to_i32(ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(colour >> 24)), factor)));
  return (colour & 0xFFFFFFu) | (std::uint32_t{a} << 24);
}

// Joins the two neighbours, or moves the chain's end when there is none. The segment must be on
// the chain: one with no links that is not on it would clear both newest and oldest. Life and the
// live count are left to the caller.
void unlink(WeaponTrail& t, std::uint16_t i) {
  TrailSegment& s = seg(t, i);
  if (s.newer) seg(t, *s.newer).older = s.older; else t.newest = s.older;
  if (s.older) seg(t, *s.older).newer = s.newer; else t.oldest = s.newer;
  s.newer.reset();
  s.older.reset();
}

// The first free segment in list order, else the oldest taken off the chain; reset.
std::uint16_t take(WeaponTrail& t) {
  std::uint16_t k = 0;
  const auto free = std::find_if(t.segments.begin(), t.segments.end(), [](const TrailSegment& s) { return s.life == 0; });
  if (free != t.segments.end()) {
    k = static_cast<std::uint16_t>(free - t.segments.begin());
    // Counted only for a free segment. Recycling the oldest swaps one live segment for another, so
    // the count stays as it was.
    ++t.live;
  } else if (t.oldest) {
    k = *t.oldest;
    unlink(t, k);
  }
  // The result is unlinked and has life 0, so the caller must link it and give it a life above 0
  // before the next take, or the same segment would be found free again.
  WeaponTrail::reset_segment(t, k);
  return k;
}

void link_newest(WeaponTrail& t, std::uint16_t k) {
  TrailSegment& s = seg(t, k);
  s.older = t.newest;
  if (t.newest) seg(t, *t.newest).newer = k;
  t.newest = k;
  if (!t.oldest) t.oldest = k;
}

ps2f::Mat4 placement(const WeaponTrail& t, TrailCallbacks& cb) {
  const ps2f::Mat4 node = cb.node_matrix(t.row.node, t.ext != 0).value_or(ps2f::Mat4::identity());
  if (!t.row.sub_node) return node;
  const auto sub = cb.sub_node(*t.row.sub_node);
  if (!sub) return node;
  ps2f::Mat4 m = ps2f::Mat4::rotate_zyx(node, sub->angles);
  ps2f::Vec4 offset = sub->offset;
  // With w at 1.0 the node's translation applies to the offset as well, so the sub-node's origin
  // lands in the node's space.
  offset.w = ps2f::kOne;
  m[3] = ps2f::Mat4::apply(node, offset);
  return m;
}

ps2f::Vec4 midpoint(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  return ps2f::Vec4::scale_xyz(ps2f::Vec4::add(a, b), kHalfF);
}

// With two or more points the tip lies halfway between the last two: for four points, between p[2]
// and p[3].
ps2f::Vec4 tip(const std::array<ps2f::Vec4, 4>& p, std::size_t n) {
  if (n == 0) return {};
  return n == 1 ? p[0] : midpoint(p[n - 2], p[n - 1]);
}

// ((w0 p0 + w1 p1) + w2 p2) + w3 p3 on x, y and z; w is 1.0.
ps2f::Vec4 weigh(const std::array<ps2f::Vec4, 4>& p, const std::array<std::uint32_t, 4>& w) {
  ps2f::Vec4 r = ps2f::Vec4::scale_xyz(p[0], w[0]);
  for (std::size_t i = 1; i < 4; ++i) r = ps2f::Vec4::add(r, ps2f::Vec4::scale_xyz(p[i], w[i]));
  r.w = ps2f::kOne;
  return r;
}

// With flag 0x20 this is a cubic Bezier from p[0] to p[3]; at 0.5 the weights are 0.125, 0.375,
// 0.375, 0.125. Otherwise it is a spline from p[1] to p[2], with p[0] and p[3] shaping the slopes.
// Float results depend on grouping, so the order of the operations matters.
ps2f::Vec4 curve(const WeaponTrail& t, const std::array<ps2f::Vec4, 4>& p, std::uint32_t at) {
  using namespace ps2f;
  const std::uint32_t t2 = mul(at, at), t3 = mul(t2, at);
  if ((t.flags & 0x20u) != 0) {
    const std::uint32_t u = sub(kOne, at);
    return weigh(p, {mul(mul(u, u), u), mul(mul(kThreeF, at), mul(u, u)), mul(mul(kThreeF, t2), u), t3});
  }
  // Half of one minus the tension scales both slopes: tension 0 gives 0.5, and tension 1 gives 0,
  // which leaves no slope at the ends.
  const std::uint32_t g = mul(sub(kOne, t.row.tension), kHalfF);
  const std::array<Vec4, 4> q{p[1], Vec4::scale_xyz(Vec4::sub(p[2], p[0]), g), Vec4::scale_xyz(Vec4::sub(p[3], p[1]), g), p[2]};
  return weigh(q, {add(sub(mul(kTwoF, t3), mul(kThreeF, t2)), kOne), add(sub(t3, mul(kTwoF, t2)), at), sub(t3, t2),
                   add(neg(mul(kTwoF, t3)), mul(kThreeF, t2))});
}

void age(WeaponTrail& t) {
  // The numerator is 0.4, so a row life of 10 lowers the fade by 0.04 a step.
  const std::uint32_t step = ps2f::div(0x3ECCCCCDu, ps2f::from_i32(t.row.life));
  std::optional<std::uint16_t> at = t.newest;
  for (std::int32_t n = t.live; n > 0 && at; --n) {
    const std::uint16_t i = *at;
    TrailSegment& s = seg(t, i);
    // Read before the segment can be unlinked, because unlink clears this link and the walk would
    // end early.
    at = s.older;
    s.fade = ps2f::sub(s.fade, step);
    if ((s.fade & 0x80000000u) != 0) s.fade = 0;
    // The fade multiplies the alpha left by the step before, so the loss adds up: with a step of
    // 0.04, alpha is scaled by 0.96, then by 0.92 on top of that.
    for (std::size_t k = 0; k < used(t); ++k) s.points[k].colour = scale_alpha(s.points[k].colour, s.fade);
    // The comparison uses the life before the decrement: 2 becomes 1 and the segment stays, 1
    // becomes 0 and it leaves the chain.
    if (s.life-- <= 1) {
      s.life = 0;
      unlink(t, i);
      --t.live;
    }
  }
}

// Fills the gap between the second and third newest segments, since the curve needs a neighbour on
// either side. Without four live segments, a fill flag and at least one subdivision it does
// nothing.
void interpolate(WeaponTrail& t, TrailCallbacks& cb) {
  if ((t.flags & 0x60u) == 0 || t.live <= 3 || t.row.subdivisions == 0 || !t.newest) return;
  std::array<std::uint16_t, 4> n{};
  n[0] = *t.newest;
  for (std::size_t i = 1; i < 4; ++i) {
    const auto older = seg(t, n[i - 1]).older;
    if (!older) return;
    n[i] = *older;
  }
  std::array<std::array<ps2f::Vec4, 4>, 4> control{};
  for (std::size_t k = 0; k < used(t); ++k) {
    const auto points = trail_points(t.segments, n, k);
    // The positions are copied out before the loop below calls take, which may recycle an old
    // segment, so the curve's control points cannot change midway.
    for (std::size_t c = 0; c < 4; ++c) control[k][c] = cb.transform_point(points[c]);
  }
  const std::uint32_t parts = ps2f::from_i32(t.row.subdivisions + 1);
  std::uint16_t prev = n[1];
  for (std::int32_t j = 1; j <= t.row.subdivisions; ++j) {
    // Three subdivisions place segments at 0.25, 0.5 and 0.75; the ends are left out because
    // segments already stand there.
    const std::uint32_t at = ps2f::div(ps2f::from_i32(j), parts);
    const std::uint16_t k = take(t);
    TrailSegment& s = seg(t, k);
    // prev moves along with each insertion, so the life is blended from the last inserted segment
    // and not from n[1]. With 10 and 6 at 0.25 the first gets 9; the next starts from 9, and at
    // 0.5 works out at 7.5 before conversion.
    const std::int32_t prev_life = seg(t, prev).life, next_life = seg(t, n[2]).life;
    const std::uint32_t life = ps2f::sub(ps2f::from_i32(prev_life), ps2f::mul(at, ps2f::from_i32(prev_life - next_life)));
    // At least 1, as a life of 0 would mark the segment free while it is linked.
    s.life = static_cast<std::int16_t>(std::max(ps2f::to_i32(life), 1));
    s.inserted = 1;
    for (std::size_t p = 0; p < used(t); ++p) s.points[p].pos = curve(t, control[p], at);
    s.newer = prev;
    s.older = n[2];
    seg(t, prev).older = k;
    seg(t, n[2]).newer = k;
    prev = k;
  }
}

void spawn(WeaponTrail& t, const Swing& swing, TrailCallbacks& cb) {
  if (swing.frame == 0) {
    // Set before the reset loop, because reset_segment derives the point colours from it.
    t.colour = swing.colour;
    t.glow_start = t.glow_follow = 0;
    t.glow_timer = 0;
    for (std::size_t i = 0; i < t.segments.size(); ++i) WeaponTrail::reset_segment(t, i);
    t.live = 0;
    t.newest.reset();
    t.oldest.reset();
  }
  // The ring can be empty when its computed size does not fit 16 bits, and take would then stop
  // the program.
  if (t.segments.empty()) return;
  const std::uint16_t k = take(t);
  link_newest(t, k);
  TrailSegment& s = seg(t, k);
  s.life = static_cast<std::int16_t>(t.row.life);
  s.fade = ps2f::kOne;
  const ps2f::Mat4 m = placement(t, cb);
  std::array<ps2f::Vec4, 4> at{};
  for (std::size_t p = 0; p < used(t); ++p) at[p] = s.points[p].pos = ps2f::Mat4::apply(m, t.row.points[p]);
  interpolate(t, cb);
  if ((t.flags & 0x10u) != 0 && used(t) > 0) t.glow.pos = tip(at, used(t));
}

void ribbons(WeaponTrail& t, std::uint32_t index, TrailCallbacks& cb, TrailDrawList& out) {
  if (t.live < 2) return;
  for (TrailSegment& s : t.segments) {
    for (TrailPoint& p : s.points) p.projected = 0;
  }
  const auto view = [&](TrailPoint& p) {
    // The mark makes each point pass through transform_point once per call, although an inner
    // point belongs to two neighbouring strips.
    if (p.projected == 0) {
      p.pos = cb.transform_point(p.pos);
      p.projected = 1;
    }
    return p.pos;
  };
  TrailDrawItem item{.index = index};
  const bool a = (t.flags & 4u) != 0, b = (t.flags & 8u) != 0;
  // Each pair of neighbouring points makes one strip, so three points give two. Adding to k, not
  // subtracting from the unsigned count, keeps zero points from wrapping around.
  for (std::size_t k = 0; k + 1 < used(t); ++k) {
    std::optional<std::uint16_t> at = t.newest;
    std::uint8_t cont = 0;
    for (std::int32_t n = t.live; n > 0 && at; --n) {
      TrailSegment& s = seg(t, *at);
      at = s.older;
      // The last value is 0 on the first entry of a strip and 1 on the rest, which keeps separate
      // strips apart within one list.
      const RibbonEntry e{view(s.points[k]), view(s.points[k + 1]), s.points[k].colour, s.points[k + 1].colour, cont};
      cont = 1;
      if (a) item.list_a.push_back(e);
      if (b) {
        RibbonEntry brighter = e;
        // The second list repeats the entry with alpha times 1.1, limited to 255.
        brighter.colour_a = scale_alpha(e.colour_a, 0x3F8CCCCDu);
        brighter.colour_b = scale_alpha(e.colour_b, 0x3F8CCCCDu);
        item.list_b.push_back(brighter);
      }
    }
  }
  // A phase flips only when its own list has entries, so an empty frame leaves it alone.
  if (!item.list_a.empty()) t.phase_a ^= 1;
  if (!item.list_b.empty()) t.phase_b ^= 1;
  if (!item.list_a.empty() || !item.list_b.empty()) out.items.push_back(std::move(item));
}

// State 0 sets the glow up and goes straight on to draw it in the same call, state 1 keeps
// drawing, and state 2 closes it and clears active so that step stops calling.
void run_glow(WeaponTrail& t, TrailCallbacks& cb, std::vector<PrimCommand>& out) {
  Prim& g = t.glow;
  if (g.state == 2) {
    g.active = 0;
    Prim::close(g, out);
    return;
  }
  if (g.state == 0) {
    const std::uint32_t hue = kHue[table_index(t.colour)] | 0x80000000u;
    const std::uint32_t inner = hsv_scale(hue, ps2f::kOne, 0x3F333333u), outer = hsv_scale(hue, 0, 0);
    paint_corners(g, inner, outer);
    g.rgb = inner & 0xFFFFFFu;
    g.limits = {g.limits[0], 0, 0x447A0000u, 0x49742400u};
    g.length = g.spread = 0;
    g.width = g.base.segments > 0 ? ps2f::div(kSweepTurn, ps2f::from_i32(g.base.segments)) : 0;
    g.phase = g.phase2 = 0;
    g.state = 1;
  }
  glow_step(g, cb, out);
  Prim::build(g, cb);
  if (!g.quads.empty()) Prim::emit(g, cb, out);
  Prim::close(g, out);
}

}  // namespace

WeaponTrail WeaponTrail::make(const WeaponTrailRow& row) {
  WeaponTrail t;
  t.row = row;
  t.flags = row.flags;
  t.point_count = static_cast<std::uint16_t>(std::max<std::int16_t>(row.point_count, 0));
  const std::string_view node(reinterpret_cast<const char*>(row.node.data()), row.node.size());
  // Only the text before the first underscore counts: a name starting EXT_ sets ext, one starting
  // EXTRA_ does not. placement passes it on with the node lookup.
  t.ext = node.substr(0, node.find('_')) == "EXT" ? 1 : 0;
  std::size_t count = 1;
  if (row.life >= 2) {
    // Life 10 with 3 subdivisions gives 40 segments. The product is cut to a signed 16-bit value,
    // so 40000 turns negative and leaves the ring empty.
    const auto product = static_cast<std::int16_t>(static_cast<std::uint16_t>((row.subdivisions + 1) * row.life));
    count = product > 0 ? static_cast<std::size_t>(product) : 0;
  }
  t.segments.resize(count);
  const std::size_t n = used(t);
  if (n > 0) {
    const ps2f::Vec4 d = ps2f::Vec4::sub(row.points[n - 1], row.points[0]);
    int axis = 0;
    std::uint32_t best = 0;
    for (int i = 0; i < 3; ++i) {
      // A zero exponent counts as 0, so tiny values cannot choose the axis. On a tie the earlier
      // axis stays.
      const std::uint32_t m = (d[i] & 0x7F800000u) == 0 ? 0 : ps2f::abs(d[i]);
      if (std::bit_cast<float>(m) > std::bit_cast<float>(best)) best = m, axis = i;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t along = ps2f::abs(ps2f::sub(row.points[i][axis], row.points[0][axis]));
      // Each param is the point's distance from the first one along the longest axis, as a share
      // of the whole: 0, 2, 4 give 0, 0.5, 1. When first and last coincide, a value just above 1.0
      // avoids dividing by zero.
      t.params[i] = best == 0 ? 0x3F804000u : std::bit_cast<std::uint32_t>(std::bit_cast<float>(along) / std::bit_cast<float>(best));
    }
  }
  // Must come after the params, which the hue colouring in reset_segment reads.
  for (std::size_t i = 0; i < t.segments.size(); ++i) reset_segment(t, i);
  t.glow = Prim::make(PrimTemplate{.flags = 5, .segments = 8}, std::nullopt, t.point_count);
  return t;
}

std::vector<WeaponTrail> WeaponTrail::from_rows(const std::vector<WeaponTrailRow>& rows) {
  std::vector<WeaponTrail> out;
  out.reserve(rows.size());
  for (const WeaponTrailRow& r : rows) out.push_back(make(r));
  return out;
}

// Clears the segment's own links but not those of its neighbours, nor the live count, so it must
// be off the chain first or the whole chain must be dropped, as spawn does at frame 0. Flag 1 wins
// over flag 2, and with neither the colours stay as they are.
void WeaponTrail::reset_segment(WeaponTrail& t, std::size_t index) {
  TrailSegment& s = seg(t, index);
  s.life = 0;
  s.fade = ps2f::kOne;
  s.newer.reset();
  s.older.reset();
  s.inserted = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    TrailPoint& p = s.points[k];
    p.projected = 0;
    if ((t.flags & 1u) != 0) {
      p.colour = kFixed[table_index(t.colour)];
    } else if ((t.flags & 2u) != 0) {
      p.colour = hsv_scale(kHue[table_index(t.colour)] | 0x80000000u, t.params[k], ps2f::mul(0x3F333333u, t.params[k]));
    }
  }
}

void WeaponTrail::step(std::vector<WeaponTrail>& trails, const Swing& swing, TrailCallbacks& cb, TrailDrawList& out) {
  for (std::size_t i = 0; i < trails.size(); ++i) {
    WeaponTrail& t = trails[i];
    // Ageing comes before spawning, so a new segment is drawn with its full life and fade.
    age(t);
    // Bit 0x80 shifted by the slot selects the trails: slot 0 tests 0x80 and slot 5 tests 0x1000.
    // The slot limit comes first to keep the shift in range.
    if (swing.on != 0 && swing.kind == 6 && swing.slot < 6 && (t.flags & (0x80u << swing.slot)) != 0) spawn(t, swing, cb);
    if (t.glow_start != 0) {
      Prim::restart(t.glow);
      t.glow.words = {t.colour, t.glow_timer};
      t.glow.scale_a = t.row.glow_size;
      t.glow.state = 0;
      t.glow.active = 1;
      // Cleared at once so that one key event restarts the glow a single time.
      t.glow_start = 0;
    }
    ribbons(t, static_cast<std::uint32_t>(i), cb, out);
    // Works out the tip afresh each step, so a following glow stays on the weapon even when no
    // segment is added.
    if (t.glow_follow != 0 && used(t) > 0) {
      const ps2f::Mat4 m = placement(t, cb);
      std::array<ps2f::Vec4, 4> at{};
      for (std::size_t p = 0; p < used(t); ++p) at[p] = ps2f::Mat4::apply(m, t.row.points[p]);
      t.glow.pos = tip(at, used(t));
    }
    if (t.glow.active != 0) run_glow(t, cb, out.glow);
  }
}

void WeaponTrail::key_event(std::vector<WeaponTrail>& trails, const Swing& swing, std::uint32_t code,
                            std::int32_t argument) {
  if (swing.kind != 6 || trails.empty()) return;
  const std::uint32_t bit = swing.slot < 6 ? 0x80u << swing.slot : 0;
  // For slots 2 and 3 the event starts a following glow on every trail that has the slot's bit,
  // and the argument is not used.
  if ((swing.slot == 2 || swing.slot == 3) && code == 0x8003) {
    for (WeaponTrail& t : trails) {
      if ((t.flags & bit) == 0) continue;
      t.glow_start = t.glow_follow = 1;
      t.glow_timer = 80;
    }
  } else if ((swing.slot < 2 || swing.slot == 4 || swing.slot == 5) && code == 0x8005) {
    const auto count = static_cast<std::int32_t>(trails.size());
    // The argument counts from one and is held to the list: with three trails, 0 picks the first
    // and 9 the third. The empty list was turned away above, so there is a trail to pick.
    WeaponTrail& t = trails[static_cast<std::size_t>(std::min(std::max(argument, 1), count) - 1)];
    if ((t.flags & bit) == 0) return;
    t.glow_start = 1;
    t.glow_follow = 0;
    t.glow_timer = 20;
  }
}

// The trail itself runs (its ring of segments, their Bezier or spline fill, both ribbons
// and the tip glow the swing's key events start), but the combat group keeps its
// weapon-trail rows as 24 floats without the names of the nodes a trail follows, so no row
// converts and a swing draws no trail. World combat says so once, when a foe's trail event
// first names its block. A row that did convert would be swung by the foe's events and
// drawn as the world's trail quads.
std::expected<WeaponTrailRow, std::string> weapon_trail_row(const qrEnemyWpInfo& /*row*/) {
  return std::unexpected(std::string("the weapon-trail rows' node names are not ported yet: no swing trail is made"));
}

// Gathers the same point from four segments in the order of index, which curve relies on. An index
// past the ring or a point above 3 stops the program.
std::array<ps2f::Vec4, 4> trail_points(const std::vector<TrailSegment>& segments,
                                       const std::array<std::uint16_t, 4>& index, std::size_t point) {
  if (point > 3) tovel::fatal(fmt::format("trail point {} past the segment's 4 points", point));
  std::array<ps2f::Vec4, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (index[i] >= segments.size()) {
      tovel::fatal(fmt::format("trail segment {} past the ring's {} segments", index[i], segments.size()));
    }
    out[i] = segments[index[i]].points[point].pos;
  }
  return out;
}

}  // namespace tovel::battle
