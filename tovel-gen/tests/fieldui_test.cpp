// The field UI group: its field table, the values Saltwhirl takes for the fields it does
// not have, and its console rows against the table store's. The caches are per thread,
// so each test runs on a thread of its own.
#include <gtest/gtest.h>

#include <thread>

#include "manifest_programs.h"
#include "fresh_thread.h"
#include "tovel/gen/manifest.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::on_fresh_thread;

// Returns an empty static group when the manifest fails to load or has no such group, so the
// caller still gets a valid reference. The reference outlives the local groups, so it relies on
// the manifest's own storage living on after the call.
const Group& fieldui() {
  auto groups = manifest::groups();
  if (!groups) ADD_FAILURE() << groups.error();
  static const Group kNone;
  const Group* g = groups ? manifest::find_group(**groups, "fieldui") : nullptr;
  return g ? *g : kNone;
}

// Gives the first field of that name, as a pointer into g. A missing name records a failure and
// gives null, so a caller that must go on checks the pointer first.
const GroupField* field(const Group& g, std::string_view name) {
  for (const GroupField& f : g.fields)
    if (f.name == name) return &f;
  ADD_FAILURE() << "no field " << name;
  return nullptr;
}

TEST(FieldUiGroup, DeclaresItsFieldsWhereTheyLie) {
  on_fresh_thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    const Group& g = fieldui();
    // Fatal on purpose: the cases below index g.fields directly, up to 151, and a shorter table
    // would be read out of bounds.
    ASSERT_EQ(g.fields.size(), 156u);
    EXPECT_EQ(g.type_name, "FieldUi");
    EXPECT_EQ(g.fields.front().name, "elements");
    EXPECT_EQ(g.fields.back().name, "drain_evolution");
    // A field is placed by an address, or by an anchor field plus an offset, or by neither, as
    // gate_refusal is.
    struct Case {
      const char* name;
      std::size_t index;  // from 0
      std::optional<std::uint32_t> address;
      const char* anchor;
      std::int64_t offset;
    } cases[] = {
        {"elements", 0, 0x00651000, nullptr, 0},
        {"race_str", 4, std::nullopt, "help", 0x10},
        {"item_list_tags", 6, std::nullopt, "help", 0x50},
        {"item_list_rows", 11, std::nullopt, "zenthra_status", 0x8},
        {"gate_refusal", 44, std::nullopt, nullptr, 0},
        {"epitaph_m2", 71, std::nullopt, nullptr, 0},
        {"moggle_select", 82, std::nullopt, nullptr, 0},
        {"pl_item_pages", 124, 0x006516b0, nullptr, 0},
        {"friendship_cap", 136, 0x00307180, nullptr, 0},
        {"error_data_va", 148, std::nullopt, "error_data", 0},
        {"voice_groups", 151, std::nullopt, nullptr, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const GroupField& f = g.fields[c.index];
      EXPECT_EQ(f.name, c.name);
      EXPECT_EQ(f.address, c.address);
      // A null anchor in the case stands for no anchor; both sides turn into empty text so that
      // they can be compared.
      EXPECT_EQ(f.anchor.value_or(""), c.anchor ? c.anchor : "");
      EXPECT_EQ(f.anchor_offset, c.offset);
    }
    // Everything lies in gcmn but the voice groups' function.
    for (const GroupField& f : g.fields) EXPECT_EQ(f.module.value_or("main"), f.name == "voice_groups" ? "main" : "gcmn") << f.name;
  });
}

TEST(FieldUiGroup, SaltwhirlsFixedValuesWriteEmpty) {
  on_fresh_thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    const Group& g = fieldui();
    struct Case {
      const char* name;
      // Length of the encoded empty value. For gift_wants, a list, it is 4: a u32 count of 0 with
      // no elements after it.
      std::size_t zero_bytes;
    } cases[] = {{"race_str", 48},   {"item_list_str", 16}, {"item_list_tags", 4}, {"race_pause", 4},
                 {"item_list_rows", 4}, {"race_ranks", 4},  {"race_moggles", 4},   {"gift_wants", 4},
                 {"gift_bands", 4}, {"gift_rates", 4}};
    std::size_t fixed = 0;
    for (const GroupField& f : g.fields) fixed += f.fixed_values.size();
    // The total catches a fixed value added to a field that the cases do not name.
    EXPECT_EQ(fixed, std::size(cases));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const GroupField* f = field(g, c.name);
      ASSERT_TRUE(f);
      ASSERT_EQ(f->fixed_values.size(), 1u);
      EXPECT_EQ(f->fixed_values[0].first, 0);
      // The second half of the pair is an ordinary Value, written here through the field's own
      // layout, so a value of the wrong shape would not pass.
      Bytes out;
      ASSERT_TRUE(layout::encode(f->layout, f->fixed_values[0].second, out));
      EXPECT_EQ(out, Bytes(c.zero_bytes, 0));
    }
  });
}

TEST(FieldUiGroup, EveryConsoleRowIsTheStoresRow) {
  on_fresh_thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    for (const GroupField& f : fieldui().fields) EXPECT_EQ(layout::check_console_rows(f.layout), std::nullopt) << f.name;
    // Shapes put a struct's members in braces and keep a fixed length in the name, so a changed
    // member order, width or array length shows up as a different string.
    EXPECT_EQ(layout::shape(field(fieldui(), "error_data")->layout), "{u32,opt(text),opt(list(text))}");
    EXPECT_EQ(layout::shape(field(fieldui(), "food")->layout), "list({i16,i16,i16,i16,i16,i16})");
    EXPECT_EQ(layout::shape(field(fieldui(), "gift_wants")->layout), "list(array16({i16,u8,u8}))");
  });
}

}  // namespace
}  // namespace tovel
