/*
 * Plays a scripted boss through the world's boss step and boils each frame down to one line of
 * text. The run puts the stub code in the combat state; set_up() starts the fight and step()
 * advances it, both inside a battle context and under a guard that collects the journal. The
 * stub's lists share one counter in the body, wait_counter, which times their commands and notes.
 * set_up() has to come before the first step(), and line() reads what the last call left behind.
 */
#include "boss_fight.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>

#include "battle_fnv.h"
#include "battle_kit.h"
#include "boss_fixture.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/events/journal.h"
#include "tovel/world/combat/cx.h"

namespace tovel::world::testing {

namespace {

namespace cmd = battle::cmd;
using battle::BattleCommand;
using battle::Who;

// Positions and command words carry floats as their bit patterns, so values are converted by bits
// and not by rounding.
std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Static, because bodies keep pointers into this array after the call that set them. Each number
// equals its index.
const std::array<battle::BossDef, 16>& stub_defs() {
  static const std::array<battle::BossDef, 16> defs = [] {
    std::array<battle::BossDef, 16> d{};
    for (std::size_t i = 0; i < d.size(); ++i) d[i].number = static_cast<std::uint16_t>(i);
    return d;
  }();
  return defs;
}

// What tells the part's body from the boss's.
constexpr std::uint8_t kPartMark = 7;

// The body's frame count of its first list, and the part's of its reactions.
std::int32_t count_frame(battle::Boss& body) { return ++body.part.wait_counter; }

battle::BattleNote fly_note(std::int32_t value, battle::Slot slot) {
  return battle::BattleNote{battle::note::FlyFont{1, value, Who::chara(slot)}};
}

// A journal that keeps nothing, so that a frame's events are collected.
class HeldJournal final : public events::JournalSink {
 public:
  void record(std::uint64_t, const events::Event&, const events::EventContext&) override {}
  void write(std::uint64_t) override {}
};

// The sinks are declared before the guard and so outlive it. Finishing takes the guard over, which
// ends the collection before the events are returned.
template <class Call>
std::vector<events::Event> collecting(Call&& call) {
  events::JournalSinks sinks;
  sinks.push_back(std::make_unique<HeldJournal>());
  events::CollectionGuard guard = events::begin_collection(sinks);
  call();
  return events::finish_collection(std::move(guard));
}

}  // namespace

const battle::BossDef* StubBossCode::definition(std::int32_t number) const {
  // The sign is tested before the cast below, so -1 gives null and not a huge index; 8 to 11 give
  // null too.
  const bool fought = (number >= 0 && number <= 7) || (number >= 12 && number <= 15);
  return fought ? &stub_defs()[static_cast<std::size_t>(number)] : nullptr;
}

battle::Boss StubBossCode::set_up(const battle::BossDef& def, battle::BattleCtx& ctx, const BossStart& start) const {
  battle::Boss body;
  body.def = script_.second_form ? &battle::second_form_def() : &def;
  body.part.motion.name = script_.motion;
  body.part.collision = 1;
  body.part.rotation = {0, 0, float_bits(0.5f), 0};
  body.output.position = start.point;
  for (std::uint32_t i = 0; i < script_.parts; ++i) {
    battle::Chara part = battle::Chara::new_foe(battle::FoeRow{});
    // Parts stand in a row along x from the start point: the first 200 away, the second 300, the
    // third 400.
    const std::uint32_t dx = float_bits(200.0f + 100.0f * static_cast<float>(i));
    part.pos = {ps2f::add(start.point.x, dx), start.point.y, start.point.z, ps2f::kOne};
    // The part is moved into the scene first and its body attached through the slot that push
    // returned; the local `part` is spent after this line.
    const battle::Slot at = ctx.scene->push(std::move(part), 1);
    battle::Boss part_body;
    part_body.def = &def;
    part_body.part.motion.name = "ANM_kick";
    // run_reactions tells a part from the boss by this mark alone, so without it the part would
    // draw from the generator as the boss does.
    part_body.part.pattern_set = kPartMark;
    ctx.scene->at(at).foe()->boss.emplace(std::move(part_body));
    body.sub_bodies.push_back(at);
  }
  // The sway is turned on before the scale word that follows. That word is sent even when the
  // script leaves the sway off.
  if (script_.sway_on) ctx.push_command(cmd::Instruction::plain(0));
  ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(float_bits(1.05f))));
  if (script_.setup_requests) {
    ctx.push_command(cmd::SkillStarted{});
    ctx.push_command(cmd::HitSpark{});
    ctx.push_command(cmd::NumberShown{});
    ctx.push_command(cmd::SkillStartedBy{});
    ctx.push_command(cmd::Kind24{});
    ctx.push_command(cmd::Kind42{7, 1});
    ctx.push_command(cmd::Kind48{9});
  }
  ctx.notes.push_back(fly_note(1, ctx.current));
  // Frame 0 needs its own case, because the first list raises its count before comparing it with
  // done_frame. No leftover words are queued on this path.
  if (script_.done_frame == 0) {
    body.part.defeated = 1;
    body.part.act = script_.done_act;
  }
  return body;
}

