// The staff-roll scene: its pages, credit lines, ring and book, and comets.
#include "tovel/effect/stfroll.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "tovel/data/effect_tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::effect::stfroll {
namespace {

// Plays the staff roll one frame at a time on a StaffRollScene. tables_from converts the loaded
// data, start checks it and queues the first lines, and each step runs pages, models, particles,
// state changes, the launcher and the comets in that order, returning what to draw and which
// events to raise. Two counters drive it: mode moves through logo, credits and end pages, while
// state moves through ring, book and comets and is set going when mode 0 ends. Real numbers are
// held as raw 32-bit patterns and worked on through ps2f.
constexpr std::uint32_t kScroll = 0xBF0CCCCDu;     // -0.55
constexpr std::uint32_t kFade = 0x3CCCCCCDu;       // 0.025
constexpr std::uint32_t kFourHundred = 0x43C80000u;
constexpr std::uint32_t kHundredth = 0x3C23D70Au;  // 0.01
constexpr std::uint32_t kTwoThousandth = 0x3B03126Fu;  // 0.002
constexpr std::uint32_t kTwentieth = 0x3D4CCCCDu;  // 0.05
constexpr std::uint32_t kRingSink = 0x3C54FDF4u;   // 0.013
constexpr std::uint32_t kBookTurn = 0x3C1374BCu;   // 0.009
constexpr std::uint32_t kBookSpin = 0x3C9BA5E3u;   // 0.019
constexpr std::uint32_t kEightTenths = 0x3F4CCCCDu;
constexpr std::uint32_t kMinSpeed = 0x3B449BA6u;   // 0.003
constexpr std::uint32_t kPi = 0x40490FDBu, kHalfPi = 0x3FC90FDBu, kTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kRingReach = 0x43340000u;  // 180.0
// The low 16 bits are clear, leaving room for a comet's serial number to be ORed in.
constexpr std::uint32_t kCometAnchor = 0x53540000u;
constexpr std::uint16_t kRing = 2, kBook = 258;

std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }
float real(std::uint32_t v) { return std::bit_cast<float>(v); }
ps2f::Vec4 pt(float x, float y, float z) { return {f(x), f(y), f(z), ps2f::kOne}; }

std::uint32_t wrap_pi(std::uint32_t a) {
  if (ps2f::lt(kPi, a)) return ps2f::sub(a, kTwoPi);
  if (ps2f::lt(a, ps2f::neg(kPi))) return ps2f::add(a, kTwoPi);
  return a;
}

// Returns the exact patterns of 0 and 1 at the ends, which step_pages relies on when it compares
// alpha with == instead of a tolerance.
std::uint32_t unit_range(std::uint32_t a) {
  if (ps2f::lt(a, 0)) return 0;
  return ps2f::lt(ps2f::kOne, a) ? ps2f::kOne : a;
}

// Active entries are pairs of row and table number, not copies, so a y written through this
// reference stays in the scene's own table.
StfRollLine& line_at(StaffRollScene& s, const std::pair<std::size_t, std::uint8_t>& a) { return s.tables[a.second][a.first]; }

// A generator of row `row` of the roll's own rows; none past them.
std::optional<std::int32_t> start_row(EffectCx& cx, const StfRollTables& t, std::size_t row, const ps2f::Vec4& at,
                                      std::optional<std::uint32_t> anchor = std::nullopt) {
  if (row >= t.gens.size()) return std::nullopt;
  particle::Generator g = particle::Generator::from_row(&t.gens[row], {}, t.ffs, cx.particles.next_generator_id);
  g.position = at;
  // The link names an entry of the pool's anchors by key; step_comets rewrites that entry whenever
  // the comet moves.
  if (anchor) g.position_link = {link::kPoolAnchor, 0xFFFF, std::int32_t(*anchor), 0};
  return cx.particles.add_generator(g);
}

// An id no longer among the live generators matches nothing, so asking for a finished one has no
// effect.
void set_state(EffectCx& cx, std::int32_t id, std::uint8_t state) {
  for (particle::Generator& g : cx.particles.live)
    if (g.id == id) g.state = state;
}

