// A save image from a memory card and a list of item operations on it: counting, adding,
// removing, the item box, taking, the members' restock, the party AI's questions about a
// member's skills and items, its support turn, and a member using the party item for all
// (command 19) with a seeded draw. No crash, no endless loop, and no byte
// outside the areas the operation may change is touched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tovel/battle/items.h"
#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/commands.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/battle/party_ai/support.h"
#include "tovel/data/lcg64.h"

namespace {

using tovel::ByteView;
using tovel::SaveData;
using tovel::battle::Param;
namespace items = tovel::battle::items;

constexpr std::size_t kOpBytes = 8;

const items::ItemTables& tables() {
  static const items::ItemTables t = [] {
    items::ItemTables s;
    s.volume = 1;
    std::copy(tovel::items::kKindOrder.begin(), tovel::items::kKindOrder.end(), s.order.begin());
    for (std::size_t c = 0; c < s.prices.size(); ++c) {
      for (std::uint32_t id = 0; id < 40; ++id) s.prices[c].push_back((id * 37 + static_cast<std::uint32_t>(c)) % 900);
    }
    s.restock.resize(31);
    for (std::size_t c = 0; c < s.restock.size(); ++c) {
      for (std::int16_t k = 0; k < 10; ++k) {
        s.restock[c].push_back({static_cast<std::int16_t>(k * 3 + static_cast<std::int16_t>(c)),
                                static_cast<std::uint8_t>(k == 9 ? 0xFF : 10 + k % 6), static_cast<std::uint8_t>(k + 1)});
      }
    }
    return s;
  }();
  return t;
}

// Heals, cures and the revival costing SP, and item rows of category 10 casting them.
const tovel::battle::Tables& battle_tables() {
  static const tovel::battle::Tables t = [] {
    tovel::battle::TableSources s = tovel::battle::TableSources::blank();
    s.skills.resize(304);
    for (std::size_t id = 150; id <= 180; ++id) {
      s.skills[id].flags = id <= 155 ? 0x40002 : 0x10002;
      s.skills[id].sp_cost = static_cast<std::int32_t>(id % 7) * 10;
    }
    s.items[0].resize(24);
    for (std::size_t i = 0; i < s.items[0].size(); ++i) s.items[0][i].skill = static_cast<std::int32_t>(150 + i * 2);
    return tovel::battle::Tables::build(std::move(s), 1);
  }();
  return t;
}

class QuietWorld final : public tovel::battle::AiWorld {
 public:
  std::uint32_t request(const tovel::battle::StageCommand&, const tovel::battle::FrameInfo&) override { return 0; }
  tovel::ps2f::Vec4 wrap_near(const tovel::ps2f::Vec4& p) const override { return p; }
  std::uint32_t chat_request(const tovel::battle::StageCommand&, const tovel::battle::FrameInfo&) override {
    return 0;
  }
  tovel::battle::Bytes chara_name(tovel::battle::Slot) const override { return {}; }
};

// The member queries on a member of that character number, which the card may make
// anything; only consuming an item writes, and only to the character's list.
void member_queries(SaveData& save, std::int32_t character, std::int16_t category, std::int16_t id) {
  namespace pa = tovel::battle::party_ai;
  using tovel::battle::Slot;
  tovel::battle::Param p;
  p.head.char_id = static_cast<std::int16_t>(character);
  p.head.flags = 0x02;
  p.max_hp = 900;
  p.max_sp = 60;
  tovel::battle::Scene scene;
  (void)scene.push(tovel::battle::Chara::new_member(p), 0);
  scene.at(0).hp = 100;
  tovel::battle::Party party{{Slot{0}, std::nullopt, std::nullopt}, {static_cast<std::uint32_t>(character), 0, 0}, 1};
  tovel::battle::PartyAi party_ai;
  tovel::battle::MemberAi ai;
  party_ai.member_ais.emplace(0, ai);
  const tovel::battle::AreaInfo area;
  tovel::Lcg64 rand;
  QuietWorld world;
  tovel::battle::AiCtx ctx{battle_tables(), scene, party, save, party_ai, area, {}, rand, world};
  const auto code = static_cast<std::uint32_t>(static_cast<std::uint16_t>(category)) << 16 |
                    static_cast<std::uint16_t>(id);
  (void)pa::skill_list(save, character);
  (void)pa::inventory(save, character);
  (void)pa::knows_skill(ctx, 0, id);
  (void)pa::item_count(ctx, 0, code);
  (void)pa::item_for_skill(ctx, 0, id);
  for (std::int32_t type = 0; type <= 8; ++type) (void)pa::count_items_of_type(ctx, 0, type);
  (void)pa::has_support_item(ctx, 0);
  (void)pa::has_assist_item(ctx, 0);
  (void)pa::has_attack_item(ctx, 0);
  (void)pa::count_support_skills(ctx, 0);
  (void)pa::count_assist_skills(ctx, 0);
  (void)pa::count_skills_of_class(ctx, 0, id % 4, 0xFFFFFFFFu);
  (void)pa::best_heal(ctx, 0);
  (void)pa::heal_skill_for(ctx, 0, Slot{0});
  (void)pa::heal_item_for(ctx, 0, id);
  (void)pa::party_needs(ctx, 0, 0x42C80000u);
  // The support turn and the heal check only post on the board; neither writes the image.
  party_ai.member_ais.at(0).permits = 4;
  (void)pa::support_turn(ctx, {}, 0);
  (void)pa::heal_check(ctx, {}, 0, 0x42C80000u, (id & 1) != 0);
  // The attack turn ranks the character's skills and items against the member itself,
  // drawing from a source seeded by the card; an item it uses is taken from the list.
  tovel::Lcg64 seeded(static_cast<std::uint16_t>(id));
  tovel::battle::AiCtx attack{battle_tables(), scene, party, save, party_ai, area, {}, seeded, world};
  party_ai.member_ais.at(0).permits = 3;
  party_ai.member_ais.at(0).urgent = 1;
  (void)pa::attack_turn(attack, 0, 0);
  (void)pa::support_turn(attack, {}, 0);
  const std::int32_t left = pa::consume_item(ctx, 0, code);
  if (left < -1) std::abort();
}

// A member of that character number using the party item for all: its one write is the
// character's list (the take); a member holding none changes nothing.
void party_item_command(SaveData& save, std::int32_t character, std::uint64_t seed) {
  namespace pa = tovel::battle::party_ai;
  using tovel::battle::Slot;
  tovel::battle::Param p;
  p.head.char_id = static_cast<std::int16_t>(character);
  p.head.flags = 0x02;
  tovel::battle::Scene scene;
  (void)scene.push(tovel::battle::Chara::new_member(p), 0);
  scene.at(0).ai = 1;
  tovel::battle::Party party{{Slot{0}, std::nullopt, std::nullopt}, {static_cast<std::uint32_t>(character), 0, 0}, 1};
  tovel::battle::PartyAi party_ai;
  tovel::battle::MemberAi ai;
  ai.command = 19;
  ai.command_state = 1;
  party_ai.member_ais.emplace(0, ai);
  party_ai.add_member(0);
  const tovel::battle::AreaInfo area;
  tovel::Lcg64 rand(seed);
  QuietWorld world;
  tovel::battle::AiCtx ctx{battle_tables(), scene, party, save, party_ai, area, {}, rand, world};
  const pa::PartyOrders orders;
  pa::RequestLogic logic;
  pa::MemberCx cx{ctx, orders, logic};
  (void)pa::run_command(cx, 0);
  if (party_ai.member_ais.at(0).command != -1) std::abort();
}

struct Range {
  std::size_t from, to;
};

void allow_list(std::vector<Range>& ranges, std::int32_t character) {
  if (const auto l = tovel::items::character_list(character)) ranges.push_back({l->offset, l->offset + 160});
}

// Every byte of the image outside the ranges is as it was.
void check(const SaveData& before, const SaveData& after, const std::vector<Range>& ranges) {
  const ByteView a = before.bytes(), b = after.bytes();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const bool allowed = std::ranges::any_of(ranges, [i](const Range& r) { return i >= r.from && i < r.to; });
    if (!allowed) {
      std::fprintf(stderr, "byte %zu changed outside the operation's areas\n", i);
      std::abort();
    }
  }
}

