// The field UI group's file of the synthetic volumes 1 and 2, byte for byte: each
// field's value encoded in order is the file, the store reads it into FieldUi with
// nothing left over, and the edge cases of the menus, gate, epitaph, window, party,
// race, gift, record and voice tables read as the volume holds them.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include <fmt/format.h>

#include "manifest_programs.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/store.h"
#include "tovel/gen/fieldui.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The field's own bytes in the file.
struct FieldBytes {
  // Each field's encoded bytes under its manifest name. A test can look at one field's raw form
  // without working out its offset in the file.
  std::map<std::string, Bytes, std::less<>> by_name;
  Bytes file;
};

// Encodes the fields one by one and compares their concatenation with what write_group gives. On a
// failed read it records the error and returns empty bytes, because ASSERT cannot be used in a
// function that returns a value.
FieldBytes field_bytes(const Group& g, Volume v) {
  FieldBytes out;
  auto values = locate::read_group(g, v);
  if (!values) {
    ADD_FAILURE() << values.error();
    return out;
  }
  Bytes all;
  for (std::size_t i = 0; i < g.fields.size(); ++i) {
    Bytes b;
    // Values and fields are parallel lists: value i is encoded with the layout of field i.
    auto encoded = layout::encode(g.fields[i].layout, (**values)[i], b);
    EXPECT_TRUE(encoded) << g.fields[i].name;
    // Has to come before b is moved into the map below, which leaves it without its bytes.
    all.insert(all.end(), b.begin(), b.end());
    out.by_name[g.fields[i].name] = std::move(b);
  }
  auto file = layout::write_group(g, v);
  if (!file) ADD_FAILURE() << file.error();
  else out.file = std::move(*file);
  EXPECT_EQ(out.file, all) << "the file is its fields' bytes in order, nothing between";
  return out;
}

// Calls f once for each of the two volumes with the decoded record and the raw bytes. Everything
// runs in one new thread that is joined before returning, so f may refer to the caller's locals.
// The record belongs to `decoded`, so f must not keep a reference to it.
template <class F>
void on_both_volumes(F f) {
  std::thread([&] {
    test::insert_manifest_programs(Volume::from_index(0));
    test::insert_manifest_programs(Volume::from_index(1));
    test::install_fieldui_finders();
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    const Group& g = *manifest::find_group(**groups, "fieldui");
    // Volume indexes start at 0 while the texts count from 1: index 1 is the volume whose strings
    // end in v2.
    for (std::uint8_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(fmt::format("volume {}", k + 1));
      const Volume v = Volume::from_index(k);
      FieldBytes bytes = field_bytes(g, v);
      auto decoded = store::decode_group<FieldUi>(bytes.file, "fieldui", &store::read_group_record<FieldUi>);
      // Returns from the thread's function, so a volume that does not decode ends the run before f
      // can use its record.
      ASSERT_TRUE(decoded) << decoded.error();
      f(v, *static_cast<const FieldUi*>(decoded->record), bytes);
    }
  }).join();
}

