// The game's effect host: its making from the volume's files, the lists the area takes,
// the dispatch of battle notes and dust, the spell operation and the answers both hosts
// give the effect code.
#include "tovel/game/fx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect_fixture.h"
#include "hit_scene.h"
#include "mark_files.h"
#include "qrs_builder.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/note.h"
#include "tovel/battle/tables.h"
#include "tovel/effect/gimmick.h"
#include "tovel/effect/heal.h"

namespace tovel {
namespace {

using effect::HostRequest;
using fx::GameFx;

// "xgsymbol" with the gates' object "EFF_x008", one member of a 2 x 2 sheet.
std::vector<std::uint8_t> symbol_qrs() {
  // Every id handed out by the builder feeds a later call: the effect at the end names both the
  // gate's object and the texture, so those two have to be added before it.
  test::QrsBuilder q("xgsymbol");
  q.object("_");
  const auto gate = q.object("EFF_x008");
  const auto [texture, clut] = q.indexed8("sym", 2, 2, std::vector<std::uint8_t>(16, 1), {{255, 255, 255, 128}});
  (void)clut;
  q.eff({.object = gate, .texture = texture, .flags = 0x0003, .rect = {-8, -8, 8, 8}, .width = 4, .height = 4,
         .frames = {{0, 4096}, {4, 4096}}});
  return q.build();
}

// The effects, the fly font and the symbols are always packed; the two flags add the files whose
// absence the tests look at. x81.qrs gets the same bytes as xeffect.qrs, so it stands for a file
// that is there and loads, not for different effects.
ArchiveRef fx_archive(bool circle, bool fourth) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members{{"xeffect.qrs", test::xeffect_qrs()},
                                                                         {"xasc00.qrs", test::white_xasc00_qrs()},
                                                                         {"xgsymbol.qrs", symbol_qrs()}};
  if (circle) members.emplace_back("xmagcir.qrs", test::xmagcir_qrs());
  if (fourth) members.emplace_back("x81.qrs", test::xeffect_qrs());
  return test::effect_archive(members);
}

// The volume counts from 0, so 3 is the fourth one and the only one given x81.qrs here.
// ADD_FAILURE records the error but does not stop anything, and the caller gets a null pointer;
// that is why the tests assert on the result before they use it.
std::unique_ptr<GameFx> make_fx(bool circle = true, std::uint8_t volume = 0) {
  const test::EffectGroup g = test::effect_group();
  auto fx = GameFx::make(g.tables(), fx_archive(circle, volume == 3), volume);
  if (!fx) ADD_FAILURE() << fx.error();
  return fx ? std::move(*fx) : nullptr;
}

// Word 0 holds the tag, and the arguments start at word 1. Words past the second argument stay as
// HostRequest leaves them, so a request that needs more has to set them itself.
HostRequest request_of(std::uint32_t tag, std::uint32_t a = 0, std::uint32_t b = 0) {
  HostRequest r;
  r.words[0] = tag;
  r.words[1] = a;
  r.words[2] = b;
  return r;
}

// Puts requests behind the pending ones as a call's raised requests are.
void raise(GameFx& fx, std::vector<HostRequest> requests) {
  // The call context is empty and no notices are passed, so what dispatch has to work on is the
  // list assigned here. The assignment replaces whatever the effects had raised before, while
  // requests already pending on the host are kept.
  fx::FxCallCx cx;
  fx.effects().requests = std::move(requests);
  fx.dispatch(cx, {});
}

// The volume numbers in the table are zero-based: 2 is the third volume and 3 the fourth. A
// missing x81 stops the making for volume 3 alone, whereas a missing xmagcir only costs the portal
// and the host is made all the same.
TEST(GameFx, LoadsTheFourthVolumesOwnEffectsAndTurnsTheCircleOffWithoutItsFile) {
  const test::EffectGroup g = test::effect_group();
  struct Case {
    const char* name;
    bool circle, fourth_file;
    std::uint8_t volume;
    bool made, portal;
  } kCases[] = {
      {"the first volume needs no x81", true, false, 0, true, true},
      {"the third volume needs no x81", true, false, 2, true, true},
      {"the fourth volume fails without x81", true, false, 3, false, false},
      {"the fourth volume with x81", true, true, 3, true, true},
      {"no xmagcir: no circle, still made", false, false, 0, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fx = GameFx::make(g.tables(), fx_archive(c.circle, c.fourth_file), c.volume);
    ASSERT_EQ(fx.has_value(), c.made) << (fx ? "" : fx.error());
    // The case that must fail has no host to ask, so it ends here, after the assertion has
    // compared the outcome.
    if (!fx) continue;
    EXPECT_EQ((*fx)->has_portal(), c.portal);
    EXPECT_FALSE((*fx)->is_busy());
  }
  // Without the fly font the host is not made, and says why.
  auto none = GameFx::make(g.tables(), test::effect_archive({{"xeffect.qrs", test::xeffect_qrs()}}), 0);
  // Only the file's name is looked for in the error, so the rest of the message may be reworded
  // without breaking this.
  ASSERT_FALSE(none.has_value());
  EXPECT_NE(none.error().find("xasc00"), std::string::npos) << none.error();
}

TEST(GameFx, TakesEachListInOrderAndLeavesTheOthersPending) {
  auto fx = make_fx();
  ASSERT_TRUE(fx);
  // Seven requests go in. The pulses take the two of tag 7, the sounds those of tags 2 and 6, and
  // tag 0 is dropped, which leaves 7 - 2 - 2 - 1 = 2 for the fades and the hooks. The first words
  // 1 and 2 of the pulses show that the order of raising survives the take.
  raise(*fx, {request_of(7, 1), request_of(2, 5), request_of(7, 2), request_of(0), request_of(12, 9),
              request_of(4, 3), request_of(6, 44, 9)});
  const std::vector<HostRequest> pulses = fx->take_pulses();
  ASSERT_EQ(pulses.size(), 2u);
  EXPECT_EQ(pulses[0].words[1], 1u);
  EXPECT_EQ(pulses[1].words[1], 2u);
  // The sounds go with their own take; a tag 0 request is dropped unconverted, the fades
  // and hooks stay.
  const std::vector<HostRequest> sounds = fx->take_sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].tag(), 2u);
  EXPECT_EQ(sounds[1].tag(), 6u);
  ASSERT_EQ(fx->pending().size(), 2u);
  EXPECT_EQ(fx->take_fades().size(), 1u);
  EXPECT_EQ(fx->take_hooks().size(), 1u);
  EXPECT_TRUE(fx->pending().empty());
  // Dispatch has to move the requests out of the effects rather than copy them, or the next
  // dispatch would put the same ones behind the pending list again.
  EXPECT_TRUE(fx->effects().requests.empty());
}

