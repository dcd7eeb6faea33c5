// The desktop's picture: its players, the icon cursor, the slides between icons, the
// new-item marker, the pages and the opening.
#include "tovel/desktop/desktop_shell.h"

#include <fmt/format.h>

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/mail.h"

namespace tovel::desktop {
namespace {

namespace p = shell_player;

constexpr std::uint32_t kSlideSpeed = 768;  // 3.0 in 8.8 fixed point
constexpr std::uint32_t kUpOrRight = 0x3000, kDownOrLeft = 0xC000, kStart = 0x0800, kSelect = 0x0100;
// Lock-mask ids: icon c is id c and, for the second set of the event scripts, c + 19.
constexpr std::uint32_t kSecondIconIds = 19;
constexpr std::int32_t kMarkerPause = 126;
constexpr std::uint32_t kFourPi = 0x41490FDB, kPi = 0x40490FDB, kTwoPi = 0x40C90FDB;
// The opening's cue sounds when its clock stands on frame 60.
constexpr std::uint32_t kCueFrom = 15360, kCueTo = 15615;

constexpr std::array<std::string_view, p::kCount> kLabels = {
    "camera", "back0",  "tunnel", "wave",   "rainbow", "roll1",  "roll2",  "roll3", "roll4",  "roll5",  "roll6",
    "sele1",  "sele2",  "sele3",  "sele4",  "sele5",   "sele6",  "page_in", "page_out", "caption", "logo", "opening",
    "mail",   "photo",  "news",   "access", "audio",   "data",   "sel60",  "sel61", "sel62",  "new",    "back1",
    "wallpaper"};

// The four slide tables; index i names the animation with digit i + 1.
enum class Table : std::uint8_t { RightIn, LeftIn, RightOut, LeftOut };
// Where the outgoing page is drawn: after the incoming one (17 then 18), after it only
// once the confirm button is ready, or before it.
enum class Order : std::uint8_t { Plain, AfterWhenReady, Before };

struct Half {
  bool slides = false;
  Table in = Table::RightIn;
  std::uint8_t in_index = 0;
  bool has_out = false;
  Table out = Table::LeftOut;
  std::uint8_t out_index = 0;
  std::int8_t end_cursor = -1;  // the cursor's value once the slide ends; -1 keeps it
  std::uint8_t caption = 0;
  Order order = Order::Plain;
};

struct Row {
  Half next, previous;
  std::uint8_t logo = 0;
};

constexpr Half in_only(Table in, std::uint8_t i, std::uint8_t caption) { return {true, in, i, false, {}, 0, -1, caption}; }
constexpr Half in_out(Table in, std::uint8_t i, Table out, std::uint8_t o, std::uint8_t caption,
                      Order order = Order::Plain, std::int8_t end = -1) {
  return {true, in, i, true, out, o, end, caption, order};
}

using enum Table;
constexpr std::array<Row, 8> kSlides = {{
    {in_only(RightIn, 0, 0), in_out(LeftIn, 0, RightOut, 1, 0, Order::Before), 0},
    {in_out(RightIn, 1, LeftOut, 0, 1, Order::AfterWhenReady), in_out(LeftIn, 1, RightOut, 2, 1), 1},
    {in_out(RightIn, 2, LeftOut, 1, 2), in_out(LeftIn, 2, RightOut, 3, 2), 2},
    {in_out(RightIn, 3, LeftOut, 2, 3), in_out(LeftIn, 3, RightOut, 4, 3), 3},
    {in_out(RightIn, 4, LeftOut, 3, 4), in_out(LeftIn, 4, RightOut, 5, 4), 4},
    {in_out(RightIn, 5, LeftOut, 4, 5), in_out(LeftIn, 4, RightOut, 5, 5), 5},
    {in_out(RightIn, 0, LeftOut, 5, 0, Order::Plain, 0), Half{}, 0},
    {Half{}, in_out(LeftIn, 5, RightOut, 0, 5, Order::Plain, 5), 5},
}};

std::string table_name(Table t, std::uint8_t i) {
  constexpr std::array<std::string_view, 4> kStems = {"ANM_xddr_in", "ANM_xddl_in", "ANM_xddr_ou", "ANM_xddl_ou"};
  return fmt::format("{}{}", kStems[static_cast<std::size_t>(t)], i + 1);
}

bool positive_normal(std::uint32_t bits) { return !(bits & 0x80000000u) && ps2f::detail::exponent(bits) != 0; }

// The marker's brightness in its pause: a triangle of the countdown.
std::uint32_t pause_brightness(std::int32_t countdown) {
  const std::int32_t rising = 256 - 2 * countdown;
  const std::int32_t t = rising >= 128 ? 2 * countdown : rising;
  return std::uint32_t(255 - t);
}

// Where a marker stands beside its icon: the mail icon's at y 8300, the news icon's 5300.
ps2f::Vec4 marker_at(float y) {
  return {std::bit_cast<std::uint32_t>(-13500.0f), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(90000.0f),
          ps2f::kOne};
}

}  // namespace

DataResult<DesktopShell> DesktopShell::make(DesktopAssets& files, const WallEntry& wallpaper) {
  DesktopShell s;
  s.desk = files.desk;
  for (std::size_t i = 0; i < p::kCount; ++i) s.players[i] = AnimPlayer::new_with(std::string(kLabels[i]));
  // 1. The camera and the background, the camera and the still background stepped once.
  s.rebind(p::kCamera, "ANM_xddcamer");
  s.rebind(p::kBackground, "ANM_xddback0");
  s.rebind(p::kTunnel, "ANM_xddtunne");
  s.rebind(p::kWave, "ANM_xddwave0");
  s.rebind(p::kRainbow, "ANM_xddrainb");
  s.players[p::kCamera].step();
  s.players[p::kBackground].step();
  // 2. The icons, out of and under the cursor.
  for (std::size_t k = 0; k < 6; ++k) {
    s.rebind(p::kIcon + k, fmt::format("ANM_xddroll{}", k + 1));
    s.rebind(p::kIconSelected + k, fmt::format("ANM_xddsele{}", k + 1));
  }
  // 3. The wallpaper: its file is the one thing here that may fail.
  if (auto set = s.set_wallpaper(files, wallpaper); !set) return std::unexpected(set.error());
  // 4. The rest, the marker and the plain bar stepped once.
  s.rebind(p::kMarker, "ANM_xddnew0");
  s.rebind(p::kPlainBar, "ANM_xddback1");
  s.players[p::kMarker].step();
  s.players[p::kPlainBar].step();
  s.rebind(p::kPageIn, "ANM_xddr_in1");
  s.rebind(p::kPageOut, "ANM_xddl_ou1");
  s.rebind(p::kCaption, "ANM_xddfade1");
  s.rebind(p::kLogo, "ANM_xddlogo1");
  s.rebind(p::kOpening, "ANM_xddesk01");
  s.rebind(p::kMailPage, "ANM_xddpage2");
  s.rebind(p::kPhoto, "ANM_xddphot0");
  s.page3_name = fmt::format("ANM_xddpage3_{}", (files.volume & 3) + 1);
  s.rebind(p::kNewsPage, s.page3_name);
  s.rebind(p::kAccessPage, "ANM_xddpage4");
  s.rebind(p::kAudioPage, "ANM_xddpage5");
  s.rebind(p::kDataPage, "ANM_xddpage6");
  for (std::size_t k = 0; k < 3; ++k) s.rebind(p::kSelect + k, fmt::format("ANM_xddsel6{}", k));
  return s;
}

DataResult<void> DesktopShell::set_wallpaper(DesktopAssets& files, const WallEntry& wallpaper) {
  auto file = files.qrs_file(std::string_view(reinterpret_cast<const char*>(wallpaper.file.data()), wallpaper.file.size()));
  if (!file) return std::unexpected(file.error());
  AnimPlayer& w = players[p::kWallpaper];
  w.bind(*file, std::string_view(reinterpret_cast<const char*>(wallpaper.animation.data()), wallpaper.animation.size()));
  w.step();
  return {};
}

void DesktopShell::reset_cursor() {
  cursor = 1, picked = -1, input_enabled = 0;
  direction = 1, moved = 1;
}

void DesktopShell::rebind(std::size_t player, std::string_view name) { players[player].bind(desk, name); }

void DesktopShell::slide_speeds() {
  for (std::size_t i : {p::kPageIn, p::kPageOut, p::kCaption}) players[i].speed = kSlideSpeed;
}

void DesktopShell::input(SaveContext& ctx, std::uint32_t pressed, std::vector<MenuCode>& codes) {
  if (input_enabled != 1) return;
  if (picked < 0) {
    if (pressed & kUpOrRight) {
      codes.push_back({.code = kCodeSound, .a = kSoundCursorMove});
      plain = 0, direction = 0;
      if (--cursor == -1) cursor = 7;
      moved = 1, input_enabled = 0;
    } else if (pressed & kDownOrLeft) {
      codes.push_back({.code = kCodeSound, .a = kSoundCursorMove});
      plain = 0, direction = 1;
      if (++cursor > 5) cursor = 6;
      moved = 1, input_enabled = 0;
    } else if (confirm_ready && !(pressed & kStart) && (pressed & confirm_mask(ctx))) {
      const std::int32_t c = cursor;
      // The event scripts learn which element the player tried first, refused or not.
      if (ctx.trigger_id() < 0) ctx.set_trigger_id(static_cast<std::int16_t>(c));
      const std::uint64_t mask = ctx.lock_mask();
      const bool locked = c >= 0 && c < 64 && ((mask >> c) & 1u || (c + kSecondIconIds < 64 && (mask >> (c + kSecondIconIds)) & 1u));
      if (!locked) {
        plain = 0, notice_kind = 0, picked = c;
        if (c == 0) codes.push_back({.code = kCodeMenuPermission, .flag = 0});
      }
    }
  }
  if (pressed & kSelect) plain = plain == 1 ? 0 : 1;
}

bool DesktopShell::slide(Layers& layers) {
  // 1. Outside the table: nothing drawn, never finished.
  if (cursor < 0 || cursor >= std::int32_t(kSlides.size())) {
    slide_speeds();
    return false;
  }
  const Row& row = kSlides[std::size_t(cursor)];
  // 2. The logo of the row.
  if (moved) rebind(p::kLogo, fmt::format("ANM_xddlogo{}", row.logo + 1));
  players[p::kLogo].step();
  players[p::kLogo].draw(layers);
  // 3. A direction the row does not slide to.
  const Half& h = direction ? row.next : row.previous;
  if (!h.slides) {
    slide_speeds();
    return false;
  }
  // 4. A move rebinds the caption and the pages.
  if (moved) {
    rebind(p::kCaption, fmt::format("ANM_xddfade{}", h.caption + 1));
    rebind(p::kPageIn, table_name(h.in, h.in_index));
    if (h.has_out) rebind(p::kPageOut, table_name(h.out, h.out_index));
    moved = 0;
  }
  // 5. One step of each; the plain background shows no pages.
  const bool in_end = players[p::kPageIn].step() != 0;
  const bool out_end = h.has_out ? players[p::kPageOut].step() != 0 : true;
  const bool caption_end = players[p::kCaption].step() != 0;
  if (plain == 1) return true;
  // 6. The pages in their order.
  AnimPlayer& in = players[p::kPageIn];
  AnimPlayer& out = players[p::kPageOut];
  if (!h.has_out) {
    in.draw(layers);
  } else if (h.order == Order::AfterWhenReady) {
    in.draw(layers);
    if (confirm_ready) out.draw(layers);
  } else if (h.order == Order::Before) {
    out.draw(layers);
    in.draw(layers);
  } else {
    in.draw(layers);
    out.draw(layers);
  }
  // 7. Finished once every stepped player has reached its end.
  if (in_end && out_end && caption_end) {
    if (h.end_cursor >= 0) cursor = h.end_cursor;
    confirm_ready = 1;
    return true;
  }
  slide_speeds();
  return false;
}

void DesktopShell::camera_step(Layers& layers) { layers.set_camera(players[p::kCamera].camera); }

void DesktopShell::draw(Layers& layers, bool mail, bool news) {
  camera_step(layers);
  players[p::kWallpaper].draw(layers);
  draw_markers(layers, mail, news);
  if (plain == 1) {
    players[p::kPlainBar].draw(layers);
  } else {
    players[p::kBackground].draw(layers);
    constexpr std::array<std::pair<std::size_t, std::string_view>, 3> kLooped = {
        {{p::kTunnel, "ANM_xddtunne"}, {p::kWave, "ANM_xddwave0"}, {p::kRainbow, "ANM_xddrainb"}}};
    for (const auto& [i, name] : kLooped) {
      if (players[i].step()) rebind(i, name);
      players[i].draw(layers);
    }
    players[p::kCaption].draw(layers);
  }
  for (std::size_t k = 0; k < 6; ++k) {
    players[p::kIcon + k].step();
    players[p::kIconSelected + k].step();
    // Past either end of the column the icon at that end counts as under the cursor.
    const bool under = std::int32_t(k) == cursor || (k == 0 && cursor == 6) || (k == 5 && cursor == 7);
    players[(under ? p::kIconSelected : p::kIcon) + k].draw(layers);
  }
}

void DesktopShell::draw_markers(Layers& layers, bool mail, bool news) {
  std::uint32_t brightness = 255, angle = 0;
  if (marker_phase == 0) {
    if (--marker_countdown == 0) {
      marker_phase = 1;
      angle = marker_b;
    } else {
      brightness = pause_brightness(marker_countdown);
    }
  } else {
    // Two turns over 40 frames, then the pause again.
    const std::uint32_t step = ps2f::div(kFourPi, ps2f::from_i32(40));
    marker_a = ps2f::add(marker_a, step);
    marker_b = ps2f::add(marker_b, step);
    if (positive_normal(marker_b) && ps2f::lt(kPi, marker_b)) marker_b = ps2f::sub(marker_b, kTwoPi);
    if (positive_normal(marker_a) && ps2f::le(kFourPi, marker_a)) {
      marker_a = marker_b = 0;
      marker_countdown = kMarkerPause;
      marker_phase = 0;
      brightness = pause_brightness(marker_countdown);
    } else {
      angle = marker_b;
    }
  }
  const auto b = static_cast<std::uint8_t>(brightness);
  layers.model_colour = std::array<std::uint8_t, 3>{b, b, 255};
  AnimPlayer& marker = players[p::kMarker];
  const ps2f::Vec4 rotation{angle, 0, 0, ps2f::kOne};
  if (mail) {
    marker.base = ps2f::Mat4::from_rt_xyz(marker_at(8300), rotation);
    marker.draw(layers);
  }
  if (news) {
    marker.base = ps2f::Mat4::from_rt_xyz(marker_at(5300), rotation);
    marker.draw(layers);
  }
  layers.model_colour.reset();
}

void DesktopShell::draw_page(Layers& layers, std::uint8_t type, bool mail, bool news, bool twice) {
  draw(layers, mail, news);
  players[p::kLogo].draw(layers);
  std::size_t page = 0;
  std::string name;
  switch (type) {
    case 2: page = p::kNewsPage, name = page3_name; break;
    case 3: page = p::kAccessPage, name = "ANM_xddpage4"; break;
    case 4: page = p::kAudioPage, name = "ANM_xddpage5"; break;
    case 5: page = p::kDataPage, name = "ANM_xddpage6"; break;
    default: return;
  }
  const bool ended = players[page].step() != 0;
  players[page].draw(layers);
  if (twice) players[page].draw(layers);
  if (ended) rebind(page, name);
}

bool DesktopShell::draw_mail_page(Layers& layers, bool mail, bool news) {
  draw(layers, mail, news);
  players[p::kLogo].draw(layers);
  return players[p::kMailPage].step() != 0;
}

bool DesktopShell::opening(Layers& layers, const SaveContext& ctx, std::uint32_t pressed,
                           std::vector<MenuCode>& codes) {
  AnimPlayer& o = players[p::kOpening];
  if (o.time >= kCueFrom && o.time <= kCueTo && opening_sound) {
    codes.push_back({.code = kCodeSound, .a = kSoundOpeningCue});
    opening_sound = 0;
  }
  camera_step(layers);
  const bool ended = o.step() != 0;
  o.draw(layers);
  players[p::kWallpaper].draw(layers);
  return ended || (pressed & (confirm_mask(ctx) | cancel_mask(ctx))) != 0;
}

}  // namespace tovel::desktop