// True for an empty list too. step_comets removes finished comets at the end of its run, so the
// state changes in practice wait for the list to empty.
bool all_done(const StaffRollScene& s) {
  return std::all_of(s.comets.begin(), s.comets.end(), [](const Comet& c) { return c.done != 0; });
}

// A comet with its main generator (and the others it leaves running) on its anchor.
void launch(StaffRollScene& s, Elements& pool, EffectCx& cx, const StfRollTables& t, Comet c,
            std::initializer_list<std::size_t> rows, std::initializer_list<std::size_t> loose) {
  // Written before any generator starts, so the anchor they link to already holds the comet's
  // first position.
  pool.anchors[std::int32_t(c.anchor)] = c.position;
  bool first = true;
  for (const std::size_t r : rows) {
    const auto id = start_row(cx, t, r, c.position, c.anchor);
    // A row that is not in the table is skipped without using up the main role, which then passes
    // to the next row that exists.
    if (!id) continue;
    if (first) {
      c.main_flag = 1;
      c.main = *id;
    } else {
      c.started.push_back(*id);
    }
    first = false;
  }
  // These never become the main generator, even when none of the rows above could start.
  for (const std::size_t r : loose)
    if (const auto id = start_row(cx, t, r, c.position, c.anchor)) c.started.push_back(*id);
  s.comets.push_back(std::move(c));
}

ModelRecord model(std::uint16_t kind, const SceneClip& clip, const ps2f::Mat4& m) { return {kind, clip.time, m, clip.alpha}; }

const ps2f::Vec4 kUnit{ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};

// Without clip info the ring never counts as done, so state 1 does not move on.
void advance_ring(StaffRollScene& s) {
  if (!s.ring_info) {
    s.ring_done = false;
    return;
  }
  s.ring_done = advance_clip(s.ring_clip, *s.ring_info);
  // Restarting the count here lets step_particles, later in the same frame, see a finished ring at
  // frame 0 and launch its comet exactly once.
  if (s.ring_done) s.phase_frame = 0;
}

// The end-of-clip result is dropped because the book's stages are timed by comparing its clip time
// with fixed limits.
void advance_book(StaffRollScene& s) {
  if (s.book_info) (void)advance_clip(s.book_clip, *s.book_info);
}

