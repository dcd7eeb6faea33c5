#pragma once
// What battle code asks riv everi to do: the 53 command records it queues in a battle
// call for world combat, which drains them in push order afterwards. The variant's index
// is the command's kind number; the fields keep the console record's order and widths.
// World combat looks for an already queued command by equality, so every field counts.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

using Slot = std::uint64_t;

// One entry of a started skill's subject list: a subject (tag word and slot) and two
// values. The slot only means something under tag 2 (a slot); the other tags name the
// acting slot, its target or nobody, whatever slot word they carry.
struct CommandSubject {
  std::uint64_t tag = 0;
  Slot slot = 0;
  std::int32_t a = 0, b = 0;
  auto fields() const { return std::tie(tag, slot, a, b); }
};
using SubjectList = std::vector<CommandSubject>;

// Two subject lists of the same length whose entries match pairwise: the same tag, the
// same slot under tag 2, the same two values.
bool equal_subject_lists(const SubjectList& a, const SubjectList& b);

// How a model command places what it shows or plays.
struct ModelExtra {
  std::uint32_t value = 0;  // a console float
  std::uint8_t byte = 0;
  bool operator==(const ModelExtra&) const = default;
  auto fields() const { return std::tie(value, byte); }
};

namespace cmd {

// Kinds whose payload is only known to world combat are named by their number.
struct Kind0 { bool operator==(const Kind0&) const = default; auto fields() const { return std::tie(); } };
struct Kind1 { bool operator==(const Kind1&) const = default; auto fields() const { return std::tie(); } };
// The active camera preset a positional cue is placed against.
struct CameraSnapshot {
  ps2f::Vec4 eye, look_at;
  std::uint32_t mode = 0;
  bool operator==(const CameraSnapshot&) const = default;
  auto fields() const { return std::tie(eye, look_at, mode); }
};
struct CueAt {
  ps2f::Vec4 position;
  std::int32_t cue = 0;
  bool operator==(const CueAt&) const = default;
  auto fields() const { return std::tie(position, cue); }
};
struct Cue {
  std::int32_t cue = 0;
  bool operator==(const Cue&) const = default;
  auto fields() const { return std::tie(cue); }
};
struct CueAtByte {
  ps2f::Vec4 position;
  std::int32_t cue = 0;
  std::uint8_t byte = 0;
  bool operator==(const CueAtByte&) const = default;
  auto fields() const { return std::tie(position, cue, byte); }
};
// Some fights store a 16-bit value; it goes in the first word.
struct Kind6 {
  std::int32_t a = 0, b = 0;
  bool operator==(const Kind6&) const = default;
  auto fields() const { return std::tie(a, b); }
};
// A pool spawner's object: its description, description word and pool index (-1 when the pool was full).
struct ObjectSpawned {
  std::array<std::uint8_t, 64> description{};
  std::int32_t description_word = 0;
  std::int32_t pool_index = -1;
  ps2f::Vec4 position, rotation;
  bool operator==(const ObjectSpawned&) const = default;
  auto fields() const { return std::tie(description, description_word, pool_index, position, rotation); }
};
struct Kind8 {
  std::uint8_t value = 0;
  bool operator==(const Kind8&) const = default;
  auto fields() const { return std::tie(value); }
};
struct DefeatState {
  std::uint8_t on = 0, flag = 0;
  bool operator==(const DefeatState&) const = default;
  auto fields() const { return std::tie(on, flag); }
};
struct Kind10 {
  std::int32_t a = 0, b = 0;
  bool operator==(const Kind10&) const = default;
  auto fields() const { return std::tie(a, b); }
};
struct Kind11 {
  std::optional<std::int32_t> value;
  bool operator==(const Kind11&) const = default;
  auto fields() const { return std::tie(value); }
};
struct Kind12 { bool operator==(const Kind12&) const = default; auto fields() const { return std::tie(); } };
// The colour word's high byte is the alpha.
struct TintStart {
  std::int32_t colour = 0, a = 0, b = 0;
  std::uint32_t c = 0;
  bool operator==(const TintStart&) const = default;
  auto fields() const { return std::tie(colour, a, b, c); }
};
struct TintEnd {
  std::int32_t colour = 0, a = 0;
  bool operator==(const TintEnd&) const = default;
  auto fields() const { return std::tie(colour, a); }
};
struct Kind15 { bool operator==(const Kind15&) const = default; auto fields() const { return std::tie(); } };
// The skill start's subject list when it started, then the use's words.
struct SkillStarted {
  std::optional<SubjectList> subjects;
  std::optional<std::int32_t> value;
  std::int32_t skill = 0, mode = 0;
  std::uint8_t byte = 0;
  Slot target = 0;
  friend bool operator==(const SkillStarted& a, const SkillStarted& b);
  auto fields() const { return std::tie(subjects, value, skill, mode, byte, target); }
};
struct Kind17 { bool operator==(const Kind17&) const = default; auto fields() const { return std::tie(); } };
struct HitSpark {
  std::optional<std::uint64_t> source;
  bool operator==(const HitSpark&) const = default;
  auto fields() const { return std::tie(source); }
};
// Kind 2 damage, 20 recovery.
struct NumberShown {
  std::int32_t kind = 0, amount = 0;
  bool operator==(const NumberShown&) const = default;
  auto fields() const { return std::tie(kind, amount); }
};
struct SlotDefeated { bool operator==(const SlotDefeated&) const = default; auto fields() const { return std::tie(); } };
// A boss instruction for world combat's fight state: sub-kinds 1 to 3 carry the word, 4
// the byte, the others nothing (both stay 0).
struct Instruction {
  std::uint8_t sub_kind = 0;
  std::int32_t value = 0;
  std::uint8_t byte = 0;
  bool operator==(const Instruction&) const = default;
  auto fields() const { return std::tie(sub_kind, value, byte); }
  static Instruction word(std::uint8_t sub_kind, std::int32_t value) { return {sub_kind, value, 0}; }
  static Instruction with_byte(std::uint8_t value) { return {4, 0, value}; }
  static Instruction plain(std::uint8_t sub_kind) { return {sub_kind, 0, 0}; }
};
// A whole 104-byte effect request, the kind word first; a kind's fields start at the next
// 32-bit or 64-bit boundary after it, as the kind's alignment wants.
struct EffectStart {
  static constexpr std::size_t kBytes = 104;
  std::array<std::uint8_t, kBytes> request{};
  // Words a placement hands over with the request (a snapshot it owns); printed only when
  // there are some.
  std::vector<std::uint32_t> owned;
  // A list the request points at, kept with it (a laser's visible beams); its entries
  // follow one another, and the log line shows the request alone.
  std::vector<std::uint8_t> list;
  std::uint32_t kind() const;
  bool operator==(const EffectStart&) const = default;
  auto fields() const { return std::tie(request); }
};
struct Kind23 {
  std::int32_t value = 0;
  std::uint8_t byte = 0;
  bool operator==(const Kind23&) const = default;
  auto fields() const { return std::tie(value, byte); }
};
struct Kind24 { bool operator==(const Kind24&) const = default; auto fields() const { return std::tie(); } };
struct DefeatFrames {
  std::int32_t frames = 0;
  bool operator==(const DefeatFrames&) const = default;
  auto fields() const { return std::tie(frames); }
};
// A skill started on behalf of another slot.
struct SkillStartedBy {
  SkillStarted start;
  Slot second = 0;
  bool operator==(const SkillStartedBy&) const = default;
  auto fields() const { return std::tie(start, second); }
};
struct Kind27 {
  std::uint64_t word = 0;
  std::int32_t value = 0;
  bool operator==(const Kind27&) const = default;
  auto fields() const { return std::tie(word, value); }
};
struct Kind28 {
  ps2f::Vec4 vector;
  std::uint64_t word = 0;
  std::uint32_t a = 0, b = 0;
  bool operator==(const Kind28&) const = default;
  auto fields() const { return std::tie(vector, word, a, b); }
};
// A named object of the boss model shown (form 0) or a clip of it played (form 1), placed
// by two vectors (place 0), a matrix (1) or at a named object of the model (2).
struct ModelCommand {
  std::uint8_t form = 0;
  std::array<std::uint8_t, 3> flags{};
  std::optional<ModelExtra> extra;
  // A word before the value that only the laser clip sets.
  std::int32_t word = 0;
  std::int32_t value = 0;
  std::uint8_t place = 0;
  std::string object;
  std::string anchor;
  ps2f::Mat4 matrix{};
  ps2f::Vec4 a, b;
  std::int32_t trailing = 0;
  std::uint32_t trailing_word = 0;
  std::optional<std::string> clip;
  bool operator==(const ModelCommand&) const = default;
  auto fields() const {
    return std::tie(form, flags, extra, word, value, place, object, anchor, matrix, a, b, trailing, trailing_word, clip);
  }
};
struct Kind30 {
  std::string text;
  std::vector<std::uint32_t> words;
  bool operator==(const Kind30&) const = default;
  auto fields() const { return std::tie(text, words); }
};
struct Kind31 {
  std::uint64_t word = 0;
  std::array<std::uint32_t, 11> values{};
  std::vector<std::uint32_t> further;
  bool operator==(const Kind31&) const = default;
  auto fields() const { return std::tie(word, values, further); }
};
// The second word only counts under selector 2.
struct Kind32 {
  std::int32_t selector = 0, second = 0;
  Slot slot = 0;
  ps2f::Vec4 position, rotation;
  std::int32_t last = 0;
  bool operator==(const Kind32&) const = default;
  auto fields() const { return std::tie(selector, second, slot, position, rotation, last); }
};
struct Kind33 {
  std::optional<std::int32_t> value;
  std::int32_t a = 0, b = 0;
  std::uint32_t colour = 0;
  bool operator==(const Kind33&) const = default;
  auto fields() const { return std::tie(value, a, b, colour); }
};
struct Kind34 {
  std::int32_t a = 0, b = 0, c = 0;
  bool operator==(const Kind34&) const = default;
  auto fields() const { return std::tie(a, b, c); }
};
struct CueByte {
  std::int32_t cue = 0;
  std::uint8_t byte = 0;
  bool operator==(const CueByte&) const = default;
  auto fields() const { return std::tie(cue, byte); }
};
// Sub-kind 0 places the cue at the position; the others carry the byte instead.
struct CueMarked {
  std::uint8_t sub_kind = 0;
  ps2f::Vec4 position;
  std::uint8_t byte = 0;
  std::int32_t cue = 0;
  bool operator==(const CueMarked&) const = default;
  auto fields() const { return std::tie(sub_kind, position, byte, cue); }
};
// Selector 0 carries the block, the others the word.
struct Kind37 {
  std::int32_t selector = 0;
  std::array<std::uint8_t, 16> block{};
  std::uint64_t word = 0;
  std::int32_t last = 0;
  bool operator==(const Kind37&) const = default;
  auto fields() const { return std::tie(selector, block, word, last); }
};
// World combat plays the named animation layer.
struct AnimLayer {
  std::string name;
  std::int16_t value = 0;
  bool operator==(const AnimLayer&) const = default;
  auto fields() const { return std::tie(name, value); }
};
struct Kind39 {
  std::int32_t a = 0, b = 0;
  bool operator==(const Kind39&) const = default;
  auto fields() const { return std::tie(a, b); }
};
struct Kind40 { bool operator==(const Kind40&) const = default; auto fields() const { return std::tie(); } };
struct Kind41 {
  std::int32_t value = 0;
  bool operator==(const Kind41&) const = default;
  auto fields() const { return std::tie(value); }
};
struct Kind42 {
  std::uint64_t word = 0;
  std::uint8_t byte = 0;
  bool operator==(const Kind42&) const = default;
  auto fields() const { return std::tie(word, byte); }
};
struct Kind43 {
  std::optional<std::uint64_t> word;
  bool operator==(const Kind43&) const = default;
  auto fields() const { return std::tie(word); }
};
struct Kind44 {
  std::array<std::uint64_t, 4> words{};
  std::array<std::uint32_t, 7> values{};
  bool operator==(const Kind44&) const = default;
  auto fields() const { return std::tie(words, values); }
};
// The presence byte is 2 when the record is absent.
struct Kind45 {
  std::array<std::uint8_t, 64> block{};
  std::array<std::int32_t, 5> values{};
  std::uint8_t presence = 0;
  bool operator==(const Kind45&) const = default;
  auto fields() const { return std::tie(block, values, presence); }
};
struct Kind46 {
  std::uint64_t word = 0;
  std::int32_t a = 0, b = 0;
  bool operator==(const Kind46&) const = default;
  auto fields() const { return std::tie(word, a, b); }
};
struct Kind47 {
  std::int32_t value = 0;
  bool operator==(const Kind47&) const = default;
  auto fields() const { return std::tie(value); }
};
struct Kind48 {
  std::uint8_t value = 0;
  bool operator==(const Kind48&) const = default;
  auto fields() const { return std::tie(value); }
};
struct Kind49 {
  std::uint64_t word = 0;
  bool operator==(const Kind49&) const = default;
  auto fields() const { return std::tie(word); }
};
struct Kind50 { bool operator==(const Kind50&) const = default; auto fields() const { return std::tie(); } };
struct Kind51 {
  std::int16_t value = 0;
  bool operator==(const Kind51&) const = default;
  auto fields() const { return std::tie(value); }
};
struct Kind52 {
  std::int32_t value = 0;
  bool operator==(const Kind52&) const = default;
  auto fields() const { return std::tie(value); }
};

}  // namespace cmd

