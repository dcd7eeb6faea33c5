/*
 * Writes the host's records, message requests and small enumerations as readable text for fmt. The
 * record formatters at the end pass their value and hex flag down: put_record opens the variant,
 * put_variant pairs each field with its name, and put_value writes the number. Enumerations go
 * through fixed name tables instead. The hex flag is 0 for decimal, 'X' for capital digits and
 * anything else for small ones.
 */
#include "tovel/event/host_records.h"

#include <bit>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace tovel::event {
namespace {

using Out = fmt::format_context::iterator;

// The width counts only in hexadecimal. A width of 32 has its own mask because shifting a 32-bit
// value by 32 is undefined.
Out put_int(Out out, std::int32_t v, char hex, unsigned width_bits) {
  if (hex == 0) return fmt::format_to(out, "{}", v);
  // Hexadecimal shows the field's own bits, so -1 of a 16-bit field reads ffff.
  const std::uint32_t bits = static_cast<std::uint32_t>(v) & (width_bits == 32 ? 0xFFFFFFFFu : (1u << width_bits) - 1);
  return hex == 'X' ? fmt::format_to(out, "{:X}", bits) : fmt::format_to(out, "{:x}", bits);
}

// Each overload passes its field's own width, so -2 as a std::int16_t reads fffe. A field of type
// std::int32_t would be ambiguous among these and needs its own overload.
Out put_value(Out out, std::int16_t v, char hex) { return put_int(out, v, hex, 16); }
Out put_value(Out out, std::uint16_t v, char hex) { return put_int(out, v, hex, 16); }
Out put_value(Out out, std::uint8_t v, char hex) { return put_int(out, v, hex, 8); }
Out put_value(Out out, bool v, char) { return fmt::format_to(out, "{}", v ? "true" : "false"); }
Out put_value(Out out, const Triple& v, char hex) {
  *out++ = '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out = fmt::format_to(out, ", ");
    out = put_value(out, v[i], hex);
  }
  *out++ = ']';
  return out;
}

// Name { a: 1, b: 2 }, or the bare name.
template <class V>
Out put_variant(Out out, const V& v, char hex) {
  out = fmt::format_to(out, "{}", V::kName);
  if constexpr (V::kFields.empty()) {
    return out;
  } else {
    out = fmt::format_to(out, " {{ ");
    // kFields is one string of names parted by single spaces, in the order of tie(). With "a b"
    // and the values 1 and 2, the first step prints a: 1 and leaves "b", the second prints b: 2
    // and leaves nothing.
    std::string_view names = V::kFields;
    bool first = true;
    std::apply(
        [&](const auto&... field) {
          const auto one = [&](const auto& f) {
            const std::size_t end = std::min(names.find(' '), names.size());
            out = fmt::format_to(out, "{}{}: ", first ? "" : ", ", names.substr(0, end));
            // The last name has no space after it, so the cut is held to what is left of the view.
            names.remove_prefix(std::min(end + 1, names.size()));
            first = false;
            out = put_value(out, f, hex);
          };
          (one(field), ...);
        },
        v.tie());
    return fmt::format_to(out, " }}");
  }
}

template <class R>
Out put_record(Out out, const R& record, char hex) {
  return std::visit([&](const auto& v) { return put_variant(out, v, hex); }, record.value);
}

// These tables are indexed by the enumerator's numeric value, so their order must follow the
// enumerations.
constexpr std::string_view kPlaces[] = {"Setup", "Desktop", "Field"};
constexpr std::string_view kTasks[] = {"Stream",       "Overlay",     "HodrinColour", "StaffRoll",
                                       "GateMurkAnim", "PlayerSkill", "EndingKanji"};
constexpr std::string_view kOverlays[] = {"Demo", "Desktop", "Toppage", "Gcmn"};
constexpr std::string_view kKinds[] = {"Speech", "Info", "InfoNow", "Teach"};

// N comes from the array's type, so a value past the end reads ? instead of memory beyond the
// table.
template <std::size_t N>
std::string_view pick(const std::string_view (&names)[N], std::uint8_t i) {
  return i < N ? names[i] : std::string_view("?");
}

