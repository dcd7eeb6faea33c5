/*
 * Builds script records from a code and its words, compares them, and looks up events and messages
 * by number. A code fixes how many of a record's words count: the decoders refuse any other
 * number, and fields() shows just that part, on which equality rests. ScriptSet keeps events in
 * slots indexed by their number.
 */
#include "tovel/event/script.h"

#include <algorithm>

#include "tovel/data/fatal.h"

namespace tovel::event {
namespace {

// Succeeds when the code is known and the word count matches exactly. The record's code is still
// unset here; each decoder fills it in afterwards.
template <typename Record>
std::optional<Record> from_words(std::optional<std::size_t> count, std::span<const std::uint16_t> words) {
  if (!count || *count != words.size()) return std::nullopt;
  Record r;
  std::ranges::copy(words, r.words.begin());
  return r;
}

// An unknown code has no count, so all the words are shown; a count beyond the array is cut to its
// size.
template <typename Words>
std::span<const std::uint16_t> first(const Words& words, std::optional<std::size_t> count) {
  return std::span(words).first(std::min(count.value_or(words.size()), words.size()));
}

template <typename Words>
Comparison comparison_at(const Words& words, std::size_t j) {
  // An index past the array is a caller's mistake and goes to fatal(), unlike the lookups below,
  // which answer null.
  if (j >= words.size()) fatal("a comparison asked past a record's words");
  return Comparison::from_word(words[j]);
}

}  // namespace

Comparison ScriptCondition::comparison(std::size_t j) const { return comparison_at(words, j); }
Comparison ScriptSetting::comparison(std::size_t j) const { return comparison_at(words, j); }

std::span<const std::uint16_t> ScriptCondition::fields() const { return first(words, condition_word_count(kind)); }
std::span<const std::uint16_t> ScriptSetting::fields() const { return first(words, setting_word_count(id)); }
std::span<const std::uint16_t> ScriptInstruction::fields() const { return first(words, instruction_word_count(type)); }

bool operator==(const ScriptCondition& a, const ScriptCondition& b) {
  // Words past the code's count are left out, so leftovers there cannot make equal records differ.
  return a.kind == b.kind && std::ranges::equal(a.fields(), b.fields());
}
bool operator==(const ScriptSetting& a, const ScriptSetting& b) {
  return a.id == b.id && std::ranges::equal(a.fields(), b.fields());
}
bool operator==(const ScriptInstruction& a, const ScriptInstruction& b) {
  return a.type == b.type && std::ranges::equal(a.fields(), b.fields());
}

// Drops empty lines at the end but keeps those between others: "a", "", "b", "" becomes "a", "",
// "b".
ScriptMessage make_message(std::uint32_t mode, std::optional<std::string> name, std::span<const std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines = lines.first(lines.size() - 1);
  return {mode, std::move(name), {lines.begin(), lines.end()}};
}

std::optional<ScriptInstruction> decode_instruction(std::uint16_t type, std::span<const std::uint16_t> words) {
  auto r = from_words<ScriptInstruction>(instruction_word_count(type), words);
  if (r) r->type = type;
  return r;
}

std::optional<ScriptCondition> decode_condition(std::uint16_t kind, std::span<const std::uint16_t> words) {
  auto r = from_words<ScriptCondition>(condition_word_count(kind), words);
  if (r) r->kind = kind;
  return r;
}

std::optional<ScriptSetting> decode_setting(std::uint16_t id, std::span<const std::uint16_t> words) {
  auto r = from_words<ScriptSetting>(setting_word_count(id), words);
  if (r) r->id = id;
  return r;
}

bool contains_instruction(std::span<const ScriptInstruction> list, const ScriptInstruction& wanted) {
  return std::ranges::find(list, wanted) != list.end();
}

ScriptSet::ScriptSet() : slots_(kSlots) {}

// Where two events share a number the later one stays; numbers of kSlots and above are dropped.
ScriptSet::ScriptSet(std::span<const ScriptEvent> events, std::uint8_t volume) : slots_(kSlots), volume_(volume) {
  for (const auto& e : events)
    if (e.number < kSlots) slots_[e.number] = e;
}

// The pointer leads into this set's own slot, so it must not outlive the set. Null means out of
// range or an empty slot.
const ScriptEvent* ScriptSet::event(std::int32_t n) const {
  if (n < 0 || static_cast<std::size_t>(n) >= slots_.size() || !slots_[n]) return nullptr;
  return &*slots_[n];
}

const ScriptMessage* ScriptSet::message(std::int32_t n, std::int32_t i, MessageList list) const {
  const ScriptEvent* e = event(n);
  if (!e) return nullptr;
  const auto& records = list == MessageList::Parody ? e->parody : e->messages;
  if (i < 0 || static_cast<std::size_t>(i) >= records.size()) return nullptr;
  return &records[i];
}

}  // namespace tovel::event