// In kind order, 0 to 52. Its copies, moves, destruction and comparison visit all 53
// kinds; command.cpp compiles them once rather than every unit that queues, keeps or
// compares a command.
using BattleCommandKinds =
    std::variant<cmd::Kind0, cmd::Kind1, cmd::CameraSnapshot, cmd::CueAt, cmd::Cue, cmd::CueAtByte, cmd::Kind6,
                 cmd::ObjectSpawned, cmd::Kind8, cmd::DefeatState, cmd::Kind10, cmd::Kind11, cmd::Kind12,
                 cmd::TintStart, cmd::TintEnd, cmd::Kind15, cmd::SkillStarted, cmd::Kind17, cmd::HitSpark,
                 cmd::NumberShown, cmd::SlotDefeated, cmd::Instruction, cmd::EffectStart, cmd::Kind23, cmd::Kind24,
                 cmd::DefeatFrames, cmd::SkillStartedBy, cmd::Kind27, cmd::Kind28, cmd::ModelCommand, cmd::Kind30,
                 cmd::Kind31, cmd::Kind32, cmd::Kind33, cmd::Kind34, cmd::CueByte, cmd::CueMarked, cmd::Kind37,
                 cmd::AnimLayer, cmd::Kind39, cmd::Kind40, cmd::Kind41, cmd::Kind42, cmd::Kind43, cmd::Kind44,
                 cmd::Kind45, cmd::Kind46, cmd::Kind47, cmd::Kind48, cmd::Kind49, cmd::Kind50, cmd::Kind51,
                 cmd::Kind52>;
