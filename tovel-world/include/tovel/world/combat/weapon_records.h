#pragma once
// What the weapon step keeps of each fighter: the weapon state built from its race's
// weapon rows, the live pieces a weapon run leaves for the world to draw, the hits and
// summaries the runs report, and the bounded lists those reports go into.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/geometry.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::world {

// A fighter's weapon: the block its rows come from, the rows, and the two values the
// battle last set on it.
struct WeaponState {
  std::string table;
  std::vector<qrEnemyWpInfo> rows;
  std::array<std::int32_t, 2> values{};
};

// A piece of a weapon run the world draws until a later run removes it: its kind, where it
// stands and the object it shows.
struct WeaponPiece {
  std::uint16_t kind = 0;
  ps2f::Mat4 matrix;
  std::int32_t object = 0;
  friend bool operator==(const WeaponPiece&, const WeaponPiece&) = default;
};

// A hit a weapon run reports: its kind (3 and up), whom and where.
struct WeaponHit {
  std::uint16_t kind = 0;
  battle::Slot target = 0;
  ps2f::Vec4 point;
  friend bool operator==(const WeaponHit&, const WeaponHit&) = default;
};

// A run's summary: its two result lists.
struct WeaponSummary {
  std::array<std::vector<std::uint64_t>, 2> results;
  friend bool operator==(const WeaponSummary&, const WeaponSummary&) = default;
};

// One item a weapon run yields, in order: kind 0 or 1 puts the piece `id`, 2 removes it,
// 3 up to kSummary is a hit, then the summary and the end.
struct WeaponItem {
  static constexpr std::uint16_t kSummary = 0xFFFE, kEnd = 0xFFFF;
  std::uint16_t kind = kEnd;
  std::uint32_t id = 0;
  WeaponPiece piece;
  WeaponHit hit;
  WeaponSummary summary;
};

// The last kKept records of a list nothing reads back, with the count of every record
// ever added: a fight that runs for hours keeps its memory.
template <class T>
class RecentRecords {
 public:
  static constexpr std::size_t kKept = 256;

  void push(T record) {
    if (ring_.size() < kKept) {
      ring_.push_back(std::move(record));
    } else {
      ring_[next_] = std::move(record);
    }
    next_ = (next_ + 1) % kKept;
    ++count_;
  }
  // Every record ever added.
  std::uint64_t count() const { return count_; }
  std::size_t size() const { return ring_.size(); }
  // The kept records, oldest first.
  const T& operator[](std::size_t i) const { return ring_[ring_.size() < kKept ? i : (next_ + i) % kKept]; }

 private:
  std::vector<T> ring_;
  std::size_t next_ = 0;
  std::uint64_t count_ = 0;
};

}  // namespace tovel::world
