// The carried list's text and the symbol report from fixed inputs.
#include "tovel/gen/syms_driver.h"

#include <gtest/gtest.h>

#include <thread>

#include "tovel/gen/locate.h"
#include "tovel/gen/source.h"

namespace tovel {
namespace {

// The entries keep the order they came in, main before gcmn here, so writing the text does no
// sorting. Addresses are eight hex digits without a prefix, while sizes are decimal.
TEST(SymsDriver, WritesTheListWithItsTwoHeaderLines) {
  std::vector<syms::CarriedSymbol> list = {
      {"SetDoor__7DUNGEONFii", "main", "FUNC", "exact", 0x00100000, 64},
      {"qrTable", "gcmn", "OBJECT", "data", 0x00412340, 12},
  };
  EXPECT_EQ(syms::list_text(list),
            "# symbols carried from SLUS_901.01 by tovel-gen syms\n"
            "# section\tva\tsize\ttype\tname\thow\n"
            "main\t00100000\t64\tFUNC\tSetDoor__7DUNGEONFii\texact\n"
            "gcmn\t00412340\t12\tOBJECT\tqrTable\tdata\n");
  // An empty list still gets both header lines.
  EXPECT_EQ(syms::list_text({}),
            "# symbols carried from SLUS_901.01 by tovel-gen syms\n# section\tva\tsize\ttype\tname\thow\n");
}

// Thirteen counters fill eleven lines, since pointer and layout each take two. Every counter has
// its own value, so two swapped ones would change the text. The nine-digit globals count checks a
// number that fills its column.
TEST(SymsDriver, ReportsTheTableAndElevenLines) {
  std::vector<syms::SectionCounts> rows = {{"main", 1234, 1000, 12, 34, 567}, {"toppage", 5, 4, 0, 1, 123456789}};
  syms::Counters c;
  c.callees = 1, c.cross = 2, c.code = 3, c.pointer = 4, c.pointer_moved = 5, c.layout = 6, c.layout_moved = 7;
  c.content = 8, c.ref = 9, c.prefix = 10, c.late = 11, c.ctor = 12, c.overload = 13;
  std::vector<std::string> want = {
      "BRA:",
      "section    src fns   exact   call  order  globals",
      "main          1234    1000     12     34      567",
      "toppage          5       4      0      1 123456789",
      "callees   1 order names moved to the one start whose calls agree",
      "cross     2 globals by the order of the addresses built",
      "code      3 of the data pass's globals moved where the code builds them",
      "pointer   4 globals (5 of the data pass's moved)",
      "layout    6 globals (7 of the data pass's moved)",
      "content   8 globals found by what they hold",
      "ref       9 functions named by the globals they build",
      "prefix    10 functions named by their opening words",
      "late      11 functions the later passes' bodies call or point at",
      "ctor      12 static initialisers named from the overlays' constructor lists",
      "overload  13 pairs of overloads whose names the passes crossed",
  };
  EXPECT_EQ(syms::report_lines(Volume::from_index(3), rows, c), want);
}

TEST(SymsDriver, SortsBySectionBytewiseThenAddressKeepingTies) {
  std::vector<syms::CarriedSymbol> list = {
      {"b", "main", "FUNC", "order", 0x200, 4}, {"a", "gcmn", "FUNC", "exact", 0x300, 4},
      {"c", "main", "FUNC", "call", 0x100, 4},  {"d", "main", "OBJECT", "data", 0x200, 4},
      {"e", "demo", "FUNC", "exact", 0x900, 4},
  };
  // The names joined spell the result: demo's e, gcmn's a, then main's c at 0x100 before b and d.
  // Those two share 0x200 and stay in input order, which an unstable sort would not promise.
  syms::sort_by_section(list);
  std::string order;
  for (const auto& s : list) order += s.name;
  EXPECT_EQ(order, "eacbd");
}

TEST(SymsDriver, VolumeOneNeverReachesTheDriver) {
  syms::install();
  // The lookup runs on its own thread, with the hooks already installed. It must succeed and hold
  // nothing, which is different from an error. A failed ASSERT_TRUE leaves just the lambda, so the
  // hooks are still cleared after the join.
  std::thread([] {
    auto names = source::carried_names(Volume::from_index(0));
    ASSERT_TRUE(names);
    EXPECT_FALSE(*names);
  }).join();
  // Both of the driver's hooks go again: the locator's address maps left behind would carry
  // every later test's synthetic volumes through the driver, and write their analysis
  // into the source tree.
  source::set_carried_list(nullptr);
  locate::set_address_maps(nullptr, nullptr);
}

}  // namespace
}  // namespace tovel
