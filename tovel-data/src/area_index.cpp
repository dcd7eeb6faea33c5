#include "tovel/data/area_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "area_made.h"

namespace tovel {
namespace {

// The keys the slots are found by: each lookup's numbers folded into one word, which the
// slots spread (FirstRows::first_slot). Only the slots hang on them, every match compares
// the rows' own fields.
std::uint64_t position_id_hash(std::uint32_t position, std::uint32_t id) {
  return std::uint64_t{position} << 32 | id;
}

// A word's bytes folded eight at a time and mixed once. The words are a few bytes long
// and hashed a thousand times an open, where the library's hash is a call a word; only
// the slots hang on it, every match compares the words themselves.
std::uint64_t word_bits(std::string_view word) {
  std::uint64_t h = word.size();
  std::size_t i = 0;
  for (; i + 8 <= word.size(); i += 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, word.data() + i, 8);
    h = (h ^ chunk) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
  }
  // The last one to seven bytes in at most two loads, which may overlap each other: most
  // words are shorter than a chunk, and a loop over their bytes was most of the hash. The
  // same word always folds the same way.
  const std::size_t left = word.size() - i;
  const char* rest = word.data() + i;
  std::uint64_t tail = 0;
  if (left >= 4) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, rest, 4);
    std::memcpy(&high, rest + left - 4, 4);
    tail = low | std::uint64_t{high} << 32;
  } else if (left > 0) {
    const auto byte = [&](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(rest[at])}; };
    tail = byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16;
  }
  return (h ^ tail) * 0x9E3779B97F4A7C15ull;
}

std::uint64_t name_hash(std::uint32_t position, std::uint64_t bits) { return bits ^ position; }

std::uint64_t words_hash(std::int32_t server, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  return static_cast<std::uint32_t>(server) ^ ((a * 31 + b) * 31 + c);
}

}  // namespace

void AreaIndex::FirstRows::reserve(std::size_t rows) {
  std::size_t size = 8;
  shift_ = 61;
  while (size < 2 * rows) {
    size *= 2;
    --shift_;
  }
  slots_.assign(size, 0);
}

// The key's slot is the top bits of its product with 2^64 over the golden ratio: every
// bit of the key moves the top ones, and keys that differ by a little (ids, codes) land
// far apart. Each lookup's key was put through a mixer of two multiplies before; one is
// enough for the slots, and a lookup is made some 3000 times an open.
std::size_t AreaIndex::FirstRows::first_slot(std::uint64_t key) const {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

template <class Same>
std::uint32_t AreaIndex::FirstRows::add(std::uint64_t key, std::uint32_t row, Same same) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = first_slot(key);; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      slots_[i] = row + 1;
      return row;
    }
    if (same(slots_[i] - 1)) return slots_[i] - 1;
  }
}

template <class Same>
std::optional<std::uint32_t> AreaIndex::FirstRows::find(std::uint64_t key, Same same) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = first_slot(key);; i = (i + 1) & mask) {
    if (slots_[i] == 0) return std::nullopt;
    if (same(slots_[i] - 1)) return slots_[i] - 1;
  }
}

AreaIndex::AreaIndex(const AreaTable& table) : table_(&table) {
  const std::vector<Keyword>& keywords = table.keywords;
  // The slots hold row numbers below 2^32 - 1; a table that large is no console's.
  const auto rows = [](const auto& list) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(list.size(), 0xFFFFFFFEu));
  };
  by_position_id_.reserve(keywords.size());
  by_id_.reserve(keywords.size());
  by_name_.reserve(keywords.size());
  word_bits_.resize(rows(keywords));
  first_of_id_.resize(rows(keywords));
  for (std::uint32_t i = 0; i < rows(keywords); ++i) {
    const Keyword& k = keywords[i];
    word_bits_[i] = word_bits(k.word);
    const auto id = static_cast<std::uint32_t>(k.id);
    if (k.position <= 2)
      by_position_id_.add(position_id_hash(k.position, id), i, [&](std::uint32_t r) {
        return keywords[r].position == k.position && keywords[r].id == k.id;
      });
    first_of_id_[i] = by_id_.add(id, i, [&](std::uint32_t r) { return keywords[r].id == k.id; });
    by_name_.add(name_hash(k.position, word_bits_[i]), i, [&](std::uint32_t r) {
      return keywords[r].position == k.position && keywords[r].word == k.word;
    });
  }

  const std::vector<EventArea>& events = table.event_areas;
  events_by_words_.reserve(events.size());
  events_by_code_.reserve(events.size());
  for (std::uint32_t i = 0; i < rows(events); ++i) {
    const EventArea& e = events[i];
    events_by_code_.add(e.code, i, [&](std::uint32_t r) { return events[r].code == e.code; });
    // A row without one of its words matches no address.
    if (!e.words[0] || !e.words[1] || !e.words[2]) continue;
    events_by_words_.add(words_hash(e.server, word_bits(*e.words[0]), word_bits(*e.words[1]), word_bits(*e.words[2])), i, [&](std::uint32_t r) {
      const EventArea& o = events[r];
      return o.server == e.server && o.words == e.words;
    });
  }
  codes_by_code_.reserve(table.code_areas.size());
  for (std::uint32_t i = 0; i < rows(table.code_areas); ++i) {
    const std::uint32_t code = table.code_areas[i].code;
    codes_by_code_.add(code, i, [&](std::uint32_t r) { return table.code_areas[r].code == code; });
  }
}

