// The combat group on the synthetic volumes 1 to 3: the file's first values byte for
// byte, the tables its readers reach through code, globals and symbols, what Saltwhirl
// does not read, and the store's record read back with nothing left over.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <thread>

#include <fmt/format.h>

#include "combat_disc.h"
#include "manifest_programs.h"
#include "record_shapes.h"
#include "tovel/data/bytes.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/store.h"
#include "tovel/gen/combat_readers.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/program.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/seams.h"

namespace tovel {
namespace {

// Runs the body on a thread of its own with volumes 1 to 3 in its cache and the
// synthetic discs' finders installed.
template <class Body>
void on_volumes(Body body) {
  std::thread([&] {
    const test::ManifestFinders finders;
    for (std::uint8_t v = 0; v < 3; ++v) test::insert_manifest_programs(Volume::from_index(v));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    body(*manifest::find_group(**groups, "combat"));
  }).join();
}

std::vector<std::uint8_t> combat_file(const Group& g, std::uint8_t v) {
  auto bytes = layout::write_group(g, Volume::from_index(v));
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// The file read back by the store's checked loader, which keeps the bytes its texts view.
struct ReadBack {
  std::optional<store::LoadedGroup> loaded;
  const Combat& operator*() const {
    static const Combat kEmpty{};
    return loaded ? *static_cast<const Combat*>(loaded->record) : kEmpty;
  }
};
ReadBack read_back(const std::vector<std::uint8_t>& bytes, std::uint8_t v) {
  auto loaded = store::decode_group<Combat>(bytes, fmt::format("volume {}'s combat", v + 1), &store::read_group_record<Combat>);
  EXPECT_TRUE(loaded) << loaded.error();
  if (!loaded) return {};
  return ReadBack{std::move(*loaded)};
}

std::string cstr(const Program& p, std::uint32_t at, std::uint32_t n) {
  auto b = p.read_cstr(at, n);
  EXPECT_TRUE(b) << b.error();
  return b ? std::string(b->begin(), b->end()) : std::string();
}

TEST(CombatGroup, DeclaresEveryFieldTheStoreReads) {
  on_volumes([](const Group& g) {
    EXPECT_EQ(g.fields.size(), 115u);
    test::expect_record_matches<Combat>(g);
  });
}

TEST(CombatGroup, TheFileBeginsWithCorylsClipsTheRumbleAndHisSpeed) {
  on_volumes([](const Group& g) {
    for (std::uint8_t v = 0; v < 3; ++v) {
      SCOPED_TRACE(int{v});
      const std::vector<std::uint8_t> bytes = combat_file(g, v);
      const std::uint32_t s = test::manifest_shift(Volume::from_index(v));
      const Program& gcmn = **volume::program(v, "gcmn");
      const Program& main = **volume::program(v);
      std::vector<std::uint8_t> want;
      const auto u32 = [&](std::uint32_t w) {
        for (int k = 0; k < 4; ++k) want.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
      };
      u32(26);
      for (std::uint32_t k = 0; k < 26; ++k) {
        // Each clip is cut at its NUL within its 21 bytes (the texts here are ASCII).
        const std::string t = cstr(gcmn, 0x006f0560 + s + 21 * k, 21);
        u32(static_cast<std::uint32_t>(t.size()));
        want.insert(want.end(), t.begin(), t.end());
      }
      u32(3);
      auto rumble = main.read(0x003782b8 + s, 6);
      ASSERT_TRUE(rumble);
      want.insert(want.end(), rumble->begin(), rumble->end());
      auto tsp = main.read(0x003782b0 + s, 4);
      ASSERT_TRUE(tsp);
      want.insert(want.end(), tsp->begin(), tsp->end());
      ASSERT_GE(bytes.size(), want.size());
      EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin()));
    }
  });
}

TEST(CombatGroup, TheTablesReadBackOnEachVolume) {
  on_volumes([](const Group& g) {
    for (std::uint8_t v = 0; v < 3; ++v) {
      SCOPED_TRACE(int{v});
      const Volume vol = Volume::from_index(v);
      const std::uint32_t s = test::manifest_shift(vol);
      const Program& gcmn = **volume::program(v, "gcmn");
      const std::vector<std::uint8_t> bytes = combat_file(g, v);
      const ReadBack back = read_back(bytes, v);
      const Combat& c = *back;

      // The members' clips: 17 rows 0x60 apart of 22 texts each.
      ASSERT_EQ(c.fellow_anims.size(), 17u);
      const std::uint32_t row16 = 0x005d4050 + s + 16 * 0x60;
      EXPECT_EQ(c.fellow_anims[16][21], cstr(gcmn, *gcmn.read_u32(row16 + 4 * 21), 64));
      // The halfword before the angle offsets, wherever they were found.
      auto before = gcmn.read(0x003782a0 + s - 2, 2);
      ASSERT_TRUE(before);
      EXPECT_EQ(c.fp_angle_before, le::u16(before->data()));
      EXPECT_EQ(c.fp_angle_offset.size(), 4u);
      EXPECT_EQ(c.zenthra04_anims.size(), v == 0 ? 24u : 25u);
      EXPECT_EQ(c.zenthra04_anims_ex.size(), v == 0 ? 24u : 25u);
      EXPECT_EQ(c.quillan_monster_anims.size(), 3u);

      // The ride's search: nothing on Saltwhirl, the finder's tables after it.
      const std::size_t nine = v == 0 ? 0 : 9;
      EXPECT_EQ(c.ride_seek_types.size(), nine);
      EXPECT_EQ(c.ride_seek_ranges.size(), v == 0 ? 0u : 3u);
      for (std::size_t n : {c.ride_seek_found.size(), c.ride_seek_none.size(), c.ride_seek_cancel.size(),
                            c.ride_seek_near.size()})
        EXPECT_EQ(n, nine);
      if (v != 0) {
        EXPECT_EQ(c.ride_seek_near[8], fmt::format("ride line 3 8 v{}", v + 1));
      }

      // Vorrakh's tables: to the -1 and one word more, and 256 words without one.
      ASSERT_EQ(c.vorrakh_acts.size(), 3u);
      EXPECT_EQ(c.vorrakh_acts[0], (std::vector<std::int32_t>{11, 12, -1, 13}));
      EXPECT_EQ(c.vorrakh_acts[1], (std::vector<std::int32_t>{-1, 4}));
      ASSERT_EQ(c.vorrakh_acts[2].size(), 256u);
      EXPECT_EQ(c.vorrakh_acts[2][255], 1255);

      // The mobbles' lists.
      ASSERT_EQ(c.zenthra_mobble_lists.size(), test::kMobbleLists);
      EXPECT_EQ(c.zenthra_mobble_lists[2], (std::vector<std::int16_t>{1, 2, -1, 4, static_cast<std::int16_t>(100 + v)}));
      ASSERT_EQ(c.zenthra_mobble_lists_2.size(), test::combat_mobble_sets_2(vol));
      EXPECT_EQ(c.zenthra_mobble_lists_3.size(), v == 0 ? 0u : test::kMobbleSets3);
      ASSERT_EQ(c.zenthra_mobble_lists_4.size(), test::kMobbleSets4);
      EXPECT_EQ(c.zenthra_mobble_lists_4[4].size(), 2u);

      // Act tables through their -1, scripts through the -1 that closes them.
      EXPECT_EQ(c.tessik_epitaph.back(), -1);
      EXPECT_EQ(c.duskel_normal.back(), -1);
      EXPECT_EQ(c.ulvareth_c_normal, (std::vector<std::int32_t>{18, -1, 7, -1}));
      EXPECT_EQ(c.ulvareth_killer_acts, (std::vector<std::int32_t>{7, -1, 3, -1}));
      EXPECT_EQ(c.ulvareth_downner_acts, (std::vector<std::int32_t>{2, -1, -1}));
      EXPECT_EQ(c.ulvareth_rips_acts, (std::vector<std::int32_t>{-1}));

      // The enemies' blocks by name, the one named twice at one place once.
      ASSERT_EQ(c.weapon_infos.size(), std::size(test::kWpInfoRows));
      for (std::size_t k = 0; k < std::size(test::kWpInfoRows); ++k)
        EXPECT_EQ(c.weapon_infos[k].rows.size(), test::kWpInfoRows[k]) << k;
      EXPECT_EQ(c.weapon_infos[0].name, "ehWpInfo");
      EXPECT_EQ(c.weapon_infos[2].name, "zlWpInfo");
      // Volume 1 keeps both places; a later volume carries the name to one of them.
      if (v == 0) {
        EXPECT_LT(c.weapon_infos[1].va, c.weapon_infos[2].va);
      }
      ASSERT_EQ(c.dust_infos.size(), 2u);
      EXPECT_EQ(c.dust_infos[0].name, "ehkDustInfo");
      EXPECT_TRUE(c.dust_infos[0].rows.empty());
      EXPECT_NE(c.dust_infos[0].va, 0u);
      EXPECT_EQ(c.dust_infos[1].rows.size(), 2u);
      auto dust = gcmn.read(c.dust_infos[1].va + 32 + 8, 4);
      ASSERT_TRUE(dust);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c.dust_infos[1].rows[1].e6), le::u32(dust->data()));

      // The breaths, and where the volume keeps them.
      EXPECT_EQ(c.ehk_breath_info.size(), 2u);
      EXPECT_EQ(c.ehk_breath_info_va, 0x005e27a0 + s);
      EXPECT_EQ(c.el_br_info.size(), 17u);
      EXPECT_EQ(c.el_br_param_va, 0x005e5a20 + s);
      EXPECT_EQ(c.el_br_param.size(), 3u);
      ASSERT_EQ(c.foot_objs.size(), 4u);
      EXPECT_EQ(c.foot_objs[3], cstr(gcmn, 0x005e0640 + s + 90, 30));
    }
  });
}

