/*
 * Turns a text such as "10:cross,20-30:lup" into a list of scheduled presses. parse_press_schedule
 * cuts it at the commas and parse_item reads each piece as a frame or frame range and a name. The
 * name becomes a stick position, a hook or a button mask, tried in that order, so a stick name
 * wins over a button of the same name. The first bad piece fails the whole schedule.
 */
#include "tovel/game/press.h"

#include <fmt/format.h>

#include "settings/numbers.h"
#include "tovel/game/numbers.h"
#include "tovel/input/pad.h"

namespace tovel {
namespace {

std::expected<ScheduledPress, std::string> parse_item(std::string_view item) {
  const auto colon = item.find(':');
  if (colon == std::string_view::npos) return std::unexpected(fmt::format("{}: want FRAME:BUTTON", item));
  const std::string_view frames = item.substr(0, colon);
  const std::string name = settings_text::ascii_lower(item.substr(colon + 1));

  ScheduledPress p;
  // Without a dash, substr takes the whole text and last copies first, so "10" covers frame 10
  // alone and "10-20" runs from 10 to 20.
  const auto dash = frames.find('-');
  auto first = parse_u32(frames.substr(0, dash));
  auto last = dash == std::string_view::npos ? first : parse_u32(frames.substr(dash + 1));
  if (!first || !last) return std::unexpected(fmt::format("{}: bad frame", item));
  p.first = *first, p.last = *last;

  struct Stick {
    std::string_view name;
    ScheduledPress::Kind kind;
    std::uint8_t x, y;
  };
  using K = ScheduledPress::Kind;
  // Bytes as the pad reports them: 128 is the centre, 0 is left or up, and 255 is right or down.
  static constexpr Stick kSticks[] = {
      {"lup", K::LeftStick, 128, 0},    {"ldown", K::LeftStick, 128, 255}, {"lleft", K::LeftStick, 0, 128},
      {"lright", K::LeftStick, 255, 128}, {"rup", K::RightStick, 128, 0},  {"rdown", K::RightStick, 128, 255},
      {"rleft", K::RightStick, 0, 128}, {"rright", K::RightStick, 255, 128},
  };
  for (const Stick& s : kSticks)
    if (s.name == name) {
      p.kind = s.kind, p.x = s.x, p.y = s.y;
      return p;
    }
  // "lX/Y" and "rX/Y": a stick held at that position, each byte 0 to 255, for a push that
  // is only partway out (the named directions push it fully).
  if (const auto slash = name.find('/'); slash != std::string::npos && (name[0] == 'l' || name[0] == 'r')) {
    // "l50/200" gives x 50 and y 200. A missing side, as in "l/200", is an empty number and fails
    // below.
    const auto x = parse_u32(std::string_view(name).substr(1, slash - 1));
    const auto y = parse_u32(std::string_view(name).substr(slash + 1));
    if (!x || !y || *x > 255 || *y > 255) return std::unexpected(fmt::format("{}: bad stick position", item));
    p.kind = name[0] == 'l' ? K::LeftStick : K::RightStick;
    p.x = static_cast<std::uint8_t>(*x), p.y = static_cast<std::uint8_t>(*y);
    return p;
  }
  if (name == "gateout" || name == "gofield") {
    // A hook is carried by name, with no button mask or stick position set here.
    p.hook = name;
    return p;
  }
  auto bit = button_by_name(name);
  if (!bit) return std::unexpected(fmt::format("{}: unknown button", item));
  p.mask = *bit;
  return p;
}

}  // namespace

// Pieces are kept in the order written and are neither sorted nor merged. An empty text gives an
// empty list, not an error.
std::expected<std::vector<ScheduledPress>, std::string> parse_press_schedule(std::string_view desc) {
  std::vector<ScheduledPress> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = desc.find(',', start);
    const std::string_view piece =
        desc.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // "1:x,,2:o" and a trailing comma are a slip of the hand, not a press.
    if (!piece.empty()) {
      auto item = parse_item(piece);
      if (!item) return std::unexpected(item.error());
      out.push_back(std::move(*item));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace tovel