const Keyword* AreaIndex::keyword_at(std::uint32_t position, std::uint32_t id) const {
  const auto& keywords = table_->keywords;
  const auto row = by_position_id_.find(position_id_hash(position, id), [&](std::uint32_t r) {
    return keywords[r].position == position && static_cast<std::uint32_t>(keywords[r].id) == id;
  });
  return row ? &keywords[*row] : nullptr;
}

const Keyword* AreaIndex::keyword_by_id(std::uint32_t id) const {
  const auto& keywords = table_->keywords;
  const auto row =
      by_id_.find(id, [&](std::uint32_t r) { return static_cast<std::uint32_t>(keywords[r].id) == id; });
  return row ? &keywords[*row] : nullptr;
}

const Keyword* AreaIndex::keyword_named(std::uint32_t position, std::string_view word) const {
  if (table_ == nullptr) return nullptr;
  const auto& keywords = table_->keywords;
  const auto row = by_name_.find(name_hash(position, word_bits(word)), [&](std::uint32_t r) {
    return keywords[r].position == position && keywords[r].word == word;
  });
  return row ? &keywords[*row] : nullptr;
}

// The first row of the code among the first `limit` rows: the first of all, if it is
// among them.
const EventArea* AreaIndex::first_event_row(std::uint32_t code, std::size_t limit) const {
  const auto& events = table_->event_areas;
  const auto row = events_by_code_.find(code, [&](std::uint32_t r) { return events[r].code == code; });
  return row && *row < limit ? &events[*row] : nullptr;
}

const EventArea* AreaIndex::first_code_row(std::uint32_t code) const {
  const auto& codes = table_->code_areas;
  const auto row = codes_by_code_.find(code, [&](std::uint32_t r) { return codes[r].code == code; });
  return row ? &codes[*row] : nullptr;
}

EventCode AreaIndex::event_code(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t server) const {
  if (table_ == nullptr) return {false, 0};
  const std::array<const Keyword*, 3> words = {keyword_by_id(a), keyword_by_id(b), keyword_by_id(c)};
  for (const Keyword* k : words)
    if (k == nullptr) return {false, 0};
  return event_code_of(words, server);
}

EventCode AreaIndex::event_code_of(const std::array<const Keyword*, 3>& words, std::int32_t server) const {
  const auto& events = table_->event_areas;
  // The keywords' words were hashed when the index was made.
  const auto bits = [&](const Keyword* k) { return word_bits_[static_cast<std::size_t>(k - table_->keywords.data())]; };
  const auto row = events_by_words_.find(words_hash(server, bits(words[0]), bits(words[1]), bits(words[2])),
                                         [&](std::uint32_t r) {
                                           const EventArea& e = events[r];
                                           return e.server == server && *e.words[0] == words[0]->word &&
                                                  *e.words[1] == words[1]->word && *e.words[2] == words[2]->word;
                                         });
  return {true, row ? events[*row].code : 0};
}

std::optional<AreaInfo> AreaIndex::area_from_words(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                                   std::int32_t server, bool code_g_flag) const {
  if (table_ == nullptr) return std::nullopt;
  const std::array<const Keyword*, 3> words = {keyword_at(0, a), keyword_at(1, b), keyword_at(2, c)};
  if (words[0] == nullptr || words[1] == nullptr || words[2] == nullptr) return std::nullopt;
  // The event code reads each id's first keyword at any position; each keyword's was
  // noted when the index was made, so it is not looked for again.
  const auto first_of_id = [&](const Keyword* k) {
    return &table_->keywords[first_of_id_[static_cast<std::size_t>(k - table_->keywords.data())]];
  };
  const EventCode event = event_code_of({first_of_id(words[0]), first_of_id(words[1]), first_of_id(words[2])}, server);
  const EventArea* row = nullptr;
  if (event.code != 0) {
    row = first_code_row(event.code);
    if (row == nullptr || !area_rows::code_row_allowed(event.code, table_->volume_num, code_g_flag))
      row = first_event_row(event.code, table_->event_areas.size());
  }
  return area_rows::made_area(*table_, words, event.code, row, a, b, c, code_g_flag);
}

const EventArea* AreaIndex::area_row(std::uint32_t code, bool code_g_flag) const {
  if (table_ == nullptr) return nullptr;
  const EventArea* row = first_code_row(code);
  if (row != nullptr && area_rows::code_row_allowed(code, table_->volume_num, code_g_flag)) return row;
  return first_event_row(code, area_rows::searched_rows(*table_));
}

bool AreaIndex::area_row_flag(std::uint32_t code, bool code_g_flag) const {
  if (code == 0) return false;
  const EventArea* row = area_row(code, code_g_flag);
  return row != nullptr && row->flag != 0;
}

}  // namespace tovel
