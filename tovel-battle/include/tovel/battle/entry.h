#pragma once
// What an area can spawn: the foe kinds its encounter table marks (with the one 24-entry
// id array that the encounter list and the model list both write, as on the console),
// the volume's gimmick rows and enemy lists, and the three chains of entries an area
// keeps for its foes, magic circles and field objects.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovel/battle/boxed.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/circle.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/entry_cx.h"
#include "tovel/battle/entry_placement.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/tables.h"
#include "tovel/data/battle_rules.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {

class BattleWorld;
class EntryObject;
struct Scene;

struct EncounterTable {
  static constexpr std::size_t kKinds = 303;
  static constexpr std::size_t kIds = 24;
  // Where the model list starts inside ids.
  static constexpr std::size_t kModelStart = 8;

  std::vector<std::int32_t> marks = std::vector<std::int32_t>(kKinds, 0);
  std::array<std::int32_t, kIds> ids = filled_ids();
  // Both counts go on counting past the array.
  std::int32_t id_count = 0;
  std::int32_t model_count = 0;
  std::uint32_t mode = 3;

  bool operator==(const EncounterTable&) const = default;

  // Marks a foe kind, appends it to the encounter list and its model kind to the model
  // list. A kind that names no foe record is a broken invariant.
  void mark_kind(const Tables& tables, std::int32_t kind);
  // A kind for an open placement from one draw.
  std::int32_t draw_kind(std::uint32_t draw) const;

 private:
  static constexpr std::array<std::int32_t, kIds> filled_ids() {
    std::array<std::int32_t, kIds> a{};
    a.fill(-1);
    return a;
  }
  void add_model(std::int32_t kind);
};

// An area's description of what it puts and where its magic circles stand.
struct AreaEncounters {
  // Bits 0-15 the kind code, 16-31 the foe kind, the rest the placement's.
  std::vector<std::uint64_t> puts;
  // Bits 0-15 a flag, 16-31 the foe kind.
  std::vector<std::uint64_t> circles;
  std::uint8_t random_group = 0;
  std::int32_t list_row = 0;
  std::int32_t list_group = 0;
  std::int32_t list_start = 0;
  std::int32_t area_number = 0;
};

namespace entry {

// Resets the table and marks the kinds the area can produce.
void mark_area_foes(EncounterTable& table, const Tables& tables, std::span<const battle_rules::EnemyList> lists,
                    const AreaEncounters& area);
// How many foes one placement of the kind spawns, from fresh draws.
std::int32_t foe_group_size(const Tables& tables, std::int32_t kind, Rand& random);

}  // namespace entry

// A foe kind's fields the encounter rules read.
struct FoeKind {
  // 64: the kind has a linked kind.
  std::uint32_t link = 0;
  std::int32_t linked = -1;
  std::int32_t group_max = 0;
};
// The kind's fields; none past the foe records.
std::optional<FoeKind> foe_kind(const Tables& tables, std::int32_t kind);

// A field gimmick's row: its model name, its entry, its further fields and its group
// size (the number of objects one placement of the kind spawns).
struct GimmickRow {
  Bytes model;
  std::optional<EntryFunc> func;
  std::vector<Bytes> clips;
  Bytes clut;
  std::array<std::uint32_t, 2> place{};
  std::array<std::uint32_t, 2> words{};
  std::int32_t group_size = 0;
  std::array<std::uint16_t, 3> halves{};
  bool operator==(const GimmickRow&) const = default;
};
GimmickRow gimmick_row(const qrGimmickTable& row);

struct GimmickTable {
  std::vector<GimmickRow> gimmicks;
  std::vector<battle_rules::EnemyList> enemy_lists;
  std::uint8_t volume = 0;

  // The volume's table from the table store's battle group.
  static GimmickTable build(Volume volume);
  // From the group's rows.
  static GimmickTable build(const Battle& battle, std::uint8_t volume);
  // A row's group size; 0 past the rows.
  std::int32_t group_size(std::int32_t kind) const;
};

// A gimmick's own record, kept in its object's state; the gimmick code owns the type, and
// the record copies and compares itself through this base.
struct EntryGimmick {
  virtual ~EntryGimmick() = default;
  virtual std::unique_ptr<EntryGimmick> clone() const = 0;
  virtual bool same(const EntryGimmick& other) const = 0;
  bool operator==(const EntryGimmick&) const = default;
};

// The boxed state of a magic circle or a field object: the placement it was built from
// (its orientation too: tilt, heading, scale), the id it reports on removal, its hit
// volume and the presence fields every entry carries; a circle also its machine. The
// gimmicks' behaviours arrive with their own code.
struct EntryBoxState {
  // A magic circle's id.
  static constexpr std::int32_t kCircleId = 4544624;
  EntryPlacement placement;
  std::int32_t id = 0;
  HitVolume volume;
  std::uint8_t in_key = 0, in_key_copy = 0;
  std::uint32_t distance = 0, bearing = 0;
  std::uint8_t near = 0, far = 0, parked = 0;
  std::uint16_t fade_mode = 0, fade_frames = 0;
  std::array<std::uint32_t, 2> alpha{ps2f::kOne, ps2f::kOne};
  std::int16_t target_heading = 0, turn_step = 0;
  // A behaviour that keeps its own slot is told the new one when the entry is restored.
  std::optional<Slot> own_slot;
  // The byte the party's idle test reads and the word the talk's toggle clears.
  std::uint8_t busy = 0;
  std::uint32_t toggle = 0;
  // A magic circle's opening and ring; an object keeps it empty.
  CircleState circle;
  // A gimmick's record; none for a plain object or a circle.
  CloneBox<EntryGimmick> gimmick;
  bool operator==(const EntryBoxState&) const = default;

