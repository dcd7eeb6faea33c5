// A scripted session through the update driver: the party menu calls member 2 beside
// member 4, the chat menu gives both a group tactic (a balloon and two orders), and the
// party menu dismisses them. The save diff, the host's events and the frame's party are
// exact, and two runs end with the same controller hash.
#include <gtest/gtest.h>

#include "party_rig.h"

namespace tovel::fieldui::testing {
namespace {

constexpr std::uint32_t kSessionDown = 0x4000, kSessionRight = 0x2000;

struct Session {
  std::vector<FieldUiEvent> host;  // kinds 18, 19, 20, 51 and 64, in order
  std::uint64_t hash = 0;
  std::vector<std::string> faults;
  std::array<std::int32_t, 3> party{};
  bool balloon = false;
};

void open(PartyRig& p, MenuId id) {
  p.rig.state->open_menu(id);
  EXPECT_TRUE(p.until([&] { return p.c().current == id && p.c().step > 0; })) << "menu " << id;
}

Session run_session() {
  PartyRig p(kNoMenu);
  chat_texts(*p.rig.state);
  p.c().current = p.c().requested = kNoMenu;
  p.c().window_state = 0;
  p.rig.input.place_kind = 1;
  p.slot(1, 4);
  p.callable({2, 4, 7});
  p.answering({2});
  const SaveData before = p.rig.save();
  // The call: the party menu's first row, member 2 (the first callable one), yes.
  open(p, 9);
  p.frame(p.rig.confirm());
  EXPECT_TRUE(p.until([&] { return p.c().current == 68 && p.c().step == 2; }));
  p.frame(p.rig.confirm());
  EXPECT_TRUE(p.until([&] { return p.c().step == 5; }));
  p.frame(p.rig.confirm());
  EXPECT_TRUE(p.until([&] { return p.c().step == 33; }));
  EXPECT_TRUE(p.answer());
  EXPECT_TRUE(p.until([&] { return p.c().current == kNoMenu && !p.c().pending; }));
  // The tactic: the chat menu's second column, its second row.
  open(p, 3);
  p.frame(0, kSessionRight);
  p.frame(0, kSessionDown);
  p.frame(p.rig.confirm());
  bool balloon = false;
  for (const ChatLine& line : p.c().chat.slots) balloon |= line.speaker == p.rig.input.party[0]->reference;
  EXPECT_TRUE(p.until([&] { return p.c().current == kNoMenu && !p.c().pending; }));
  // The dismissal: the party menu's third row, yes, both farewells.
  open(p, 9);
  p.frame(0, kSessionDown);
  p.frame(0, kSessionDown);
  p.frame(p.rig.confirm());
  EXPECT_TRUE(p.until([&] { return p.c().current == 70 && p.c().step == 1; }));
  p.frame(p.rig.confirm());
  for (int farewell = 0; farewell < 2; ++farewell) {
    EXPECT_TRUE(p.until([&] { return p.c().step == 22; }));
    EXPECT_TRUE(p.answer());
  }
  EXPECT_TRUE(p.until([&] { return p.c().current == kNoMenu && !p.c().pending; }));
  Session s;
  for (const FieldUiEvent& e : p.events)
    if (e.kind == 18 || e.kind == 19 || e.kind == 20 || e.kind == 51 || e.kind == 64) s.host.push_back(e);
  s.hash = controller_hash(*p.rig.state);
  s.faults = save_diff_faults(before, p.rig.save(), {{26483, 1}});
  s.party = p.rig.frame.world.party_rows;
  s.balloon = balloon;
  return s;
}

TEST(PartySession, CallOrderAndDismissGiveTheExactEventsAndSave) {
  const Session a = run_session();
  EXPECT_TRUE(a.faults.empty()) << ::testing::PrintToString(a.faults);
  EXPECT_TRUE(a.balloon) << "the player's line in a balloon";
  const std::int32_t m4 = member_card(4).reference, m2 = member_card(2).reference;
  struct Expected {
    std::uint64_t kind;
    std::int32_t a, b;
  } kHost[] = {{51, 2, 0}, {18, m4, 201}, {18, m2, 201}, {19, 0, 0}, {64, 1, 0}, {64, 2, 0}};
  ASSERT_EQ(a.host.size(), std::size(kHost));
  for (std::size_t i = 0; i < a.host.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.host[i].kind, kHost[i].kind);
    if (kHost[i].kind == 19) {
      EXPECT_EQ(*a.host[i].text, text_bytes("Everyone, t1!"));
      continue;
    }
    EXPECT_EQ(a.host[i].a, kHost[i].a);
    EXPECT_EQ(a.host[i].b, kHost[i].b);
  }
  EXPECT_EQ(a.party, (std::array<std::int32_t, 3>{0, -1, -1}));
  const Session b = run_session();
  EXPECT_EQ(a.hash, b.hash);
}

TEST(PartySoak, RandomPartiesAndPadsEndEveryChainInTheBudget) {
  std::uint64_t seed = 11;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return std::uint32_t(seed >> 33);
  };
  constexpr MenuId kMenus[] = {3, 9, 68, 69, 70, 71, 72, 73};
  for (int run = 0; run < 160; ++run) {
    SCOPED_TRACE(run);
    const MenuId id = kMenus[run % std::size(kMenus)];
    PartyRig p(id);
    chat_texts(*p.rig.state);
    for (std::size_t s = 1; s < 3; ++s)
      if (next() % 3 != 0) {
        p.slot(s, std::int32_t(next() % 40) - 5);  // ids past 17 and below 0 too
        p.rig.input.party[s]->conditions[0] = std::int16_t(next() % 2);
        p.rig.input.party[s]->sp = std::uint16_t(next() % 10);
      }
    for (std::uint32_t i = 0, n = next() % 9; i < n; ++i)
      p.rig.input.members.emplace_back(std::int32_t(next() % 24) - 2, std::int32_t(next() % 2));
    p.rig.save().set_u32(8736, next());
    p.rig.save().set_u32(8740, next());
    p.rig.input.in_battle = std::int32_t(next() % 2);
    p.rig.input.break_off = next() % 2 == 0;
    p.rig.input.place_kind = std::int32_t(next() % 3);
    p.c().orders = {std::int16_t(next() % 3), std::int16_t(next() % 22), std::int16_t(std::int32_t(next() % 200) - 1)};
    for (int i = 0, n = int(next() % 20); i < n; ++i) {
      CharaView v = member_card(30 + i);
      v.kind_mask = std::int32_t(next() % 256);
      v.distance = float(next() % 3000);
      p.rig.input.characters.push_back(v);
    }
    // Random pads for a while (a player may call and be refused for ever), then a player
    // who answers and cancels: every chain must then reach the field within the budget.
    bool closed = false;
    for (int f = 0; f < 2400 && !closed; ++f) {
      const std::uint32_t r = next();
      const bool leaving = f >= 1200;
      const std::uint32_t pressed = leaving ? (f % 2 ? p.rig.cancel() | p.rig.confirm() : 0)
                                    : r % 5 == 0 ? p.rig.confirm() : r % 31 == 0 ? p.rig.cancel() : 0;
      p.frame(pressed, leaving ? 0 : (r >> 4) & 0xF000);
      closed = p.c().current == kNoMenu && !p.c().pending;
    }
    EXPECT_TRUE(closed) << "menu " << id << " still open at " << p.c().current << " phase " << p.c().step;
  }
}

}  // namespace
}  // namespace tovel::fieldui::testing
