// Every page of the case volume written out as text, one golden file per page kind:
// rows by row_text, tables as their title and headings, then a line a row with its marks.
// TOVEL_WRITE_CODEX_GOLDEN=1 writes them anew.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "codex_fixture.h"
#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {
namespace {

// With the variable set, the text is written first and then read back, so the comparison passes
// and the change shows in the golden file itself. Just its presence is tested, so a value of 0
// writes too. Both streams are binary to keep line ends as they are. A missing file ends this call
// only, and the caller goes on to the next page kind.
void expect_golden(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::path(TOVEL_SOURCE_ROOT) / "tovel-codex/tests/golden" / (name + ".txt");
  if (std::getenv("TOVEL_WRITE_CODEX_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, want) << name;
}

TEST(CodexPageGolden, EveryPageOfTheCaseVolume) {
  test::FixtureGroups groups = test::case_volume();
  // Each column holds the same entry, so a treasure draw that reads a row gives item (0, 2, 1)
  // whatever its column. These changes must come before from_groups, which builds the codex from
  // them.
  groups.fieldui.item_box_list = std::vector<std::vector<std::int32_t>>(30, std::vector<std::int32_t>(140, (2 << 16) | 1));
  groups.fieldui.gift_wants.assign(3, {});
  groups.fieldui.gift_wants[0][0] = {1, 10, 0};
  const Codex c = Codex::from_groups(groups.groups(), Volume::from_index(1));
  const auto all = [](std::size_t n, const std::function<CodexPage(std::uint16_t)>& page) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += fmt::format("# {}\n", i) + test::page_text(page(static_cast<std::uint16_t>(i)));
    return out;
  };
  std::string areas;
  // Two word triples on each of five servers; a triple that makes no area is left out, so losing
  // one shows as a difference in the golden text.
  for (std::uint8_t server = 0; server < 5; ++server)
    for (const auto& words : {std::array<std::int32_t, 3>{1, 2, 4}, std::array<std::int32_t, 3>{131, 3, 5}})
      if (auto area = area_detail(c.areas, server, words[0], words[1], words[2]))
        areas += fmt::format("# server {} words {} {} {}\n{}", server, words[0], words[1], words[2],
                             test::page_text(area_page(c, *area)));
  expect_golden("area_pages", areas);
  expect_golden("enemy_pages", all(c.enemies.size(), [&](std::uint16_t i) { return enemy_page(c, i); }));
  expect_golden("skill_pages", all(c.skills.size(), [&](std::uint16_t i) { return skill_page(c, i); }));
  expect_golden("member_pages", all(c.members.size(), [&](std::uint16_t i) { return member_page(c, i); }));
  std::string items;
  for (const CodexItem& item : c.items) items += fmt::format("# {}\n", item.key.text()) + test::page_text(item_page(c, item));
  expect_golden("item_pages", items);
  std::string trades = "# Random offers\n" + test::page_text(random_offers_page(c));
  // Trades are looked up by the trader's id, not by its place in the list.
  for (const Trader& t : c.traders)
    trades += fmt::format("# {}\n", t.id) + test::page_text(trades_page(c, static_cast<std::int16_t>(t.id)));
  expect_golden("trade_pages", trades);
}

}  // namespace
}  // namespace tovel::codex
