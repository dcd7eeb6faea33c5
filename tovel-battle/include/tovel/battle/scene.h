#pragma once
// The battle scene: the character slots, the three index lists that hold the slots in the
// battle, the lending of a boss's shared block into its parts, and the end of an action.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/chara.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct EnemyState;

// One of the scene's index lists: its slots in joining order, with a count per slot kept
// beside them, so that asking whether the list holds a slot (asked before nearly every
// slot access) costs one load instead of a walk of the list. Slots change only through
// the list's own operations, which keep the counts.
class SlotList {
 public:
  using value_type = Slot;
  using const_iterator = std::vector<Slot>::const_iterator;
  using iterator = const_iterator;

  SlotList() = default;
  SlotList(std::initializer_list<Slot> slots) { assign(slots.begin(), slots.end()); }
  explicit SlotList(const std::vector<Slot>& slots) { assign(slots.begin(), slots.end()); }
  SlotList& operator=(std::initializer_list<Slot> slots) {
    assign(slots.begin(), slots.end());
    return *this;
  }
  SlotList& operator=(const std::vector<Slot>& slots) {
    assign(slots.begin(), slots.end());
    return *this;
  }

  void push_back(Slot slot);
  const_iterator erase(const_iterator at);
  void clear();
  bool holds(Slot slot) const;

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  Slot operator[](std::size_t i) const { return items_[i]; }
  const std::vector<Slot>& items() const { return items_; }

  friend bool operator==(const SlotList& a, const SlotList& b) { return a.items_ == b.items_; }
  friend bool operator==(const SlotList& a, const std::vector<Slot>& b) { return a.items_ == b; }

 private:
  // Slots below this are counted directly; a larger one (never a real slot) is looked for.
  static constexpr Slot kCounted = 1 << 16;
  template <class It>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) push_back(*first);
  }

  std::vector<Slot> items_;
  std::vector<std::uint32_t> counts_;
  std::size_t far_ = 0;
};

// The scene: its slots and the lists of listed slots (party, foes, others). Slots are
// only appended, so an index names one character for the area's whole life; a slot in no
// list is out of the battle.
struct Scene {
  std::vector<Chara> slots;
  SlotList party;
  SlotList foes;
  SlotList others;

  std::size_t slot_count() const { return slots.size(); }
  // The slot's character; a slot past the count is a broken invariant of the lists. Read
  // many times in every character's frame, so only the failure is out of line.
  Chara& at(Slot slot) {
    if (slot >= slots.size()) [[unlikely]] past_the_slots(slot);
    return slots[slot];
  }
  const Chara& at(Slot slot) const {
    if (slot >= slots.size()) [[unlikely]] past_the_slots(slot);
    return slots[slot];
  }
  [[noreturn]] void past_the_slots(Slot slot) const;
  // Appends the slot; list 0 party, 1 foes, 2 others, anything else none. Its index.
  Slot push(Chara chara, std::uint8_t list);
  // Whether a list holds the index; false past the slots too.
  bool contains(Slot slot) const;
  // The party list for side bits 1 or 2, else the foe list for bits 5 to 7, else none.
  std::optional<std::vector<Slot>> members_of(std::uint8_t mask) const;
  // Puts the slot into the list its side flags choose, unless a list holds it already.
  bool enlist(Slot slot);
  // Takes the slot out of the list its side flags choose; whether it was listed.
  bool delist(Slot slot);
  // A spawned body into its slot: appended when the slot is the scene's length, else in
  // place of the old one; the enemy states are then padded with empty ones to the
  // scene's length.
  void store_chara(std::vector<EnemyState>& states, Slot slot, Chara chara);
  // The first slot of the list the mask chooses (party for bits 0 to 2, then foes for 5
  // to 7, else the others) whose side flags meet the mask and whose character id is id.
  std::optional<Slot> find_by_id(std::uint32_t mask, std::int16_t id) const;

