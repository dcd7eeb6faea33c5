// The boss command sets on synthetic boss tables keyed by their row addresses: the
// generators each command starts and how they are anchored, kept and stopped; set B's
// keyed generators by sub-type and its commands on unknown keys; the small commands; a
// missing row or object; and the facades that reach them.
#include "tovel/effect/boss/commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/parts.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/start.h"
#include "tovel/effect/world.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;

// Every row address the sets name, each row's reference word set to its address.
constexpr std::uint32_t kRows[] = {0x5EEA30, 0x5F1A00, 0x5F19A0, 0x5F00B0, 0x5F0078, 0x5F0360, 0x5EFF60,
                                   0x5F1A90, 0x5F1B10, 0x5F1B10 + 56, 0x5F1B10 + 112, 0x5F1CA0, 0x5F1D00,
                                   0x5EEED0, 0x5EEED0 + 56, 0x5F0360 + 112, 0x5F0360 + 224, 0x5F1D60, 0x5F1DC0,
                                   0x5F0398, 0x5F1920, 0x5EE9B0, 0x5F1880};

// Stands in for the boss tables. Every listed address gets a copy of the same particle row, so the
// generators differ only in their reference word, and a live generator's reference tells which row
// started it.
struct CommandRig : test::TaskRig {
  CommandRig() {
    auto& t = world.files.boss_generators;
    for (const std::uint32_t r : kRows) {
      particle::GeneratorRow row = world.files.particle_tables.generators.at(0);
      row.reference = r;
      // Rows are found by address, so a command that names an address absent from kRows finds no
      // row here. A new case needs its address added to the list first.
      t.rows[r] = row;
    }
    // Each force field carries its own address as its identity, which lets a test tell which field
    // a generator was given.
    for (const std::uint32_t f : {0x5EEA70u, 0x5EEA90u, 0x5F1A70u, 0x5F19E0u, 0x5F0220u, 0x5F0200u, 0x5F01E0u,
                                  0x5F0260u, 0x5F0240u, 0x5F04A0u, 0x5F0500u, 0x5F1C40u, 0x5F1C60u, 0x5F1960u})
      t.force_fields[f] = particle::ForceField{{}, f, 0, 0, 0, 0, 0};
  }
  // Gives the references in start order. Generators that were killed or are finishing are still
  // listed, because the tests step no frame that could remove them.
  std::vector<std::uint32_t> rows() const {
    std::vector<std::uint32_t> out;
    for (const auto& g : world.particles.live) out.push_back(std::uint32_t(g.row.reference));
    return out;
  }
  // Needs at least one generator in the list, since back() on an empty one is undefined. It means
  // the newest start, so a later start changes which generator it names.
  const particle::Generator& last() const { return world.particles.live.back(); }
  // Builds a new context for each command, so whatever one command leaves for the next is held in
  // the world.
  void a(const BossCommand& c) {
    EffectCx x = cx();
    boss_commands_a(world, world.elements, x, c);
  }
  // The owner matters to command 1, which files its generator under it; the other tests leave it
  // at 9.
  void b(const BossCommand& c, std::uint32_t owner = 9) {
    EffectCx x = cx();
    boss_commands_b(world, world.elements, x, owner, c);
  }
};

// Only the number and the position are set. Tests rely on the other fields keeping their defaults,
// as when command 1 with an untouched flag switches its generator off.
BossCommand command(std::uint32_t number) {
  BossCommand c;
  c.number = number;
  c.position = point(10, 20, 30);
  return c;
}

