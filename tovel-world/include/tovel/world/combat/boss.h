#pragma once
// Hosting a boss in the field: what the boss body asks for in plain fields (its motion,
// transform, part models, posed objects, ribbon and hit entry) carried into the member
// records, the dynamic hit entries and the fight's draw records, and the boss's commands
// carried out in their two passes and queued for the effect side. The boss step runs
// these in its order each frame; none of them keeps anything past its call.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/boss/command.h"
#include "tovel/battle/boss/motion.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat/boss_records.h"

namespace tovel::hit {
class HitSet;
}

namespace tovel::world {

struct BossFight;
struct CombatState;

// A part model the body shows in another scene slot.
struct PartModel {
  std::optional<std::string> name;
  std::array<std::uint32_t, 2> frames{};
  std::uint64_t slot = 0;
  std::uint64_t file = 0;
  ps2f::Vec4 rotation;
  std::uint32_t value = ps2f::kOne;
  std::uint8_t visible = 0;
};

// An object the body poses: where, which, turned how (x, y and z radians).
struct PosedObject {
  ps2f::Vec4 position;
  std::uint64_t object = 0;
  std::array<std::uint32_t, 3> rotation{};
};

// The ribbon the body draws off one of its nodes: mode 0 none, 1 keep fading, 2 sample.
struct RibbonRequest {
  std::uint32_t mode = 0;
  std::string node;
  std::array<ps2f::Vec4, 2> offsets{};
};

// What hosting reads of a boss body, or of a part body in its own slot.
struct BossBody {
  battle::Motion motion;
  ps2f::Vec4 model_position, model_rotation;
  // The turn model copies and wave marks take.
  ps2f::Vec4 rotation;
  std::uint32_t value = ps2f::kOne;
  std::uint8_t visible = 1, enable = 1, done = 0;
  // 14: the boss was defeated.
  std::int16_t act = 0;
  std::uint8_t hit_flag = 0;
  RibbonRequest ribbon;
  std::vector<PosedObject> posed;
  std::vector<PartModel> part_models;
  std::vector<NodeOverride> overrides;
  std::uint8_t copy_overrides = 0;
  std::vector<std::uint64_t> part_slots;
  std::array<std::uint8_t, 64> part_block{};
  std::uint32_t part_value = 0;
  std::uint8_t draw_extra = 0;
  std::uint32_t draw_float = ps2f::kOne;
  std::int32_t wave_frame = 0;
  std::uint8_t wave_frame_flag = 0;
  std::vector<SwayWord> sway_words;
};

// A command and the slot of the body that made it.
using SlotCommand = std::pair<std::uint64_t, battle::BattleCommand>;
// The part tints of a frame: slot -> (transparency, colour).
using SlotTints = std::map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>>;
// The part bodies of the fight by slot.
using PartBodies = std::map<std::uint64_t, const BossBody*>;

// The services the commands and the model upkeep lean on.
void apply_sway_word(SwayState& sway, const SwayWord& word);
std::optional<SwayItem> sway_step(SwayState& sway, SwayPhases& phases);
// (100 - t) x 2.55 as the alpha under the colour; none for a transparency of zero.
std::optional<std::uint32_t> transparency_tint(std::uint32_t transparency, std::uint32_t rgb);
ps2f::Mat4 matrix_from_pos_rot(const ps2f::Vec4& position, const ps2f::Vec4& rotation);
// The kind-46 tints of the frame for slots other than the boss; later ones win.
SlotTints collect_slot_tints(std::span<const battle::BattleCommand> commands, std::uint64_t boss_slot);
void step_model_copies(std::vector<ModelCopy>& copies);
// The id a slot's dynamic hit entry goes under.
std::int32_t hit_entry_id(const CombatState& state, std::uint64_t slot);
// The payload of a sway command (kind 21).
SwayWord sway_word_of(const battle::cmd::Instruction& instruction);

// The first pass: sway words, the screen effect, the layer animation, the small lists
// and flags, and the kind-52 value.
void first_command_pass(BossFight& fight, CombatState& state, std::span<const battle::BattleCommand> commands);
// The second pass: model copies, wave marks, draw items, the view override and the boss
// tint.
void second_command_pass(BossFight& fight, const CombatState& state, const BossBody& body,
                         const PartBodies& parts, std::span<const battle::BattleCommand> commands);
// The fight starts again (kind 50, while there is a player).
void restart_fight(BossFight& fight, const CombatState& state, const BossBody& body);
// The slot's member record and every dynamic hit entry under its id go.
void remove_slot_records(CombatState& state, hit::HitSet* hits, std::uint64_t slot);
// Kind 49: the named slots lose their member record and their hit entries.
void remove_named_slots(CombatState& state, hit::HitSet* hits, std::span<const battle::BattleCommand> commands);
// Every part command, then every boss command, as tag-20 events; kinds 18 and 19 also
// queue their notes first.
void queue_boss_commands(CombatState& state, std::span<const SlotCommand> part_commands, std::uint64_t boss_slot,
                         std::span<const battle::BattleCommand> commands);
bool has_command(std::span<const battle::BattleCommand> commands, std::uint8_t kind);
// Whether a command equal to it (same kind, every field equal) is in the list.
bool command_queued(const battle::BattleCommand& command, std::span<const battle::BattleCommand> commands);

// The boss's hit entry follows the body's flag (registration, then upkeep), the ribbon
// takes its sample and the draw items start from the posed objects.
void register_hit_entry(const BossFight& fight, const CombatState& state, hit::HitSet* hits, const BossBody& body);
void hit_entry_upkeep(BossFight& fight, const CombatState& state, hit::HitSet* hits, const BossBody& body);
void ribbon_step(BossFight& fight, const CombatState& state, const BossBody& body);
void posed_draws(BossFight& fight, const BossBody& body);
// The boss slot's model, the node overrides and the model slots.
void boss_model_upkeep(BossFight& fight, CombatState& state, const BossBody& body);
// The part slots' models, their display values and markers; `tints` from the frame's
// commands.
void part_model_upkeep(BossFight& fight, CombatState& state, const BossBody& body, const PartBodies& parts,
                       const SlotTints& tints);

// The frame's one-frame records begin: no wave marks, no boss tint, the flash when the
// commands hold kind 15, the draw items from the posed objects.
void start_frame_records(BossFight& fight, const BossBody& body, std::span<const battle::BattleCommand> commands);
// The records into what world core draws of the fight: the fill, the instances, the
// objects, the waves and the layer animation's flag.
void publish_boss_draw(BossFight& fight);

}  // namespace tovel::world
