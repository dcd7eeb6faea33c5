#pragma once
// What the event machine hands its host with the commands that carry more than a few
// numbers: party and other characters' moves, camera moves, gimmicks, desktop targets,
// message openings, host tasks and overlay loads. Plain values, built from an
// instruction's operands and read by the host.
//
// Each prints in one structured form, the same in the recording host's lines and in every
// host's trace: a variant's name, then its fields in braces, "WalkPos { pc: 1, x: 10, y: 0,
// z: -5, run: true }"; a variant without fields prints its name alone. The "x" and "X"
// format specs print the integers in hexadecimal ("{:x}").
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "tovel/event/script.h"

namespace tovel::event {

using i16 = std::int16_t;
// Three values of a camera point: x, y, z.
using Triple = std::array<i16, 3>;

// Each variant names itself and its fields ("pc x y z run": blank-separated, in
// declaration order) and ties its fields in that order; the printer needs nothing else.
#define TOVEL_EVENT_VARIANT(Name, names, ...)                         \
  static constexpr std::string_view kName = #Name;                    \
  static constexpr std::string_view kFields = names;                  \
  auto tie() const { return std::tie(__VA_ARGS__); }                  \
  bool operator==(const Name&) const = default

#define TOVEL_EVENT_BARE(Name)                                        \
  static constexpr std::string_view kName = #Name;                    \
  static constexpr std::string_view kFields = "";                     \
  auto tie() const { return std::tie(); }                             \
  bool operator==(const Name&) const = default

struct PcCommand {
  struct Act { i16 pc = 0, act = 0; TOVEL_EVENT_VARIANT(Act, "pc act", pc, act); };
  struct WalkPos { i16 pc = 0, x = 0, y = 0, z = 0; bool run = false; TOVEL_EVENT_VARIANT(WalkPos, "pc x y z run", pc, x, y, z, run); };
  struct WalkDir { i16 pc = 0, rot = 0, dist = 0; TOVEL_EVENT_VARIANT(WalkDir, "pc rot dist", pc, rot, dist); };
  struct WalkMarker { i16 pc = 0, marker = 0; TOVEL_EVENT_VARIANT(WalkMarker, "pc marker", pc, marker); };
  struct WalkChar { i16 pc = 0, ty = 0, code = 0, rot = 0, dist = 0; TOVEL_EVENT_VARIANT(WalkChar, "pc ty code rot dist", pc, ty, code, rot, dist); };
  struct Mode { i16 pc = 0, param = 0; TOVEL_EVENT_VARIANT(Mode, "pc param", pc, param); };
  struct Command { i16 pc = 0, on = 0; TOVEL_EVENT_VARIANT(Command, "pc on", pc, on); };
  struct PutMarker { i16 pc = 0, marker = 0; TOVEL_EVENT_VARIANT(PutMarker, "pc marker", pc, marker); };
  struct PartyPutMarker { i16 pc = 0, marker = 0; TOVEL_EVENT_VARIANT(PartyPutMarker, "pc marker", pc, marker); };
  struct PartyPut { i16 pc = 0, x = 0, y = 0, z = 0; TOVEL_EVENT_VARIANT(PartyPut, "pc x y z", pc, x, y, z); };
  struct Put { i16 pc = 0, x = 0, y = 0, z = 0; TOVEL_EVENT_VARIANT(Put, "pc x y z", pc, x, y, z); };
  struct Turn { i16 pc = 0, dirc = 0, chg = 0; TOVEL_EVENT_VARIANT(Turn, "pc dirc chg", pc, dirc, chg); };
  struct Face { i16 pc = 0, ty = 0, code = 0, chg = 0; TOVEL_EVENT_VARIANT(Face, "pc ty code chg", pc, ty, code, chg); };
  struct UseSkill { i16 pc = 0, skill = 0; TOVEL_EVENT_VARIANT(UseSkill, "pc skill", pc, skill); };
  struct Tint { i16 pc = 0, r = 0, g = 0, b = 0, rate = 0; TOVEL_EVENT_VARIANT(Tint, "pc r g b rate", pc, r, g, b, rate); };
  struct TintOff { i16 pc = 0; TOVEL_EVENT_VARIANT(TintOff, "pc", pc); };