struct BattleCommand : BattleCommandKinds {
  using BattleCommandKinds::BattleCommandKinds;
  using BattleCommandKinds::operator=;
  BattleCommand() = default;
  BattleCommand(const BattleCommand&);
  BattleCommand(BattleCommand&&) noexcept;
  BattleCommand& operator=(const BattleCommand&);
  BattleCommand& operator=(BattleCommand&&) noexcept;
  ~BattleCommand();
  friend bool operator==(const BattleCommand&, const BattleCommand&);
};
using Commands = std::vector<BattleCommand>;

inline constexpr std::size_t kCommandKinds = std::variant_size_v<BattleCommandKinds>;
static_assert(kCommandKinds == 53);

constexpr std::uint8_t command_kind(const BattleCommand& c) { return static_cast<std::uint8_t>(c.index()); }
// The record's name ("CueAt", "Kind6", ...); "?" past the last kind.
std::string_view command_name(std::size_t kind);
// The kind number, the name and every field in order, as a log line shows it.
std::string describe(const BattleCommand& c);

// The effect starts the framework builds: the kind word, then the placement (and the
// extra word) at the kind's alignment.
cmd::EffectStart effect_start(std::uint32_t kind, std::span<const std::uint8_t> placement,
                              std::span<const std::uint8_t> extra, std::size_t alignment);

}  // namespace tovel::battle

// The number of kinds and each kind by number, as of the plain variant.
template <>
struct std::variant_size<tovel::battle::BattleCommand> : std::variant_size<tovel::battle::BattleCommandKinds> {};
template <std::size_t N>
struct std::variant_alternative<N, tovel::battle::BattleCommand>
    : std::variant_alternative<N, tovel::battle::BattleCommandKinds> {};

// The command vector (its copies, moves and growth) is compiled once, in command.cpp:
// its variant's visit tables are the heaviest part of every unit that includes this.
extern template class std::vector<tovel::battle::BattleCommand>;
