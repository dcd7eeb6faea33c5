/*
 * Builds battle data in code and turns a fight's notes into text, so that a test can set up a
 * scene, fix its random draws and compare the outcome as one string. The rows of sources() go
 * through Tables::build, while sample_param and sample_foe make records that SceneBuilder wraps as
 * charas, numbered in the order they are added. ScriptedRand feeds the fight its draws, and
 * transcript() prints the notes through describe(), which finds a note's fields at compile time.
 */
#include "battle_kit.h"

#include <gtest/gtest.h>

#include <fmt/core.h>

namespace tovel::battle::testkit {
namespace {

EquipRow equip(std::int16_t bonus0, std::int16_t guard0) {
  EquipRow e;
  e.bonus[0] = bonus0;
  e.bonus[9] = 5;
  e.guard = {guard0, 0, 3, -4, 1};
  return e;
}

std::string who(const Who& w) {
  switch (w.tag) {
    case Who::Me: return "me";
    case Who::Target: return "target";
    case Who::Char: return fmt::format("#{}", w.slot);
    default: return "nobody";
  }
}

}  // namespace

TableSources sources() {
  TableSources s = TableSources::blank();
  s.skills.resize(304);
  // Ids below 156 keep their default rows. Ids 163 to 174 get negative amounts and the rest
  // positive ones.
  for (std::size_t id = 156; id < s.skills.size(); ++id) {
    SkillRow& r = s.skills[id];
    const bool debuff = id >= 163 && id <= 174;
    const std::int16_t sign = debuff ? -1 : 1;
    r.value_a = 0;
    for (std::size_t g = 0; g < 6; ++g) {
      // The cast to 16 bits keeps a negative amount inside its own lane: -10 becomes 0xFFF6, where
      // a sign-extended value would set every lane above it. Amounts 10 to 40 fill value_a from
      // the low end, and 50 and 60 fill value_b.
      const auto v = static_cast<std::uint16_t>(sign * static_cast<std::int16_t>(10 * (g + 1)));
      if (g < 4) r.value_a |= std::uint64_t{v} << (16 * g);
      else r.value_b |= std::uint32_t{v} << (16 * (g - 4));
    }
    // Two 16-bit amounts, low byte first: 30 is stored as 1E 00 and -30 as E2 FF, so the high byte
    // is only the sign.
    r.tail = {static_cast<std::uint8_t>(sign * 30), static_cast<std::uint8_t>(sign < 0 ? 0xFF : 0),
              static_cast<std::uint8_t>(sign * 20), static_cast<std::uint8_t>(sign < 0 ? 0xFF : 0), 0, 0, 0, 0};
  }
  s.head = {equip(100, 2), equip(600, 7), equip(-5, 0)};
  s.body = {equip(200, 1), equip(600, 9), equip(0, 0)};
  s.arm = {equip(1, 4), equip(2, 0), equip(3, 0)};
  s.leg = {equip(10, 0), equip(20, 5), equip(30, 0)};
  for (auto& list : s.weapons) list = {equip(50, 6), equip(60, 0), equip(70, 8)};
  LevelUpRow row{};
  for (std::size_t i = 0; i < 16; ++i) row[i] = static_cast<std::int16_t>(i + 1);
  row[16] = 100;
  row[17] = 10;
  s.level_up = {row, row};
  // The keys are the raw bytes of "p0", "p1" and "p2", and each record is stored serialized.
  for (std::uint32_t pc = 0; pc < 3; ++pc) s.chars.emplace_back(Bytes{'p', static_cast<std::uint8_t>('0' + pc)}, sample_param(pc).to_bytes());
  for (std::size_t i = 0; i < 21; ++i) s.exp_calc[i] = static_cast<std::int16_t>(10 * i);
  s.races = {{0, 3}, {3, 2}, {5, 4}};
  return s;
}

Tables tables() { return Tables::build(sources(), 0); }
Tables tables(TableSources s) { return Tables::build(std::move(s), 0); }

Param sample_param(std::uint32_t seed) {
  Param p;
  p.head.id = 100 + seed;
  p.head.word4 = -7 - static_cast<std::int32_t>(seed);
  p.head.flags = 0x01;
  p.head.kind_source = 5000;
  p.head.word24 = 0x24242424;
  p.head.body_radius = 0x41200000u;  // 10.0
  p.head.word32 = 0x32;
  // Alternates between 0 and 1, so seeds 0 and 2 share a char_id while their id and word4 differ.
  p.head.char_id = static_cast<std::int16_t>(seed % 2);
  p.head.level = 10;
  p.head.exp = 0;
  for (std::size_t i = 0; i < 16; ++i) p.base[i] = static_cast<std::int16_t>(100 + i);
  p.equip_head = 0;
  p.equip_body = 0;
  p.equip_arm = 0;
  p.equip_leg = 0;
  p.weapon = 0;
  p.word210 = 210;
  p.word212 = 0x212212;
  p.max_hp = 500;
  p.max_sp = 120;
  p.weapon_class = 1;
  p.word218 = -218;
  return p;
}

FoeRow sample_foe(std::uint32_t flags) {
  FoeRow f;
  f.name = {'f', 'o', 'e'};
  f.head.name = f.name;
  f.head.flags = flags;
  f.head.char_id = 4;
  for (std::size_t i = 0; i < 16; ++i) f.base[i] = static_cast<std::int16_t>(50 + i);
  f.max_hp = 800;
  f.max_sp = 60;
  f.guard = {5, -3, 0, 7, 1};
  f.protect_max = 101;
  return f;
}

SceneBuilder& SceneBuilder::member(Param param) {
  // Read before the record is moved: the order in which call arguments are evaluated is not fixed,
  // so reading the flags inside the call could find a moved-from record.
  const std::uint32_t sides = param.head.flags;
  return add(Chara::new_member(std::move(param)), sides);
}

SceneBuilder& SceneBuilder::foe(FoeRow row) {
  const std::uint32_t sides = row.head.flags;
  return add(Chara::new_foe(std::move(row)), sides);
}

SceneBuilder& SceneBuilder::inline_slot(CharaHead head, ParamBlock block) {
  const std::uint32_t sides = head.flags;
  return add(Chara::new_inline(std::move(head), block), sides);
}

SceneBuilder& SceneBuilder::slot(Chara chara) {
  const std::uint32_t sides = chara.head().flags;
  return add(std::move(chara), sides);
}

// Needs at least one slot. Changes reach only scenes built afterwards, as build() returns a copy.
Chara& SceneBuilder::last() { return scene_.slots.back(); }

SceneBuilder& SceneBuilder::add(Chara chara, std::uint32_t sides) {
  // The size before the push is the new chara's slot number. Party bits are tested first, so a
  // head with both sides' bits is listed with the party alone.
  const Slot slot = scene_.slots.size();
  scene_.slots.push_back(std::move(chara));
  if (sides & kPartyBits) scene_.party.push_back(slot);
  else if (sides & kFoeBits) scene_.foes.push_back(slot);
  else scene_.others.push_back(slot);
  return *this;
}

ScriptedRand::~ScriptedRand() {
  if (!draws_.empty()) ADD_FAILURE() << draws_.size() << " scripted draws were left";
}

std::uint32_t ScriptedRand::next_u32() {
  if (draws_.empty()) {
    // This failure does not stop the test, so a 0 is returned to let the fight run on.
    ADD_FAILURE() << "the scripted draws ran dry";
    return 0;
  }
  const std::uint32_t d = draws_.front();
  draws_.pop_front();
  return d;
}

std::string describe(const BattleNote& note) {
  return std::visit(
      [&](const auto& r) {
        std::string s(note_name(note.index()));
        const auto num = [&](const char* name, auto v) { s += fmt::format(" {}={}", name, v); };
        // A note with a `p` prints these four numbers and none of the fields probed below.
        if constexpr (requires { r.p; }) {
          num("kind", r.kind);
          num("amount", r.p.amount);
          num("skill", r.p.skill);
          num("extra", r.p.extra);
        } else {
          // Each field is printed only if the note's type has it, and the order of these probes is
          // the order in the text, so moving one changes the expected transcripts. A field with a
          // new name stays out of the text until it gets a probe here.
          if constexpr (requires { r.broken; }) num("broken", r.broken);
          if constexpr (requires { r.hp; }) num("hp", r.hp);
          if constexpr (requires { r.kind; }) num("kind", r.kind);
          if constexpr (requires { r.state; }) num("state", r.state);
          if constexpr (requires { r.amount; }) num("amount", r.amount);
          if constexpr (requires { r.dmg; }) num("dmg", r.dmg);
          if constexpr (requires { r.sid; }) num("sid", r.sid);
          if constexpr (requires { r.act; }) num("act", r.act);
          if constexpr (requires { r.slot; }) num("slot", r.slot);
          if constexpr (requires { r.value; }) num("value", r.value);
          if constexpr (requires { r.n; }) num("n", r.n);
          if constexpr (requires { r.id; }) num("id", r.id);
          if constexpr (requires { r.magic; }) num("magic", r.magic);
          if constexpr (requires { r.a; r.b; }) {
            num("a", r.a);
            num("b", r.b);
          }
          // Some notes hold `ai` as a number and others as a Who. The number is printed here, the
          // Who among the subjects below.
          if constexpr (requires { { r.ai } -> std::convertible_to<std::uint8_t>; }) num("ai", int{r.ai});
        }
        // The note is const here, so subjects() gets a local copy, which outlives the loop that
        // follows the pointers.
        BattleNote copy = note;
        const NoteSubjects subjects = battle::subjects(copy);
        constexpr const char* kNames[2][2] = {{"on", "by"}, {"from", "to"}};
        const bool from_to = requires { r.from; };
        const bool ai_on = requires { { r.ai } -> std::same_as<const Who&>; };
        for (std::size_t i = 0; i < subjects.count; ++i) {
          // Without a Who named `ai`, a subject is named by its position: a hit mark reads "on=#0
          // by=#1", and a note with a `from` reads "from" and "to".
          const char* name = ai_on ? (i == 0 ? "ai" : "on") : kNames[from_to ? 1 : 0][i];
          s += fmt::format(" {}={}", name, who(*subjects.who[i]));
        }
        return s;
      },
      note);
}

std::string transcript(const Notes& notes) {
  std::string out;
  for (const BattleNote& n : notes) out += describe(n) + "\n";
  return out;
}

}  // namespace tovel::battle::testkit
