// The save block's side of examining objects: counters that saturate at 10000 and the
// time idol's ranking. A ranking a damaged block holds never fails: its unreadable digit
// pairs count as -1 of their unit.
#include "tovel/fieldui/menus/objects.h"

#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/breeder.h"

namespace tovel::fieldui {

namespace idol_ranking {

// Keeps the object counters and a five-place table of run times inside the save block, and builds
// the texts that go with them. time_idol_rank leads the ranking: it formats the run's time, asks
// ranking_place where it falls, compares that with the place already held, and lets ranking_insert
// rewrite the table when the run earns it. Times are stored as text and read back into frames for
// comparing, so time_text and entry_time must agree on the layout.
constexpr std::size_t kHeldPlace = SaveData::kBoardPlace, kEntries = SaveData::kBoard;
constexpr std::size_t kEntryBytes = SaveData::kBoardRecord, kNameBytes = 20, kTimeBytes = 20;
constexpr std::int32_t kPlaces = 5;
// Units in frames, at 60 to the second.
constexpr std::int32_t kHour = 216000, kMinute = 3600, kSecond = 60;
constexpr std::uint16_t kCounterCap = 10000;
// The idol's consolation items: for a run that ranks nowhere and for one that gains no place.
constexpr std::int32_t kNoPlaceItem = 0xB0038, kNoGainItem = 0xB0036;

std::int32_t pair_at(const SaveData& save, std::size_t at) {
  const std::uint8_t a = save.u8_at(at), b = save.u8_at(at + 1);
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

std::int32_t entry_time(const SaveData& save, std::int32_t k) {
  const std::size_t at = kEntries + kEntryBytes * std::size_t(k) + kNameBytes;
  // The pairs sit at offsets 0, 3 and 6, which needs a separator of one byte. 01, 02 and 03 give
  // 216000 + 7200 + 180 = 223380. A wholly unreadable time gives -219660, which no run of 0 frames
  // or more can beat.
  return pair_at(save, at) * kHour + pair_at(save, at + 3) * kMinute + pair_at(save, at + 6) * kSecond;
}

// Needs 0 to 99; a larger value would not give a digit, which is why time_text caps the hours.
void append_pair(Bytes& out, std::int32_t v) {
  out.push_back(std::uint8_t('0' + v / 10));
  out.push_back(std::uint8_t('0' + v % 10));
}

// Copies up to its NUL, at most `room` bytes, the rest of the field cleared.
void put_text(SaveData& save, std::size_t at, std::size_t room, std::span<const std::uint8_t> text) {
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
  // One byte is kept back for the closing NUL, so a 20-byte field holds at most 19 bytes of text.
  const std::size_t n = std::min<std::size_t>(std::size_t(end - text.begin()), room - 1);
  for (std::size_t i = 0; i < room; ++i) save.set_u8(at + i, i < n ? text[i] : 0);
}

void copy_entry(SaveData& save, std::int32_t from, std::int32_t to) {
  for (std::size_t i = 0; i < kEntryBytes; ++i)
    save.set_u8(kEntries + kEntryBytes * std::size_t(to) + i, save.u8_at(kEntries + kEntryBytes * std::size_t(from) + i));
}

}  // namespace idol_ranking

void raise_object_counter(SaveData& save, std::size_t at) {
  const std::uint16_t now = save.u16_at(at);
  // A stored value already above the cap is brought down to it.
  save.set_u16(at, now >= idol_ranking::kCounterCap - 1 ? idol_ranking::kCounterCap : std::uint16_t(now + 1));
}

std::optional<std::size_t> food_counter(std::int32_t key_item) {
  if (key_item < kFirstFood || key_item > kLastFood) return std::nullopt;
  const std::int32_t n = key_item - kFirstFood;
  // A byte offset for raise_object_counter; the counters are 16 bits wide, hence the 2.
  return kFoodCounters + 2 * std::size_t(n);
}

Bytes time_text(std::int32_t frames, std::span<const std::uint8_t> separator) {
  namespace r = idol_ranking;
  const std::int32_t t = std::max(frames, 0);
  Bytes out;
  r::append_pair(out, std::min(t / r::kHour, 99));
  out.insert(out.end(), separator.begin(), separator.end());
  r::append_pair(out, t % r::kHour / r::kMinute);
  out.insert(out.end(), separator.begin(), separator.end());
  r::append_pair(out, t % r::kMinute / r::kSecond);
  return out;
}

// The first entry slower than the run, or -1. A tie does not count: against a stored ten minutes,
// 36000 frames, a run needs 35999 or fewer.
std::int32_t ranking_place(const SaveData& save, std::int32_t frames) {
  for (std::int32_t k = 0; k < idol_ranking::kPlaces; ++k)
    if (idol_ranking::entry_time(save, k) > frames) return k;
  return -1;
}

void ranking_insert(SaveData& save, std::int32_t place, std::span<const std::uint8_t> name,
                    std::span<const std::uint8_t> time) {
  namespace r = idol_ranking;
  if (place < 0 || place >= r::kPlaces) return;
  const std::int32_t held = save.i8_at(r::kHeldPlace);
  if (held != place) {
    save.set_u8(r::kHeldPlace, std::uint8_t(place));
    const std::int32_t old = held < 0 || held >= r::kPlaces ? r::kPlaces - 1 : held;
    // Runs from the bottom up so each entry is copied before it is overwritten. Moving from place
    // 3 to 1 copies 2 to 3 and 1 to 2, replacing the player's old entry and leaving 4 alone. With
    // no valid held place, the last entry drops out.
    for (std::int32_t k = old; k > place; --k) r::copy_entry(save, k - 1, k);
  }
  const std::size_t at = r::kEntries + r::kEntryBytes * std::size_t(place);
  r::put_text(save, at, r::kNameBytes, name);
  r::put_text(save, at + r::kNameBytes, r::kTimeBytes, time);
}

Bytes trap_message(std::span<const std::uint8_t> prefix, std::span<const Bytes> skill_names, std::int32_t skill,
                   std::span<const std::uint8_t> suffix) {
  Bytes out(prefix.begin(), prefix.end());
  if (skill >= 0 && std::size_t(skill) < skill_names.size())
    out.insert(out.end(), skill_names[std::size_t(skill)].begin(), skill_names[std::size_t(skill)].end());
  out.insert(out.end(), suffix.begin(), suffix.end());
  return out;
}

IdolOutcome time_idol_rank(SaveData& save, std::int32_t frames, std::span<const std::uint8_t> separator,
                           std::span<const std::int32_t, 5> place_items) {
  namespace r = idol_ranking;
  IdolOutcome out;
  const Bytes time = time_text(frames, separator);
  const std::int32_t p = ranking_place(save, frames);
  const std::int32_t stored = save.i8_at(r::kHeldPlace);
  const std::int32_t held = stored < 0 ? r::kPlaces : std::min(stored, r::kPlaces);
  const auto name = save.character_name();
  out.place = p;
  if (p == -1) {
    out.items = {r::kNoPlaceItem};
    out.message_set = 0;
  } else if (p < held) {
    // One item for each place newly gained: holding 3 and reaching 1 gives items 1 and 2, and with
    // no place held, reaching 2 gives items 2, 3 and 4.
    out.items.assign(place_items.begin() + p, place_items.begin() + held);
    ranking_insert(save, p, name, time);
    out.message_set = 2;
  } else {
    out.items = {r::kNoGainItem};
    // A faster run at the same place still updates its time, though it earns only the consolation
    // item.
    if (p == held) ranking_insert(save, p, name, time);
    out.message_set = 1;
  }
  return out;
}

}  // namespace tovel::fieldui