// 1 to 4: the line tables, the fades and the pages.
void step_pages(StaffRollScene& s, SceneFrame& out) {
  if (s.mode == 1) {
    // The row that ends the credits scrolls with them, as the last one moved.
    for (const auto& a : s.active) {
      StfRollLine& l = line_at(s, a);
      l.y = ps2f::add(l.y, s.scroll);
      if (!l.text) break;
    }
  }
  if (s.mode == 0 || (s.mode == 2 && s.page_delay == 0)) {
    // With a step of 0.025 a fade takes about 40 frames. The clamp ends it on exactly 1 or 0, the
    // values the hold and the page change below test for.
    if (!ps2f::lt(ps2f::kOne, s.alpha)) s.alpha = unit_range(ps2f::add(s.alpha, s.fade_step));
  }
  if (s.mode == 0 || s.mode == 2) {
    // While the delay runs nothing is drawn and the hold does not count.
    if (s.page_delay != 0) {
      --s.page_delay;
      return;
    }
    out.draws.push_back(LogoRecord{s.alpha, s.logo});
  } else if (s.mode == 1) {
    bool to_end_pages = false, replace = false;
    for (std::size_t k = 0; k < s.active.size(); ++k) {
      const StfRollLine& l = line_at(s, s.active[k]);
      if (l.text) {
        out.draws.push_back(LineRecord{l.x, l.y, k, *l.text});
        // The line has scrolled more than one gap above the top. Its record has already been
        // pushed, so it is still drawn in the frame that retires it.
        if (ps2f::lt(l.y, ps2f::from_i32(-s.line_gap))) replace = true;
      } else if (ps2f::lt(l.y, 0)) {
        // The textless closing row has reached the top, so the credits are over.
        to_end_pages = true;
      }
    }
    if (replace) {
      ++s.line_counter;
      // Once the closing row is queued nothing more is erased or added, and the remaining lines
      // simply scroll out until that row passes 0.
      if (!s.lines_ended) s.active.erase(s.active.begin());
      add_line(s, std::size_t(s.line_counter), 0);
    }
    if (to_end_pages) {
      s.mode = 2;
      s.line_counter = 0;
      // Must be cleared before add_line below, which returns at once while the flag is set, and
      // the end pages would then have no row.
      s.lines_ended = false;
      s.fade_step = kFade;
      s.alpha = 0;
      s.countdown = 240;
      s.active.clear();
      add_line(s, 0, 1);
    }
    return;
  }
  // 4. The page's hold and fade-out.
  if (s.mode != 0 && s.mode != 2) return;
  // Counts only at full alpha, so the 240 frames are pure hold. Reaching 0 flips the step, and the
  // fade-out starts on the next frame.
  if (s.countdown > 0 && s.alpha == ps2f::kOne) {
    if (--s.countdown == 0) s.fade_step = ps2f::neg(s.fade_step);
  }
  // Alpha is also 0 before a page fades in, but its countdown is still 240 then; only a page that
  // was held and faded out has both at zero.
  if (s.countdown != 0 || s.alpha != 0) return;
  if (s.mode == 0) {
    out.events.push_back({0, 2, {}, {}});
    s.phase_frame = 0;
    s.mode = 1;
    s.state = 1;
    s.fade_step = kFade;
    s.alpha = 0;
    s.countdown = 240;
    s.end_countdown = 480;
    // Equal counts keep the launcher in step idle and satisfy the test by which step_state leaves
    // state 1.
    s.comets_launched = s.comets_max = 1;
    s.logo = Logo::kSecond;
    return;
  }
  s.fade_step = ps2f::neg(s.fade_step);
  ++s.line_counter;
  s.alpha = 0;
  s.countdown = 240;
  // The next page stays hidden for 180 frames before its fade-in starts.
  s.page_delay = 180;
  if (!s.lines_ended) s.active.clear();
  add_line(s, std::size_t(s.line_counter), 1);
  s.logo = Logo::kWebAddress;
  // The row just queued had no text, or the table ran out, so no further page follows. Mode 3
  // makes step_pages do nothing from here on.
  if (s.lines_ended) {
    s.mode = 3;
    s.comet_timer = 300;
  }
}

