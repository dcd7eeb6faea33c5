#pragma once
// A volume's event scripts in memory: numbered events with their start conditions, their
// blocks of settings, conditions and instructions, and their message records. Every value
// is a 16-bit word; a record is a kind and its words in the order of its keys, so the
// bytecode decoder and the text reader build the very same records. Records are plain
// values: nothing in them points elsewhere.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/event/vocab.h"

namespace tovel::event {

enum class ComparisonKind : std::uint8_t { Eq = 0, Ge = 1, Le = 2, Other = 3 };

// The value of a `comp` field. It keeps its raw word whatever its kind, so a record
// written back gives the words it was built from, 3 and 65535 included.
struct Comparison {
  std::uint16_t word = 0;

  static constexpr Comparison from_word(std::uint16_t w) { return {w}; }
  constexpr ComparisonKind kind() const { return word < 3 ? ComparisonKind(word) : ComparisonKind::Other; }
  bool operator==(const Comparison&) const = default;
};

// Start condition of an event, or condition of a block: kind 0 to 39 and its fields.
struct ScriptCondition {
  std::uint16_t kind = 0;
  std::array<std::uint16_t, kMaxConditionWords> words{};

  // The words the kind has, in key order.
  std::span<const std::uint16_t> fields() const;
  // Field j read as a comparison (meaningful where key j is `comp`).
  Comparison comparison(std::size_t j) const;
  friend bool operator==(const ScriptCondition& a, const ScriptCondition& b);
};

// An assignment at the head of a block: id 0 to 9, with the fields of condition id + 1.
struct ScriptSetting {
  std::uint16_t id = 0;
  std::array<std::uint16_t, kMaxConditionWords> words{};

  std::span<const std::uint16_t> fields() const;
  Comparison comparison(std::size_t j) const;
  friend bool operator==(const ScriptSetting& a, const ScriptSetting& b);
};

// Type 0 to 168 and one operand word per key of the type.
struct ScriptInstruction {
  std::uint16_t type = 0;
  std::array<std::uint16_t, kMaxInstructionWords> words{};

  std::span<const std::uint16_t> fields() const;
  // Equal when of one type with equal words in every field the type has.
  friend bool operator==(const ScriptInstruction& a, const ScriptInstruction& b);
};

// One message record of an event. Texts are the console game's bytes (Shift-JIS with its
// control codes).
struct ScriptMessage {
  std::uint32_t mode = 0;
  std::optional<std::string> name;  // none without a name pointer; empty when unreadable
  std::vector<std::string> lines;   // at most three, no empty line at the end

  bool operator==(const ScriptMessage&) const = default;
};

// A message record from the console's three line slots: empty trailing lines are dropped,
// so a record whose second and third lines are empty keeps only its first.
ScriptMessage make_message(std::uint32_t mode, std::optional<std::string> name, std::span<const std::string> lines);

struct ScriptBlock {
  std::vector<ScriptSetting> settings;
  std::vector<ScriptCondition> conditions;
  std::vector<ScriptInstruction> instructions;

  bool operator==(const ScriptBlock&) const = default;
};

struct ScriptEvent {
  std::uint16_t number = 0;
  std::string label;
  std::vector<ScriptCondition> conditions;
  std::vector<ScriptBlock> blocks;
  std::vector<ScriptMessage> messages;
  std::vector<ScriptMessage> parody;

  bool operator==(const ScriptEvent&) const = default;
};

// One volume's scripts as loaded once and shared by every scene that runs them.
using VolumeScripts = std::shared_ptr<const std::vector<ScriptEvent>>;

// Records from their words; nothing when the type, kind or id does not exist or the count
// of words is not its key count.
std::optional<ScriptInstruction> decode_instruction(std::uint16_t type, std::span<const std::uint16_t> words);
std::optional<ScriptCondition> decode_condition(std::uint16_t kind, std::span<const std::uint16_t> words);
std::optional<ScriptSetting> decode_setting(std::uint16_t id, std::span<const std::uint16_t> words);

// Whether the list holds an instruction equal to the given one.
bool contains_instruction(std::span<const ScriptInstruction> list, const ScriptInstruction& wanted);

enum class MessageList : std::uint8_t { Messages, Parody };

// The events by number, as the event machine finds them.
class ScriptSet {
 public:
  static constexpr std::size_t kSlots = 500;

  ScriptSet();
  // Each event goes into the slot of its number, so the later of two with one number wins;
  // numbers of 500 and above are left out.
  ScriptSet(std::span<const ScriptEvent> events, std::uint8_t volume);

  // Nothing for a negative number, one past the table, or a hole.
  const ScriptEvent* event(std::int32_t n) const;
  // Record i of event n's messages or parody twins; nothing where event() gives nothing or
  // i is out of range.
  const ScriptMessage* message(std::int32_t n, std::int32_t i, MessageList list) const;
  std::uint8_t volume() const { return volume_; }

 private:
  std::vector<std::optional<ScriptEvent>> slots_;
  std::uint8_t volume_ = 0;
};

}  // namespace tovel::event
