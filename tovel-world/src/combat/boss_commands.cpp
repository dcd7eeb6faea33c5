// The boss's commands carried out: the first pass turns sway words, screen effects, the
// layer animation and the small requests into fight state; the second makes the frame's
// model copies, wave marks and draw items; every command then goes on to the effect side.
#include <algorithm>

#include "tovel/battle/note.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/hit.h"

namespace tovel::world {

namespace {

namespace cmd = battle::cmd;

// A display block spelled out as fifteen words, missing words zero.
DisplayBlock display_block_of(std::span<const std::uint32_t> w) {
  // An index past the end reads as zero, so a short or empty span is allowed; copy_named passes an
  // empty one when its command has nine words or fewer.
  const auto at = [&](std::size_t i) { return i < w.size() ? w[i] : 0u; };
  DisplayBlock d;
  d.start_scale = {at(0), at(1), at(2), at(3)};
  d.target_scale = {at(4), at(5), at(6), at(7)};
  d.colour = at(8);
  d.transparency = at(9);
  d.transparency_rate = at(10);
  d.countdown = at(11);
  d.fade = at(12);
  d.fade_rate = at(13);
  d.growth = at(14);
  return d;
}

// Each 64-bit word holds two words of the block, low half first, so 0x0000000200000001 gives 1 and
// then 2. The command's values follow on behind them, and the joined list goes through the span
// form, which fills whatever is short with zeros.
DisplayBlock display_block_of(const cmd::Kind44& c) {
  std::vector<std::uint32_t> w;
  for (std::uint64_t v : c.words) {
    w.push_back(static_cast<std::uint32_t>(v));
    w.push_back(static_cast<std::uint32_t>(v >> 32));
  }
  w.insert(w.end(), c.values.begin(), c.values.end());
  return display_block_of(w);
}

// A copy grows from the block's start scale only when it has frames to grow over.
void initial_scale(ModelCopy& copy) {
  // The growth is tested on its raw float bits: sign clear and exponent neither 0 nor 0xFF, which
  // means a positive normal number. 0x41200000 (10.0) passes with exponent 0x82; zero, a negative
  // number, an infinity or a NaN leaves the copy at scale one.
  const std::uint32_t g = copy.display.growth;
  const bool grows = (g & 0x80000000u) == 0 && ps2f::detail::exponent(g) != 0 && ps2f::detail::exponent(g) != 0xFF;
  copy.scale = grows ? std::array{copy.display.start_scale.x, copy.display.start_scale.y, copy.display.start_scale.z}
                     : std::array{ps2f::kOne, ps2f::kOne, ps2f::kOne};
  // The start scale's fourth word is kept whether the copy grows or not; publish_boss_draw sends
  // it out as the fourth lane of the instance's scale.
  copy.extra = copy.display.start_scale.w;
}

// The returned function holds its own share of the name table, so it goes on working if the fight
// changes or drops its files. With no table, or a name the table lacks, it answers a default
// AnimInfo.
battle::BossAnimLookup anim_lookup_of(const BossFight& fight) {
  std::shared_ptr<const BossFiles::AnimNames> names = fight.files ? fight.files->anim_names : nullptr;
  return [names](std::string_view name) -> battle::AnimInfo {
    if (!names) return {};
    const auto it = names->find(name);
    return it == names->end() ? battle::AnimInfo{} : it->second;
  };
}

// The frame a copy shows: the command's whole frame after the clip is set, stepped once
// when it is the first.
std::int32_t copy_frame(battle::Motion motion, std::int32_t frame) {
  // The whole frame sits above eight low bits, so frame 3 is stored as 768. The motion came in by
  // value, so neither this write nor the step below moves the clip the body is playing.
  motion.frame = static_cast<std::uint32_t>(frame) << 8;
  if (frame == 0) motion.step();
  return static_cast<std::int32_t>(motion.frame);
}

// A busy effect refuses the start, and the new request is dropped, not kept for later. When idle,
// the state goes to 2 even if the table is missing or lacks the id; the program, progress and
// active fields then keep what they held.
void start_screen_fx(ScreenFx& fx, const ScreenTable* table, std::int32_t id) {
  if (fx.busy()) return;
  if (table) {
    if (const auto it = table->find(id); it != table->end()) {
      fx.program = it->second;
      fx.progress = 0;
      fx.active = 1;
    }
  }
  fx.state = 2;
}

// The layer goes on from its last step when the previous frame also played it under the same name;
// a gap of one frame or another name begins it again from a fresh player. While it goes on, the
// layer number stays the one it began with, and c.value is not read.
void play_layer(BossFight& fight, const cmd::AnimLayer& c, bool played_last_frame) {
  LayerAnim* layer = fight.layer_anim ? &*fight.layer_anim : nullptr;
  if (!layer || !played_last_frame || layer->name != c.name) {
    LayerAnim fresh{.name = c.name, .layer = static_cast<std::uint16_t>(c.value), .player = {}};
    // Without a default file the fresh player is left unbound; it is still stored and stepped, and
    // the layer still counts as played.
    const BossFiles::Model file = fight.files ? fight.files->default_file : nullptr;
    if (file) fresh.player.bind(file->file, c.name);
    // The emplace destroys the old animation, which `layer` may still point at, so the pointer is
    // taken again from the new one before the step.
    layer = &fight.layer_anim.emplace(std::move(fresh));
  }
  layer->player.step();
  // Read twice: publish_boss_draw shows it as this frame's flag, and the next first_command_pass
  // reads it as "played last frame".
  fight.layer_played = 1;
}

// The transform of a kind-29 request; none when its node cannot be found.
std::optional<ps2f::Mat4> request_transform(const cmd::ModelCommand& c, const CombatState& state,
                                            std::uint64_t boss_slot) {
  // Place 0 builds the matrix from the command's a and b, place 1 takes a matrix ready made, and
  // any other place hangs the request on a node of the boss's own member record, which must exist
  // by then.
  switch (c.place) {
    case 0: return matrix_from_pos_rot(c.a, c.b);
    case 1: return c.matrix;
    default: {
      const MemberRecord* record = member_record_of(state, boss_slot);
      if (!record) return std::nullopt;
      return member_node_matrix(*record, c.anchor);
    }
  }
}

// Looked up with a named object's first flag byte. draw_item clamps that byte to 3 before
// indexing, so selector 2 gives 10 and selector 9 gives the last entry, 0.
constexpr std::array<std::uint16_t, 4> kBlends{0, 20, 10, 0};

// Form 0 is a sprite, any other a named object; the flags carry the three bytes (a
// named object's blend selector first), `word` the sprite's tint bit, `value` its
// transparency and the trailing word the colour.
BossDraw draw_item(const cmd::ModelCommand& c, const CombatState& state, const BossFight& fight,
                   const BossBody& body) {
  BossDraw d;
  const std::optional<ps2f::Mat4> transform = request_transform(c, state, fight.boss_slot);
  // With no transform the item goes back as it was default made; second_command_pass adds whatever
  // it gets to the draws.
  if (!transform) return d;
  d.transform = *transform;
  // A command without the extra part falls back on the body's own value. For a named object
  // publish_boss_draw hands this on as the scale.
  d.value = c.extra ? c.extra->value : body.draw_float;
  if (c.form == 0) {
    d.tag = 0;
    d.bytes = c.flags;
    // Without bit 0 the tint stays empty, and publish_boss_draw turns an empty tint into colour
    // flag 0 and colour 0.
    if ((c.word & 1) != 0) d.tint = transparency_tint(static_cast<std::uint32_t>(c.value), c.trailing_word);
    // The cast through 32 bits comes first so that a negative value does not spread its sign into
    // the upper half: -1 becomes 0x00000000FFFFFFFF.
    d.words = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.trailing)), 0};
    return d;
  }
  d.tag = 1;
  d.blend = kBlends[std::min<std::size_t>(c.flags[0], 3)];
  d.bytes = {c.flags[1], c.flags[2], 0};
  d.colour = c.trailing_word;
  // A command that names no object draws the clip the body is playing, or an empty name if it
  // plays none.
  d.name = !c.object.empty() ? c.object : body.motion.name.value_or("");
  return d;
}