// Serves both kinds of body, told apart by the mark. A slot without a foe record or a body is
// passed over, as happens on the script's bodyless frames.
void StubBossCode::run_reactions(battle::Scene& scene, const battle::BossSettings&, const battle::Party*,
                                 battle::Slot slot, Rand& rand, battle::Notes& notes) const {
  battle::FoeRecord* foe = scene.at(slot).foe();
  if (!foe || !foe->boss) return;
  battle::Boss& body = *foe->boss;
  if (body.part.pattern_set != kPartMark) {
    // The boss draws from the generator it was lent every frame; a note now and then.
    body.motion_frame = rand.next_u32();
    // Reads the count without raising it, since the first list does that for the boss; notes fall
    // on counts 39, 79, 119.
    if (body.part.wait_counter % 40 == 39) notes.push_back(fly_note(40, slot));
    return;
  }
  // The part tints itself and sways the screen every 20 frames.
  const std::int32_t n = count_frame(body);
  // These go into the part's own kept list, as this call has no context to push to. On count 60
  // the commands and the note below both fall due.
  if (n % 20 == 0) {
    body.part.kept_commands.push_back(cmd::Kind46{slot, static_cast<std::int32_t>(float_bits(40.0f)), 0x208040});
    body.part.kept_commands.push_back(cmd::Instruction::word(2, static_cast<std::int32_t>(float_bits(0.1f))));
  }
  if (n % 30 == 0) notes.push_back(fly_note(30, slot));
}

void StubBossCode::run_second_list(battle::Boss& body, battle::BattleCtx& ctx) const {
  // True on counts 9, 19, 29. The count is only read here; raising it would shift the whole
  // script.
  if (body.part.wait_counter % 10 == 9) {
    ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(0x40606060u)));
  }
}

void StubBossCode::run_first_list(battle::Boss& body, battle::BattleCtx& ctx) const {
  // Raised once per call and before anything else, so every test below sees the same number.
  const std::int32_t n = count_frame(body);
  battle::BossPart& p = body.part;
  body.output.position.x = ps2f::add(body.output.position.x, ps2f::kOne);
  // The clip time runs through ten steps and starts again: count 13 gives 3 << 8, which is 768,
  // and count 20 gives 0.
  p.motion.frame = static_cast<std::uint32_t>(n % 10) << 8;
  // Counts 1 to 24 play the script's motion, 25 to 49 the kick, 50 to 74 the script's again.
  p.motion.name = n % 50 < 25 ? script_.motion : std::string("ANM_kick");
  if (n % 5 == 0) ctx.push_command(cmd::Kind0{});
  // The differing periods make commands fall alone on some frames and together on others: 35
  // brings this one and the one of period 5. The list is tested for emptiness before front() is
  // read.
  if (n % 7 == 0 && !body.sub_bodies.empty()) {
    ctx.push_command(cmd::Kind46{body.sub_bodies.front(), static_cast<std::int32_t>(float_bits(25.0f)), 0x404040});
  }
  if (n % 9 == 0) ctx.push_command(cmd::Kind46{ctx.current, static_cast<std::int32_t>(float_bits(60.0f)), 0x800000});
  if (n % 30 == 0) ctx.push_command(cmd::Kind15{});
  // Only the low byte is sent, so count 264 gives 8.
  if (n % 11 == 0) ctx.push_command(cmd::Kind48{static_cast<std::uint8_t>(n & 0xFF)});
  if (n % 13 == 0) ctx.push_command(cmd::Kind42{static_cast<std::uint64_t>(n), 1});
  if (n % 17 == 0) ctx.notes.push_back(fly_note(n, ctx.current));
  for (const BattleCommand& command : script_.every_frame) ctx.push_command(command);
  // Entries for the same frame are pushed in the order the script lists them.
  for (const auto& [at, command] : script_.extra) {
    if (at == n) ctx.push_command(command);
  }
  // Collision is on up to count 119 and off from 120 onwards.
  p.collision = n < 120 ? 1 : 0;
  // Equality makes this happen on a single frame, so the leftovers are queued once.
  if (n == script_.done_frame) {
    p.defeated = 1;
    p.act = script_.done_act;
    for (std::int32_t i = 0; i < script_.leftover_words; ++i) {
      // With three words the values are 1.1, 1.2 and 1.3.
      p.kept_commands.push_back(cmd::Instruction::word(1, static_cast<std::int32_t>(float_bits(1.1f + 0.1f * i))));
    }
    // Then the release, so the quiet frames ease the sway back.
    if (script_.leftover_words > 0) p.kept_commands.push_back(cmd::Instruction::plain(6));
  }
}

