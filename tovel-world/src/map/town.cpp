// The town's on-screen map: built once from the town's map record, its places and its
// picture, then drawn every frame around the player.
#include "tovel/world/map/town.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "tovel/data/archive.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"

#include "window_quads.h"

namespace tovel::map {
namespace {

// Gives a literal's bit pattern, the form in which the ps2f functions take their numbers.
constexpr std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::int32_t kWindow = 160;  // the window's height in picture rows
constexpr std::int32_t kPlaceKeys = 5;
constexpr std::uint8_t kOpaque = 128, kCoveredAlpha = 64;
constexpr std::uint8_t kLeftCallout = 0x20, kSelectedCallout = 0x60;

constexpr MapSprite kTownArrow{0, 0, 16, 16, 0, 0};
constexpr MapSprite kCallout{164, 0, 54, 59, 0, 0};
constexpr MapSprite kEdgeBar{140, 0, 24, 140, 0, 0};
constexpr std::int32_t kIconWidth = 25, kIconHeight = 24, kMemberSize = 24;

// A sprite's quad at a console-float position, with an origin offset and turn.
MapQuad quad_at(const MapPen& pen, const MapSprite& s, std::uint32_t x, std::uint32_t y, std::uint8_t alpha) {
  // Built at 0, 0 and then moved, since x and y are float bit patterns and window::quad takes
  // integers.
  MapQuad q = window::quad(pen, s, 0, 0, alpha);
  q.x = x;
  q.y = y;
  return q;
}

// The offsets shift the quad from its position; a quad beyond the pen's turned_limit is dropped
// silently.
void push_turned(MapPen& pen, MapQuad q, std::uint32_t offset_x, std::uint32_t offset_y, std::uint32_t angle) {
  q.offset_x = offset_x;
  q.offset_y = offset_y;
  q.angle = angle;
  if (pen.turned.size() < pen.turned_limit) pen.turned.push_back(q);
}

// The picture and its height, or the "{file}::{texture}" error.
std::expected<TownMapSheet, std::string> load_sheet(const Archive* assets, std::string_view file,
                                                    std::string_view texture) {
  // Prepared first because every way of failing below returns this same text.
  const std::string error = fmt::format("{}::{}", file, texture);
  if (assets == nullptr) return std::unexpected(error);
  const auto loaded = desktop::QrsFile::load(*assets, file);
  if (!loaded) return std::unexpected(error);
  const desktop::QrsFile& qrs = **loaded;
  const std::optional<std::int32_t> id = qrs.object_index(texture);
  if (!id) return std::unexpected(error);
  const auto set = qrs::read_textures(qrs.index);
  if (!set) return std::unexpected(error);
  const auto it = std::ranges::find(set->textures, *id, &qrs::Texture::id);
  if (it == set->textures.end()) return std::unexpected(error);
  TownMapSheet sheet;
  sheet.texture = {qrs.name, it->id, it->palette_id};
  // The shift is capped at 15, so a damaged size cannot overflow it; a log2 of 8 gives 256 rows.
  sheet.height = std::int32_t{1} << std::min<std::uint8_t>(it->height_log2, 15);
  return sheet;
}

// Takes its sheet by value, so one loaded picture can fill several slots with different layers.
TownMapSheet placed(TownMapSheet sheet, std::int16_t layer, bool window) {
  sheet.layer = layer;
  sheet.window = window;
  return sheet;
}

}  // namespace

// The record's full flag is enough in any volume, while its large flag counts just in a later one.
// Without a record the map is not large.
bool TownAreaMap::large() const {
  const bool full = record != nullptr && record->full != 0;
  return (later_volume && record != nullptr && record->large != 0) || full;
}

// Layout 1 on a map that is not large is the one case, given a record, where the arrow is placed
// on the full screen.
bool TownAreaMap::arrow_in_window() const { return (record != nullptr && record->arrow_layout != 1) || large(); }

std::expected<TownAreaMap, std::string> build_town_map(const Archive* assets, Volume volume,
                                                       std::shared_ptr<const TownMapRecord> record,
                                                       std::span<const TownIcons> icons) {
  // A missing record ends the program, whereas missing data further down comes back as an error
  // text.
  if (record == nullptr) fatal("a town map built without its record");
  // 1. The six places under the town's key.
  const std::string key = fmt::format("RT{:02}ICONPOS", record->town + 1);
  const auto entry = std::ranges::find(icons, std::string_view(key), &TownIcons::name);
  // Town 0 looks up RT01ICONPOS and town 4 is the last accepted. The row count must be exactly
  // six, because the loop below reads six rows without checking again.
  if (record->town >= kPlaceKeys || entry == icons.end() || entry->rows.size() != 6) return std::unexpected(key);
  TownAreaMap map;
  for (std::size_t i = 0; i < 6; ++i) {
    const ICONPOS& r = entry->rows[i];
    map.places[i] = {r.e0, r.e1, r.e2, r.e3, r.e4, r.e5, r.e6, r.e7, r.e8};
  }
  // 2-3. The town's picture and the arrow's.
  auto picture = load_sheet(assets, record->picture_file, record->picture_texture);
  if (!picture) return std::unexpected(std::move(picture.error()));
  auto arrow = load_sheet(assets, "xallow0", "TEX_xallow0");
  if (!arrow) return std::unexpected(std::string("xallow0::TEX_xallow0"));
  // 4. The slots and pens.
  map.record = std::move(record);
  // The record has been moved into the map, so its fields are read from there from now on. Both it
  // and later_volume must be set before large() is asked.
  map.later_volume = volume.index() != 0;
  map.scale_x = map.record->scale_x;
  map.scale_y = map.record->scale_y;
  const bool large = map.large();
  const bool small_arrow = map.arrow_in_window();
  // Slot numbers match the pens of draw_town_map: picture, callouts, arrow, party. On a large map
  // the party's layer, 45, lies between the picture's 40 and the arrow's 50; otherwise slot 3
  // stays as it was.
  map.slots[0] = placed(*picture, large ? 40 : 50, true);
  map.slots[1] = placed(*picture, 240, false);
  map.slots[2] = placed(*arrow, small_arrow ? 50 : 240, small_arrow);
  if (large) map.slots[3] = placed(*picture, 45, false);
  map.pens[3].limit = map.record->party_limit;
  map.pens[3].turned_limit = map.record->party_turned_limit;
  return map;
}

// Besides building the list, it advances the caller's pulse and keeps each place's fade counter
// and last position in places, so it should run once per frame with the same two objects. A hidden
// map returns before touching either.
std::vector<MapDrawEntry> draw_town_map(TownAreaMap& map, const TownMapFrame& frame, std::uint32_t& pulse,
                                        TownPlaces& places) {
  std::vector<MapDrawEntry> out;
  // 1. Hidden.
  if (frame.hide == 1) return out;
  const TownMapRecord& rec = *map.record;
  const bool large = map.large();
  // 2. The pulse and the host's value.
  const auto pulse_alpha = static_cast<std::uint8_t>(chara::advance_spin(pulse));
  for (MapPen& pen : map.pens) pen.value = frame.value;
  MapPen& picture = map.pens[0];
  MapPen& callouts = map.pens[1];
  MapPen& arrow = map.pens[2];
  MapPen& party = map.pens[3];
  // 3. The player on the picture.
  constexpr std::uint32_t kHundred = f(100.0f), kMinusOne = f(-1.0f);
  std::uint32_t mx = ps2f::mul(ps2f::div(frame.x, kHundred), map.scale_x);
  if (rec.offset_x != 0) mx = ps2f::add(mx, ps2f::from_i32(rec.offset_x));
  // World y runs opposite to the picture's rows, hence the sign change.
  std::uint32_t my = ps2f::mul(ps2f::div(ps2f::mul(kMinusOne, frame.y), kHundred), map.scale_y);
  if (rec.offset_y != 0) my = ps2f::add(my, ps2f::from_i32(rec.offset_y));
  // 4. The scroll: the picture follows the player until its top or bottom comes into
  // the window, then the arrow moves instead.
  const std::int32_t o = std::max(0, (map.picture_height - kWindow) / 2);
  std::int32_t h = 0;
  std::uint32_t ry = my;
  // Under 162 rows there is nothing to scroll: h stays 0 and the arrow takes the whole movement.
  if (map.picture_height - kWindow >= 2) {
    const std::int32_t t = ps2f::to_i32(my);
    // A 256-row picture has o = 48. With my at 20, h is 20 and ry 0, so the arrow keeps its
    // height; with my at 60, h stops at 48 and ry takes the remaining 12.
    h = std::clamp(t, -o, o);
    ry = t > o ? ps2f::sub(my, ps2f::from_i32(o)) : t < -o ? ps2f::add(my, ps2f::from_i32(o)) : 0;
  }
  // First picture row in the window, from 0 at the top to 2 * o at the bottom.
  const std::int32_t s = o + h;
  // 5. The picture.
  window::push(picture, window::quad(picture, {0, s, map.picture_width, kWindow, 0, 0}, 0, 0, kOpaque));
  // 6. The party on the large map, fading within ten pixels of the window's edges.
  const bool members = large && !frame.members.empty();
  if (members) {
    for (std::size_t k = 0; k < std::min<std::size_t>(frame.members.size(), 3); ++k) {
      const MapMember& m = frame.members[k];
      // An absent member is passed over without closing the gap, so the others keep their own
      // icons.
      if (!m.present) continue;
      // Cut to a whole number before scaling as well as after: an x of 1234 counts as 12, unlike
      // the player's, which keeps its fraction.
      const std::int32_t px = ps2f::to_i32(ps2f::mul(ps2f::from_i32(ps2f::to_i32(ps2f::div(m.x, kHundred))), map.scale_x));
      const std::int32_t py = ps2f::to_i32(
          ps2f::mul(ps2f::from_i32(ps2f::to_i32(ps2f::div(ps2f::mul(kMinusOne, m.y), kHundred))), map.scale_y));
      // Adds up to 140 + py + party_y less the scroll. The visibility test and the fade use this
      // y; the layout's shift of 12 applies to the drawn position alone.
      const std::uint32_t y = ps2f::add(
          f(24.0f), ps2f::sub(ps2f::sub(ps2f::add(f(80.0f), ps2f::add(f(36.0f), ps2f::from_i32(py + rec.party_y))),
                                        ps2f::from_i32(o)),
                              ps2f::from_i32(h)));
      if (!ps2f::lt(f(36.0f), y) || !ps2f::lt(y, f(192.0f))) continue;
      const std::uint32_t x =
          ps2f::add(rec.party_icon_x, ps2f::sub(ps2f::add(f(420.0f), ps2f::from_i32(px + rec.party_x)), f(24.0f)));
      const std::uint32_t at = rec.party_layout == 2   ? y
                               : rec.party_layout == 1 ? ps2f::add(y, f(12.0f))
                                                       : ps2f::sub(y, f(12.0f));
      // This full value holds away from the edges. At y 40 the distance is 4, so the fade replaces
      // it with 48 times the member's own alpha; from 172 on it is 0.
      std::int32_t alpha = ps2f::to_i32(ps2f::mul(f(128.0f), m.alpha));
      // Past the lower fade the distance goes negative: the icon is then wholly faded
      // rather than wrapping to a bright byte.
      for (const std::int32_t d : {ps2f::to_i32(ps2f::sub(y, f(36.0f))), ps2f::to_i32(ps2f::sub(f(172.0f), y))})
        if (d <= 10) alpha = ps2f::to_i32(ps2f::mul(ps2f::from_i32(12 * std::max(d, 0)), m.alpha));
      const MapSprite icon{232, 144 + kMemberSize * static_cast<std::int32_t>(k), kMemberSize, kMemberSize, 0, 0};
      window::push(party, quad_at(party, icon, x, at, static_cast<std::uint8_t>(std::clamp(alpha, 0, 255))));
    }
  }
  // 7. The player's arrow, and where it stands on the full screen.
  std::uint32_t ax = 0, ay = 0;
  // The middle case matches arrow_in_window being false: its position includes the 340 and 36 that
  // lead from the window to the full screen. The other two are relative to the window.
  if (rec.arrow_layout == 0) {
    ax = ps2f::add(f(68.0f), mx);
    ay = ps2f::add(ps2f::add(f(80.0f), ry), f(4.0f));
  } else if (rec.arrow_layout == 1 && !large) {
    ax = ps2f::add(ps2f::add(f(340.0f), mx), f(68.0f));
    ay = ps2f::sub(ps2f::add(f(116.0f), ry), f(14.0f));
  } else {
    ax = ps2f::add(rec.arrow_x, mx);
    ay = ps2f::sub(ps2f::add(rec.arrow_y, ry), f(14.0f));
  }
  push_turned(arrow, quad_at(arrow, kTownArrow, ax, ay, pulse_alpha), f(-8.0f), f(-10.0f), frame.facing);
  // Full-screen position whatever the layout, since the callouts it is tested against are placed
  // on the full screen too.
  const std::int32_t arrow_x = ps2f::to_i32(ps2f::add(rec.arrow_x, ps2f::add(f(340.0f), mx)));
  const std::int32_t arrow_y = ps2f::to_i32(ps2f::sub(ps2f::add(ps2f::add(rec.arrow_y, f(36.0f)), ry), f(14.0f)));
  // 8. The places' callouts and icons.
  const std::int32_t half = map.picture_width / 2;
  for (std::size_t i = 0; i < places.size(); ++i) {
    TownPlace& p = places[i];
    const bool right = p.x > half;
    // The flag is checked as well as the index, so a leftover index selects nothing while the flag
    // is clear.
    const bool selected = rec.selected_flag != 0 && rec.selected == static_cast<std::int64_t>(i);
    std::uint8_t blend = right ? 0 : kLeftCallout;
    if (selected && rec.callout_layout <= 1) blend = kSelectedCallout;
    auto push_pair = [&](std::uint32_t cx, std::uint32_t cy, std::uint32_t ix, std::uint32_t iy, std::uint8_t a,
                         std::uint8_t icon_alpha) {
      // The callout goes in before its icon, and both share a pen, so the icon follows it in the
      // list.
      MapQuad c = quad_at(callouts, kCallout, cx, cy, a);
      c.blend = blend;
      window::push(callouts, c);
      window::push(callouts, quad_at(callouts, {p.icon_u, p.icon_v, kIconWidth, kIconHeight, 0, 0}, ix, iy, icon_alpha));
    };
    // A place level with the window's first row is already out of view. The lower bound applies
    // just when band_limit is set.
    const bool in_view = s < p.y && (rec.band_limit == 0 || p.y < s + kWindow);
    if (in_view) {
      // Equals 36 + (p.y - s) - 59, where 59 is the callout's height, so its lower edge rests on
      // the place. With p.y 100 and s 68 the result is 9.
      const std::uint32_t cy = ps2f::sub(
          ps2f::sub(ps2f::sub(ps2f::add(f(36.0f), ps2f::from_i32(p.y)), ps2f::from_i32(o)), ps2f::from_i32(h)),
          f(59.0f));
      const std::uint32_t cx = right ? ps2f::add(f(340.0f), ps2f::from_i32(p.x))
                                     : ps2f::sub(ps2f::add(f(6.0f), ps2f::add(f(340.0f), ps2f::from_i32(p.x))), f(54.0f));
      // Remembered so that the callout can fade out where it last stood after its place has
      // scrolled away.
      p.callout_x = ps2f::to_i32(cx);
      p.callout_y = ps2f::to_i32(cy);
      // The box is relative to the callout and includes its borders. While the arrow is inside,
      // the alpha is 64 whatever the counter says, but the counter goes on.
      const bool covered = rec.box_flag != 0 && arrow_x >= p.callout_x + rec.box_left &&
                           arrow_x <= p.callout_x + rec.box_right && arrow_y >= p.callout_y + rec.box_top &&
                           arrow_y <= p.callout_y + rec.box_bottom;
      const auto counter = static_cast<std::uint8_t>(std::clamp(p.counter, 0, 255));
      const std::uint8_t alpha = covered ? kCoveredAlpha : counter;
      const std::uint32_t ix = right ? ps2f::add(cx, f(15.0f)) : ps2f::add(ps2f::sub(ps2f::add(cx, f(15.0f)), f(54.0f)), f(6.0f));
      const std::uint32_t iy = selected && !right ? ps2f::add(cy, f(6.0f)) : cy;
      p.icon_x = ps2f::to_i32(ix);
      p.icon_y = ps2f::to_i32(iy);
      if (!members) push_pair(cx, cy, ix, iy, alpha, alpha);
      // Rises after drawing, so a new callout starts at alpha 0 and needs 32 frames to reach 128.
      // Party members on show suppress the drawing, and with hold set they freeze the count too.
      if (!members || rec.hold == 0) p.counter = std::min(p.counter + 4, 128);
    } else if (p.counter > 0 && p.callout_x != -1) {
      const auto counter = static_cast<std::uint8_t>(std::clamp(p.counter, 0, 255));
      // A callout_x of -1 stands for a place not yet positioned, so the remembered coordinates are
      // used just when they exist. The count falls even when nothing is drawn.
      if (!members)
        push_pair(ps2f::from_i32(p.callout_x), ps2f::from_i32(p.callout_y), ps2f::from_i32(p.icon_x),
                  ps2f::from_i32(p.icon_y), counter, counter);
      p.counter = std::max(p.counter - 4, 0);
    } else {
      p.counter = 0;
    }
  }
  // 9. The edge bars: each fades out as its end of the picture comes into the window.
  const std::int32_t top = s <= 9 ? s * 128 / 10 : 128;
  // With o at 48, h 39 leaves nine rows and gives 115, h 43 gives 64 and h 48 gives 0.
  const std::int32_t bottom = h >= 39 ? (o - h) * 128 / 10 : 128;
  // The offsets are half of the 24 x 140 bar, so it turns about its middle; a quarter turn lays it
  // across the window, and the two bars turn opposite ways.
  push_turned(picture, quad_at(picture, kEdgeBar, f(71.0f), f(12.0f), static_cast<std::uint8_t>(std::clamp(top, 0, 255))),
              f(-12.0f), f(-70.0f), ps2f::neg(f(1.5707964f)));
  push_turned(picture,
              quad_at(picture, kEdgeBar, f(71.0f), f(148.0f), static_cast<std::uint8_t>(std::clamp(bottom, 0, 255))),
              f(-12.0f), f(-70.0f), f(1.5707964f));
  // 10. The batches.
  window::take_batches(arrow, out);
  // Slot 3 is given a picture just on a large map, so the party's batches go out under the same
  // condition.
  if (large) window::take_batches(party, out);
  window::take_batches(picture, out);
  window::take_batches(callouts, out);
  return out;
}

}  // namespace tovel::map
