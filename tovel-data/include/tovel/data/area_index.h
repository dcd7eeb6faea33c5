#pragma once
// The lookups of one AreaTable for a caller that asks about many addresses of the same
// table, like a codex describing every story area of a volume at once. Each answer is
// the table's own (the same keyword, the same row, the same area); the index only finds
// them without walking the keyword and event lists for every question.
//
//   const AreaIndex index{table};
//   auto area = index.area_from_words(a, b, c, server, false);
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/area.h"

namespace tovel {

class AreaIndex {
 public:
  AreaIndex() = default;  // indexes no table: every lookup answers none
  // The table must outlive the index and keep its rows while the index is used.
  explicit AreaIndex(const AreaTable& table);

  const AreaTable* table() const { return table_; }

  std::optional<AreaInfo> area_from_words(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t server,
                                          bool code_g_flag) const;
  EventCode event_code(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t server) const;
  // The row of an area code and whether it is flagged, as the table looks them up by code.
  const EventArea* area_row(std::uint32_t code, bool code_g_flag) const;
  bool area_row_flag(std::uint32_t code, bool code_g_flag) const;
  // The first keyword at that position with that word, as the table finds a row's words.
  const Keyword* keyword_named(std::uint32_t position, std::string_view word) const;

  // Row numbers kept in open-addressed slots and found by a key each row has; the first
  // row of a key is the one kept, as the lists' searches stop at the first.
  class FirstRows {
   public:
    void reserve(std::size_t rows);
    // Keeps `row` unless an earlier row has its key; `same(r)` says row r has it. The row
    // kept for the key.
    template <class Same>
    std::uint32_t add(std::uint64_t key, std::uint32_t row, Same same);
    template <class Same>
    std::optional<std::uint32_t> find(std::uint64_t key, Same same) const;

   private:
    std::size_t first_slot(std::uint64_t key) const;
    std::vector<std::uint32_t> slots_;  // row + 1; 0 is empty
    int shift_ = 64;                    // 64 less the slots' bits
  };

 private:
  const Keyword* keyword_at(std::uint32_t position, std::uint32_t id) const;
  const Keyword* keyword_by_id(std::uint32_t id) const;
  const EventArea* first_event_row(std::uint32_t code, std::size_t limit) const;
  const EventArea* first_code_row(std::uint32_t code) const;
  // The event code of the words that each id's first keyword holds.
  EventCode event_code_of(const std::array<const Keyword*, 3>& words, std::int32_t server) const;

  const AreaTable* table_ = nullptr;
  FirstRows by_position_id_;  // keywords at positions 0 to 2
  FirstRows by_id_;           // keywords at any position
  FirstRows by_name_;         // keywords by position and word
  FirstRows events_by_words_;  // event rows with all three words, by server and words
  FirstRows events_by_code_;
  FirstRows codes_by_code_;    // the coded rows
  std::vector<std::uint64_t> word_bits_;  // each keyword's word, hashed
  std::vector<std::uint32_t> first_of_id_;  // each keyword's first row of its id
};

}  // namespace tovel