TEST(GameFx, EffectSoundsCarryTheirPlaceAndNoteByTag) {
  // Tag 5 is the long form: words 1 to 4 are the place, word 5 the sound and word 6 its note. Tags
  // 3 and 6 have their sound in word 1 already, and only tag 6 adds a note, in word 2.
  HostRequest placed = request_of(5, 10, 20);
  placed.words[3] = 30;
  placed.words[4] = 40;
  placed.words[5] = 77;
  placed.words[6] = 3;
  const std::vector<fx::EffectSound> s =
      fx::effect_sounds(std::vector<HostRequest>{request_of(3, 12), placed, request_of(6, 13, 4), request_of(8)});
  // Four requests give three sounds, since tag 8 is none and leaves no empty entry behind. The
  // first field is 1 only for the sound that has a place; the others carry 0 with an empty place.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], (fx::EffectSound{0, {}, 12, std::nullopt}));
  EXPECT_EQ(s[1], (fx::EffectSound{1, {10, 20, 30, 40}, 77, std::uint8_t{3}}));
  EXPECT_EQ(s[2], (fx::EffectSound{0, {}, 13, std::uint8_t{4}}));
}

TEST(GameFx, TheWorldsSymbolRequestsBecomeSpriteItemsWithTheirColourLayerAndDrawValues) {
  // Each field gets a value of its own, so two fields swapped in the conversion would show: kind
  // comes back as the colour flag, value as the colour, type as draw_a and count as draw_b. The
  // flags word 0x0103 has to give layer 3 and the full blend together.
  world::EffectRequest r;
  r.lead[world::EffectRequest::kLeadFlags] = 0x0103;
  r.kind = 1;
  r.value = 0x80406080u;
  r.file = "xgsymbol";
  r.object = "EFF_x008";
  r.position = {1, 2, 3, 4};
  r.type = 7;
  r.count = 20;
  const SpriteItem item = fx::sprite_item_of(r);
  EXPECT_EQ(item.layer, 3u);
  EXPECT_TRUE(item.full_blend);
  EXPECT_EQ(item.colour_flag, 1u);
  EXPECT_EQ(item.colour, 0x80406080u);
  EXPECT_EQ(item.file, "xgsymbol");
  EXPECT_EQ(item.object, "EFF_x008");
  EXPECT_EQ(item.place, (ps2f::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(item.draw_a, 7u);
  EXPECT_EQ(item.draw_b, 20u);
  EXPECT_EQ(item.alternates, 0u);
  // A request without flags keeps the blend masked on layer 0.
  const SpriteItem plain = fx::sprite_item_of(world::EffectRequest{});
  EXPECT_EQ(plain.layer, 0u);
  EXPECT_FALSE(plain.full_blend);
}

// Sprites are kept in a map by file and object name. A key that cannot be resolved gets an entry
// too, marked kSpriteUnresolved, so a missing file and a missing object are both remembered
// instead of being left out.
TEST(GameFx, StartEffectsResolvesEachSpriteKeyOnceAndSkipsWhatTheFilesLack) {
  auto fx = make_fx();
  ASSERT_TRUE(fx);
  world::EffectRequest gate;
  gate.lead[world::EffectRequest::kLeadFlags] = 256;
  gate.kind = 1;
  gate.value = 0x80808080u;
  gate.file = "xgsymbol";
  gate.object = "EFF_x008";
  gate.position = test::point(0, 0, 0);
  gate.count = 20;
  // The two broken requests are copies of the good one with a single name changed, so each fails
  // for one reason only: the first for its file, the second for its object in a file that does
  // exist.
  world::EffectRequest missing = gate;
  missing.file = "xnothere";
  world::EffectRequest no_object = gate;
  no_object.object = "EFF_none";
  // The gate stands in the list twice, so four requests carry three different keys.
  const std::vector<world::EffectRequest> requests{gate, missing, no_object, gate};
  desktop::Layers layers;
  // No layers: nothing is looked up.
  fx->start_effects({requests, nullptr, nullptr});
  EXPECT_TRUE(fx->sprites().empty());
  // The second pass sends the same list as a later frame would. It must find the three entries of
  // the first pass and add none.
  for (int frame = 0; frame < 2; ++frame) fx->start_effects({requests, nullptr, &layers});
  ASSERT_EQ(fx->sprites().size(), 3u);
  EXPECT_EQ(fx->sprites().at({"xgsymbol", "EFF_x008"}).kind, kSpritePlain);
  EXPECT_EQ(fx->sprites().at({"xnothere", "EFF_x008"}).kind, kSpriteUnresolved);
  EXPECT_EQ(fx->sprites().at({"xgsymbol", "EFF_none"}).kind, kSpriteUnresolved);
}

// Records do not queue up: two are set, and a single staff_roll is enough to make the host idle
// again. What keeps it busy is the player names in the record, so an empty set-up does not make
// the event host wait.
TEST(GameFx, TheEndingRecordKeepsTheEventHostWaitingUntilTheRollTakesIt) {
  auto fx = make_fx();
  ASSERT_TRUE(fx);
  world::EffectSetup first, second;
  first.player_names = desktop::PlayerNames{{1}, {2}};
  second.player_names = desktop::PlayerNames{{3}, {4}};
  fx->set_pending(std::move(first));
  fx->set_pending(std::move(second));
  EXPECT_TRUE(fx->is_busy());
  fx->staff_roll();
  EXPECT_FALSE(fx->is_busy());
  // A set-up without names leaves the host idle.
  fx->set_pending({});
  EXPECT_FALSE(fx->is_busy());
}

TEST(GameFx, ASpellForAnOwnerWithoutAnEntryMakesItBeforeTheCopy) {
  auto fx = make_fx();
  ASSERT_TRUE(fx);
  // Owner 41 has no cast entry yet, and start_spell has to make one before it can store the
  // caster's position. Done the other way round, the position would have nowhere to go and the
  // check on caster_position would fail.
  const ps2f::Vec4 at = test::point(100, 200, 5);
  const world::SpellAnswer a = fx->start_spell({.owner = 41, .spell = 3, .position = at});
  const effect::SpellCast* c = fx->effects().tasks.find_cast(41);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->caster_position, at);
  EXPECT_TRUE(a.entry.has_value());
  // A second cast of the owner uses the same entry.
  EXPECT_EQ(fx->start_spell({.owner = 41, .spell = 3, .position = at}).entry, a.entry);
  fx->release_owner(41);
  // The entry is looked up again instead of going through the earlier pointer, because releasing
  // an owner may remove it. Either outcome is accepted, no entry at all or one that is no longer
  // live with the value 1.
  const effect::SpellCast* after = fx->effects().tasks.find_cast(41);
  EXPECT_TRUE(after == nullptr || after->live != 1);
}

// A scene of two slots standing apart, the first the acting one.
struct SmallBattle {
  // The call context built here points into the struct's own members. A SmallBattle therefore has
  // to outlive each host made from its cx and should not be copied, since the copy's cx would
  // still point at the first one's scene, members, foes and generators.
  battle::Scene scene;
  std::map<battle::Slot, world::MemberRecord> members;
  std::vector<battle::EnemyState> foes;
  effect::Lcg31 random;
  // The fixed seed lets a test make a second generator from the same 7 and compare the two draw by
  // draw.
  Lcg64 battle_random{7};
  fx::FxCallCx cx;
  SmallBattle() {
    battle::Chara a = battle::Chara::new_inline({}, {});
    a.pos = test::point(10, 20, 0);
    battle::Chara b = battle::Chara::new_inline({}, {});
    b.pos = test::point(-30, 40, 5);
    scene.push(a, 0);
    scene.push(b, 1);
    world::MemberRecord m;
    m.position = test::point(1, 2, 3);
    // Only slot 1 gets a member record. Slot 0 is left without one, so the tests can ask for the
    // position of a slot that is in the scene but has no record. Its place differs from the
    // body's, which shows which of the two an answer came from.
    members.emplace(1, m);
    foes.resize(2);
    cx.scene = &scene;
    cx.members = &members;
    cx.foes = &foes;
    cx.acting = 0;
    // Vectors hold floats as raw words, so the limits go through test::bits; the low pair comes
    // first, then the high pair.
    cx.bounds = {test::bits(-24000), test::bits(-24000), test::bits(24000), test::bits(24000)};
    cx.random = &random;
    cx.battle_random = &battle_random;
    cx.time = {5, 6, 7};
    cx.host_value = 9;
  }
};

TEST(GameEffectHost, AnswersFromTheBattleAndNeutrallyPastIt) {
  SmallBattle b;
  fx::GameEffectHost host(b.cx);
  // The effects' own generator from state 0.
  EXPECT_EQ(host.random(), 0u);
  EXPECT_EQ(host.random(), 1481765933u);
  // Two different neutral answers are in play. A slot past the scene gives kUnitW, while a slot
  // without a member record gives a vector of zeros, and the table below keeps them apart.
  const ps2f::Vec4 neutral = effect::kUnitW, zero{};
  struct Case {
    const char* name;
    ps2f::Vec4 got, want;
  } kCases[] = {
      {"the acting slot", host.subject_position(), test::point(10, 20, 0)},
      {"a slot", host.chara_position(1), test::point(-30, 40, 5)},
      {"past the slots", host.chara_position(2), neutral},
      {"a boss part without a part interface", host.chara_position(0x5000001u), neutral},
      {"the member record's position", host.object_position(1), test::point(1, 2, 3)},
      {"no member record", host.object_position(0), zero},
      {"the body point", host.chara_point(1, 64), test::point(-30, 40, 5)},
      {"the member point", host.chara_point(1, 96), test::point(1, 2, 3)},
      {"code 416", host.chara_point(1, 416), neutral},
      {"the bounds", host.bounds(), b.cx.bounds},
      {"the wrapped origin of the acting slot", host.wrapped_origin(0), effect::wrap_position(test::point(10, 20, 0), test::point(10, 20, 0), b.cx.bounds)},
  };
  // The host was already asked while the table was being built, row by row. This loop only
  // compares, so a crash in one of the answers happens before any case name is in the trace.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  // Slot 2 is the first one past the scene's two. It answers with no flag, state 0 and parameter
  // -1, so effect code may ask about a slot that is not there.
  EXPECT_TRUE(host.chara_flag(1));
  EXPECT_FALSE(host.chara_flag(2));
  EXPECT_EQ(host.chara_state(2), 0u);
  EXPECT_EQ(host.chara_param(2, 0), -1);
  EXPECT_EQ(host.chara_value(0, 5), 1u);
  EXPECT_EQ(host.chara_value_of(0, 5, 0), 1u);
  EXPECT_EQ((host.time_pair()), (std::array<std::uint32_t, 3>{5, 6, 7}));
  EXPECT_EQ(host.host_value(), 9u);
  // Both ground answers are compared as raw words, so the exact bits count and not just a nearby
  // float. They are what the host gives when this battle offers no ground to ask.
  EXPECT_EQ(host.ground_below({}), 0x461AB000u);
  ps2f::Vec4 hit;
  EXPECT_EQ(host.ground_hit({}, hit, 0), 0xBF800000u);
  EXPECT_EQ(host.fly_panel_line(0), 0u);
  EXPECT_TRUE(host.fly_panel_ready(0));
  EXPECT_FALSE(host.fly_panel_active(0));
  // The battle's own generator moves only through its slot.
  Lcg64 peer{7};
  // The peer has the same seed as the scene's generator and has not been drawn from. Equal first
  // numbers prove that none of the questions above, nor the two effect draws, moved the battle's
  // generator.
  EXPECT_EQ(host.battle_random(), peer.next());
  // Hit requests reach world combat, other tags do not.
  std::vector<std::uint32_t> hits;
  // The callback is set long after the host was made and still has to be used, so the host reads
  // the context at each request instead of keeping a copy from its construction.
  b.cx.hits = [&](const HostRequest& r) { hits.push_back(r.tag()); };
  for (std::uint32_t tag : {0u, 1u, 2u, 8u, 9u, 10u, 12u}) host.request(request_of(tag));
  // Seven tags are sent and five arrive, in the order sent; tags 2 and 12 do not reach the
  // callback.
  EXPECT_EQ(hits, (std::vector<std::uint32_t>{0, 1, 8, 9, 10}));
}

TEST(GameEffectHost, AFoesSizeClassIsItsSpawnRowsUnlessTheSpawnIsFlagged) {
  SmallBattle b;
  battle::Tables tables;
  // Two rows with different classes, 3 and 1, neither of them 0, so that a 0 can only mean no
  // class was found. Row 2 is then the first one past the table.
  tables.enemies.resize(2);
  tables.enemies[0].ai.size_class = 3;
  tables.enemies[1].ai.size_class = 1;
  b.cx.tables = &tables;
  // Setting the tag makes this foe state a live one. State 0 keeps its default tag and counts as
  // empty.
  b.foes[1].tag = 0;
  fx::GameEffectHost host(b.cx);
  struct Case {
    const char* name;
    std::uint32_t index, flags;
    std::int32_t row;
    std::uint32_t want;
  } kCases[] = {
      {"a live foe of row 0", 1, 0, 0, 3},
      {"a live foe of row 1", 1, 0, 1, 1},
      {"a flagged spawn", 1, 4, 0, 0},
      {"a row past the table", 1, 0, 2, 0},
      {"a negative row", 1, 0, -1, 0},
      {"an empty foe state", 0, 0, 0, 0},
      {"past the foe states", 5, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The guard is for the last case, whose index 5 lies past the two foe states and must not be
    // written to. State 0 does get the good row 0 and clear flags, so its answer of 0 comes from
    // the state being empty and not from its row.
    if (c.index < b.foes.size()) b.foes[c.index].spawn.flags = c.flags, b.foes[c.index].spawn.row = c.row;
    EXPECT_EQ(host.chara_size_class(c.index), c.want);
  }
  // The table's last write to this foe left its row at -1, which alone would give 0. The spawn is
  // cleared so that the missing tables are what is tested. The same host is asked again, which
  // works because it reads the context at each call.
  b.cx.tables = nullptr;
  b.foes[1].spawn = {};
  EXPECT_EQ(host.chara_size_class(1), 0u) << "no tables, no class";
}

TEST(DrawEffectHost, GivesNeutralAnswersForWhatOnlyTheBattleKnows) {
  SmallBattle b;
  // The drawing context takes the scene, the members, the acting slot and the bounds, but no
  // generator, no foes and no tables, so the host has nothing from which to answer questions about
  // those.
  fx::FxDrawCx cx{&b.scene, &b.members, 0, b.cx.bounds, {}};
  fx::DrawEffectHost host(cx);
  EXPECT_EQ(host.random(), 0u);
  // The second draw is the telling one. The game's host also starts with 0 but goes on to
  // 1481765933, so a second 0 shows that drawing does not advance the effects' random sequence.
  EXPECT_EQ(host.random(), 0u);
  EXPECT_EQ(host.chara_position(1), test::point(-30, 40, 5));
  EXPECT_EQ(host.chara_position(9), effect::kUnitW);
  EXPECT_EQ(host.chara_point(1, 96), test::point(1, 2, 3));
  // As in the battle's host, a missing member record gives zeros while an unknown point code gives
  // kUnitW.
  EXPECT_EQ(host.chara_point(0, 96), ps2f::Vec4{});
  EXPECT_EQ(host.chara_point(1, 400), effect::kUnitW);
  EXPECT_EQ(host.chara_flags(1), 0u);
  EXPECT_EQ(host.party_index(1), -1);
  EXPECT_EQ(host.chara_param(1, 0), -1);
  EXPECT_EQ(host.battle_random(), 0u);
  EXPECT_EQ(host.chara_value(1, 228), 1u);
  // The answer is the third word of the position itself, 33 here, so the ground is taken to lie at
  // the asked point's own height.
  EXPECT_EQ(host.ground_query_mask(test::point(1, 2, 33), 5), test::bits(33));
  EXPECT_EQ((host.time_pair()), (std::array<std::uint32_t, 3>{1, 0, 0}));
  const ps2f::Vec4 angles{1, 2, 3, 4};
  EXPECT_EQ(host.camera_angles(angles), angles);
  host.request(request_of(0));  // ignored
}

TEST(GameFxDispatch, NoticesStartTheirNotesEffectsWithTheRequesterTheyCarry) {
  SmallBattle b;
  fx::GameEffectHost host(b.cx);
  // The text is for whoever Who::me() turns out to be, so where it lands depends on the requester
  // that the notice hands along. The number 250 is what the started text must show as its id.
  const battle::BattleNote number = battle::note::FlyFont{1, 250, battle::Who::me()};
  struct Case {
    const char* name;
    world::CombatEvent notice;
    std::size_t texts;
    std::int32_t id;  // the text's character
  } kCases[] = {
      {"the player's note of sub byte 17", {.tag = 1, .slot = 1, .value = 17, .note = number}, 1, 250},
      {"a member's note", {.tag = 2, .slot = 0, .value = 17, .note = number}, 1, 250},
      {"sub byte 36 carries no note", {.tag = 1, .slot = 1, .value = 36, .note = number}, 0, 0},
      {"a bare note has no requester: its number shows unresolved", {.tag = 6, .slot = 1, .note = number}, 1, 250},
      {"sub byte 20 with a note of kind 20 starts nothing",
       {.tag = 1, .slot = 1, .value = 20, .note = battle::BattleNote{battle::note::PanelBure{1, 2}}}, 0, 0},
      {"kind 0 is skipped", {.tag = 0, .slot = 1, .value = 17, .note = number}, 0, 0},
      {"kind 23 is skipped", {.tag = 23, .slot = 1, .value = 17, .note = number}, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a host of its own; with a shared one the texts of earlier cases would add to
    // the count.
    auto fx = make_fx();
    ASSERT_TRUE(fx);
    fx::notice_effects(fx->effects(), host, c.notice);
    ASSERT_EQ(fx->effects().fly_texts.size(), c.texts);
    if (c.texts) {
      EXPECT_EQ(fx->effects().fly_texts[0].id, c.id);
    }
  }
}

TEST(GameFxDispatch, ANoteNamingNobodyStartsNothing) {
  SmallBattle b;
  auto fx = make_fx();
  ASSERT_TRUE(fx);
  fx::GameEffectHost host(b.cx);
  // No requester is passed with any of these, so me() and target() have nobody to stand for, just
  // like nobody(). The last note names a real slot for one side only, and that is not enough to
  // start it.
  for (const battle::BattleNote& n :
       {battle::BattleNote{battle::note::Critical{battle::Who::nobody()}},
        battle::BattleNote{battle::note::Critical{battle::Who::target()}},
        battle::BattleNote{battle::note::Critical{battle::Who::me()}},
        battle::BattleNote{battle::note::AttributeGuard{battle::Who::chara(1), battle::Who::nobody()}}}) {
    fx::note_effects(fx->effects(), host, std::nullopt, n);
  }
  // The four notes share one host, so a single count at the end covers them all: any element or
  // text started by one of them would still be there. A slot counts by its live mark, since the
  // slots of ended or unused elements stay in the list.
  std::size_t live = 0;
  for (const auto& s : fx->effects().elements.slots) live += s.live != 0;
  EXPECT_EQ(live, 0u);
  EXPECT_TRUE(fx->effects().fly_texts.empty());
}

// An entry routine's report starts by its entry's kind, at the entry's place or on the
// reporting slot; kinds that need more of the entry, or no entry, start nothing here.
TEST(GameFxDispatch, EntryReportsStartAtTheirPlaceOrOnTheirSlot) {
  const ps2f::Vec4 at = test::point(30, -40, 7);
  constexpr battle::Slot kSlot = 2;  // stands at (0, 600, 0) and is of size class 1
  // The value -1 is a real expectation in the table, a generator without a texture override, so
  // the mark for not checking the texture has to be another one.
  constexpr std::int16_t kNone = -2;
  struct Case {
    const char* name;
    std::optional<std::uint8_t> kind;  // none: the report lost its entry
    std::optional<effect::EffectId> element;
    ps2f::Vec4 element_at;
    std::size_t generators;
    std::int16_t texture;  // the first generator's override
  } kCases[] = {
      {"4: the heal flash with its own textures", 4, effect::heal::kFlash, at, 1, 103},
      {"23: the heal flash with the plain textures", 23, effect::heal::kFlash, at, 1, 101},
      {"17: the drain sized by the slot's class (the largest)", 17, effect::EffectId(14), test::point(0, 600, 0), 0, kNone},
      {"22: a generator at the place", 22, std::nullopt, {}, 1, -1},
      {"26: the gimmick puff", 26, effect::gimmick::kPuff, at, 1, -1},
      {"35: two generators at the place", 35, std::nullopt, {}, 2, -1},
      {"24 needs the entry's values", 24, std::nullopt, {}, 0, kNone},
      {"an unknown kind", 99, std::nullopt, {}, 0, kNone},
      {"a report without its entry", std::nullopt, std::nullopt, {}, 0, kNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fx = make_fx();
    ASSERT_TRUE(fx);
    // This host replaces SmallBattle because the reports are on slot 2, which the two-slot scene
    // does not have. Kind 17 needs both that slot's place and its size class.
    test::BattleHost host;
    world::CombatEvent notice{.tag = 3, .slot = kSlot};
    // Without a kind the notice keeps its tag 3 but has no entry, which is the case of a report
    // that lost it.
    if (c.kind) notice.entry = battle::EntryEvent{.slot = kSlot, .kind = *c.kind, .position = at};
    fx::notice_effects(fx->effects(), host, notice);
    std::vector<const effect::Element*> live;
    for (const auto& e : fx->effects().elements.slots)
      if (e.live) live.push_back(&e);
    // The size is asserted first because the checks below read the first live element. Kinds 22
    // and 35 add generators without any element, so both counts matter.
    ASSERT_EQ(live.size(), c.element ? 1u : 0u);
    if (c.element) {
      EXPECT_EQ(live[0]->effect_id, *c.element);
      EXPECT_EQ(live[0]->position, c.element_at);
    }
    const auto& added = fx->effects().particles.added;
    ASSERT_EQ(added.size(), c.generators);
    // Kind 35 adds two generators and both must stand at the entry's place, not on the slot.
    for (const auto& g : added) EXPECT_EQ(g.position, at);
    if (c.generators && c.texture != kNone) {
      EXPECT_EQ(added[0].texture_override, c.texture);
    }
  }
}

// The live element slots and particles of a world, to compare two runs by.
std::pair<std::size_t, std::size_t> live_counts(const effect::Effects& e) {
  // Elements are counted by their live mark, particles by the count the particle system keeps
  // itself.
  std::size_t elements = 0;
  for (const auto& s : e.elements.slots) elements += s.live != 0;
  return {elements, e.particles.particle_count};
}

// A gimmick's request starts by the values world combat keeps beside its report: the
// trap's scatter flag and kind, the burst's table value, the slot a point is about, the
// water's look by its index and the splash's five values; a switch's point and the
// splash raise dust, which runs as particles of its own. Too few values start nothing.
TEST(GameFxDispatch, GimmickRequestsStartByTheValuesBesideTheirReport) {
  const ps2f::Vec4 at = test::point(30, -40, 7);
  constexpr battle::Slot kSlot = 2;
  const std::uint32_t f3 = 0x40400000u, f30 = 0x41F00000u;  // 3.0, 30.0
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::int32_t value;
    // These go beside the entry, in the notice, while value goes into the entry. For kind 38 the
    // entry's value is the look's index and the single word is the slot, so the case without words
    // fails though its index 20 is a good one.
    std::vector<std::uint32_t> words;
    // For the scattering trap this is the burst itself and its pieces, 1 + 15 = 16; with the
    // scatter flag at 0 only the 1 is left.
    std::size_t elements;    // live element slots
    std::size_t generators;  // generators added
    // A burst may use this kind and the two after it: base 0x92 allows 0x92, 0x93 and 0x94.
    std::optional<std::uint8_t> base;  // the burst's first particle kind
    bool dust = false;
  } kCases[] = {
      {"24: the trap's burst with its 15 pieces and its kind's generator", 24, 0, {1, 3}, 16, 1, std::nullopt},
      {"24: a trap's burst that does not scatter", 24, 0, {0, 0}, 1, 1, std::nullopt},
      {"24 with one value", 24, 0, {1}, 0, 0, std::nullopt},
      {"25: table value 2 bursts particle kind 0x92", 25, 0, {2}, 15, 1, 0x92},
      {"25: table value 0 bursts particle kind 0x19", 25, 0, {0}, 15, 1, 0x19},
      {"25: table value 4 is past the table", 25, 0, {4}, 0, 0, std::nullopt},
      {"27: a generator watching the slot", 27, 0, {kSlot}, 0, 1, std::nullopt},
      {"38: the water's look (index 20)", 38, 20, {kSlot}, 0, 2, std::nullopt},
      {"38: index 19", 38, 19, {kSlot}, 0, 1, std::nullopt},
      {"38: index 21", 38, 21, {kSlot}, 0, 1, std::nullopt},
      {"38: another index", 38, 5, {kSlot}, 0, 0, std::nullopt},
      {"38 without its slot", 38, 20, {}, 0, 0, std::nullopt},
      {"28: dust from the slot toward the point", 28, 0, {kSlot}, 0, 0, std::nullopt, true},
      {"42: the splash's ring", 42, 110, {f3, f30, 4, 35, 110}, 0, 0, std::nullopt, true},
      {"42 with four values", 42, 110, {f3, f30, 4, 35}, 0, 0, std::nullopt},
      {"36 reads a second place no request carries", 36, 0, {}, 0, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fx = make_fx();
    ASSERT_TRUE(fx);
    test::BattleHost host;
    world::CombatEvent notice{.tag = 3, .slot = kSlot, .words = c.words};
    // The words are not part of the entry, so kind 42 shows the split: its entry value of 110 is
    // the same in both cases, yet four words in place of five start nothing.
    notice.entry = battle::EntryEvent{.slot = kSlot, .kind = c.kind, .position = at, .value = c.value};
    fx::notice_effects(fx->effects(), host, notice);
    std::vector<const effect::Element*> live;
    for (const auto& e : fx->effects().elements.slots)
      if (e.live) live.push_back(&e);
    EXPECT_EQ(live.size(), c.elements);
    if (c.base) {
      for (const effect::Element* e : live) {
        EXPECT_GE(e->effect_id, effect::EffectId(*c.base));
        EXPECT_LE(e->effect_id, effect::EffectId(*c.base + 2));
      }
    }
    const auto& added = fx->effects().particles.added;
    ASSERT_EQ(added.size(), c.generators);
    for (const auto& g : added) EXPECT_EQ(g.position, at);
    // No update runs in this test, so the added generators have not yet had a chance to make
    // particles. A count above zero can then only come from dust, which is put in directly.
    EXPECT_EQ(live_counts(fx->effects()).second > 0, c.dust);
  }
}

TEST(GameFxDispatch, ADustListEndsAtItsFirstEntryOfKindMinusOne) {
  SmallBattle b;
  // Dust at (10, 20, 0) rising, size 4.0, thirty particles of kind 0, fading in and out.
  fx::DustRequest dust{
      1, {{test::bits(10), test::bits(20), 0}, {0, 0x3F80}}, test::point(0, 0, 1), {{test::bits(4), 30, 0}, {512, 32}}};
  // A request left at its defaults has kind -1, and that is what ends a list.
  fx::DustRequest end;
  auto one = make_fx();
  auto cut = make_fx();
  ASSERT_TRUE(one && cut);
  fx::GameEffectHost host(b.cx);
  fx::dust_effects(one->effects(), host, std::vector<fx::DustRequest>{dust});
  // The first run has drawn from the effects' generator, so it is put back to its start. Without
  // this the second run would work with other random numbers, and comparing the two would say
  // little.
  b.random = {};
  fx::dust_effects(cut->effects(), host, std::vector<fx::DustRequest>{dust, end, dust});
  // This check comes first because two runs that both started nothing would be equal as well. In
  // the second list the dust after the end mark would add to the counts if the reading went on.
  EXPECT_NE(live_counts(one->effects()), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(live_counts(one->effects()), live_counts(cut->effects()));
}

// Random notices of every kind, sub byte and subject, most naming slots far past the
// scene's, go through the dispatch without reading past a table.
TEST(GameFxDispatch, RandomNoticeListsStartOnlyWhatTheSceneHolds) {
  SmallBattle b;
  auto fx = make_fx();
  ASSERT_TRUE(fx);
  // The seed is fixed, so each run sends the same notices and a failure can be repeated.
  Lcg64 pick{12345};
  const auto who = [&] {
    const std::uint32_t r = pick.next();
    // The low two bits choose the tag. If the bits above them divide by 3, the index is 0 to 2,
    // near the two real slots; otherwise it is r >> 4, which can be huge. With r = 49 the tag is
    // 1, 49 >> 2 = 12 divides by 3, and the index is 3 % 3 = 0.
    return battle::Who{static_cast<battle::Who::Tag>(r & 3u), (r >> 2) % 3 == 0 ? (r >> 4) % 3 : r >> 4};
  };
  const auto note = [&]() -> battle::BattleNote {
    // The twelve results map to eleven cases and the default, which is reached by 11 alone. Braces
    // evaluate their items from left to right, so notes with two subjects also draw in a fixed
    // order.
    switch (pick.next() % 12) {
      case 0: return battle::note::AttributeGuard{who(), who()};
      case 1: return battle::note::Critical{who()};
      case 2: return battle::note::Dying{who()};
      case 3: return battle::note::NoDamage{who()};
      case 4: return battle::note::DrainCtrl{std::int32_t(pick.next()), 1, 2, who(), who()};
      case 5: return battle::note::Protect{1, std::int32_t(pick.next()), who()};
      case 6: return battle::note::HealSkill{std::int32_t(pick.next()), who()};
      case 7: return battle::note::FlyFont{pick.next(), std::int32_t(pick.next()), who()};
      case 8: return battle::note::HitMark{who(), who()};
      case 9: return battle::note::AfterDrain{who()};
      case 10: return battle::note::ResistantShield{pick.next(), who()};
      default: return battle::note::Resurrect{who()};
    }
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<world::CombatEvent> notices;
    for (int i = 0; i < 50; ++i) {
      // The ranges run past what the dispatch knows on purpose: tags 0 to 29, slots 0 to 4 in a
      // scene of two, and sub bytes 0 to 59.
      world::CombatEvent e{.tag = static_cast<std::uint8_t>(pick.next() % 30), .slot = pick.next() % 5,
                           .value = pick.next() % 60};
      if (pick.next() % 4 != 0) e.note = note();
      // Only tag 3 is given an entry, and about one in four of those goes without it, so lost
      // entries are covered too. The entry's kind is the sub byte, which brings in unknown kinds
      // up to 59.
      if (e.tag == 3 && pick.next() % 4 != 0) {
        e.entry = battle::EntryEvent{.slot = e.slot, .kind = static_cast<std::uint8_t>(e.value),
                                     .position = test::point(float(e.value), 0, 0)};
      }
      notices.push_back(std::move(e));
    }
    fx->queue_effect_notes({world::EffectNote{.kind = pick.next() % 3, .value = pick.next()}});
    // One host takes all forty rounds, and the updates that follow run over what this round and
    // the earlier ones started, so later notices meet elements and particles at different stages
    // of their life.
    fx->dispatch(b.cx, notices);
    fx::GameEffectHost host(b.cx);
    fx->effects().update(host);
    fx->effects().update_particles(host);
  }
  (void)fx->take_sounds();
  // Forty rounds of fifty notices make 2000, so the bound says that there is at most one text per
  // notice. The main point of the test is that the rounds get this far at all.
  EXPECT_LE(fx->effects().fly_texts.size(), 2000u);
}

}  // namespace
}  // namespace tovel