// The script has no change of form, so the body stays as it is.
void StubBossCode::change_form(battle::Boss&, battle::BattleCtx&) const {}

void StubBossCode::begin_frame(battle::Boss& body, battle::BattleCtx&) const { body.requests.clear(); }

std::shared_ptr<BossFiles> stub_boss_files(std::int32_t number, std::uint32_t boss_rule) {
  auto files = std::make_shared<BossFiles>();
  files->number = number;
  // Two separate model objects, since hash() tells members' models apart by comparing pointers.
  files->default_file = test::boss_model("b00");
  files->extra_files = {test::boss_model("b01")};
  files->boss_rule = boss_rule;
  files->prefix = "ANM_k";
  files->part_rule = 1;
  files->start_position = {float_bits(10.0f), float_bits(20.0f), 0, ps2f::kOne};
  return files;
}

BossFightRun::BossFightRun(StubBossScript script, std::shared_ptr<BossFiles> given)
    : state(CombatState::make(nullptr, 7)),
      hits(hit::HitSet::make(0, {})),
      files(given ? std::move(given) : stub_boss_files(kNumber, 1)),
      script_(std::move(script)) {
  // Sixteen rows cover the numbers up to 15. The hit points differ by row, 1003 for boss 3, so
  // reading the wrong row shows.
  auto shared = std::make_shared<combat::CombatSetup>();
  shared->tables.bosses.resize(16);
  for (std::size_t i = 0; i < shared->tables.bosses.size(); ++i) {
    battle::FoeRow& row = shared->tables.bosses[i];
    row.max_hp = static_cast<std::int16_t>(1000 + i);
    row.drain_a = 0x40;
    row.drain_b = 300;
    row.drain_c = 150;
  }
  shared->volume = 1;
  state.shared = std::move(shared);
  battle::Chara player;
  player.pos = {float_bits(-100.0f), 0, 0, ps2f::kOne};
  // Pushed before the set-up adds the boss and its parts, so that the player has the slot kPlayer
  // names.
  state.scene.push(std::move(player), 0);
  state.player_slot = kPlayer;
  // Copies the member and not the parameter, which has been moved from by now. The run keeps its
  // own script for the bodyless frames.
  state.bosses = std::make_shared<StubBossCode>(script_);
}

void BossFightRun::set_up() {
  WorldView view;
  view.hits = &hits;
  notes.clear();
  journal = collecting([&] {
    with_battle_cx(state, view, [&](CombatCx& cx) {
      start_boss_fight(state, files, {float_bits(500.0f), float_bits(40.0f), 0, ps2f::kOne},
                       BossWorld{.wrap = &cx, .hits = &hits}, 0);
    });
  });
  all_journal.insert(all_journal.end(), journal.begin(), journal.end());
}

void BossFightRun::step() {
  // Raised first, so the first step is frame 1 and the set-up's line stays frame 0.
  ++frame;
  // The body is taken away before the step, so the step itself meets a boss slot without one.
  if (state.boss && std::ranges::find(script_.bodyless, frame) != script_.bodyless.end()) {
    if (battle::FoeRecord* foe = state.scene.at(state.boss->boss_slot).foe()) foe->boss.reset();
  }
  WorldView view;
  view.hits = &hits;
  // The area host empties the queue after each frame.
  state.events.clear();
  journal = collecting([&] {
    with_battle_cx(state, view, [&](CombatCx& cx) {
      const battle::BattleSituation situation;
      notes = boss_step(state, BossWorld{.wrap = &cx, .hits = &hits, .situation = &situation});
    });
  });
  all_journal.insert(all_journal.end(), journal.begin(), journal.end());
}