// 5 and 6: the ring's and the book's alpha, motion and records.
void step_models(StaffRollScene& s, SceneFrame& out) {
  // Starts the frame after the ring finishes, because phase_frame was set back to 0 on the
  // finishing frame.
  if (s.state == 1 && s.ring_done && s.phase_frame > 0) s.ring_clip.alpha = ps2f::sub(s.ring_clip.alpha, kHundredth);
  // Zeroed on the first frame of state 3, then raised by 0.002 a frame. It is not clamped, and
  // step_state needs it to pass 1, which takes about 500 frames.
  if (s.state == 3)
    s.book_clip.alpha = s.phase_frame == 0 ? 0 : ps2f::add(s.book_clip.alpha, kTwoThousandth);
  switch (s.state) {
    case 1:
      if (!s.ring_done) {
        // From the starting height of -50 the ring moves 0.05 a frame until it reaches -180, about
        // 2600 frames later.
        if (ps2f::lt(ps2f::abs(s.place.y), kRingReach)) s.place.y = ps2f::sub(s.place.y, kTwentieth);
        s.place.z = ps2f::sub(s.place.z, kRingSink);
        s.turn.x = wrap_pi(ps2f::add(s.turn.x, kTwoThousandth));
        // Clip time counts in 256ths of a frame. From frame 720 on the ring plays at 144/256 of a
        // frame per step instead of the 25/256 set in start.
        if (s.ring_clip.time >= 720u * 256u) s.ring_clip.speed = 144;
        s.turn.z = s.turn.x;
        advance_ring(s);
      } else {
        s.turn.x = ps2f::add(s.turn.x, kTwoThousandth);
        s.turn.z = s.turn.x;
      }
      out.draws.push_back(model(kRing, s.ring_clip, ps2f::Mat4::from_srt_xyz(s.place, s.turn, kUnit)));
      break;
    case 3:
      // The book begins its turn at about frame 400 of the state, when alpha reaches 0.8. The
      // angle starts at 1 and is stopped at 0 so that it does not swing past.
      if (!ps2f::lt(s.book_clip.alpha, kEightTenths)) {
        s.turn.x = ps2f::sub(s.turn.x, kBookTurn);
        if (ps2f::lt(s.turn.x, 0)) s.turn.x = 0;
      }
      if (s.book_wait < 300) {
        // The first 300 frames hold the clip still. After that it advances while its time is below
        // frame 341 (0x15500), and step_state can move on from frame 339.
        ++s.book_wait;
      } else if (s.book_clip.time <= 0x154FFu) {
        advance_book(s);
      }
      out.draws.push_back(model(kBook, s.book_clip, ps2f::Mat4::from_srt_zyx(s.place, s.turn, kUnit)));
      break;
    case 4:
      out.draws.push_back(model(kBook, s.book_clip, ps2f::Mat4::from_srt_zyx(s.place, s.turn, kUnit)));
      // Lets step_state leave state 4 only after the book has been drawn in it.
      s.book_drawn = true;
      break;
    case 5:
      s.turn.y = wrap_pi(ps2f::sub(s.turn.y, kBookSpin));
      s.turn.x = ps2f::add(s.turn.x, kBookTurn);
      if (ps2f::lt(kHalfPi, s.turn.x)) s.turn.x = kHalfPi;
      advance_book(s);
      // Uses the position step_comets stored at the end of the previous frame, since the comets
      // move after the models are drawn.
      out.draws.push_back(model(kBook, s.book_clip, ps2f::Mat4::from_srt_zyx(s.followed_pos, s.turn, kUnit)));
      break;
    default: break;
  }
}

// Stops at the limit instead of running on. The limit of 31 is just enough for the test above 30
// in state 4, and it keeps the one-time starts at low counts from coming round again.
void count_phase(StaffRollScene& s, std::int32_t up_to) {
  if (s.phase_frame < up_to) ++s.phase_frame;
}

// 7: the particles of the model scene.
void step_particles(StaffRollScene& s, Elements& pool, EffectCx& cx, const StfRollTables& t) {
  switch (s.state) {
    case 1:
      if (!s.ring_done) {
        // The state's first frame only counts, so both generators start on the second one.
        if (s.phase_frame == 1) {
          if (const auto id = start_row(cx, t, 0, pt(0, 0, -200))) s.glow0 = {1, *id};
          if (const auto id = start_row(cx, t, 1, pt(0, 0, -200))) s.glow1 = {1, *id};
        }
      } else if (s.phase_frame == 0) {
        // The drawn speed is replaced, but spawn_comet still uses its random numbers, so the
        // sequence of draws does not depend on the override.
        Comet c = spawn_comet(s, cx.host, t, 1);
        c.speed = kTwoThousandth;
        c.own_main = 1;
        launch(s, pool, cx, t, std::move(c), {5, 4}, {2, 3});
      }
      count_phase(s, 31);
      break;
    case 3:
      if (s.phase_frame == 0) {
        (void)start_row(cx, t, 6, s.place);
        (void)start_row(cx, t, 7, ps2f::Vec4{s.place.x, ps2f::sub(s.place.y, f(20)), s.place.z, ps2f::kOne});
      }
      if (s.phase_frame == 2) {
        Comet c = spawn_comet(s, cx.host, t, 2);
        c.speed = f(0.005f);
        // The wait at the end of the path runs until linger reaches 90, so starting at -60 gives
        // this comet 150 counts.
        c.linger = -60;
        c.own_main = 1;
        launch(s, pool, cx, t, std::move(c), {5, 4}, {});
      }
      count_phase(s, 31);
      break;
    case 4:
      if (s.phase_frame == 0) {
        Comet c = spawn_comet(s, cx.host, t, 3);
        c.speed = f(0.004f);
        c.own_main = 1;
        s.follow = 1;
        // Anchor and position are copied out before the comet is moved into launch; afterwards
        // they could no longer be read from c.
        s.follow_anchor = c.anchor;
        s.followed_pos = c.position;
        launch(s, pool, cx, t, std::move(c), {8}, {});
      }
      count_phase(s, 31);
      break;
    default: break;
  }
}

