/*
 * Builds bosses and scene slots filled with nested, optional and heap-held data, then changes that
 * data in place, so a copy that shared storage with its source would change along with it.
 * `boss_tree` nests plain bodies through system states, and `touch_owned` walks the same nesting
 * to alter each level. The hashes and `same` compare the states by value, while `collect_defs`
 * gathers the def pointers, which are compared by address. A new owning field needs a value in the
 * builders, a change in the touch functions and, inside a state, a place in its hash and `same`.
 */
#include "copy_kit.h"

#include <utility>
#include <variant>

#include "battle_kit.h"
#include "tovel/battle/boss/state_hash.h"

namespace tovel::battle::testkit {

void hash_value(StateHash& h, const PlainEntry& e) { h.add(e.words); }
void hash_value(StateHash& h, const NamedEntry& e) { h.add(e.name, e.value); }
void FormState::hash(StateHash& h) const { h.add(first, second, bytes, motion); }
void BrothersState::hash(StateHash& h) const { h.add(brothers, bytes); }

// A state of another type compares unequal, because the cast gives null. The fields match those
// that `hash` adds; keep the two lists in step.
bool FormState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const FormState*>(&other);
  return o && first == o->first && second == o->second && bytes == o->bytes && motion == o->motion;
}

bool BrothersState::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const BrothersState*>(&other);
  return o && brothers == o->brothers && bytes == o->bytes;
}

// One static def serves each body built here, so its address stays the same for the whole run and
// bodies can point to it without owning it.
const BossDef& copy_def() {
  static const BossDef def = [] {
    BossDef d;
    d.model_prefix = "copy";
    d.kinds = {kFormKind, 10};
    d.id = 77;
    return d;
  }();
  return def;
}

// Covers the optional lists in their different conditions: absent, present but empty, and filled.
// A copy that turned an absent list into an empty one would differ.
Commands owning_commands() {
  Commands out;
  cmd::SkillStarted absent;
  absent.skill = 16;
  out.emplace_back(absent);
  cmd::SkillStarted empty;
  empty.subjects.emplace();
  out.emplace_back(empty);
  cmd::SkillStarted listed;
  listed.subjects = SubjectList{{2, 5, 1, 2}, {1, 9, 3, 4}};
  listed.value = 7;
  out.emplace_back(listed);
  cmd::EffectStart effect;
  // Each byte holds its own index, so a shifted or cut copy shows.
  for (std::size_t i = 0; i < effect.request.size(); ++i) effect.request[i] = static_cast<std::uint8_t>(i);
  out.emplace_back(effect);
  cmd::SkillStartedBy by;
  by.start.subjects = SubjectList{{2, 3, 5, 6}};
  by.second = 4;
  out.emplace_back(by);
  cmd::SkillStartedBy by_absent;
  out.emplace_back(by_absent);
  cmd::ModelCommand shown;
  shown.object = "BODY";
  shown.anchor = "HEAD";
  out.emplace_back(shown);
  cmd::ModelCommand played;
  played.form = 1;
  played.clip = "roar";
  played.extra = ModelExtra{0x3F800000u, 1};
  out.emplace_back(played);
  cmd::Kind30 text;
  text.text = "message";
  text.words = {1, 2, 3};
  out.emplace_back(text);
  out.emplace_back(cmd::Kind30{});
  return out;
}

