/*
 * Hands out codexes and container folders made from the fixture groups, so that a caller needs
 * none of the group types. The groups are built once, on first use, and live until the process
 * ends; codexes and containers are made anew from them on each call.
 */
#include "case_codex.h"

#include <memory>

#include "codex_fixture.h"
#include "field_blob.h"
#include "field_fixture.h"

namespace tovel::codex::test {

namespace {

const FixtureGroups& case_groups(CaseVariant variant) {
  // The entries stand in the order of CaseVariant, whose value is the index below: NoThirdWords is
  // 1 and takes the second. All are built on the first call, whichever variant it asks for.
  static const std::unique_ptr<FixtureGroups> kept[] = {
      std::make_unique<FixtureGroups>(case_volume()),
      [] {
        auto g = std::make_unique<FixtureGroups>(case_volume());
        std::erase_if(g->area.keywords, [](const auto& k) { return k.position == 2; });
        g->area.event_areas.push_back({.code = 21, .words = {"", "", ""}, .server = 1, .flag = 0});
        return g;
      }(),
      [] {
        auto g = std::make_unique<FixtureGroups>(case_volume());
        g->area.keywords.push_back({.word = "Lake", .position = 0, .table = 1, .id = 7, .field_type = 4});
        return g;
      }(),
  };
  return *kept[static_cast<std::size_t>(variant)];
}

}  // namespace

Codex case_codex(Volume volume, CaseVariant variant) { return Codex::from_groups(case_groups(variant).groups(), volume); }

const FixtureGroups& full_size_groups() {
  static const FixtureGroups groups = full_size_volume();
  return groups;
}

Codex full_size_codex(Volume volume) { return Codex::from_groups(full_size_groups().groups(), volume); }

std::filesystem::path write_full_size_container(const std::filesystem::path& folder, Volume volume) {
  return write_codex_container(folder, volume, full_size_groups());
}

std::filesystem::path write_case_container(const std::filesystem::path& folder, Volume volume, std::size_t cut) {
  return write_codex_container(folder, volume, case_groups(CaseVariant::Plain), cut);
}

std::filesystem::path write_case_container_with_field(const std::filesystem::path& folder, Volume volume) {
  // The 0 is the cut, so battle.bin stays whole and the field group is the only addition.
  return write_codex_container(folder, volume, case_groups(CaseVariant::Plain), 0,
                               tovel::test::field_table_bytes(tovel::test::expected_field_table()));
}

}  // namespace tovel::codex::test
