// World sprite items over a small effect file: a key resolves once and is never looked
// up again, the first item of a key sets its draw word, the blend word is masked unless
// the item wants it whole, and the alternatives pick the object drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_fixture.h"
#include "qrs_builder.h"
#include "tovel/game/world_sprites.h"

namespace tovel {
namespace {

// "xgsymbol": "EFF_x008" and "EFF_alt" with members, "EFF_first" and "EFF_second" whose
// main object "EFF_pair" links to the second (its spare word), and "EFF_lone" whose does
// not.
std::vector<std::uint8_t> symbol_file() {
  test::QrsBuilder q("xgsymbol");
  q.object("_");
  const auto gate = q.object("EFF_x008"), alt = q.object("EFF_alt"), first = q.object("EFF_first");
  const auto second = q.object("EFF_second"), pair = q.object("EFF_pair"), lone = q.object("EFF_lone");
  const auto [texture, clut] = q.indexed8("sym", 2, 2, std::vector<std::uint8_t>(16, 1), {{255, 255, 255, 128}});
  (void)clut;
  auto member = [&](std::int32_t object, std::uint16_t flags, std::int16_t spare) {
    q.eff({.object = object, .texture = texture, .flags = flags, .spare = spare, .rect = {-8, -8, 8, 8},
           .width = 4, .height = 4, .frames = {{0, 4096}, {4, 4096}}});
  };
  member(gate, 0x0003, 0);
  member(alt, 0x0001, 0);
  member(first, 0, 0);
  member(second, 0, 0);
  member(pair, 0, std::int16_t(second));
  member(lone, 0, 0);
  return q.build();
}

struct SpriteRig {
  effect::EffectFiles files;
  ArchiveRef archive = test::effect_archive({{"xgsymbol.qrs", symbol_file()}});
  ArchiveRef empty = test::effect_archive({{"other.qrs", test::xeffect_qrs()}});
  SpriteCache cache;
  // The screen at depth 8, world x and y landing at 2048 + v / 8.
  effect::EffectView view = [] {
    effect::EffectView v = test::forward_view();
    v.world_to_screen.rows[3] = {test::bits(16384), test::bits(16384), 0, test::bits(8)};
    return v;
  }();

  SpriteItem item(std::string object, std::uint8_t layer = 0) {
    SpriteItem i;
    i.file = "xgsymbol";
    i.object = std::move(object);
    i.layer = layer;
    i.place = test::point(0, 0, 0);
    i.draw_b = 20;
    i.draw_a = 0;
    return i;
  }
  std::size_t drawn(const std::vector<SpriteItem>& items, const Archive& from) {
    desktop::Layers layers;
    draw_world_sprites(cache, files, from, items, view, layers);
    return layers.take_frame().size();
  }
};

TEST(WorldSprites, AMissingFileDrawsNothingAndIsNotLookedForAgain) {
  SpriteRig r;
  SpriteItem missing = r.item("EFF_x008");
  missing.file = "xnothere";
  EXPECT_EQ(r.drawn({missing, missing}, *r.archive), 0u);
  ASSERT_EQ(r.cache.size(), 1u);
  EXPECT_EQ(r.cache.begin()->second.kind, kSpriteUnresolved);
  // The plain key: it resolves from the archive that holds it, and is kept when the
  // archive no longer does; a key first met on the empty archive stays unresolved.
  EXPECT_GT(r.drawn({r.item("EFF_x008")}, *r.archive), 0u);
  EXPECT_GT(r.drawn({r.item("EFF_x008")}, *r.empty), 0u);
  SpriteRig late;
  EXPECT_EQ(late.drawn({late.item("EFF_x008")}, *late.empty), 0u);
  EXPECT_EQ(late.drawn({late.item("EFF_x008")}, *late.archive), 0u);
  EXPECT_EQ(late.files.files.size(), 0u);
  // A missing object or member is unresolved the same way.
  EXPECT_EQ(r.drawn({r.item("EFF_none"), r.item("_")}, *r.archive), 0u);
  EXPECT_EQ(r.cache.at({"xgsymbol", "_"}).kind, kSpriteUnresolved);
}

TEST(WorldSprites, TheFirstItemOfAKeyDecidesItsDrawWordAndBlend) {
  SpriteRig r;
  SpriteItem whole = r.item("EFF_x008", 3);
  whole.full_blend = true;
  SpriteItem later = r.item("EFF_x008", 6);
  EXPECT_EQ(r.drawn({whole, later}, *r.archive), 2u);
  ASSERT_EQ(r.cache.size(), 1u);
  const auto& d = r.cache.at({"xgsymbol", "EFF_x008"});
  EXPECT_EQ(d.kind, kSpritePlain);
  EXPECT_EQ(d.sprite.texture_option, (3 << 5) | 0x54);
  EXPECT_EQ(d.sprite.test_word, 0x51001u);  // flags & 7 is 3: kept whole
  EXPECT_EQ(d.sprite.flags, 0x0023);
  EXPECT_EQ(d.sprite.colour, 0x00808080u);

  SpriteRig masked;
  masked.drawn({masked.item("EFF_first")}, *masked.archive);
  const auto& m = masked.cache.at({"xgsymbol", "EFF_first"});
  EXPECT_EQ(m.sprite.test_word, 0x5100Bu & 0x4100Bu);
  EXPECT_EQ(m.sprite.texture_option, 0x54);
}

TEST(WorldSprites, AlternativesPickTheObjectDrawn) {
  struct Case {
    const char* name;
    const char* object;
    std::vector<std::string> names;
    std::uint64_t kind;
    const char* drawn;
  };
  const std::vector<Case> cases = {
      {"one alternative found", "EFF_x008", {"EFF_alt"}, kSpriteAlternative, "EFF_alt"},
      {"one alternative missing", "EFF_x008", {"EFF_none"}, kSpritePlain, "EFF_x008"},
      {"a linked pair", "EFF_pair", {"EFF_first", "EFF_second"}, kSpriteAlternative, "EFF_first"},
      {"a pair the main object does not link", "EFF_lone", {"EFF_first", "EFF_second"}, kSpritePlain, "EFF_lone"},
      {"a pair whose second is missing", "EFF_pair", {"EFF_first", "EFF_none"}, kSpritePlain, "EFF_pair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteRig r;
    SpriteItem i = r.item(c.object);
    i.alternates = 1;
    i.names = c.names;
    i.colour_flag = 1;
    i.colour = 0x40201008;
    EXPECT_EQ(r.drawn({i}, *r.archive), 1u);
    const auto& d = r.cache.at({"xgsymbol", c.object});
    EXPECT_EQ(d.kind, c.kind);
    const auto want = r.files.find_object("xgsymbol", c.drawn);
    ASSERT_TRUE(want);
    const auto member = r.files.eff_member(want->first, want->second);
    ASSERT_TRUE(member);
    EXPECT_EQ(d.sprite.member, member->first);
  }
}

}  // namespace
}  // namespace tovel