// Adds a kind 1 copy of a part as it stands now. The command is dropped without a trace if its
// slot is not among the fight's part slots, if the fight has no files, or if no body is known for
// the slot.
void copy_part(BossFight& fight, const CombatState& state, const PartBodies& parts, const cmd::Kind31& c) {
  const auto at = std::ranges::find(fight.part_slots, c.word);
  if (at == fight.part_slots.end() || !fight.files) return;
  const auto part = parts.find(c.word);
  if (part == parts.end() || !part->second) return;
  const BossBody& body = *part->second;
  // The place in part_slots, not the slot number, helps choose the model file, so the order of
  // that list matters.
  const auto position = static_cast<std::size_t>(at - fight.part_slots.begin());
  const BossFiles& files = *fight.files;
  std::optional<std::size_t> file;
  if (files.part_rule == 2) {
    file = files.find_file(body.motion.name.value_or(""));
  } else {
    // Under rule 1 every part uses file 0; otherwise the first part uses file 0 and the later ones
    // file 1, so the part at position 2 gets file 1. part_model_upkeep chooses in the same way,
    // and the two must agree or a copy would show another model than its part.
    file = files.part_rule == 1 || position == 0 ? 0 : 1;
  }
  // Catches both a name that find_file did not know and a boss with fewer extra files than the
  // rule expects.
  if (!file || *file >= files.extra_files.size()) return;
  // The first value is the frame, used below, so the display block begins at the second and runs
  // on into `further`.
  std::vector<std::uint32_t> block(c.values.begin() + 1, c.values.end());
  block.insert(block.end(), c.further.begin(), c.further.end());
  ModelCopy copy{.kind = 1, .file = *file, .name = body.motion.name.value_or(""),
                 .position = state.scene.at(c.word).pos, .rotation = body.rotation};
  copy.display = display_block_of(block);
  copy.frame = copy_frame(body.motion, static_cast<std::int32_t>(c.values[0]));
  // Has to come after the block is filled in, since it reads the growth and the start scale from
  // copy.display.
  initial_scale(copy);
  fight.model_copies.push_back(std::move(copy));
}