// Only Teach shows its lesson: lesson 5 reads Teach(5) in decimal.
Out put_kind(Out out, const MessageKind& kind, char hex) {
  out = fmt::format_to(out, "{}", pick(kKinds, static_cast<std::uint8_t>(kind.tag)));
  if (kind.tag != MessageKind::Tag::Teach) return out;
  *out++ = '(';
  out = put_value(out, kind.lesson, hex);
  *out++ = ')';
  return out;
}

// A float as the shortest text that reads back to it, always with a point or an exponent,
// so 1 reads 1.0 and a whole number is never taken for an integer.
std::string float_text(std::uint32_t bits) {
  std::string s = fmt::format("{}", std::bit_cast<float>(bits));
  // The letters in the set leave exponent forms, inf and nan without a .0.
  if (s.find_first_of(".eina") == std::string::npos) s += ".0";
  // Only the plus sign goes, so 1e+20 becomes 1e20 and a negative exponent keeps its minus.
  if (const auto e = s.find("e+"); e != std::string::npos) s.erase(e + 1, 1);
  return s;
}

}  // namespace

std::string_view name_of(MessagePlace place) { return pick(kPlaces, static_cast<std::uint8_t>(place)); }
std::string_view name_of(HostTask task) { return pick(kTasks, static_cast<std::uint8_t>(task)); }
std::string_view name_of(OverlayId overlay) { return pick(kOverlays, static_cast<std::uint8_t>(overlay)); }

std::string debug_text(const HoldTarget& hold) {
  if (!hold) return "None";
  return fmt::format("Some(({}, {}))", hold->first, hold->second);
}

// The four elements are bit patterns of floats: 0x3F800000 reads 1.0.
std::string debug_text(const EnemyPlace& place) {
  if (!place) return "None";
  return fmt::format("Some([{}, {}, {}, {}])", float_text((*place)[0]), float_text((*place)[1]),
                     float_text((*place)[2]), float_text((*place)[3]));
}

}  // namespace tovel::event

using namespace tovel::event;
using Ctx = fmt::format_context;

// These are members of fmt's own template, so they stand outside tovel::event; the using directive
// above lets them reach its types and the unnamed helpers.
Ctx::iterator fmt::formatter<PcCommand>::format(const PcCommand& v, Ctx& ctx) const { return put_record(ctx.out(), v, hex); }
Ctx::iterator fmt::formatter<NpcCommand>::format(const NpcCommand& v, Ctx& ctx) const { return put_record(ctx.out(), v, hex); }
Ctx::iterator fmt::formatter<CameraCommand>::format(const CameraCommand& v, Ctx& ctx) const {
  return put_record(ctx.out(), v, hex);
}
Ctx::iterator fmt::formatter<GimmickCommand>::format(const GimmickCommand& v, Ctx& ctx) const {
  return put_record(ctx.out(), v, hex);
}
Ctx::iterator fmt::formatter<DesktopTarget>::format(const DesktopTarget& v, Ctx& ctx) const {
  return put_record(ctx.out(), v, hex);
}
Ctx::iterator fmt::formatter<MessageKind>::format(const MessageKind& v, Ctx& ctx) const { return put_kind(ctx.out(), v, hex); }
Ctx::iterator fmt::formatter<MessagePlace>::format(const MessagePlace& v, Ctx& ctx) const {
  return fmt::format_to(ctx.out(), "{}", name_of(v));
}
Ctx::iterator fmt::formatter<MessageRequest>::format(const MessageRequest& v, Ctx& ctx) const {
  auto out = fmt::format_to(ctx.out(), "MessageRequest {{ kind: ");
  out = put_kind(out, v.kind, hex);
  out = fmt::format_to(out, ", event: ");
  out = put_value(out, v.event, hex);
  out = fmt::format_to(out, ", msg: ");
  out = put_value(out, v.msg, hex);
  return fmt::format_to(out, ", place: {} }}", name_of(v.place));
}
Ctx::iterator fmt::formatter<HostTask>::format(const HostTask& v, Ctx& ctx) const {
  return fmt::format_to(ctx.out(), "{}", name_of(v));
}
Ctx::iterator fmt::formatter<OverlayId>::format(const OverlayId& v, Ctx& ctx) const {
  return fmt::format_to(ctx.out(), "{}", name_of(v));
}