  // A field object's state: the placement copied in, everything else at rest.
  static EntryBoxState make(const EntryPlacement& placement);
};

// An entry beside its slot: empty, a foe (its state is the slot's enemy state), a magic
// circle or an object (boxed).
struct EmptyEntry {
  bool operator==(const EmptyEntry&) const = default;
};
struct FoeEntry {
  bool operator==(const FoeEntry&) const = default;
};
struct CircleEntry {
  Box<EntryBoxState> state;
  bool operator==(const CircleEntry&) const = default;
};
struct ObjectEntry {
  Box<EntryBoxState> state;
  bool operator==(const ObjectEntry&) const = default;
};
using Entry = std::variant<EmptyEntry, FoeEntry, CircleEntry, ObjectEntry>;

// An area's entries in three chains of scene slots: 0 foes, 1 magic circles, 2 objects.
struct EntryChains {
  struct Chain {
    std::optional<Slot> head;
    std::optional<Slot> tail;
    std::int32_t count = 0;
    bool operator==(const Chain&) const = default;
  };
  struct Node {
    std::optional<Slot> prev;
    std::optional<Slot> next;
    bool operator==(const Node&) const = default;
  };

  std::array<Chain, 3> chains{};
  // By scene slot.
  std::vector<Node> nodes;
  std::vector<Entry> entries;
  // Area kind, the id for that kind, two further words.
  std::array<std::int32_t, 4> key{};

  bool operator==(const EntryChains&) const = default;
  // The boxed state of a circle or object entry; none for other entries or slots past
  // the list.
  const EntryBoxState* boxed(Slot slot) const;
  EntryBoxState* boxed(Slot slot);

  static constexpr std::size_t kFoes = 0;
  static constexpr std::size_t kCircles = 1;
  static constexpr std::size_t kObjects = 2;

  // Empty chains for the area's key.
  static EntryChains make(const EntryCx& cx);
  // Grows the nodes and entries to cover the slot.
  void cover(Slot slot);
  // Appends the slot at the chain's tail.
  void link(std::size_t chain, Slot slot);
  // Unlinks the slot and takes its entry away: event 7, its volume off, its scene lists
  // and event 6, its state dropped.
  void remove(std::size_t chain, EntryCx& cx, Slot slot);
  // One frame of every chain: foes, circles, objects.
  void step(EntryCx& cx, EntryObject& hooks);
  // Whether the slot's entry belongs to the area's key; an entry that does is snapped to
  // the ground when it asks for it, one that does not has its volume off.
  void match_key(EntryCx& cx, Slot slot);
  // The chain's slots, head to tail, at most its count.
  std::vector<Slot> walk(std::size_t chain) const;
  // Calls f on each of them, without a list.
  template <class F>
  void each(std::size_t chain, F&& f) const {
    const Chain& c = chains.at(chain);
    std::optional<Slot> at = c.head;
    for (std::int32_t n = 0; at && n < c.count; ++n) {
      const Slot slot = *at;
      at = slot < nodes.size() ? nodes[slot].next : std::nullopt;
      f(slot);
    }
  }

  // Leaving an area: every entry (all), or the ones that do not stay. The chain heads
  // before the pruning.
  std::array<std::optional<Slot>, 3> prune(EntryCx& cx, bool all);
  // Deep copies of the chains' entries, chain by chain, head to tail.
  struct Saved {
    Chara body;
    Entry entry;
    std::optional<EnemyState> state;
  };
  struct Snapshot {
    std::array<std::vector<Saved>, 3> lists;
    std::array<std::vector<Slot>, 3> slots;
  };
  Snapshot snapshot(const EntryCx& cx) const;
  // Re-enters the saved entries at new slots at the end of the scene; the new slots in
  // order.
  std::vector<Slot> restore(EntryCx& cx, const Snapshot& saved);
  // Removes the first foe of chain 0 on an ordinary foe's side with the character id.
  std::optional<Slot> remove_foe_by_id(EntryCx& cx, std::int16_t id);
};

namespace entry {

// The turn, distance and bearing to the player, the scene lists by distance, and the fade
// of one entry, before its chain's step.
void presence(EntryChains& chains, EntryCx& cx, Slot slot);
// Lets a found slot drop nothing.
void clear_drop(EntryChains& chains, std::vector<EnemyState>& states, std::optional<Slot> slot);
// Unless the flag is set the slot leaves the scene's lists (event 6); the value is stored
// in the flag.
void park(std::uint8_t& flag, Scene& scene, std::vector<EntryEvent>& events, Slot slot, std::uint8_t value);
// The heading from the point toward the player, in (-pi, pi].
std::uint32_t bearing_to_reference(const BattleWorld& world, const ps2f::Vec4& point);
// The world's `remove` of a foe by its character id: whether one was found, and its slot.
std::optional<Slot> remove_by_id(EntryChains& chains, EntryCx& cx, std::int16_t id);

}  // namespace entry

}  // namespace tovel::battle