// The words run in a fixed order: 0 to 3 the position, 4 to 7 the rotation, 8 the frame, and from
// 9 the display block. A command of 12 words gives the block its first three words and leaves the
// other twelve zero.
void copy_named(BossFight& fight, const cmd::Kind30& c) {
  const auto word = [&](std::size_t i) { return i < c.words.size() ? c.words[i] : 0u; };
  ModelCopy copy{.kind = 2, .name = c.text, .position = {word(0), word(1), word(2), word(3)},
                 .rotation = {word(4), word(5), word(6), word(7)}};
  // The size test also keeps subspan from starting beyond the end of the words, which would be
  // undefined.
  const std::span<const std::uint32_t> rest =
      c.words.size() > 9 ? std::span(c.words).subspan(9) : std::span<const std::uint32_t>{};
  copy.display = display_block_of(rest);
  // This copy belongs to no body, so a motion is made on the spot and set to the named clip, just
  // to work out the frame copy_frame wants.
  battle::Motion motion;
  motion.set(c.text, anim_lookup_of(fight));
  copy.frame = copy_frame(motion, static_cast<std::int32_t>(word(8)));
  initial_scale(copy);
  fight.model_copies.push_back(std::move(copy));
}

// A boss action start: the running actions held for the start alone, the cues queued
// after. A command without a request starts nothing.
void start_boss_action(CombatState& state, battle::Slot actor, const cmd::SkillStarted& c) {
  if (!c.subjects || !state.shared) return;
  battle::StartRequest request{.has_value = c.value.has_value(), .value = c.value.value_or(0), .skill = c.skill,
                               .type = static_cast<std::uint8_t>(c.mode), .byte = c.byte};
  // The entries keep the order of the subjects. The same list serves twice, once for the start
  // itself and once for the target cues queued below.
  for (const battle::CommandSubject& s : *c.subjects) request.start.entries.push_back({static_cast<std::uint8_t>(s.tag), s.a, s.b});
  {
    auto flow = state.flow.borrow_mut();
    flow->start_request(state.shared->tables, state.scene, actor, c.target, request);
  }
  queue_action_targets(state.events, actor, 1, c.target, static_cast<std::uint32_t>(request.value), &request.start);
}

}  // namespace

// The player's slot has hit entry id 0 and any other slot its number plus 4096, so slot 3 has
// 4099. BossPartCx::id_of works out the same ids and must change together with this, or the
// entries one side adds would not be found by the other.
std::int32_t hit_entry_id(const CombatState& state, std::uint64_t slot) {
  return state.player_slot == slot ? 0 : static_cast<std::int32_t>(slot + 4096);
}

// Asks by kind number alone, whatever the command carries; command_queued is the one that compares
// whole commands.
bool has_command(std::span<const battle::BattleCommand> commands, std::uint8_t kind) {
  return std::ranges::any_of(commands, [&](const battle::BattleCommand& c) { return battle::command_kind(c) == kind; });
}