  // The nearest listed slot the side mask admits for the searching slot, measured on the
  // unwrapped positions and below range: the player first (mask bit 0), then the party
  // (bits 1-2), the foes (bits 5-7) and the other slots (any other bit), an equal distance
  // going to the later slot. Type 0 admits standing slots, 2 downed ones, any other type
  // every state. A searcher whose confuse or turn count runs and finds nobody finds
  // itself.
  std::optional<Slot> find_target(std::optional<Slot> player, std::uint8_t volume, Slot searcher, std::uint32_t mask,
                                  std::uint8_t type, std::uint32_t range) const;
  // Whether a list the mask chooses holds a slot whose sides meet the mask with that id.
  bool lists_id(std::uint32_t mask, std::int16_t id) const;
  // Whether b stands and is a itself or within range of it on the unwrapped plane.
  bool within_reach(std::uint8_t volume, Slot a, Slot b, std::uint32_t range) const;

  // Where the slot's current parameters are, following one redirection of a part that
  // shares its owner's block, with the source tag of the slot asked about.
  struct ParamView {
    const ParamBlock* block = nullptr;
    std::size_t tag = 0;
  };
  ParamView param(Slot slot) const;
  // The modifier block and the block after it; none for an inline slot.
  struct StatBlocks {
    const ParamBlock* mods = nullptr;
    const std::array<std::int16_t, 16>* third = nullptr;
  };
  std::optional<StatBlocks> stat_block(Slot slot) const;
  // The foe values reached; none when that slot is no foe.
  const FoeStats* shared_param(Slot slot) const;
  FoeStats* shared_param_write(Slot slot);

  // The slot with its shared block readable: for a part whose owner is another foe, a
  // copy holding a copy of the owner's values; otherwise the slot itself.
  class LentView {
   public:
    static LentView of(const Chara& slot) {
      LentView v;
      v.slot_ = &slot;
      return v;
    }
    static LentView owning(Chara copy) {
      LentView v;
      v.copy_ = std::move(copy);
      return v;
    }
    const Chara& get() const { return copy_ ? *copy_ : *slot_; }
    const Chara* operator->() const { return &get(); }
    bool copied() const { return copy_.has_value(); }

   private:
    const Chara* slot_ = nullptr;
    std::optional<Chara> copy_;
  };
  LentView lent_copy(Slot slot) const;

  // Runs f on the slot with its shared block moved in from its owner for the call, and
  // moved back (with f's changes) afterwards; the owner stands redirected meanwhile.
  template <class F>
  decltype(auto) lend(Slot slot, F&& f) {
    const std::optional<Slot> owner = begin_lend(slot);
    struct Back {
      Scene* scene;
      Slot slot;
      std::optional<Slot> owner;
      ~Back() {
        if (owner) scene->end_lend(slot, *owner);
      }
    } back{this, slot, owner};
    return std::forward<F>(f)(at(slot));
  }

 private:
  // The owner whose block moved into the slot, or none when nothing moved.
  std::optional<Slot> begin_lend(Slot slot);
  void end_lend(Slot slot, Slot owner);
  // The slot the values of a slot are found in: a part's owner, else the slot.
  Slot reached(Slot slot) const;
};

// What the end of an action is given besides the slots: its optional target, the
// acting slot, its skill and its action byte.
struct ActionEnd {
  std::optional<Slot> target;
  Slot actor = 0;
  std::int32_t skill = -1;
  std::int8_t action = 0;
};
// One slot's step when its skill's action ends: 0, 1, or 2 for nothing done.
using SkillEnd = std::function<std::int32_t(Chara&)>;
// The end of an action: the skill's end on the acting slot, then its SP cost and the
// clip-end test on the slot it was aimed at. Whether the action is finished.
bool end_of_action(std::vector<Chara>& slots, const Tables& tables, const ActionEnd& end, const SkillEnd& skill_end);

}  // namespace tovel::battle