TEST(FieldUiFile, TheMenuListsAndHelpOfEachVolume) {
  on_both_volumes([](Volume v, const FieldUi& u, const FieldBytes& b) {
    const bool later = v.index() > 0;
    EXPECT_EQ(u.elements.size(), later ? 93u : 89u);
    // Row 1 has no data: one byte 0 where the data would be.
    EXPECT_FALSE(u.elements[1].data);
    // Rows 2 and 3 must have data before the checks below look inside it.
    ASSERT_TRUE(u.elements[2].data && u.elements[3].data);
    EXPECT_EQ(u.elements[2].data->items.size(), 64u) << "70 items cut to the menu's 64";
    // The last item kept, 300 + 7 * 63 = 741, shows that the cut drops items from the end.
    EXPECT_EQ(u.elements[2].data->items[63], 300 + 7 * 63);
    EXPECT_TRUE(u.elements[3].data->items.empty()) << "a count of -1 gives none";
    EXPECT_EQ(u.skill_help.size(), 3u);
    // Saltwhirl has no Flag Race or Item List: their texts write empty.
    if (later) {
      ASSERT_EQ(u.race_str.cost.size(), 2u);
      EXPECT_EQ(u.race_str.cost[0], "gate_word_list_msg 0 v2あ");
      EXPECT_EQ(u.item_list_str.none.size(), 2u);
      ASSERT_EQ(u.item_list_tags.size(), 4u);
      EXPECT_EQ(u.item_list_tags[3], (fieldui::Texts{"tag 3 v2", "b", "c", "d", "e", "f"}));
      EXPECT_EQ(u.item_list_rows, "item list rows v2");
      EXPECT_EQ(u.race_pause, u.epitaph_unknown);
    } else {
      // A table the volume lacks keeps its place as zero bytes and is not left out; otherwise the
      // reader would take the next field's bytes for it.
      EXPECT_EQ(b.by_name.at("race_str"), Bytes(48, 0));
      EXPECT_EQ(b.by_name.at("item_list_str"), Bytes(16, 0));
      EXPECT_TRUE(u.race_str.cost.empty());
      EXPECT_TRUE(u.item_list_tags.empty());
      EXPECT_EQ(u.item_list_rows, "");
    }
  });
}

TEST(FieldUiFile, TheGateStatusEpitaphAndWindowTexts) {
  on_both_volumes([](Volume v, const FieldUi& u, const FieldBytes& b) {
    const bool later = v.index() > 0;
    // Saltwhirl's gate refuses nothing: one byte 0.
    ASSERT_EQ(u.gate_refusal.has_value(), later);
    // An optional value starts with one byte, 1 when the value follows and 0 when nothing does.
    EXPECT_EQ(b.by_name.at("gate_refusal").front(), later ? 1 : 0);
    if (later) {
      EXPECT_EQ(u.gate_refusal->status, 7);
      EXPECT_EQ(u.gate_refusal->areas, (std::vector<std::int32_t>{31, 32, 41}));
      EXPECT_EQ(u.gate_refusal->msg.value, 0x0103u);
      EXPECT_EQ(u.gate_refusal->msg.name, std::optional<std::string_view>("Coryl"));
      ASSERT_TRUE(u.gate_refusal->msg.str);
      EXPECT_EQ((*u.gate_refusal->msg.str)[0], "Not now v2.");
    } else {
      EXPECT_EQ(b.by_name.at("gate_refusal"), Bytes{0});
    }
    ASSERT_EQ(u.epitaph_01.size(), 1u);
    EXPECT_EQ(u.epitaph_01[0].size(), 3u);
    ASSERT_EQ(u.epitaph_m1.size(), 3u);
    EXPECT_EQ(u.epitaph_m1[2][0], fmt::format("epitaph m1 page 2 v{}", v.index() + 1));
    EXPECT_EQ(u.epitaph_m2[0][0], fmt::format("epitaph m2 page 0 v{}", v.index() + 1));
    EXPECT_EQ(u.status_up.size(), 18u);
    // The Moggle Flute's help is the word after its warning, from Gleamrot on.
    EXPECT_EQ(b.by_name.at("moggle_select").front(), later ? 1 : 0);
    if (later) {
      ASSERT_TRUE(u.moggle_select);
      // The pair is the first two entries of install_warn, the warning and then the help.
      EXPECT_EQ(*u.moggle_select, (fieldui::Texts{u.install_warn[0], u.install_warn[1]}));
    } else {
      EXPECT_FALSE(u.moggle_select);
    }
    // 70 bytes in columns of 16: five pieces, the one of spaces empty.
    EXPECT_EQ(u.record_str, (fieldui::Texts{"slot 1", "slot 2", "Unused", "", "CARD 1"}));
  });
}

