/*
 * Grows random dungeon floors from a seed and picks models for their rooms. generate_layout runs
 * one Grower over the floors; for each, the Grower repeats whole attempts until one reaches the
 * room target, then chooses an exit room where needed and turns the rooms into pieces. One
 * generator feeds all of this, so adding, dropping or reordering a draw changes what is drawn
 * after it. Each attempt rebuilds grid_ and rooms_, and the steps after a success refer to rooms
 * by their index in rooms_.
 */
#include "tovel/data/dungeon/random.h"

#include <bit>
#include <limits>

#include "tovel/data/dungeon.h"

namespace tovel {
namespace {

// Half a room's side in grid cells, so kinds 0, 1 and 2 are 4, 8 and 16 cells wide.
constexpr std::array<std::int32_t, 3> kHalfSide = {2, 4, 8};

// A room while its floor grows: the grid's view of it and the plan of its neighbours.
struct Room {
  GridRoom grid;
  std::int32_t planned_exits = 0;  // the entry side not counted
  std::uint8_t pending = 0;        // side bits still planned
  std::uint8_t entry_door = 0;     // the side bit it was entered from; 0 for the first room
  bool open = true;
};

// A cell is 750 units wide: a kind 1 room at row 36 has its centre at (36 + 4) * 750 = 30000.
std::array<float, 2> centre_of(const GridRoom& room) {
  const std::int32_t half = kHalfSide[room.kind];
  return {static_cast<float>(room.row + half) * 750.0f, static_cast<float>(room.col + half) * 750.0f};
}

// A wrapped unsigned sum is smaller than either operand. Unclamped, a huge room_base could wrap to
// a small target that looks valid.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// Keeps references to its inputs, which must outlive it. The generator and special_taken_ carry
// over between floors, so the order of floor calls matters.
class Grower {
 public:
  Grower(const LayoutParams& params, const DungeonTable& table, const GimmickCounts& markers, Rng& rng)
      : p_(params), table_(table), markers_(markers), rng_(rng) {
    large_rooms_ = p_.volume == 1 && p_.table_row < 2;
    threshold_ = large_rooms_ ? 50 : 40;
  }

  bool single_floor_type() const { return p_.dungeon_type == 8 || p_.dungeon_type == 9; }

  std::expected<LayoutFloor, DungeonError> floor(std::uint32_t index, std::uint32_t floor_count,
                                                 const LayoutLimits& limits) {
    last_floor_ = index + 1 == floor_count;
    std::uint32_t target = saturating_add(rng_.next() % 5, p_.room_base);
    // Targets stay at 14 or below: base 10 with a draw of 4 keeps 14, while base 12 with a draw of
    // 3 makes 15 and drops to 12.
    if (target >= 15) target = 12;
    // The growth stops only when a room is added, and a floor needs two rooms with a
    // single planned exit: one or no room can never be accepted.
    if (target < 2) return std::unexpected(DungeonError::no_layout(index, target, 0));

    std::uint64_t attempts = 0;
    while (!attempt(target)) {
      // Failures are counted after the try, so one attempt is made even with a limit of 0.
      if (++attempts >= limits.attempts) return std::unexpected(DungeonError::no_layout(index, target, attempts));
    }

    LayoutFloor out;
    out.grid = std::move(grid_);
    out.discarded = attempts;
    if (!last_floor_) {
      // Chosen before the pieces, because the exit flag is part of the mask their variants are
      // matched on.
      auto exit = exit_room(out.grid);
      if (!exit) return std::unexpected(DungeonError::no_dead_end(index));
      out.exit_room = *exit;
    }
    for (std::size_t i = 0; i < rooms_.size(); ++i) out.pieces.push_back(piece(out.grid, i, out.exit_room));
    return out;
  }

 private:
  // With a threshold of 40, draws 0 to 19 give kind 0, 20 to 39 kind 2 and the rest kind 1; a
  // threshold of 50 widens kind 2 by ten values.
  std::uint8_t kind_of(std::uint32_t draw) const {
    const std::uint32_t r = draw % 100;
    if (r < 20) return 0;
    return r < threshold_ ? 2 : 1;
  }

  std::uint8_t first_kind() {
    (void)rng_.next();
    const std::uint32_t r = rng_.next() % 100;
    if (r < 20) return 0;
    if (r >= threshold_) return 1;
    // The extra draw is made in this case alone; 31 values in 100 keep kind 2.
    if (!large_rooms_ && p_.table_row >= 2) return rng_.next() % 100 <= 30 ? 2 : 1;
    return 2;
  }

