// Table texts by index and save-block reads. The save block checks every offset itself,
// so a read past its end stops the process instead of reading another slot's bytes.
#include "tovel/fieldui/tables.h"

#include <fmt/format.h>

#include "tovel/data/savedata.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

namespace {

// The pointer aims into the caller's own storage, so it lives no longer than that list; a negative
// or too large index gives null.
template <typename T>
const T* entry_at(std::span<const T> list, std::int32_t index) {
  return index >= 0 && std::size_t(index) < list.size() ? &list[std::size_t(index)] : nullptr;
}

}  // namespace

TextPage page_copy(const TextPage& page) { return page; }

TextPage texts_by_index(std::span<const std::optional<std::string_view>> texts, std::array<std::int32_t, 3> indices) {
  TextPage page;
  for (std::size_t i = 0; i < 3; ++i)
    if (const auto* text = entry_at(texts, indices[i]); text && *text) page[i] = sjis::encode(**text);
  return page;
}

std::array<Bytes, 3> owned_texts(std::span<const Bytes> texts, std::array<std::int32_t, 3> indices) {
  std::array<Bytes, 3> copies;
  for (std::size_t i = 0; i < 3; ++i)
    if (const Bytes* text = entry_at(texts, indices[i])) copies[i] = *text;
  return copies;
}

std::array<std::int16_t, 3> save_words(const SaveData& save, std::array<std::size_t, 3> offsets) {
  return {save.i16_at(offsets[0]), save.i16_at(offsets[1]), save.i16_at(offsets[2])};
}

// Reads sixteen groups of four bytes, 64 in all from the offset. A kept group is written at the
// next free place, so entries close up and the unused tail stays at its defaults.
std::array<SaveSlotEntry, 16> save_slot_list(const SaveData& save, std::size_t offset) {
  std::array<SaveSlotEntry, 16> entries;
  std::size_t next = 0;
  for (std::size_t group = 0; group < entries.size(); ++group) {
    const std::size_t g = offset + 4 * group;
    const std::uint8_t b0 = save.u8_at(g), b1 = save.u8_at(g + 1), b2 = save.u8_at(g + 2);
    const std::int8_t b3 = save.i8_at(g + 3);
    // Skipped before `next` moves. A kept group with b0 = 0x34 and b1 = 0x02 yields 2 * 256 + 52 =
    // 564.
    if (b1 >= 0x80 || b2 >= 0x80) continue;
    entries[next++] = {b1 * 256 + b0, b2, b3};
  }
  return entries;
}

// The number is appended even when the index names no text, and a negative one brings its minus
// sign.
Bytes numbered_text(std::span<const std::optional<std::string_view>> texts, std::int32_t index, std::int32_t number) {
  Bytes out;
  if (const auto* text = entry_at(texts, index); text && *text) out = sjis::encode(**text);
  const std::string digits = fmt::format("{}", number);
  out.insert(out.end(), digits.begin(), digits.end());
  return out;
}

// The column is checked against its own row, since rows may differ in length.
Bytes cell_text(std::span<const std::vector<Bytes>> table, std::int32_t row, std::int32_t column) {
  const std::vector<Bytes>* cells = entry_at(table, row);
  if (!cells) return {};
  const Bytes* cell = entry_at(std::span<const Bytes>(*cells), column);
  return cell ? *cell : Bytes{};
}

void push_event(std::vector<FieldUiEvent>& events, FieldUiEvent event) { events.push_back(std::move(event)); }

}  // namespace tovel::fieldui