void first_command_pass(BossFight& fight, CombatState& state, std::span<const battle::BattleCommand> commands) {
  // The flag is copied before it is cleared, so play_layer can tell last frame from this one.
  // Every layer command of the frame sees the same copy: if last frame had none, two commands of
  // one name each start the layer afresh.
  const bool played_last_frame = fight.layer_played != 0;
  fight.layer_played = 0;
  const BossFiles* files = fight.files.get();
  for (const battle::BattleCommand& command : commands) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, cmd::Instruction>) {
            apply_sway_word(fight.sway, sway_word_of(c));
          } else if constexpr (std::is_same_v<C, cmd::Kind11>) {
            // Without a value the command moves a running effect to state 4 and leaves an idle one
            // alone; with a value it is a start from the first table.
            if (!c.value) {
              if (fight.screen.busy()) fight.screen.state = 4;
            } else {
              start_screen_fx(fight.screen, files ? &files->first_table : nullptr, *c.value);
            }
          } else if constexpr (std::is_same_v<C, cmd::Kind41>) {
            // Uses the second table but the same fight.screen as the kind above, so an effect
            // running from one table also holds off a start from the other.
            start_screen_fx(fight.screen, files ? &files->second_table : nullptr, c.value);
          } else if constexpr (std::is_same_v<C, cmd::Kind24>) {
            fight.flag_24 = 1;
          } else if constexpr (std::is_same_v<C, cmd::Kind42>) {
            // The pairs here and the byte list below gain one entry for each command, in command
            // order, and this pass does not empty them. boss_value is overwritten instead, so the
            // last command of the frame stands.
            fight.pairs.emplace_back(c.word, c.byte);
          } else if constexpr (std::is_same_v<C, cmd::Kind48>) {
            fight.byte_list.push_back(c.value);
          } else if constexpr (std::is_same_v<C, cmd::Kind52>) {
            state.boss_value = c.value;
          } else if constexpr (std::is_same_v<C, cmd::AnimLayer>) {
            play_layer(fight, c, played_last_frame);
          }
        },
        command);
  }
}

// Appends to the model copies, wave marks and draws. start_frame_records clears the marks and
// refills the draws, so it has to run before this pass or the new ones would be lost. The model
// copies outlast the frame; restart_fight empties them.
void second_command_pass(BossFight& fight, const CombatState& state, const BossBody& body,
                         const PartBodies& parts, std::span<const battle::BattleCommand> commands) {
  const ps2f::Vec4 boss_position = state.scene.at(fight.boss_slot).pos;
  // Takes the boss as it stands now: place, rotation, clip name and raw motion frame, with no
  // conversion by copy_frame. A plain copy skips initial_scale and so keeps the scale and extra a
  // new ModelCopy has.
  const auto boss_copy = [&](DisplayBlock block, bool plain) {
    ModelCopy copy{.kind = 0, .name = body.motion.name.value_or(""), .position = boss_position,
                   .rotation = body.rotation, .frame = static_cast<std::int32_t>(body.motion.frame),
                   .display = block};
    if (!plain) initial_scale(copy);
    fight.model_copies.push_back(std::move(copy));
  };
  for (const battle::BattleCommand& command : commands) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, cmd::Kind0>) {
            boss_copy(DisplayBlock::plain(), true);
          } else if constexpr (std::is_same_v<C, cmd::Kind44>) {
            boss_copy(display_block_of(c), false);
          } else if constexpr (std::is_same_v<C, cmd::Kind30>) {
            copy_named(fight, c);
          } else if constexpr (std::is_same_v<C, cmd::Kind31>) {
            if (!fight.part_slots.empty()) copy_part(fight, state, parts, c);
          } else if constexpr (std::is_same_v<C, cmd::Kind1>) {
            // The mark lies where the boss is. Its frame is 0 unless the body has raised
            // wave_frame_flag, whatever wave_frame holds.
            fight.wave_marks.push_back(WaveMark{.position = boss_position, .rotation = body.rotation,
                                                .frame = body.wave_frame_flag != 0 ? body.wave_frame : 0});
          } else if constexpr (std::is_same_v<C, cmd::Kind32>) {
            // Unlike the kind above, this one brings its own place, rotation, mode and value, and
            // does not look at the boss.
            fight.wave_marks.push_back(WaveMark{.position = c.position, .rotation = c.rotation, .frame = c.last,
                                                .mode = static_cast<std::uint32_t>(c.selector),
                                                .value = static_cast<std::uint32_t>(c.second)});
          } else if constexpr (std::is_same_v<C, cmd::ModelCommand>) {
            fight.draws.push_back(draw_item(c, state, fight, body));
          } else if constexpr (std::is_same_v<C, cmd::Kind45>) {
            // A record marked absent takes the override away.
            if (c.presence == 2) {
              // Otherwise the override stays from frame to frame until another command replaces
              // it, as start_frame_records does not touch it.
              fight.view_override.reset();
            } else {
              ViewOverride v{.rows = c.block, .fifth_row = {c.values[0], c.values[1], c.values[2], c.values[3]},
                             .value = c.values[4], .presence = c.presence};
              fight.view_override = v;
            }
          } else if constexpr (std::is_same_v<C, cmd::Kind46>) {
            // A tint for any other slot is passed over. start_frame_records clears the boss's tint
            // each time, so it lasts only as long as the command is repeated.
            if (c.word == fight.boss_slot) {
              fight.boss_tint = std::pair{static_cast<std::uint32_t>(c.a), static_cast<std::uint32_t>(c.b)};
            }
          }
        },
        command);
  }
}