// The seed goes into several fields, so bodies built from different seeds can be told apart inside
// one tree.
Boss plain_body(std::uint32_t seed) {
  Boss b;
  b.sub_bodies = {4 + seed, 5 + seed};
  b.requests = {FrameRequest{"clip", {seed, 2}}, FrameRequest{std::nullopt, {}}};
  // List i has i + 1 entries: the first has one, the second two.
  for (std::size_t i = 0; i < b.frame_lists.size(); ++i) b.frame_lists[i].assign(i + 1, seed);
  b.output.record.emplace();
  b.output.record->fill(static_cast<std::uint8_t>(seed));
  b.leaf_objects = {"LEAF_A", "LEAF_B"};
  b.flash = seed;

  BossPart& p = b.part;
  for (int i = 0; i < 4; ++i) p.pool.alloc(PoolBlueprint::of_type(static_cast<std::uint8_t>(i)));
  // Object 1 dies and is freed, leaving a free entry between ones in use.
  p.pool.at(1).alive = 0;
  p.pool.sweep();
  auto timer = std::make_unique<CueTimer>();
  // The timer lives on the heap behind the pool object, so copying the pool has to clone it
  // through its box.
  timer->buffer = {1, 2, 3};
  timer->position = {seed, 0, 0, ps2f::kOne};
  p.pool.at(2).kind = 5;
  p.pool.at(2).state = PoolBox(std::move(timer));
  p.kept_commands = owning_commands();
  p.kept_hits = {KeptHit{1, 20, 3, Slot{2}}, KeptHit{}};
  p.motion.name = "idle";
  p.motion.frame = seed;
  p.act_table = {std::string("walk"), std::nullopt, std::string()};
  p.target_distance = seed;

  // One system has neither state nor owned data, and the next holds a byte vector in a box, so
  // both the null and the filled box are copied.
  b.systems.push_back({10, BossSystem{10, {}, nullptr, {}}});
  b.systems.push_back({5, BossSystem{5, Box<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3}), nullptr, {}}});
  b.def = &copy_def();
  return b;
}

namespace {

SubBoss<NamedEntry> brother(std::uint32_t seed, std::optional<std::string> name) {
  return {plain_body(seed), NamedEntry{std::move(name), seed}, seed};
}

}  // namespace

// Each level adds a form state holding a body with two brothers, the tree one level smaller, and a
// body in the second list. That is five bodies more per level: `boss_tree(0)` has 1,
// `boss_tree(1)` has 6 and `boss_tree(2)` has 11. The top body's seed is 100 times the level, so
// nested trees differ.
Boss boss_tree(std::size_t forms) {
  Boss b = plain_body(100 * static_cast<std::uint32_t>(forms));
  if (forms == 0) return b;
  auto form = std::make_unique<FormState>();
  Boss first = plain_body(1);
  auto brothers = std::make_unique<BrothersState>();
  brothers->brothers.push_back(brother(2, "elder"));
  brothers->brothers.push_back(brother(3, std::nullopt));
  brothers->bytes = {9};
  first.systems.push_back({kBrothersKind, BossSystem{kBrothersKind, {}, nullptr, CloneBox<SystemState>(std::move(brothers))}});
  form->first.push_back({std::move(first), PlainEntry{{1, 2, 3, 4}}, 11});
  form->first.push_back({boss_tree(forms - 1), PlainEntry{{5, 6, 7, 8}}, 12});
  form->second.push_back({plain_body(4), PlainEntry{}, 13});
  form->bytes = {1, 2};
  form->motion.name = "form";
  // The form system goes in front of the two plain systems, so the order of the list matters to a
  // comparison.
  b.systems.insert(b.systems.begin(), {kFormKind, BossSystem{kFormKind, {}, nullptr, CloneBox<SystemState>(std::move(form))}});
  return b;
}

Chara member_slot() {
  Chara c = Chara::new_member(sample_param(3));
  c.target = 2;
  return c;
}

// Builds a slot whose source is the inline record, the third kind that `touch_owned` handles
// beside members and foes.
Chara inline_slot() {
  CharaHead head;
  head.id = 9;
  head.name = std::vector<std::uint8_t>{'i', 'n'};
  ParamBlock block;
  block[0] = 12;
  return Chara::new_inline(head, block);
}

Chara plain_foe() { return Chara::new_foe(sample_foe(kFoeSides)); }

Chara boss_foe(std::size_t forms) {
  Chara c = plain_foe();
  c.foe()->boss.emplace(boss_tree(forms));
  return c;
}

namespace {

// Changes the list in either case: an absent one becomes present and empty, and a present one
// gains an entry.
void touch_subjects(std::optional<SubjectList>& subjects) {
  if (!subjects) {
    subjects.emplace();
    return;
  }
  subjects->push_back({2, 1, 1, 1});
}

struct TouchCommand {
  void operator()(cmd::SkillStarted& c) const { touch_subjects(c.subjects); }
  void operator()(cmd::SkillStartedBy& c) const { touch_subjects(c.start.subjects); }
  // Flipping all the bits always changes the byte; the 8 set by `owning_commands` becomes 247.
  void operator()(cmd::EffectStart& c) const { c.request[8] ^= 0xFF; }
  void operator()(cmd::ModelCommand& c) const {
    c.object += "!";
    c.clip = c.clip ? *c.clip + "!" : "clip";
  }
  void operator()(cmd::Kind30& c) const {
    c.text += "!";
    c.words.push_back(9);
  }
  // Takes the commands that have no overload above and leaves them as they are.
  template <class T>
  void operator()(T&) const {}
};

template <class Entry>
void touch_entries(std::vector<SubBoss<Entry>>& list) {
  for (SubBoss<Entry>& e : list) {
    touch_owned(e.body);
    ++e.word;
    // The choice is made at compile time because a PlainEntry has no name to compile against.
    if constexpr (std::is_same_v<Entry, NamedEntry>) e.state.name = e.state.name ? *e.state.name + "!" : "named";
    else ++e.state.words[0];
  }
}

}  // namespace