// The cinema's names: none before Fernhold; on Fernhold one row for each skill the
// lookup names, by field and then skill.
TEST(CombatGroup, TheCinemaLookupRunsFromFernholdOn) {
  on_volumes([](const Group& g) {
    for (std::uint8_t v = 0; v < 3; ++v) {
      SCOPED_TRACE(int{v});
      const ReadBack back = read_back(combat_file(g, v), v);
      const Combat& c = *back;
      if (v < 2) {
        EXPECT_TRUE(c.cinema_skill_rows.empty());
        continue;
      }
      std::vector<std::pair<std::int32_t, std::int32_t>> want, got;
      for (std::int32_t f = 0; f < 32; ++f)
        for (std::int32_t sid = 0; sid < 512; ++sid)
          if (test::cinema_named(static_cast<std::uint32_t>(sid))) want.emplace_back(f, sid);
      for (const CinemaSkillRow& r : c.cinema_skill_rows) {
        got.emplace_back(r.field, r.sid);
        EXPECT_EQ(r.row, 7 + (r.field & 1));
        EXPECT_EQ(r.file, fmt::format("cinema file {} v3", r.field & 1));
        EXPECT_EQ(r.tex.has_value(), (r.field & 1) == 0);
      }
      EXPECT_EQ(got, want);
    }
  });
}