// 8: the model scene's changes of state.
void step_state(StaffRollScene& s, EffectCx& cx, SceneFrame& out) {
  switch (s.state) {
    case 1:
      // The comet is launched earlier in the frame in which the ring finishes, so the list is not
      // empty then and the state waits for that comet to end.
      if (s.phase_frame > 0 && s.ring_done && s.comets_launched == s.comets_max && all_done(s)) {
        for (Comet& c : s.comets) finish_comet(cx, c);
        s.comets.clear();
        s.phase_frame = 0;
        s.state = 2;
      }
      break;
    case 2:
      if (all_done(s)) {
        if (s.glow0.first) set_state(cx, s.glow0.second, particle::state::kFinishing);
        if (s.glow1.first) set_state(cx, s.glow1.second, particle::state::kFinishing);
        // The ring left the shared place far down; the book uses the same place and turn, so both
        // are set up before state 3 draws with them.
        s.place.y = 0;
        s.state = 3;
        s.phase_frame = 0;
        s.turn = {ps2f::kOne, 0, 0, ps2f::kOne};
      }
      break;
    case 3:
      // All three must hold: the comet is gone, the clip has reached frame 339 (86784 / 256) and
      // the fade has passed 1.
      if (all_done(s) && s.book_clip.time >= 86784u && ps2f::lt(ps2f::kOne, s.book_clip.alpha)) {
        s.state = 4;
        s.phase_frame = 0;
        s.turn = {0, 0, 0, ps2f::kOne};
      }
      break;
    case 4:
      if (s.phase_frame > 30 && s.book_drawn) {
        s.state = 5;
        s.phase_frame = 0;
        s.turn = {0, 0, 0, ps2f::kOne};
      }
      break;
    case 5:
      // The order of the tests matters: the countdown from 480 falls only when no comet is left
      // and the end has not been announced. The done flag keeps the event from being raised twice.
      if (all_done(s) && !s.done && --s.end_countdown < 1) {
        out.events.push_back({1, 0, {}, {}});
        s.done = true;
      }
      break;
    default: break;
  }
}

// 10: the comets along their splines.
void step_comets(StaffRollScene& s, Elements& pool, EffectCx& cx) {
  for (Comet& c : s.comets) {
    // A delayed comet neither moves nor touches its anchor.
    if (c.delay != 0) {
      --c.delay;
      continue;
    }
    // Each of the three segments runs t from 0 until it passes 1; the excess is dropped. At a
    // speed of 0.005 a segment takes about 200 frames.
    if (c.segment <= 2 && ps2f::lt(ps2f::kOne, c.t)) {
      c.t = 0;
      ++c.segment;
    }
    const auto& p = c.path;
    switch (c.segment) {
      // Doubling the first point here and the last one in segment 2 makes the curve start at p[0]
      // and end at p[3], passing through both points between.
      case 0: c.position = spline_point(c.t, {p[0], p[0], p[1], p[2]}); break;
      case 1: c.position = spline_point(c.t, {p[0], p[1], p[2], p[3]}); break;
      case 2: c.position = spline_point(c.t, {p[1], p[2], p[3], p[3]}); break;
      case 3:
        // Generators are told to end once the path is over, while the comet itself stays in the
        // list through its linger count.
        finish_comet(cx, c);
        c.segment = 4;
        break;
      default:
        if (c.linger >= 90) c.done = 1;
        ++c.linger;
        break;
    }
    c.t = ps2f::add(c.t, c.speed);
    pool.anchors[std::int32_t(c.anchor)] = c.position;
    // Keeps the followed position current for the book, and it stays at the last value once the
    // comet is removed.
    if (s.follow && s.follow_anchor == c.anchor) s.followed_pos = c.position;
  }
  for (Comet& c : s.comets)
    if (c.done) finish_comet(cx, c);
  // Removal waits until the loops are over, since erasing inside them would invalidate the
  // iteration.
  std::erase_if(s.comets, [](const Comet& c) { return c.done != 0; });
}