// Appends to or edits the owned data of a body and then goes down into the bodies held by its
// systems. Optional names that are unset become set, so they change as well.
void touch_owned(Boss& b) {
  b.sub_bodies.push_back(99);
  for (FrameRequest& r : b.requests) {
    r.name = r.name ? *r.name + "!" : "named";
    r.words.push_back(1);
  }
  for (auto& list : b.frame_lists) list.push_back(7);
  if (b.output.record) (*b.output.record)[0] ^= 0xFF;
  for (std::string& s : b.leaf_objects) s += "!";

  BossPart& p = b.part;
  for (std::size_t i = 0; i < p.pool.size(); ++i) {
    PoolObject& o = p.pool.at(i);
    if (auto* t = dynamic_cast<CueTimer*>(o.state.get())) t->buffer.push_back(4);
    // This loop runs before object 1 is made stateless below, so an object 1 of another kind keeps
    // its blueprint bytes on the first call and has one flipped on the next.
    if (o.kind == kPoolStateless) o.blueprint.bytes[1] ^= 0xFF;
  }
  if (p.pool.size() > 1) p.pool.at(1).kind = kPoolStateless;
  for (BattleCommand& c : p.kept_commands) std::visit(TouchCommand{}, c);
  p.kept_commands.emplace_back(cmd::Kind30{"more", {}});
  p.kept_hits.push_back(KeptHit{2, 1, 0, Slot{1}});
  p.motion.name = p.motion.name ? *p.motion.name + "!" : "named";
  for (auto& act : p.act_table) act = act ? *act + "!" : "act";

  for (auto& [kind, system] : b.systems) {
    if (system.state) system.state->push_back(0xEE);
    if (auto* form = dynamic_cast<FormState*>(system.owned.get())) {
      touch_entries(form->first);
      touch_entries(form->second);
      form->bytes.push_back(3);
      form->motion.name = "touched";
    }
    if (auto* brothers = dynamic_cast<BrothersState*>(system.owned.get())) {
      touch_entries(brothers->brothers);
      brothers->bytes.push_back(3);
    }
  }
}

// Exactly one branch runs, by the kind of the slot's source. A foe's body is touched only if it
// has one.
void touch_owned(Chara& slot) {
  if (Param* m = slot.member()) {
    m->base[0] = static_cast<std::int16_t>(m->base[0] + 1);
  } else if (FoeRecord* f = slot.foe()) {
    f->row.name.push_back('!');
    f->shared.data.current[0] = static_cast<std::int16_t>(f->shared.data.current[0] + 1);
    if (f->boss) touch_owned(*f->boss);
  } else if (auto* i = std::get_if<InlineRecord>(&slot.source)) {
    i->head.name = std::vector<std::uint8_t>{'x'};
    ++i->block[0];
  }
}

// Adds a body's def before those of its nested bodies and keeps repeats, so the output has one
// entry per body: 11 for `boss_tree(2)`. It appends and does not clear `out`.
void collect_defs(const Boss& body, std::vector<const BossDef*>& out) {
  out.push_back(body.def);
  for (const auto& [kind, system] : body.systems) {
    if (const auto* form = dynamic_cast<const FormState*>(system.owned.get())) {
      for (const auto& e : form->first) collect_defs(e.body, out);
      for (const auto& e : form->second) collect_defs(e.body, out);
    }
    if (const auto* brothers = dynamic_cast<const BrothersState*>(system.owned.get())) {
      for (const auto& e : brothers->brothers) collect_defs(e.body, out);
    }
  }
}

}  // namespace tovel::battle::testkit