TEST(CombatGroup, SaltwhirlNeverAsksForTheRidesSearch) {
  on_volumes([](const Group& g) {
    static std::atomic<int> asked = 0;
    asked = 0;
    auto canned = seam::find(manifest::kRideSeekSeam, 1);
    ASSERT_TRUE(canned) << canned.error();
    seam::install(std::string(manifest::kRideSeekSeam),
                  [words = *canned](std::uint8_t) -> std::expected<seam::Answer, std::string> {
                    ++asked;
                    return words;
                  });
    auto values = locate::read_group(g, Volume::from_index(0));
    ASSERT_TRUE(values) << values.error();
    for (std::size_t i = 12; i < 18; ++i) EXPECT_EQ((**values)[i], Value::list({})) << g.fields[i].name;
    EXPECT_EQ(asked, 0);
    auto later = locate::read_group(g, Volume::from_index(1));
    ASSERT_TRUE(later) << later.error();
    EXPECT_EQ(asked, 6);  // each field runs the search once
  });
}

TEST(CombatGroup, WithoutTheFinderGleamrotStopsNamingTheField) {
  on_volumes([](const Group& g) {
    seam::install(std::string(manifest::kRideSeekSeam), {});
    auto bytes = layout::write_group(g, Volume::from_index(1));
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "GLE: combat.ride_seek_types: the ride's search finder is not ported yet");
    EXPECT_TRUE(layout::write_group(g, Volume::from_index(0)));
  });
}

}  // namespace
}  // namespace tovel