TEST(FieldUiFile, ThePartyRaceGiftRecordAndVoiceTables) {
  on_both_volumes([](Volume v, const FieldUi& u, const FieldBytes& b) {
    const bool later = v.index() > 0;
    // How far this volume's addresses lie from the first fixture addresses; both address checks at
    // the end add it.
    const std::uint32_t s = test::manifest_shift(v);
    EXPECT_EQ(u.spc_msg_tbl.size(), later ? 21u : 18u);
    // For 21 entries that is 4 + 84 = 88 bytes, for 18 it is 76.
    EXPECT_EQ(b.by_name.at("spc_msg_tbl").size(), 4 + 4 * u.spc_msg_tbl.size()) << "a count, then raw words";
    EXPECT_EQ(u.breeder_str.size(), later ? 5u : 3u);
    EXPECT_EQ(u.breeder_str[0], fmt::format("Feed v{}", v.index() + 1));
    // In the first volume these tables are a count of 0 and nothing else, four zero bytes each.
    for (const char* name : {"race_ranks", "race_moggles", "gift_wants", "gift_bands", "gift_rates"})
      if (!later) { EXPECT_EQ(b.by_name.at(name), Bytes(4, 0)) << name; }
    if (later) {
      ASSERT_EQ(u.race_ranks.size(), 4u);
      EXPECT_EQ(u.race_ranks[1][2].name, "racer 5 v2");
      EXPECT_EQ(u.race_ranks[1][2].time, 750);
      EXPECT_EQ(u.race_ranks[1][2].row, 8);
      ASSERT_EQ(u.race_moggles.size(), 4u);
      EXPECT_EQ(u.race_moggles[0][1].row, 41);
      EXPECT_EQ(u.race_moggles[0][1].turn, 41 + 21);
      ASSERT_EQ(u.gift_wants.size(), 20u);
      EXPECT_EQ(u.gift_wants[0][1].e0, 2);
      ASSERT_EQ(u.gift_bands.size(), 2u);
      EXPECT_EQ(u.gift_bands[1][3], 8001);
      ASSERT_EQ(u.gift_rates.size(), 20u);
      EXPECT_EQ(u.gift_rates[0][1], 11 + 7);
    }
    // These two fields hold addresses in the program, not the data found there, so they move with
    // the volume's shift.
    EXPECT_EQ(u.error_data_va, 0x00355888u + s);
    EXPECT_EQ(u.coryl_self_talk_va, 0x00639548u + s);
    ASSERT_EQ(u.voice_groups.size(), 17u);
    // Both cases checked with a constant fit 2 * case + volume index: case 16 gives 32 for the
    // first volume and 33 for the second.
    EXPECT_EQ(u.voice_groups[0], v.index());
    EXPECT_EQ(u.voice_groups[5], -1) << "a case that loads no constant";
    EXPECT_EQ(u.voice_groups[16], 32 + v.index());
    EXPECT_EQ(u.drain_warn.size(), 34u);
  });
}

// A reader that fails stops the volume's file with the volume, the group and the field;
// nothing is written.
TEST(FieldUiFile, AReadersFailureNamesTheVolumeGroupAndField) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    test::insert_manifest_programs(Volume::from_index(1));
    // Puts a null in place of the race getter, so reading race_ranks fails. The other tests go
    // through on_both_volumes, which installs the finders.
    seam::install(std::string(manifest::kRaceGetterSeam), nullptr);
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    // Uses the second volume because it is the one with race tables; in the first they are empty.
    auto file = layout::write_group(*manifest::find_group(**groups, "fieldui"), Volume::from_index(1));
    ASSERT_FALSE(file);
    // The message is built from the outside in: volume, group and field, then the reader's own
    // reason.
    EXPECT_EQ(file.error(), "GLE: fieldui.race_ranks: the Flag Race getter scan is not ported yet");
  }).join();
}

// The count depends on the volume alone here: the handle is filled in by hand and no program is
// loaded. The first two volumes have 3 rows, the next two 4.
TEST(FieldUiFile, SkillHelpRowsByVolume) {
  const std::uint32_t want[] = {3, 3, 4, 4};
  for (std::uint8_t k = 0; k < 4; ++k) {
    ProgramHandle h;
    h.module = "gcmn";
    h.volume = k;
    // int{k} makes a failure print the volume as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(manifest::skill_help_count()(h), want[k]) << int{k};
  }
}

}  // namespace
}  // namespace tovel
