#pragma once
// One fighting character's slot: its battle state, where its parameters live (a party
// character's record, a foe's row with its lendable values, or a small inline record),
// and the experience and level rules.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boxed.h"
#include "tovel/battle/param.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct Scene;

// World code's side masks of the slot lists.
inline constexpr std::uint32_t kPartySides = kPartyBits;
inline constexpr std::uint32_t kFoeSides = kFoeBits;

// A foe's record: its row, its lendable values and, on a boss's main slot, the boss body.
struct FoeRecord {
  FoeRow row;
  SharedParam shared;
  Box<Boss> boss;
  bool operator==(const FoeRecord&) const = default;
};

struct InlineRecord {
  CharaHead head;
  ParamBlock block;
  bool operator==(const InlineRecord&) const = default;
};

// The source tags are the console's: 0 member, 1 foe, 2 inline.
using CharaSource = std::variant<Param, FoeRecord, InlineRecord>;

struct Chara {
  std::optional<Slot> target;
  std::optional<Slot> cause;
  // The last effect and its flash.
  std::uint32_t muted_kinds = 0;
  std::uint32_t flash_colour = 0;
  std::uint32_t flash_clock = 0;
  std::uint16_t affect_kind = 0;
  std::int16_t affect_amount = 0;
  std::int16_t affect_skill = 0;
  std::uint16_t affect_extra = 0;
  std::int16_t flash_step = 0;
  std::int16_t flash_level = 0;
  std::uint16_t flash_frames = 0;
  std::uint16_t flash_spare = 0;
  std::uint8_t reaction = 0;
  // Bit 1 blocks the drain heal; the enabling byte comes last among the motion values.
  std::uint8_t drain_heal_bits = 0;
  std::uint8_t drain_heal_enable = 0;
  CharaSource source;
  ps2f::Vec4 pos{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 center{0, 0, 0, ps2f::kOne};
  std::uint32_t motion_flags = 0;
  std::uint32_t down_aux = 0;
  std::uint32_t down_clock = 0;
  std::uint32_t down_level = 0;
  // 7 and 8 flinch, 9 down, 2 neutral; the talk step reads it as the motion code.
  std::int16_t motion = 0;
  std::int16_t motion_sub = 0;
  std::int16_t motion_arg = 0;
  std::uint8_t react_flags = 0;
  std::int16_t msg_id = -1;
  std::uint8_t aggro_flags = 0;
  std::uint8_t up = 1;
  // 0 active; 1 withdrawn; 2 down, 4 out, 5 reviving; above 1 no hits, conditions or
  // look. World code reads it as a 16-bit word.
  std::uint16_t state = 0;
  std::uint16_t event_mark = 0;
  // The condition guards; also the chances of the five hit abilities.
  std::array<std::int16_t, 5> guard{};
  std::int16_t sp_regen_timer = 0, sp_drain_timer = 0, cond_a_timer = 0, cond_b_timer = 0, cond_c_timer = 0,
               hp_regen_timer = 0, poison_timer = 0, cond_d_timer = 0, speed_timer = 0;
  std::uint32_t speed = ps2f::kOne;
  std::int32_t look = 0;
  // The member's stance (1 standing in the party), the stance it had before it was last
  // set, and the look byte the stance change writes (255: the look follows the stance).
  std::int16_t stance = 0;
  std::int16_t previous_stance = 0;
  std::uint8_t look_byte = 0;
  std::uint32_t party_bits = 0;
  std::uint32_t lifetime = 1;
  std::int16_t hp = 0, sp = 0, max_hp = 0, max_sp = 0;
  std::int16_t skill = 0;
  std::uint16_t skill_mode = 0;
  std::uint16_t clip_ended = 0;
  std::uint8_t no_loss = 0;
  std::uint8_t ai = 0;
  // The action fields, cleared together when the slot's action is dropped: the action
  // word, its rate and the slot it is aimed at (-1 none).
  std::int16_t action_word = 0;
  std::uint32_t action_rate = ps2f::kOne;
  std::int32_t action_target = -1;

  // Made, copied, moved and compared in chara.cpp only, like the foe's state: the slot
  // with its three parameter sources is too large to generate again in every unit.
  Chara() noexcept;
  Chara(const Chara&);
  Chara(Chara&&) noexcept;
  Chara& operator=(const Chara&);
  Chara& operator=(Chara&&) noexcept;
  ~Chara();
  bool operator==(const Chara&) const;

  static Chara new_member(Param param);
  static Chara new_foe(FoeRow row);
  // Becomes new_foe(row), keeping the buffers of the foe record it held: a foe that comes
  // back into its slot allocates nothing.
  void renew_foe(const FoeRow& row);
  static Chara new_inline(CharaHead head, ParamBlock block);

  bool is_member() const { return std::holds_alternative<Param>(source); }
  bool is_foe() const { return std::holds_alternative<FoeRecord>(source); }
  bool is_inline() const { return std::holds_alternative<InlineRecord>(source); }
  Param* member() { return std::get_if<Param>(&source); }
  const Param* member() const { return std::get_if<Param>(&source); }
  FoeRecord* foe() { return std::get_if<FoeRecord>(&source); }
  const FoeRecord* foe() const { return std::get_if<FoeRecord>(&source); }

  const CharaHead& head() const;
  CharaHead& head();
  std::uint32_t flags() const { return head().flags; }
  // The member's mode: the low three bits of party_bits read as a signed number (mode 1
  // keeps a registered character's entry).
  std::int32_t placement_mode() const {
    const auto low = static_cast<std::int32_t>(party_bits & 7u);
    return low >= 4 ? low - 8 : low;
  }
  void set_placement_mode(std::int32_t mode) {
    party_bits = (party_bits & ~7u) | (static_cast<std::uint32_t>(mode) & 7u);
  }
  bool drain_heal_blocked() const { return (drain_heal_bits & 0x02) != 0; }

  // The parameter block to read; a foe's values held elsewhere stop the process.
  const ParamBlock& params() const;
  // The modifiers and their timers to write; none for an inline slot.
  struct Mods {
    ParamBlock* mods = nullptr;
    std::array<std::int16_t, 16>* timers = nullptr;
  };
  std::optional<Mods> mods_for_write();

  // Adds the level-up row while exp reaches 1000; a member only. Answers the levels
  // gained and writes a LevelUp event when there are any.
  int level_up(const Tables& tables);
  void level_down(const Tables& tables);
};

// The element (2 to 7) whose base value is strictly the largest, -1 on a tie or for a
// slot whose elements do not count; with `opposite` the element's opposite.
std::int32_t dominant_element(const Chara& slot, bool opposite);
// The element of a skill's flags by its lowest element bit; 0 for none.
std::int32_t element_of_flags(std::uint32_t flags);
// The element of a skill's flags by its highest element bit; -1 for none.
std::int32_t highest_element(std::uint32_t flags);

// (1, boss number), (0 or 1 by the foe bit 0x80, char_id) or (2, char_id). The boss body
// that names a boss number arrives with the bosses, so foes answer by their head here.
std::pair<std::int32_t, std::int32_t> foe_identity(const Chara& slot);

// The party's three places: the character number standing there and its slot.
struct PartyPlace {
  std::int32_t pc = -1;
  std::optional<Slot> slot;
};
using PartyPlaces = std::array<PartyPlace, 3>;

struct Award {
  std::size_t pc = 0;
  std::int32_t gain = 0;
  bool in_party = false;
  bool operator==(const Award&) const = default;
};

// Save offsets the experience rules use.
inline constexpr std::size_t kTaintCounter = 26478;
inline constexpr std::size_t kJoinedBits = 8736;
inline constexpr std::size_t kPresentBits = 8748;

std::vector<Award> award_experience(const Tables& tables, Scene& scene, const PartyPlaces& party, SaveData& save,
                                    std::int32_t foe_level, std::uint32_t draw);
void level_up_absent(const Tables& tables, SaveData& save, const PartyPlaces& party, bool enabled);

// A request to play the wave animation at a place with the value 512.
struct WaveAnimRequest {
  std::uint32_t anim = 0;
  ps2f::Vec4 place;
  std::uint32_t value = 512;
  bool operator==(const WaveAnimRequest&) const = default;
};
using AnimLookup = std::function<std::optional<std::uint32_t>(std::string_view)>;
WaveAnimRequest wave_anim_request(const AnimLookup& lookup, const ps2f::Vec4& place);

}  // namespace tovel::battle