  bool attempt(std::uint32_t target) {
    grid_ = DungeonGrid();
    rooms_.clear();
    Room first;
    first.grid.kind = first_kind();
    // Puts the centre on cell 40 whatever the kind, with the corner at 38, 36 or 32.
    const std::int32_t corner = 40 - kHalfSide[first.grid.kind];
    first.grid.row = first.grid.col = corner;
    first.planned_exits = 1;
    first.pending = 2;
    first.grid.neighbour_kind[1] = kind_of(rng_.next());
    grid_.stamp(first.grid, 0);
    grid_.mark_doors(first.grid, 2);
    rooms_.push_back(first);

    if (!grow(target)) return false;
    if (rooms_.size() != target) return false;
    std::uint32_t single = 0;
    for (const Room& r : rooms_) single += r.planned_exits == 1 ? 1 : 0;
    // The first room is planned with one exit, so one more such room is enough.
    return single >= 2;
  }

  // True when the floor reached its target.
  bool grow(std::uint32_t target) {
    for (std::uint32_t pass = 1; pass <= 2 * target; ++pass) {
      for (std::size_t i = 0; i < rooms_.size(); ++i) {
        if (!rooms_[i].open) continue;
        for (std::uint32_t side = 0; side < 4; ++side) {
          Room& r = rooms_[i];
          if (r.grid.neighbour_kind[side] == kNoNeighbour || grid_.fits(r.grid, side, false)) continue;
          r.grid.neighbour_kind[side] = kNoNeighbour;
          // planned_exits keeps the drawn number when a side is dropped, so the check in attempt
          // counts plans, not doors.
          r.pending = static_cast<std::uint8_t>(r.pending & ~(1u << side));
        }
        for (std::uint32_t side = 0; side < 4; ++side) {
          if (rooms_[i].grid.neighbour_kind[side] == kNoNeighbour) continue;
          if (!grid_.fits(rooms_[i].grid, side, true)) continue;
          // Closing the room does not end the side loop, so its other sides can still get rooms in
          // this pass. rooms_ is indexed afresh each time because add_room may reallocate it.
          rooms_[i].open = false;
          add_room(i, side);
          if (rooms_.size() == target) return true;
        }
      }
    }
    return false;
  }

  // Draws 1 to 3 distinct sides, 1 being twice as likely as 2 or 3, then removes the entry side.
  // If that was the sole side the plan starts over, so at least one exit remains.
  void plan(Room& room) {
    for (;;) {
      room.pending = 0;
      room.grid.neighbour_kind.fill(kNoNeighbour);
      std::int32_t m = static_cast<std::int32_t>((rng_.next() % 4000) / 1000);
      if (m == 0) m = 1;
      for (std::int32_t j = 0; j < m; ++j) {
        // Four values stand for a side, so 9 is side 2. Rejected values use up draws too, so a
        // direct pick would change the sequence.
        std::uint32_t c = 0;
        do c = rng_.next() % 400;
        while (c >= 16 || (room.pending & (1u << (c / 4))) != 0);
        const std::uint32_t side = c / 4;
        room.pending = static_cast<std::uint8_t>(room.pending | (1u << side));
        room.grid.neighbour_kind[side] = kind_of(rng_.next());
      }
      if (room.pending & room.entry_door) {
        room.grid.neighbour_kind[side_index(room.entry_door)] = kNoNeighbour;
        room.pending = static_cast<std::uint8_t>(room.pending & ~room.entry_door);
        --m;
      }
      room.planned_exits = m;
      if (m != 0) return;
    }
  }

  void add_room(std::size_t from, std::uint32_t side) {
    Room room;
    room.grid.kind = rooms_[from].grid.neighbour_kind[side];
    room.grid.row = rooms_[from].grid.neighbour_at[side].row;
    room.grid.col = rooms_[from].grid.neighbour_at[side].col;
    // Sides pair up as 0 with 1 and 2 with 3: a room added at side 2 is entered from side 3, bit
    // 8.
    room.entry_door = static_cast<std::uint8_t>(1u << (side ^ 1u));
    // The stamped number is the index push_back will give the room, so the stamp comes first.
    grid_.stamp(room.grid, static_cast<std::uint8_t>(rooms_.size()));
    plan(room);
    // Replaces the kinds after plan has drawn them, so the draws are still spent.
    if (last_floor_)
      for (std::uint8_t& k : room.grid.neighbour_kind)
        if (k != kNoNeighbour) k = 1;
    grid_.mark_doors(room.grid, room.entry_door);
    rooms_.push_back(room);
  }

  // A dead end has one linked door. In a pass, each one after the first room has a 9 in 100
  // chance, and a later hit replaces an earlier one. The first room, if a dead end, spends a draw
  // but cannot be chosen.
  std::optional<std::uint64_t> exit_room(DungeonGrid& grid) {
    auto dead_end = [&](std::size_t i) { return std::popcount(grid.link_doors(rooms_[i].grid)) == 1; };
    (void)grid.link_doors(rooms_[0].grid);
    bool any = false;
    for (std::size_t i = 1; i < rooms_.size() && !any; ++i) any = dead_end(i);
    if (!any) return std::nullopt;
    // There is a dead end, so every pass draws for it and one of them picks a room.
    for (;;) {
      std::optional<std::uint64_t> chosen;
      if (dead_end(0)) (void)rng_.next();
      for (std::size_t i = 1; i < rooms_.size(); ++i)
        if (dead_end(i) && rng_.next() % 100 >= 91) chosen = i;
      if (chosen) return chosen;
    }
  }