  std::variant<Act, WalkPos, WalkDir, WalkMarker, WalkChar, Mode, Command, PutMarker, PartyPutMarker, PartyPut, Put,
               Turn, Face, UseSkill, Tint, TintOff>
      value;
  bool operator==(const PcCommand&) const = default;
};

struct NpcCommand {
  struct Act { i16 npc = 0, param = 0; TOVEL_EVENT_VARIANT(Act, "npc param", npc, param); };
  struct WalkPos { i16 npc = 0, x = 0, y = 0, z = 0; TOVEL_EVENT_VARIANT(WalkPos, "npc x y z", npc, x, y, z); };
  struct WalkDir { i16 npc = 0, rot = 0, dist = 0; TOVEL_EVENT_VARIANT(WalkDir, "npc rot dist", npc, rot, dist); };
  struct WalkMarker { i16 npc = 0, marker = 0; TOVEL_EVENT_VARIANT(WalkMarker, "npc marker", npc, marker); };
  struct WalkChar { i16 npc = 0, ty = 0, code = 0, rot = 0, dist = 0; TOVEL_EVENT_VARIANT(WalkChar, "npc ty code rot dist", npc, ty, code, rot, dist); };
  struct PutMarker { i16 npc = 0, marker = 0; TOVEL_EVENT_VARIANT(PutMarker, "npc marker", npc, marker); };
  struct Put { i16 npc = 0, x = 0, y = 0, z = 0; TOVEL_EVENT_VARIANT(Put, "npc x y z", npc, x, y, z); };
  struct Turn { i16 npc = 0, dirc = 0, chg = 0; TOVEL_EVENT_VARIANT(Turn, "npc dirc chg", npc, dirc, chg); };
  struct Face { i16 npc = 0, ty = 0, code = 0, chg = 0; TOVEL_EVENT_VARIANT(Face, "npc ty code chg", npc, ty, code, chg); };

  std::variant<Act, WalkPos, WalkDir, WalkMarker, WalkChar, PutMarker, Put, Turn, Face> value;
  bool operator==(const NpcCommand&) const = default;
};

struct CameraCommand {
  struct LookPos { i16 x = 0, y = 0, z = 0; bool half = false; TOVEL_EVENT_VARIANT(LookPos, "x y z half", x, y, z, half); };
  struct LookChar { i16 ty = 0, code = 0, height = 0; bool half = false; TOVEL_EVENT_VARIANT(LookChar, "ty code height half", ty, code, height, half); };
  struct FollowChar { i16 ty = 0, code = 0, height = 0; TOVEL_EVENT_VARIANT(FollowChar, "ty code height", ty, code, height); };
  struct LookMarker { i16 marker = 0; bool half = false; TOVEL_EVENT_VARIANT(LookMarker, "marker half", marker, half); };
  struct PanPos { i16 x = 0, y = 0, z = 0, rate = 0; TOVEL_EVENT_VARIANT(PanPos, "x y z rate", x, y, z, rate); };
  struct PanChar { i16 ty = 0, code = 0, height = 0, rate = 0; bool follow = false; TOVEL_EVENT_VARIANT(PanChar, "ty code height rate follow", ty, code, height, rate, follow); };
  struct PanMarker { i16 marker = 0, rate = 0; TOVEL_EVENT_VARIANT(PanMarker, "marker rate", marker, rate); };
  struct Orbit { i16 rotx = 0, roty = 0, dist = 0; TOVEL_EVENT_VARIANT(Orbit, "rotx roty dist", rotx, roty, dist); };
  struct OrbitMove { i16 rotx = 0, roty = 0, dist = 0, rate = 0; bool degrees = false; TOVEL_EVENT_VARIANT(OrbitMove, "rotx roty dist rate degrees", rotx, roty, dist, rate, degrees); };
  struct Mode4 { TOVEL_EVENT_BARE(Mode4); };
  struct ZSet { Triple v{}, c{}; TOVEL_EVENT_VARIANT(ZSet, "v c", v, c); };
  struct ZMove { Triple v{}, c{}; i16 vprate = 0, cprate = 0; TOVEL_EVENT_VARIANT(ZMove, "v c vprate cprate", v, c, vprate, cprate); };
  struct ZSpeed { i16 vstype = 0, cstype = 0; TOVEL_EVENT_VARIANT(ZSpeed, "vstype cstype", vstype, cstype); };
  struct ZPoint { i16 num = 0; Triple v{}, c{}; TOVEL_EVENT_VARIANT(ZPoint, "num v c", num, v, c); };
  struct ZPath { i16 num = 0, vprate = 0, cprate = 0, alpha = 0; TOVEL_EVENT_VARIANT(ZPath, "num vprate cprate alpha", num, vprate, cprate, alpha); };
  struct Char { i16 ty = 0, code = 0, height = 0, rotx = 0, roty = 0, dist = 0; TOVEL_EVENT_VARIANT(Char, "ty code height rotx roty dist", ty, code, height, rotx, roty, dist); };
  struct End { TOVEL_EVENT_BARE(End); };
  struct EndReset { TOVEL_EVENT_BARE(EndReset); };

  std::variant<LookPos, LookChar, FollowChar, LookMarker, PanPos, PanChar, PanMarker, Orbit, OrbitMove, Mode4, ZSet,
               ZMove, ZSpeed, ZPoint, ZPath, Char, End, EndReset>
      value;
  bool operator==(const CameraCommand&) const = default;
};

struct GimmickCommand {
  struct Radiator { i16 rtype = 0, ty = 0, code = 0, x = 0, y = 0, z = 0, roty = 0, rotz = 0; TOVEL_EVENT_VARIANT(Radiator, "rtype ty code x y z roty rotz", rtype, ty, code, x, y, z, roty, rotz); };
  struct BossSmoke { i16 floor = 0, block = 0, x = 0, y = 0, z = 0; TOVEL_EVENT_VARIANT(BossSmoke, "floor block x y z", floor, block, x, y, z); };
  struct DeleteAll19 { TOVEL_EVENT_BARE(DeleteAll19); };
  struct OpenDoor { TOVEL_EVENT_BARE(OpenDoor); };
  struct CloseDoor { TOVEL_EVENT_BARE(CloseDoor); };