TEST(BossCommands, SetAStartsItsGeneratorsByCommand) {
  // An empty texture list skips the per-generator checks. Numbers 0 and 30 have no command of
  // their own in this table and both give the same three generators, in the same order.
  struct Case {
    std::uint32_t number;
    std::vector<std::uint32_t> rows;
    std::vector<std::int16_t> textures;
    std::size_t draws = 0;
  } kCases[] = {{1, {0x5EEA30}, {102}},
                {2, {}, {}},  // the body model is not in the fixture's files: no draw either
                {3, {}, {}, 1},  // the kept flash sprite
                {7, {}, {}},
                {8, {}, {}},
                {9, {}, {}},
                {0, {0x5F19A0, 0x5F00B0, 0x5F0078}, {-1, 31, 114}},
                {30, {0x5F19A0, 0x5F00B0, 0x5F0078}, {-1, 31, 114}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    // A new rig for each case keeps one command's generators and draws out of the next case's
    // counts.
    CommandRig rig;
    rig.a(command(c.number));
    EXPECT_EQ(rig.rows(), c.rows);
    for (std::size_t k = 0; k < c.textures.size(); ++k) {
      EXPECT_EQ(rig.world.particles.live[k].texture_override, c.textures[k]);
      EXPECT_EQ(rig.world.particles.live[k].position, point(10, 20, 30));
    }
    EXPECT_TRUE(rig.world.extra_draws.empty());
    EXPECT_EQ(rig.world.element_draws.size(), c.draws);
  }
}

// Command 4 starts a round of fourteen and command 5 then moves and stops it. The world's boss
// state links the two by keeping a used mark and a generator id for each entry.
TEST(BossCommands, SetAsFourteenGeneratorsRideTheirAnchorsAndStopByPhase) {
  CommandRig rig;
  rig.a(command(4));
  ASSERT_EQ(rig.world.particles.live.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) {
    const auto& g = rig.world.particles.live[i];
    EXPECT_EQ(g.position_link.kind, link::kPoolAnchor);
    // The anchor ids run on from 0x7100000 by entry, so entry 3 rides 0x7100003. Command 5 writes
    // its points under these same ids.
    EXPECT_EQ(g.position_link.id, 0x7100000 + std::int32_t(i));
    // The textures repeat after eight: entry 7 has 7 + 109 = 116, entry 8 is back at 109 and entry
    // 13 ends on 114.
    EXPECT_EQ(g.texture_override, std::int16_t((i & 7) + 109));
    // Entries 0 to 7 start running and entries 8 to 13 start paused.
    EXPECT_EQ(g.paused, i > 7 ? 1 : 0);
    EXPECT_EQ(rig.world.boss_state.anchored[i].used, 1u);
  }
  // A second reset keeps only its own round; the first round runs on.
  const std::uint32_t first = rig.world.boss_state.anchored[0].generator;
  rig.a(command(4));
  // Nothing of the first round is removed, so the second round's entry i is found at live[14 + i]
  // from here on.
  EXPECT_EQ(rig.world.particles.live.size(), 28u);
  EXPECT_NE(rig.world.boss_state.anchored[0].generator, first);
  // Phase 5 on entry 2 stops that one generator and clears its pair.
  BossCommand phases = command(5);
  // The list holds five words for each entry, x, y, z, w and then the phase, so 70 words in all.
  // Phase 0 on every entry asks for no stop.
  phases.list.assign(14 * 5, 0);
  for (std::size_t i = 0; i < 14; ++i) {
    const ps2f::Vec4 p = point(float(i), 0, 0);
    // Copies the x word alone; the three lines after it fill in y, z and w.
    std::copy_n(&p.x, 1, &phases.list[5 * i]);
    phases.list[5 * i + 1] = p.y;
    phases.list[5 * i + 2] = p.z;
    phases.list[5 * i + 3] = p.w;
  }
  // Word 14 is the phase of entry 2.
  phases.list[5 * 2 + 4] = 5;
  rig.a(phases);
  // Entry 3 has phase 0 and its anchor is still written, so the points are taken whatever the
  // phases say.
  EXPECT_EQ(rig.world.elements.anchors.at(0x7100000 + 3), point(3, 0, 0));
  EXPECT_EQ(rig.world.boss_state.anchored[2].used, 0u);
  // Index 16 is entry 2 of the second round. Its neighbour at 17 must keep running, which shows
  // that phase 5 acts on a single entry.
  EXPECT_EQ(rig.world.particles.live[14 + 2].state, particle::state::kKilled);
  EXPECT_EQ(rig.world.particles.live[14 + 3].state, particle::state::kRunning);
  // Phase 3 where 0 was kept stops every used pair.
  phases.list[5 * 6 + 4] = 3;
  // Word 34, the phase of entry 6, went from 0 to 3 since the last command. Entry 2 still carries
  // its 5 but has no used pair left to stop.
  rig.a(phases);
  for (const auto& a : rig.world.boss_state.anchored) EXPECT_EQ(a.used, 0u);
  // Entry 9 was one of those started paused. The stop must reach it too, and it leaves the
  // generator both killed and no longer paused.
  EXPECT_EQ(rig.world.particles.live[14 + 9].state, particle::state::kKilled);
  EXPECT_EQ(rig.world.particles.live[14 + 9].paused, 0);
}

// Asks for phase 5 on entry 0 (word 4) and phase 3 on entry 1 (word 9) before any round was
// started. With no pair in use there is nothing to stop, yet all fourteen anchors are written.
TEST(BossCommands, SetAsPhasesWithNothingUsedOnlyMoveTheAnchors) {
  CommandRig rig;
  BossCommand phases = command(5);
  phases.list.assign(14 * 5, 0);
  phases.list[4] = 5;
  phases.list[9] = 3;
  rig.a(phases);
  EXPECT_TRUE(rig.world.particles.live.empty());
  EXPECT_EQ(rig.world.elements.anchors.size(), 14u);
}

TEST(BossCommands, SetBsKeyedGeneratorBySubType) {
  // A row of 0 marks a sub-type that starts nothing, here the values on either side of 1 to 15.
  // Two sub-types may share a row: 9 and 10 differ only in their texture, while 3 and 4 look alike
  // to these checks.
  struct Case {
    std::uint32_t sub_type, row;
    std::int16_t texture;
  } kCases[] = {{1, 0x5EFF60, -1},        {2, 0x5F1A90, -1},        {3, 0x5F1B10, -1},      {4, 0x5F1B10, -1},
                {5, 0x5F1B10 + 56, -1},   {6, 0x5F1B10 + 112, -1},  {7, 0x5F1CA0, -1},      {8, 0x5F1D00, -1},
                {9, 0x5EEED0, 105},       {10, 0x5EEED0, -1},       {11, 0x5EEED0 + 56, 31}, {12, 0x5F0360 + 112, -1},
                {13, 0x5F0360 + 224, 108}, {14, 0x5F1D60, -1},      {15, 0x5F1DC0, -1},     {0, 0, 0},
                {16, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sub_type);
    CommandRig rig;
    BossCommand cmd = command(22);
    cmd.sub_type = c.sub_type;
    cmd.key = 44;
    rig.b(cmd);
    if (c.row == 0) {
      EXPECT_TRUE(rig.rows().empty());
      // A start that made no generator must not file the key either, or later commands on that key
      // would find an id with nothing behind it.
      EXPECT_FALSE(rig.world.generator_owners.contains(44));
      continue;
    }
    ASSERT_EQ(rig.rows(), std::vector<std::uint32_t>{c.row});
    EXPECT_EQ(rig.last().texture_override, c.texture);
    // The key leads to the generator's id. Commands 20 and 21 reach the generator by the same key.
    EXPECT_EQ(rig.world.generator_owners.at(44), std::uint32_t(rig.last().id));
    if (c.sub_type == 6) {
      // The second force field slot is compared by identity, which works because the rig gave each
      // field its own address.
      EXPECT_EQ(rig.last().force_fields[1]->identity, 0x5F1C60u);
    }
  }
}

// Command 20 moves and command 21 finishes the generator filed under a key. Both are tried first
// with key 8, which nobody started, and then with key 7.
TEST(BossCommands, SetBMovesAndFinishesOnlyKnownKeys) {
  CommandRig rig;
  BossCommand start = command(22);
  start.sub_type = 1;
  start.key = 7;
  rig.b(start);
  BossCommand move = command(20);
  move.position = point(1, 1, 1);
  move.key = 8;  // unknown
  rig.b(move);
  // The generator of key 7 is still where its start put it, so an unknown key does not fall back
  // to another generator.
  EXPECT_EQ(rig.last().position, point(10, 20, 30));
  BossCommand finish = command(21);
  finish.key = 8;
  rig.b(finish);
  EXPECT_EQ(rig.last().state, particle::state::kRunning);
  move.key = finish.key = 7;
  rig.b(move);
  EXPECT_EQ(rig.last().position, point(1, 1, 1));
  rig.b(finish);
  // The generator is finishing here, not killed, unlike the one that the owner's command 1
  // switches off.
  EXPECT_EQ(rig.last().state, particle::state::kFinishing);
}

// Command 1 works as a switch: flag 1 starts a generator filed under the owner, and the same
// command without the flag kills it and removes the owner's entry.
TEST(BossCommands, SetBsOwnerGeneratorComesAndGoes) {
  CommandRig rig;
  BossCommand on = command(1);
  on.flag = 1;
  rig.b(on, 5);
  ASSERT_EQ(rig.rows(), std::vector<std::uint32_t>{0x5F0360});
  EXPECT_EQ(rig.last().distance_fade, 0);
  EXPECT_EQ(rig.world.owner_generators.at(5), std::uint32_t(rig.last().id));
  // The flag is left at its default here, which is the off side of the switch. The owner has to be
  // the same 5, as that is how the generator is found.
  rig.b(command(1), 5);
  EXPECT_FALSE(rig.world.owner_generators.contains(5));
  EXPECT_EQ(rig.last().state, particle::state::kKilled);
}

TEST(BossCommands, SetBsDustAndQuietCommands) {
  struct Case {
    std::uint32_t number;
    bool particles;
  } kCases[] = {{5, true}, {7, true}, {14, false}, {6, false}, {12, false}, {13, false}, {16, false}, {99, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    CommandRig rig;
    BossCommand cmd = command(c.number);
    // Every case gets the same non-zero vector, so the quiet commands stay quiet even with a
    // direction to work on.
    cmd.vector = point(10, 0, 0);
    rig.b(cmd);
    std::size_t live = 0;
    // The pool keeps free slots among the used ones, so its size says nothing and the slots in use
    // are counted.
    for (const auto& p : rig.world.particles.pool) live += !p.free();
    EXPECT_EQ(live > 0, c.particles);
    // Holds for commands 5 and 7 as well: their particles go into the pool without a generator
    // being started.
    EXPECT_TRUE(rig.rows().empty());
  }
}

TEST(BossCommands, KeyedGeneratorsStartControlAndForget) {
  // The two rows of type 4 show that the flag decides whether its generator is attached. Every
  // other expected value is the same for both.
  struct Case {
    std::uint32_t type, flag, row;
    std::int16_t texture;
    std::uint8_t fade, attached;
  } kCases[] = {{1, 0, 0x5F0398, -1, 0, 0}, {2, 0, 0x5F1920, 108, 1, 0}, {3, 0, 0x5EE9B0, -1, 1, 0},
                {4, 1, 0x5F1880, 102, 1, 1}, {4, 0, 0x5F1880, 102, 1, 0}};
  for (const Case& c : kCases) {
    // Joins type and flag into one number, so the two cases of type 4 read as 41 and 40 in a
    // failure.
    SCOPED_TRACE(c.type * 10 + c.flag);
    CommandRig rig;
    EffectCx cx = rig.cx();
    start_keyed_generator(rig.world, cx, c.type, c.flag, 3, 0, point(1, 2, 3));
    ASSERT_EQ(rig.rows(), std::vector<std::uint32_t>{c.row});
    EXPECT_EQ(rig.last().texture_override, c.texture);
    EXPECT_EQ(rig.last().distance_fade, c.fade);
    EXPECT_EQ(rig.last().attached, c.attached);
    EXPECT_EQ(rig.last().position, point(1, 2, 3));
    // The key, 3 here, is filed in file_pieces and not in generator_owners, which set B's command
    // 22 uses.
    EXPECT_EQ(rig.world.file_pieces.at(3), std::uint32_t(rig.last().id));
  }
  CommandRig rig;
  EffectCx cx = rig.cx();
  start_keyed_generator(rig.world, cx, 2, 0, 3, 0x44, point(1, 2, 3));
  // A non-zero anchor word links the generator to key 0x50000000 plus that word, so 0x44 gives
  // 0x50000044.
  EXPECT_EQ(rig.last().position_link.id, std::int32_t(0x50000044));
  control_keyed_generator(rig.world, cx, 3, 1);
  EXPECT_EQ(rig.last().paused, 1);
  control_keyed_generator(rig.world, cx, 4, 2);  // unknown: nothing
  // Also shows that pausing is kept apart from the state: the generator was paused by action 1 and
  // still counts as running.
  EXPECT_EQ(rig.last().state, particle::state::kRunning);
  control_keyed_generator(rig.world, cx, 3, 2);
  EXPECT_EQ(rig.last().state, particle::state::kFinishing);
  control_keyed_generator(rig.world, cx, 3, 9);
  // After action 9 the key is no longer filed.
  EXPECT_FALSE(rig.world.file_pieces.contains(3));
}

// Only the rows are emptied. Neither a keyed start nor the round of fourteen may leave a key or a
// used mark behind, since later commands would take them for running generators.
TEST(BossCommands, AMissingRowStartsNothing) {
  CommandRig rig;
  rig.world.files.boss_generators.rows.clear();
  rig.a(command(1));
  rig.a(command(4));
  BossCommand k = command(22);
  k.sub_type = 1;
  k.key = 1;
  rig.b(k);
  EXPECT_TRUE(rig.rows().empty());
  EXPECT_FALSE(rig.world.generator_owners.contains(1));
  for (const auto& a : rig.world.boss_state.anchored) EXPECT_EQ(a.used, 0u);
}

TEST(BossCommands, TheMixedStartReachesTheSetsWithItsWorld) {
  CommandRig rig;
  EffectCommand c{.variant = 6};
  const ps2f::Vec4 p = point(1, 2, 3);
  c.record = {p.x, p.y, p.z, p.w};
  // Variant 6 reaches set A with the first number as the command, and the four record words are
  // the position.
  rig.world.start_starter_3(rig.host, 1, 0, 0, c);
  EXPECT_EQ(rig.rows(), std::vector<std::uint32_t>{0x5EEA30});
  EXPECT_EQ(rig.last().position, p);
  EffectCommand k{.variant = 3, .inner = 0, .type = 2, .flag = 0};
  k.point = p;
  k.record = {12, 0};  // key, anchor
  rig.world.start_starter_3(rig.host, 0, 0, 0, k);
  EXPECT_EQ(rig.world.file_pieces.at(12), std::uint32_t(rig.last().id));
  // Inner 2 is the control side of the keyed generators and inner 0 above is the start. Key 12
  // ties the two calls together.
  rig.world.start_starter_3(rig.host, 0, 0, 0, {.variant = 3, .inner = 2, .key = 12, .action = 2});
  EXPECT_EQ(rig.last().state, particle::state::kFinishing);
  EffectCommand bc{.variant = 7};
  bc.record = {p.x, p.y, p.z, p.w, 0, 1};  // position, key, flag
  // For variant 7 the second number is set B's command and the third is the owner, so this
  // switches on the generator of owner 6.
  rig.world.start_starter_3(rig.host, 0, 1, 6, bc);
  EXPECT_EQ(rig.world.owner_generators.at(6), std::uint32_t(rig.last().id));
}

// Set B's keyed sprites: one a key and slot, made once with its slot's palette and then
// set by each command and pushed at the command's point; only the flash drops its depth test.
TEST(BossCommands, SetBsKeyedSpritesAreKeptByKeyAndSlot) {
  // All four commands receive the same size, alpha, vector and cell, so the expected values show
  // which of them each one uses. Command 9 keeps full alpha where 8 takes the 0.25, and 17 alone
  // turns by the vector's x and takes the cell.
  struct Case {
    std::uint32_t number;
    const char* palette;
    std::uint32_t scale, alpha, rotation, colour;
    std::uint16_t cell;
    bool depth_test;
  } kCases[] = {{4, "CLT_x000c5", bits(3), ps2f::kOne, 0, 0x80E0FFFFu, 0, false},
                {8, "CLT_x000c7", bits(3), bits(0.25f), 0, 0x808080, 0, true},
                {9, "CLT_x000c7", bits(3), ps2f::kOne, 0, 0x808080, 0, true},
                {17, "CLT_x011c2", bits(10), bits(0.25f), bits(2), 0x808080, 1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    CommandRig rig;
    BossCommand cmd = command(c.number);
    cmd.key = 5;
    cmd.size = bits(3);
    cmd.alpha = bits(0.25f);
    cmd.vector = point(2, 0, 0);
    cmd.cell = 1;
    rig.b(cmd);
    cmd.position = point(1, 2, 3);
    // The repeat with the same key must find the sprite made by the first command: one sprite is
    // kept but two draws are pushed, and the last draw has the new position.
    rig.b(cmd);
    EXPECT_EQ(rig.world.keyed_sprites.size(), 1u);
    ASSERT_EQ(rig.world.element_draws.size(), 2u);
    const auto* d = std::get_if<SpriteDraw>(&rig.world.element_draws.back());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->layer, 20);
    EXPECT_EQ(d->cell, c.cell);
    EXPECT_EQ(d->sprite.position, point(1, 2, 3));
    EXPECT_EQ(d->sprite.scale_x, c.scale);
    EXPECT_EQ(d->sprite.alpha, c.alpha);
    EXPECT_EQ(d->sprite.rotation, c.rotation);
    EXPECT_EQ(d->sprite.colour, c.colour);
    const auto clut = rig.world.files.find_object("particle", c.palette);
    ASSERT_TRUE(clut);
    EXPECT_EQ(d->sprite.override_palette, std::uint32_t(clut->second));
    EXPECT_EQ((d->sprite.test_word & 0x10000u) != 0, c.depth_test);
    // Only slot 1 is made blended as the recoloured "EFF_x000" is.
    if (c.number == 8) {
      // The mask compares only the low four bits and bits 12 and 13, so the rest of the test word
      // may differ freely.
      EXPECT_EQ(d->sprite.test_word & 0x300Fu, 0x1001u);
      EXPECT_EQ(d->sprite.blend_word, rig.world.files.blends[1]);
      EXPECT_NE(d->sprite.flags & 0x20, 0);
    }
  }
}

// Command 10: a segment from each point of its list to the next, 900 units of the
// segment model stretched to the distance, as wide as the command's size.
TEST(BossCommands, SetBsBoltChainDrawsASegmentBetweenEachTwoPoints) {
  // The three points make two segments of different length and direction: 450 units along z, where
  // each model unit becomes 0.5, and 300 along x, where it becomes a third.
  struct Case {
    const char* name;
    std::vector<ps2f::Vec4> points;
  } kCases[] = {{"no points", {}},
                {"one point", {point(0, 0, 0)}},
                {"three points", {point(0, 0, 0), point(0, 0, -450), point(300, 0, -450)}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandRig rig;
    BossCommand cmd = command(10);
    cmd.size = bits(5);
    cmd.alpha = bits(0.5f);
    // The list is flat, four words to a point, unlike the five words to an entry that set A's
    // command 5 reads.
    for (const ps2f::Vec4& p : c.points) cmd.list.insert(cmd.list.end(), {p.x, p.y, p.z, p.w});
    rig.b(cmd);
    // The size is unsigned, so subtracting 1 from an empty list would wrap to a huge count; fewer
    // than two points are therefore handled apart.
    const std::size_t segments = c.points.size() < 2 ? 0 : c.points.size() - 1;
    ASSERT_EQ(rig.world.element_draws.size(), segments);
    for (std::size_t k = 0; k < segments; ++k) {
      const auto& d = std::get<ClumpDraw>(rig.world.element_draws[k]);
      EXPECT_EQ(d.alpha, bits(0.5f));
      EXPECT_EQ(d.layer, 20);
      EXPECT_EQ(d.fogged, 1);
      EXPECT_EQ(d.matrix.rows[3], c.points[k]);
      // The segment model's far end (0, 900, 0) lands on the next point, its 1-unit
      // width on five.
      const ps2f::Vec4 end = ps2f::Mat4::apply(d.matrix, point(0, 900, 0));
      EXPECT_NEAR(test::real(end.x), test::real(c.points[k + 1].x), 0.05f);
      EXPECT_NEAR(test::real(end.y), test::real(c.points[k + 1].y), 0.05f);
      EXPECT_NEAR(test::real(end.z), test::real(c.points[k + 1].z), 0.05f);
      // Row 0 is where the model's x axis ends up, so its length is the width scale. It must equal
      // the size of 5 whatever the length of the segment.
      const ps2f::Vec4& across = d.matrix.rows[0];
      EXPECT_NEAR(std::hypot(test::real(across.x), test::real(across.y), test::real(across.z)), 5.0f, 1e-4f);
    }
  }
}

// The ramp can be read even though the body was not found; the missing body shows only in its
// found mark.
TEST(BossCommands, TheBodyObjectKeepsItsRamp) {
  CommandRig rig;
  EffectCx cx = rig.cx();
  battle::Ramp ramp;
  ramp.value = 7;
  const BodyRampObject o = body_ramp_object(cx, ramp);
  ASSERT_NE(o.ramp, nullptr);
  EXPECT_EQ(o.ramp->value, 7u);
  EXPECT_FALSE(o.body.found);  // no "xeffect" body here
  EXPECT_EQ(o.word, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tovel::effect::boss
