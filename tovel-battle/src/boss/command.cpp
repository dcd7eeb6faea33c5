/*
 * Compares, names and prints battle commands, and builds the byte request of an effect command.
 * describe writes the variant index and its name, then hands the payload to put, which picks a
 * form by type at compile time and calls itself for optionals, sequences and the fields of a
 * record. effect_start writes the kind word at the front of the request, where EffectStart::kind
 * reads it back.
 */
#include "tovel/battle/boss/command.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <type_traits>

#include "boss/record_traits.h"
#include "tovel/data/fatal.h"

namespace tovel::battle {

bool equal_subject_lists(const SubjectList& a, const SubjectList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const CommandSubject& x = a[i];
    const CommandSubject& y = b[i];
    if (x.tag != y.tag || x.a != y.a || x.b != y.b) return false;
    // The slot counts only under tag 2; for other tags two subjects are equal even when their
    // slots differ.
    if (x.tag == 2 && x.slot != y.slot) return false;
  }
  return true;
}

namespace cmd {

bool operator==(const SkillStarted& a, const SkillStarted& b) {
  if (a.subjects.has_value() != b.subjects.has_value()) return false;
  if (a.subjects && !equal_subject_lists(*a.subjects, *b.subjects)) return false;
  return a.value == b.value && a.skill == b.skill && a.mode == b.mode && a.byte == b.byte && a.target == b.target;
}

std::uint32_t EffectStart::kind() const {
  std::uint32_t k = 0;
  std::memcpy(&k, request.data(), sizeof k);
  return k;
}

}  // namespace cmd

namespace {

// A name's place is its variant index, so EffectStart stands at 22. A new kind must go in at the
// same place in both; a list left short still compiles and leaves empty names at the end.
constexpr std::array<std::string_view, kCommandKinds> kNames = {
    "Kind0",        "Kind1",         "CameraSnapshot", "CueAt",          "Cue",          "CueAtByte",
    "Kind6",        "ObjectSpawned", "Kind8",          "DefeatState",    "Kind10",       "Kind11",
    "Kind12",       "TintStart",     "TintEnd",        "Kind15",         "SkillStarted", "Kind17",
    "HitSpark",     "NumberShown",   "SlotDefeated",   "Instruction",    "EffectStart",  "Kind23",
    "Kind24",       "DefeatFrames",  "SkillStartedBy", "Kind27",         "Kind28",       "ModelCommand",
    "Kind30",       "Kind31",        "Kind32",         "Kind33",         "Kind34",       "CueByte",
    "CueMarked",    "Kind37",        "AnimLayer",      "Kind39",         "Kind40",       "Kind41",
    "Kind42",       "Kind43",        "Kind44",         "Kind45",         "Kind46",       "Kind47",
    "Kind48",       "Kind49",        "Kind50",         "Kind51",         "Kind52"};

template <class T>
concept HasFields = requires(const T& t) { t.fields(); };
using namespace record_traits;

template <class T>
void put(std::string& out, const T& v);

template <class Seq>
void put_seq(std::string& out, const Seq& seq) {
  out += '[';
  bool first = true;
  for (const auto& e : seq) {
    if (!first) out += ", ";
    first = false;
    put(out, e);
  }
  out += ']';
}

// The first branch that fits wins, so order matters: byte arrays come before other arrays, or a
// request would print as a bracketed list of numbers.
template <class T>
void put(std::string& out, const T& v) {
  if constexpr (std::is_same_v<T, ps2f::Vec4>) {
    out += fmt::format("({:08x} {:08x} {:08x} {:08x})", v.x, v.y, v.z, v.w);
  } else if constexpr (std::is_same_v<T, ps2f::Mat4>) {
    put_seq(out, v.rows);
  } else if constexpr (std::is_same_v<T, std::string>) {
    out += fmt::format("\"{}\"", v);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    out += fmt::format("{}", static_cast<unsigned>(v));
  } else if constexpr (std::is_integral_v<T>) {
    out += fmt::format("{}", v);
  } else if constexpr (IsOptional<T>::value) {
    if (v) {
      put(out, *v);
    } else {
      out += "none";
    }
  } else if constexpr (IsByteArray<T>::value) {
    // Two lowercase hex digits a byte, appended in place: an effect request is 104 bytes,
    // and a format call and a string a byte were most of a boss soak's frame.
    constexpr std::string_view kHex = "0123456789abcdef";
    for (const std::uint8_t b : v) {
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  } else if constexpr (IsArray<T>::value || IsVector<T>::value) {
    put_seq(out, v);
  } else if constexpr (std::is_same_v<T, cmd::EffectStart>) {
    out += '{';
    put(out, v.request);
    if (!v.owned.empty()) {
      out += ", ";
      put_seq(out, v.owned);
    }
    out += '}';
  } else if constexpr (HasFields<T>) {
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          ((out += first ? "" : ", ", first = false, put(out, f)), ...);
        },
        v.fields());
    out += '}';
  } else {
    // The condition depends on T, so it fails the build only when put is used with a type that no
    // branch above handles.
    static_assert(sizeof(T) == 0, "a command field the printer does not know");
  }
}

}  // namespace

BattleCommand::BattleCommand(const BattleCommand&) = default;
BattleCommand::BattleCommand(BattleCommand&&) noexcept = default;
BattleCommand& BattleCommand::operator=(const BattleCommand&) = default;
BattleCommand& BattleCommand::operator=(BattleCommand&&) noexcept = default;
BattleCommand::~BattleCommand() = default;
bool operator==(const BattleCommand& a, const BattleCommand& b) {
  // Compares as the base type; on BattleCommand itself == would call this operator again without
  // end.
  return static_cast<const BattleCommandKinds&>(a) == static_cast<const BattleCommandKinds&>(b);
}

std::string_view command_name(std::size_t kind) { return kind < kNames.size() ? kNames[kind] : "?"; }

std::string describe(const BattleCommand& c) {
  // An effect command reads 22 EffectStart{ and then 208 hex digits for its 104 bytes, with owned
  // added only when it holds something.
  std::string out = fmt::format("{} {}", c.index(), command_name(c.index()));
  std::visit([&](const auto& payload) { put(out, payload); }, c);
  return out;
}

// alignment is also where the placement starts, so it must be at least 4, or the placement would
// overwrite the kind word; the rounding below divides by it as well.
cmd::EffectStart effect_start(std::uint32_t kind, std::span<const std::uint8_t> placement,
                              std::span<const std::uint8_t> extra, std::size_t alignment) {
  cmd::EffectStart e;
  std::size_t at = alignment;
  if (at + placement.size() + extra.size() > e.request.size()) tovel::fatal("an effect request past its 104 bytes");
  std::memcpy(e.request.data(), &kind, sizeof kind);
  std::memcpy(e.request.data() + at, placement.data(), placement.size());
  at += placement.size();
  if (!extra.empty()) {
    // The extra word keeps the kind's alignment after the placement.
    at = (at + alignment - 1) / alignment * alignment;
    std::memcpy(e.request.data() + at, extra.data(), extra.size());
  }
  return e;
}

}  // namespace tovel::battle

// Emits the vector's members here, in the unit that also defines BattleCommand's copies, moves and
// destructor.
template class std::vector<tovel::battle::BattleCommand>;