  std::variant<Radiator, BossSmoke, DeleteAll19, OpenDoor, CloseDoor> value;
  bool operator==(const GimmickCommand&) const = default;
};

// What a desktop announcement points at.
struct DesktopTarget {
  struct Member { i16 pc = 0; TOVEL_EVENT_VARIANT(Member, "pc", pc); };
  struct GateAddress { i16 area = 0; TOVEL_EVENT_VARIANT(GateAddress, "area", area); };
  struct DesktopItem { i16 ty = 0, id = 0; TOVEL_EVENT_VARIANT(DesktopItem, "ty id", ty, id); };

  std::variant<Member, GateAddress, DesktopItem> value;
  bool operator==(const DesktopTarget&) const = default;
};

#undef TOVEL_EVENT_VARIANT
#undef TOVEL_EVENT_BARE

// How a message is shown; a lesson's message carries the lesson's number.
struct MessageKind {
  enum class Tag : std::uint8_t { Speech, Info, InfoNow, Teach };
  Tag tag = Tag::Speech;
  std::uint8_t lesson = 0;  // only for Teach

  static constexpr MessageKind speech() { return {Tag::Speech, 0}; }
  static constexpr MessageKind info() { return {Tag::Info, 0}; }
  static constexpr MessageKind info_now() { return {Tag::InfoNow, 0}; }
  static constexpr MessageKind teach(std::uint8_t lesson) { return {Tag::Teach, lesson}; }
  bool operator==(const MessageKind&) const = default;
};

enum class MessagePlace : std::uint8_t { Setup, Desktop, Field };

// The argument of message_open. `message` is the record the machine found for the event
// and number, or none; it is not part of the printed form.
struct MessageRequest {
  const ScriptMessage* message = nullptr;
  MessageKind kind;
  std::uint16_t event = 0;
  std::int16_t msg = 0;
  MessagePlace place = MessagePlace::Setup;
  bool operator==(const MessageRequest&) const = default;
};

enum class HostTask : std::uint8_t { Stream, Overlay, HodrinColour, StaffRoll, GateMurkAnim, PlayerSkill, EndingKanji };
enum class OverlayId : std::uint8_t { Demo, Desktop, Toppage, Gcmn };

std::string_view name_of(MessagePlace place);
std::string_view name_of(HostTask task);
std::string_view name_of(OverlayId overlay);

// The argument of hold: a character's type and code, or none.
using HoldTarget = std::optional<std::pair<i16, i16>>;
// The argument of enemy_put: a copy of a position slot (x, y, z, w as console float bit
// patterns), or none.
using EnemyPlace = std::optional<std::array<std::uint32_t, 4>>;

// The printed forms of the two optional arguments: "None", "Some((1, 2))",
// "Some([1.0, 2.5, -3.0, 1.0])".
std::string debug_text(const HoldTarget& hold);
std::string debug_text(const EnemyPlace& place);

namespace detail {

// The format field of every record's formatter: "x" or "X" for hexadecimal integers; anything
// else in it (a width, an alignment) is ignored, since the form is fixed.
struct RecordFormatter {
  char hex = 0;
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    for (; it != ctx.end() && *it != '}'; ++it) {
      if (*it == 'x' || *it == 'X') hex = *it;
    }
    return it;
  }
};

}  // namespace detail
}  // namespace tovel::event

#define TOVEL_EVENT_FORMATTER(T)                                                                     \
  template <>                                                                                        \
  struct fmt::formatter<T> : tovel::event::detail::RecordFormatter {                                 \
    fmt::format_context::iterator format(const T& value, fmt::format_context& ctx) const;           \
  }

TOVEL_EVENT_FORMATTER(tovel::event::PcCommand);
TOVEL_EVENT_FORMATTER(tovel::event::NpcCommand);
TOVEL_EVENT_FORMATTER(tovel::event::CameraCommand);
TOVEL_EVENT_FORMATTER(tovel::event::GimmickCommand);
TOVEL_EVENT_FORMATTER(tovel::event::DesktopTarget);
TOVEL_EVENT_FORMATTER(tovel::event::MessageKind);
TOVEL_EVENT_FORMATTER(tovel::event::MessagePlace);
TOVEL_EVENT_FORMATTER(tovel::event::MessageRequest);
TOVEL_EVENT_FORMATTER(tovel::event::HostTask);
TOVEL_EVENT_FORMATTER(tovel::event::OverlayId);

#undef TOVEL_EVENT_FORMATTER