// A drawn coordinate: an entry of the range table times a signed fraction.
std::uint32_t drawn(EffectHost& host, const std::vector<std::uint32_t>& table) {
  // Both numbers are taken before the table is checked, so a short table does not shift later
  // draws.
  const auto r = std::int32_t(host.battle_random());
  const auto r2 = std::int32_t(host.battle_random());
  // Taking the remainder first keeps abs within range: the lowest 32-bit value gives -2 and so
  // index 2, whereas its own absolute value would overflow.
  const auto index = std::size_t(std::abs(r % 6));
  if (index >= table.size()) return 0;
  // The fraction lies from -1 up to just below 1. An entry of 100 with r2 = 1073741824 gives 50.
  return f(float(double(real(table[index])) * (double(r2) / 2147483648.0)));
}

}  // namespace

// Decodes the generator and force-field rows once and turns each float into its bit pattern, so
// the scene code can work in ps2f throughout.
StfRollTables tables_from(const StfRoll& g) {
  StfRollTables t;
  for (std::size_t n = 0; n < g.gens.size(); ++n) t.gens.push_back(particle::generator_row(g.gens, g.gens_va, n));
  t.gens_va = g.gens_va;
  t.ffs = particle::force_fields(g.ffs, g.ffs_va);
  t.ffs_va = g.ffs_va;
  const auto floats = [](const std::vector<float>& v) {
    std::vector<std::uint32_t> out;
    for (const float x : v) out.push_back(f(x));
    return out;
  };
  t.rand_x = floats(g.rand_x);
  t.rand_y = floats(g.rand_y);
  t.rand_y2 = floats(g.rand_y2);
  // A row without text keeps an empty optional, the mark that add_line and step_pages read as the
  // end of a table.
  const auto lines = [](const std::vector<::tovel::StfRollLine>& rows) {
    std::vector<StfRollLine> out;
    for (const auto& r : rows)
      out.push_back({r.text ? std::optional<std::string>(std::string(*r.text)) : std::nullopt, f(r.x), f(r.y)});
    return out;
  };
  t.lines = lines(g.lines);
  t.end_lines = lines(g.end_lines);
  return t;
}

// Fails with a message before any scene is returned. Missing clips are accepted and only recorded
// as not present.
std::expected<Started, std::string> start(const StfRollTables& t, std::optional<ClipInfo> ring,
                                          std::optional<ClipInfo> book) {
  const auto ends = [](const std::vector<StfRollLine>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const StfRollLine& l) { return !l.text; });
  };
  if (t.lines.size() < 16)
    return std::unexpected(fmt::format("the staff roll's tables: lines holds {} rows, want 16", t.lines.size()));
  // Mode 1 switches to the end pages only when a textless row scrolls past the top, so credits
  // without one would never finish.
  if (!ends(t.lines)) return std::unexpected(std::string("the staff roll's tables: lines has no row that ends it"));
  if (!ends(t.end_lines))
    return std::unexpected(std::string("the staff roll's tables: end_lines has no row that ends it"));
  Started out;
  StaffRollScene& s = out.scene;
  // 1. The tables and the clips.
  s.tables = {t.lines, t.end_lines};
  s.ring_info = ring;
  s.book_info = book;
  s.ring_clip.present = ring.has_value();
  s.book_clip.present = book.has_value();
  s.ring_clip.speed = 25;
  // 2, 3. Places and pacing.
  s.place = pt(0, -50, 75);
  s.turn = s.followed_pos = s.start_point0 = {0, 0, 0, ps2f::kOne};
  s.start_point1 = pt(0, -350, 0);
  s.scroll = kScroll;
  s.countdown = 240;
  s.fade_step = kFade;
  // 4. The first sixteen credit lines.
  for (std::size_t n = 0; n < 16; ++n) {
    add_line(s, n, 0);
    // Ends at 15, so the first line to scroll out is replaced by row 16.
    s.line_counter = n;
  }
  // 5, 6.
  out.events.push_back({2, 0, s.start_point1, s.start_point0});
  s.logo = Logo::kFirst;
  return out;
}