// Resets the fight's own records and does not touch the hit set. With `registered` back at 0, the
// next register_hit_entry adds an entry if the body asks for one. The shape's two sizes and
// `third` keep their values.
void restart_fight(BossFight& fight, const CombatState& state, const BossBody& body) {
  HitEntryShape& shape = fight.hit_entry;
  // hit_entry_of casts these two to the body mask and the mesh mask, where -1 becomes 0xFFFFFFFF,
  // every bit set.
  shape.first = shape.second = -1;
  shape.position = state.scene.at(fight.boss_slot).pos;
  shape.push = {};
  shape.extra = 0;
  shape.registered = 0;
  // The order is kept as the body gives it, since the position in this list takes part in choosing
  // each part's model file.
  fight.part_slots = body.part_slots;
  fight.model_copies.clear();
}

// The member record goes even when there is no hit set. A slot that has neither record nor entries
// is simply left as it is.
void remove_slot_records(CombatState& state, hit::HitSet* hits, std::uint64_t slot) {
  state.members.erase(slot);
  if (!hits) return;
  const std::int32_t id = hit_entry_id(state, slot);
  // One id can stand on several entries, since BossPartCx::set_volume adds volumes under their
  // slot's id, so the search repeats until none is left. The list is fetched anew each turn
  // because a removal changes it.
  for (;;) {
    const auto bodies = hits->bodies();
    const auto it = std::ranges::find(bodies, id, &chara::HitEntry::id);
    if (it == bodies.end()) break;
    chara::HitEntry e = *it;
    // The removal is asked for with a copy marked as registered, as register_hit_entry and
    // BossPartCx::set_volume also do.
    e.registered = 1;
    hits->remove_body(e);
  }
}

void remove_named_slots(CombatState& state, hit::HitSet* hits, std::span<const battle::BattleCommand> commands) {
  for (const battle::BattleCommand& command : commands) {
    if (const auto* c = std::get_if<cmd::Kind49>(&command)) remove_slot_records(state, hits, c->word);
  }
}

// Compares the commands whole, fields included, so the same kind with another value does not count
// as queued.
bool command_queued(const battle::BattleCommand& command, std::span<const battle::BattleCommand> commands) {
  return std::ranges::find(commands, command) != commands.end();
}

// The part commands are queued first, each under its own slot, and then the boss's own in order.
// An action start among the part commands is queued as an event but starts no action here.
void queue_boss_commands(CombatState& state, std::span<const SlotCommand> part_commands, std::uint64_t boss_slot,
                         std::span<const battle::BattleCommand> commands) {
  const auto queue = [&](std::uint64_t slot, const battle::BattleCommand& command) {
    using battle::Who;
    const Who own{Who::Char, slot};
    // A hit spark or a shown number puts a note event (tag 6) in front of its command event (tag
    // 20); other kinds queue the command event alone.
    if (const auto* spark = std::get_if<cmd::HitSpark>(&command)) {
      // The source's presence word with its two low bits turned over names the other.
      const Who by = spark->source ? Who{Who::Char, *spark->source} : Who{Who::Nobody, 0};
      state.events.push_back(CombatEvent{.tag = 6, .note = battle::BattleNote{battle::note::HitMark{own, by}}});
    } else if (const auto* shown = std::get_if<cmd::NumberShown>(&command)) {
      const battle::note::FlyFont font{static_cast<std::uint32_t>(shown->kind), shown->amount, own};
      state.events.push_back(CombatEvent{.tag = 6, .note = battle::BattleNote{font}});
    }
    state.events.push_back(CombatEvent{.tag = 20, .slot = slot, .boss_command = command});
  };
  for (const auto& [slot, command] : part_commands) queue(slot, command);
  for (const battle::BattleCommand& command : commands) {
    // The start comes before the queueing, so the action's target cues stand ahead of the
    // command's own event.
    if (const auto* own = std::get_if<cmd::SkillStarted>(&command)) start_boss_action(state, boss_slot, *own);
    // The action starts for the slot the command names, yet the command itself is still queued
    // under the boss's slot.
    if (const auto* by = std::get_if<cmd::SkillStartedBy>(&command)) start_boss_action(state, by->second, by->start);
    queue(boss_slot, command);
  }
}

}  // namespace tovel::world
