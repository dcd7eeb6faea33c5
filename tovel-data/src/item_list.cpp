#include "tovel/data/item_list.h"

#include <algorithm>

#include "tovel/data/fatal.h"

namespace tovel::items {
namespace {

constexpr std::size_t kFirstLists = 48;
constexpr std::size_t kLateLists = 31216;  // characters 18 on, still numbered from 0
constexpr int kFirstLate = 18;
constexpr int kMaxCount = 99;

// The largest list the rebuild works on in place; the item box is the longest.
constexpr std::size_t kMaxCapacity = kBoxSlots;

}  // namespace

std::optional<ItemList> character_list(int character) {
  if (character < 0 || character > kLastCharacter) return std::nullopt;
  const std::size_t base = character < kFirstLate ? kFirstLists : kLateLists;
  return ItemList{base + kListSlots * kSlotSize * static_cast<std::size_t>(character), kListSlots, character};
}

ItemList item_box() { return {kBoxOffset, kBoxSlots, ItemList::kBoxOwner}; }

Slot read_slot(const SaveData& save, std::size_t offset) {
  return {save.i16_at(offset), save.i8_at(offset + 2), save.i8_at(offset + 3)};
}

void write_slot(SaveData& save, std::size_t offset, Slot slot) {
  save.set_u16(offset, static_cast<std::uint16_t>(slot.id));
  save.set_u8(offset + 2, static_cast<std::uint8_t>(slot.kind));
  save.set_u8(offset + 3, static_cast<std::uint8_t>(slot.count));
}

Added insert_sorted(SaveData& save, const ItemList& list, std::span<const KindOrder> order, std::int16_t kind,
                    std::int16_t id, std::int16_t amount) {
  if (list.capacity > kMaxCapacity) fatal("item list: more slots than the longest list has");
  const std::size_t n = list.capacity;
  const ByteView bytes = save.bytes_at(list.offset, n * kSlotSize);

  // 1. Copy out, finding the target.
  std::array<Slot, kMaxCapacity> work;
  std::optional<std::size_t> target, first_free;
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint8_t* p = bytes.data() + j * kSlotSize;
    work[j] = {static_cast<std::int16_t>(p[0] | p[1] << 8), static_cast<std::int8_t>(p[2]),
               static_cast<std::int8_t>(p[3])};
    if (!target && work[j].holds(kind, id)) target = j;
    if (!first_free && work[j].free()) first_free = j;
  }
  if (!target) target = first_free;

  // 2. The target takes the item; a free slot counts from zero whatever its byte says.
  if (target) {
    Slot& t = work[*target];
    const int old = t.free() ? 0 : t.count;
    t = {id, static_cast<std::int8_t>(kind), static_cast<std::int8_t>(std::min(old + amount, kMaxCount))};
  }

  // 3. Write back in the kind order. The image's first free slot is where the next one
  // goes; a slot written back with a negative id leaves that slot free, so the next one
  // overwrites it, as the console's search for the first free slot did.
  std::array<Slot, kMaxCapacity> out;
  out.fill(kFreeSlot);
  std::array<bool, kMaxCapacity> used{};
  std::size_t next = 0;
  const auto place = [&](std::size_t j) {
    used[j] = true;
    out[next] = work[j];
    while (next < n && !out[next].free()) ++next;
  };
  std::array<std::size_t, kMaxCapacity> picked;
  for (const KindOrder& pair : order) {
    // The slots of this kind below its limit, by id; an insertion keeps equal ids in list
    // order, so the earlier of two goes first.
    std::size_t count = 0;
    for (std::size_t j = 0; j < n; ++j) {
      if (used[j] || work[j].kind != pair.kind || work[j].id >= pair.limit) continue;
      std::size_t k = count++;
      for (; k > 0 && work[picked[k - 1]].id > work[j].id; --k) picked[k] = picked[k - 1];
      picked[k] = j;
    }
    for (std::size_t k = 0; k < count && next < n; ++k) place(picked[k]);
  }
  // 4. What the order does not name stays, after it, as it stood. Each held slot is placed
  // once, so there is always a free slot left for it.
  for (std::size_t j = 0; j < n && next < n; ++j) {
    if (!used[j] && !work[j].free()) place(j);
  }

  std::array<std::uint8_t, kMaxCapacity * kSlotSize> packed;
  for (std::size_t j = 0; j < n; ++j) {
    const auto u = static_cast<std::uint16_t>(out[j].id);
    packed[j * 4] = static_cast<std::uint8_t>(u);
    packed[j * 4 + 1] = static_cast<std::uint8_t>(u >> 8);
    packed[j * 4 + 2] = static_cast<std::uint8_t>(out[j].kind);
    packed[j * 4 + 3] = static_cast<std::uint8_t>(out[j].count);
  }
  save.set_bytes(list.offset, ByteView(packed.data(), n * kSlotSize));
  return target ? Added::into_list : Added::list_full;
}

namespace {

// The count drops by the amount while it stays above it, else the slot is cleared.
void lower(SaveData& save, std::size_t at, std::int16_t amount) {
  Slot slot = read_slot(save, at);
  if (amount >= slot.count) {
    slot = kFreeSlot;
  } else {
    slot.count = static_cast<std::int8_t>(slot.count - amount);
  }
  write_slot(save, at, slot);
}

}  // namespace

void take(SaveData& save, const ItemList& list, std::int16_t kind, std::int16_t id, std::int16_t amount) {
  for (std::size_t j = 0; j < list.capacity; ++j) {
    const std::size_t at = list.offset + kSlotSize * j;
    if (read_slot(save, at).holds(kind, id)) return lower(save, at, amount);
  }
}

void take_at(SaveData& save, const ItemList& list, std::size_t index, std::int16_t amount) {
  if (index >= list.capacity) return;
  const std::size_t at = list.offset + kSlotSize * index;
  if (!read_slot(save, at).free()) lower(save, at, amount);
}

}  // namespace tovel::items