// Table 0 holds the credits and table 1 the end pages. Does nothing once the current table has
// ended, so callers may go on asking.
void add_line(StaffRollScene& s, std::size_t n, std::uint8_t table) {
  if (s.lines_ended) return;
  auto& lines = s.tables[table];
  if (n >= lines.size()) {
    // A table that ran out ends the roll of lines as its closing row would.
    s.lines_ended = true;
    return;
  }
  StfRollLine& l = lines[n];
  // The closing row is still queued below, because its y is what tells step_pages that the credits
  // have scrolled out.
  if (!l.text) s.lines_ended = true;
  // The first line enters at 400; each later one sits both gaps below the last active line,
  // wherever that has scrolled to.
  l.y = s.active.empty() ? kFourHundred
                         : ps2f::add(ps2f::from_i32(s.line_gap + s.line_gap2), line_at(s, s.active.back()).y);
  s.active.emplace_back(n, table);
}

// The order carries data within a frame: step_models decides ring_done, step_particles acts on it,
// and step_state sees the comets just launched. The comets move last, so a new one takes its first
// move in the frame of its launch.
SceneFrame step(StaffRollScene& s, Elements& pool, EffectCx& cx, const StfRollTables& t) {
  SceneFrame out;
  step_pages(s, out);
  step_models(s, out);
  step_particles(s, pool, cx, t);
  step_state(s, cx, out);
  // 9. The launcher of the last mode, idle with the credits' one comet.
  if (s.mode == 3 && s.state == 1 && s.comets_launched < s.comets_max) {
    if (++s.comet_timer > 249) {
      Comet c = spawn_comet(s, cx.host, t, 0);
      c.own_main = 1;
      c.finish_mode = 1;
      launch(s, pool, cx, t, std::move(c), {4}, {});
      s.comet_timer = 0;
      ++s.comets_launched;
    }
  }
  step_comets(s, pool, cx);
  return out;
}

Comet spawn_comet(StaffRollScene& s, EffectHost& host, const StfRollTables& t, std::uint32_t kind) {
  ++s.comet_serial;
  // Drawn ahead of the coordinates for every kind; changing the order would give different paths
  // from the same random sequence.
  const auto r0 = std::int32_t(host.battle_random());
  Comet c;
  const auto& ys = kind == 1 ? t.rand_y2 : t.rand_y;
  const auto one = [](std::uint32_t x, std::uint32_t y, float z) { return ps2f::Vec4{x, y, f(z), ps2f::kOne}; };
  if (kind == 1) {
    // Separate declarations fix the order x then y. As arguments of one call the two draws could
    // be evaluated in either order.
    const std::uint32_t x1 = drawn(host, t.rand_x), y1 = drawn(host, ys);
    const std::uint32_t x2 = drawn(host, t.rand_x), y2 = drawn(host, ys);
    c.path = {pt(0, 0, -60), one(x1, y1, 30), one(x2, y2, 120), pt(0, 0, 210)};
  } else if (kind == 0 || kind == 2) {
    const std::uint32_t x1 = drawn(host, t.rand_x), y1 = drawn(host, ys);
    const std::uint32_t x2 = drawn(host, t.rand_x), y2 = drawn(host, ys);
    const std::uint32_t x3 = drawn(host, t.rand_x), y3 = drawn(host, ys);
    c.path = kind == 0 ? std::array{one(x1, y1, 130), one(x2, y2, 40), one(x3, y3, -50), pt(0, 0, -140)}
                       : std::array{one(x1, y1, 200), one(x2, y2, 120), one(x3, y3, 60), pt(0, -60, -15)};
  } else {
    // Kind 3 draws no coordinates: it leaves from the scene's place and ends at fixed points.
    c.path = {s.place, ps2f::Vec4{s.place.x, s.place.y, ps2f::sub(s.place.z, f(40)), ps2f::kOne}, pt(0, 0, -45),
              pt(0, 0, 420)};
  }
  c.position = c.path[0];
  // Serial 3 gives 0x53540003. Keys stay distinct while the serial fits in the low 16 bits.
  c.anchor = kCometAnchor | std::uint32_t(s.comet_serial);
  const std::uint32_t drawn_speed = f(float(double(r0) / 2147483648.0 * 0.0045));
  const bool tiny = (drawn_speed & 0x7F800000u) == 0;
  // The result lies between 0.003 and 0.0045. With r0 = 1073741824 the product is 0.00225 and is
  // raised to 0.003; a zero exponent field is caught by the tiny test.
  c.speed = tiny || ps2f::lt(ps2f::abs(drawn_speed), kMinSpeed) ? kMinSpeed : ps2f::abs(drawn_speed);
  return c;
}