// The result depends on the order of these calls as much as on the values, so adding or moving a
// field changes the hashes of all runs that reach it.
std::uint64_t BossFightRun::hash() const {
  battle::testkit::BattleFnv h;
  if (const BossFight* f = state.boss ? &*state.boss : nullptr) {
    h.u32(f->sway.scale), h.u32(f->sway.angle), h.u32(f->sway.colour), h.u32(f->sway.off), h.u8(f->sway.mode);
    h.u8(f->sway.active);
    // The marker goes in ahead of the optional fields, so a missing item and a present one differ.
    h.u8(f->sway_item ? 1 : 0);
    if (f->sway_item) h.u32(f->sway_item->scale), h.u32(f->sway_item->angle), h.u32(f->sway_item->colour);
    h.u64(f->model_copies.size());
    for (const ModelCopy& c : f->model_copies) h.u64(c.kind), h.vec(c.position), h.i32(c.frame), h.u32(c.display.fade);
    h.u64(f->draws.size()), h.u64(f->pairs.size()), h.u64(f->byte_list.size());
    for (const std::uint8_t b : f->byte_list) h.u8(b);
    h.i32(f->hit_entry.first), h.i32(f->hit_entry.third), h.i32(f->hit_entry.size_a), h.i32(f->hit_entry.size_b);
    h.vec(f->hit_entry.position), h.u8(f->hit_entry.registered);
    h.u8(f->ended), h.u8(f->flash), h.u8(f->flag_24), h.u8(f->boss_tint ? 1 : 0);
    for (const std::uint64_t s : f->model_slots) h.u64(s);
    for (const std::uint64_t s : f->part_slots) h.u64(s);
    for (const auto& [slot, value] : f->part_values) h.u64(slot), h.u32(value);
    h.u64(f->boss_slot), h.i32(f->boss_number), h.u32(f->camera.context.camera.selector);
  }
  // Walks every slot number, including slots no longer in the scene; contains() records which
  // those are.
  for (battle::Slot s = 0; s < state.scene.slot_count(); ++s) {
    const battle::Chara& c = state.scene.at(s);
    h.vec(c.pos), h.i32(c.look), h.u8(c.ai), h.u8(state.scene.contains(s) ? 1 : 0);
    if (const battle::FoeRecord* foe = c.foe(); foe && foe->boss) {
      const battle::Boss& b = *foe->boss;
      h.i32(b.part.wait_counter), h.u16(static_cast<std::uint16_t>(b.part.act)), h.u8(b.part.defeated);
      h.vec(b.output.position), h.u32(b.motion_frame), h.u64(b.part.kept_commands.size());
    }
  }
  for (const auto& [slot, r] : state.members) {
    h.u64(slot), h.vec(r.position), h.u32(r.draw_value), h.u8(r.has_body);
    // The pointer is turned into 0 for the default model, 1 for the first extra one and 2 for
    // anything else. The files need at least one extra model, as front() is read whenever the
    // default does not match.
    h.u8(r.model == files->default_file ? 0 : r.model == files->extra_files.front() ? 1 : 2);
    if (r.pose) h.u64(r.pose->clip), h.u32(r.pose->time);
  }
  for (const chara::HitEntry& e : hits.bodies()) h.i32(e.id), h.vec(e.position), h.u8(e.registered);
  for (const CombatEvent& e : state.events) {
    h.u8(e.tag), h.u64(e.slot);
    if (e.boss_command) h.text(battle::describe(*e.boss_command));
    if (e.note) h.text(battle::testkit::describe(*e.note));
  }
  for (const battle::BattleNote& n : notes) h.text(battle::testkit::describe(n));
  h.i32(state.mt.index());
  return h.value();
}

std::string journal_text(const std::vector<events::Event>& events) {
  // A dash keeps the last field of the line from being blank. Several events read like "Fought
  // 3,Defeated 3".
  if (events.empty()) return "-";
  std::string out;
  for (const events::Event& e : events) {
    if (!out.empty()) out += ",";
    if (const auto* f = std::get_if<events::Fought>(&e)) {
      out += fmt::format("Fought {}", f->foe.id);
    } else if (const auto* d = std::get_if<events::Defeated>(&e)) {
      out += fmt::format("Defeated {}", d->foe.id);
    } else {
      out += "other";
    }
  }
  return out;
}

std::string BossFightRun::line() const {
  const bool ended = state.boss && state.boss->ended != 0;
  return fmt::format("boss {} {:016x} notes={} events={} ended={} journal={}", frame, hash(), notes.size(),
                     state.events.size(), ended ? 1 : 0, journal_text(journal));
}

// Gives one line more than `frames`: 2 yields the lines of frames 0, 1 and 2.
std::vector<std::string> boss_fight_lines(std::uint32_t frames) {
  BossFightRun run;
  run.set_up();
  std::vector<std::string> lines{run.line()};
  for (std::uint32_t i = 0; i < frames; ++i) {
    run.step();
    lines.push_back(run.line());
  }
  return lines;
}

}  // namespace tovel::world::testing