std::int16_t i16_at(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(SaveData::kSize, 0);
  std::copy_n(data, std::min(size, image.size()), image.begin());
  auto loaded = SaveData::from_bytes(image);
  if (!loaded) return 0;
  SaveData save = *loaded;
  const std::size_t ops = size > image.size() ? (size - image.size()) / kOpBytes : 0;
  for (std::size_t k = 0; k < ops && k < 64; ++k) {
    const std::uint8_t* op = data + image.size() + k * kOpBytes;
    const std::int32_t character = static_cast<std::int8_t>(op[1]);
    const auto category = static_cast<std::int16_t>(static_cast<std::int8_t>(op[2]));
    const std::int16_t id = i16_at(op + 3);
    const std::int16_t amount = i16_at(op + 5);
    const SaveData before = save;
    std::vector<Range> ranges;
    const bool key = character == 0 && category == 15;
    if (key && id >= 0) ranges.push_back({3324 + static_cast<std::size_t>(id), 3325 + static_cast<std::size_t>(id)});
    if (!key) allow_list(ranges, character);
    const Range box{2928, 2928 + 396};
    // The last operation code is the party item's command, its draw seeded by the op.
    if (op[0] == 0xFF) {
      party_item_command(save, character, static_cast<std::uint64_t>(i16_at(op + 5)) << 16 | op[7]);
      check(before, save, ranges);
      continue;
    }
    switch (op[0] % 10) {
      case 0: (void)items::count(save, character, category, id); break;
      case 1: (void)items::free_slot(save, character); break;
      case 2: (void)items::add(save, tables().order, character, category, id, amount); break;
      case 3: items::remove(save, character, category, id, amount); break;
      case 4: (void)items::stock_count(save, category, id); break;
      case 5:
        (void)items::stock_add(save, tables().order, category, id, amount);
        ranges = {box};
        break;
      case 6:
        items::stock_remove(save, category, id, amount);
        ranges = {box};
        break;
      case 7:
        if (const auto l = tovel::items::character_list(character)) tovel::items::take(save, *l, category, id, amount);
        ranges.clear();
        allow_list(ranges, character);
        break;
      case 8:
        member_queries(save, character, category, id);
        break;
      default:
        items::restock_members(save, tables());
        ranges.clear();
        for (std::int32_t c = 0; c <= 30; ++c) allow_list(ranges, c);
        for (std::size_t c = 0; c <= Param::kLastPc; ++c) {
          const std::size_t at = (c < 18 ? Param::kFirstRun : Param::kSecondRun) + Param::kBytes * c + 20;
          ranges.push_back({at, at + 4});
        }
        ranges.push_back({3324, 34096});
        break;
    }
    check(before, save, ranges);
  }
  return 0;
}