// Mode 0 lets the generators finish, mode 1 kills them, and a higher mode leaves them running and
// only forgets the started ones. A second call is harmless to the list, which is empty by then,
// and sets only the main generator again.
void finish_comet(EffectCx& cx, Comet& c) {
  if (c.finish_mode > 1) {
    c.started.clear();
    return;
  }
  const std::uint8_t state = c.finish_mode == 0 ? particle::state::kFinishing : particle::state::kKilled;
  if (c.main_flag == 1) set_state(cx, c.main, state);
  for (const std::int32_t id : c.started) set_state(cx, id, state);
  c.started.clear();
}

// Catmull-Rom curve from p[1] to p[2], with the outer points shaping the ends. At t = 0.5 the
// weights are -0.0625, 0.5625, 0.5625 and -0.0625; at 0 and 1 only p[1] or p[2] counts.
ps2f::Vec4 spline_point(std::uint32_t t, const std::array<ps2f::Vec4, 4>& p) {
  using namespace ps2f;
  const std::uint32_t t2 = mul(t, t), t3 = mul(t2, t);
  const std::uint32_t half = 0x3F000000u, one_half = 0x3FC00000u, two_half = 0x40200000u, two = 0x40000000u;
  const std::uint32_t w0 = sub(add(mul(neg(half), t3), t2), mul(half, t));
  const std::uint32_t w1 = add(sub(mul(one_half, t3), mul(two_half, t2)), kOne);
  const std::uint32_t w2 = add(add(mul(neg(one_half), t3), mul(two, t2)), mul(half, t));
  const std::uint32_t w3 = sub(mul(half, t3), mul(half, t2));
  Mat4 m;
  m.rows = {p[0], p[1], p[2], p[3]};
  Vec4 out = Mat4::apply(m, {w0, w1, w2, w3});
  // The weighted sum also covers w, so it is set back to exactly one.
  out.w = kOne;
  return out;
}

// Returns true when a clip ends. With 10 frames the last time is 2304: from 2200 at speed 144 the
// sum 2344 is cut to 2304, and a clip that does not loop reports its end. A frame count of 0 is
// treated as 1.
bool advance_clip(SceneClip& c, const ClipInfo& info) {
  const std::uint32_t last = (std::max<std::uint32_t>(info.frames, 1) - 1) * 256u;
  const std::uint32_t sum = c.time + c.speed;
  const std::uint32_t next = std::min(sum, last);
  // No whole frame was crossed. A clip resting on its last frame keeps reporting the end here, and
  // so does a one-frame clip, even a looping one, at any speed above 0.
  if ((next >> 8) == (c.time >> 8)) {
    c.time = next;
    return sum > last;
  }
  if ((next >> 8) < (last >> 8)) {
    c.time = next;
    return false;
  }
  // A looping clip restarts at 0 as soon as it would enter its last frame, and the excess time is
  // dropped.
  if (info.loops) {
    c.time = 0;
    return false;
  }
  c.time = next;
  return true;
}

}  // namespace tovel::effect::stfroll
