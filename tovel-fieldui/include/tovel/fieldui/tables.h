#pragma once
// Small helpers the control sequence, talk, the books and the menus share: copies of table
// texts by index and reads of the save block.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

using Bytes = std::vector<std::uint8_t>;
struct FieldUiEvent;

// A page of up to three texts, as the control sequence's page list holds them.
using TextPage = std::array<std::optional<Bytes>, 3>;
TextPage page_copy(const TextPage& page);

// Three game texts by index, in Shift-JIS; an index without a text gives none.
TextPage texts_by_index(std::span<const std::optional<std::string_view>> texts, std::array<std::int32_t, 3> indices);
// Three owned texts by index; an index past the list gives an empty text.
std::array<Bytes, 3> owned_texts(std::span<const Bytes> texts, std::array<std::int32_t, 3> indices);
// The signed 16-bit words at three save-block offsets.
std::array<std::int16_t, 3> save_words(const SaveData& save, std::array<std::size_t, 3> offsets);

// An entry of a save slot list: an id with two further bytes; -1 throughout when unused.
struct SaveSlotEntry {
  std::int32_t id = -1, b = -1, c = -1;
  bool operator==(const SaveSlotEntry&) const = default;
};
// Up to 16 entries from the 16 four-byte groups at the offset: a group whose second and
// third bytes are below 0x80 takes the next free entry.
std::array<SaveSlotEntry, 16> save_slot_list(const SaveData& save, std::size_t offset);

// The index-th text in Shift-JIS followed by the number in decimal; nothing but the
// number past the list.
Bytes numbered_text(std::span<const std::optional<std::string_view>> texts, std::int32_t index, std::int32_t number);
// A copy of a table cell's text; out of range gives an empty text.
Bytes cell_text(std::span<const std::vector<Bytes>> table, std::int32_t row, std::int32_t column);

void push_event(std::vector<FieldUiEvent>& events, FieldUiEvent event);

}  // namespace tovel::fieldui