  // Kinds 4 to 7 are present for 69 values in 100 and kind 0 for 80, while 1 to 3 take no draw. An
  // absent marker is still listed, with present false.
  std::vector<LayoutMarker> markers_of(std::string_view model) {
    std::vector<LayoutMarker> out;
    const GimmickCounts::Counts counts = markers_.get(model);
    for (std::uint8_t slot = 0; slot < 8; ++slot) {
      const std::uint8_t kind = table_.gimmicks[slot].kind;
      for (std::uint16_t n = 0; n < counts[slot]; ++n) {
        bool present = true;
        if (kind >= 4 && kind <= 7) present = rng_.next() % 100 >= 31;
        else if (kind == 0 || kind >= 8) present = rng_.next() % 100 >= 20;
        out.push_back({slot, kind, present});
      }
    }
    return out;
  }

  LayoutPiece piece(DungeonGrid& grid, std::size_t i, std::optional<std::uint64_t> exit) {
    const GridRoom& room = rooms_[i].grid;
    LayoutPiece out;
    out.room = i;
    out.centre = centre_of(room);
    out.corner = {room.row, room.col};
    out.kind = room.kind;
    out.flags = grid.link_doors(room);
    if (i == 0) out.flags |= kFirstRoomFlag;
    if (exit == i) out.flags |= kExitRoomFlag;

    // Kind 2 has two tables: 2 when large_rooms_ is set, 3 otherwise.
    const std::size_t row = room.kind < 2 ? room.kind : (large_rooms_ ? 2 : 3);
    const RoomPiece* set = table_.piece_tables[row][p_.dungeon_type];
    if (set == nullptr) return out;
    // The search runs on after a match, so a further variant with the same flags draws again and
    // replaces the pick. With no match the piece gets no model and nothing is drawn.
    for (const PieceVariant& choice : set->variants) {
      // A choice without names cannot be drawn from; the console's tables never hold one.
      if (choice.exit_mask != out.flags || choice.names.empty()) continue;
      const std::uint32_t pick = rng_.next() % static_cast<std::uint32_t>(choice.names.size());
      out.model = choice.names[pick];
      out.rotation = choice.rotation;
      // The special room is chosen right after the pick, so its markers are drawn for the
      // special model alone.
      const bool one_side = std::popcount(static_cast<unsigned>(out.flags & 0x0F)) == 1;
      if (!special_taken_ && (out.flags & (kFirstRoomFlag | kExitRoomFlag)) == 0 && room.kind == 1 && one_side &&
          (last_floor_ || single_floor_type())) {
        // Not cleared between floors, so the choice is made at most once per layout.
        special_taken_ = true;
        out.model = table_.room_names[p_.dungeon_type];
      }
      out.markers = markers_of(*out.model);
    }
    return out;
  }

  const LayoutParams& p_;
  const DungeonTable& table_;
  const GimmickCounts& markers_;
  Rng& rng_;
  bool large_rooms_ = false;
  std::uint32_t threshold_ = 40;
  bool last_floor_ = false;
  bool special_taken_ = false;
  DungeonGrid grid_;
  std::vector<Room> rooms_;
};

}  // namespace

std::expected<DungeonLayout, DungeonError> generate_layout(const LayoutParams& params, const DungeonTable& table,
                                                           const GimmickCounts& markers, LayoutLimits limits) {
  // The type is a column of the ten-wide piece tables, so 9 is the last valid one.
  if (params.dungeon_type > 9) return std::unexpected(DungeonError::bad_type(params.dungeon_type));
  DungeonLayout out;
  out.rng = {params.seed, 0};
  out.dungeon_type = params.dungeon_type;
  const bool single = params.dungeon_type == 8 || params.dungeon_type == 9;
  const bool four = params.special_code == 131 && !single;
  out.floor_count = four ? 4 : params.floor_count;
  // Types 8 and 9 build one floor yet keep the given floor_count, which is what decides whether
  // that floor is the last.
  const std::uint32_t built = single ? 1 : out.floor_count;

  // Draws go to out.rng itself, so the returned layout carries the generator's state after the
  // last draw.
  Grower grower(params, table, markers, out.rng);
  for (std::uint32_t f = 0; f < built; ++f) {
    auto floor = grower.floor(f, out.floor_count, limits);
    if (!floor) return std::unexpected(floor.error());
    out.floors.push_back(std::move(*floor));
  }
  return out;
}

}  // namespace tovel
