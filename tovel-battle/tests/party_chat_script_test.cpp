/*
 * Runs the party's chat rules over long series of events, once against a recorded transcript and
 * once with random input. An event goes to line_for_event for one speaker, which may queue a line
 * and post to the message board; take_line then hands out the queued lines and step() moves the
 * board on a frame. Counters, history and the random generator carry over from one event to the
 * next, so the order of events is part of what is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "battle_kit.h"
#include "party_kit.h"
#include "tovel/battle/party_chat/events.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle {
namespace {

using party_chat::ChatEvent;
using party_chat::ChatKind;
using testkit::PartyWorld;

// Riv everi's generator, counting its draws.
class CountedLcg final : public Rand {
 public:
  explicit CountedLcg(std::uint64_t seed) : lcg_(seed) {}
  std::uint32_t next_u32() override {
    ++draws;
    return lcg_.next();
  }
  std::size_t draws = 0;

 private:
  Lcg64 lcg_;
};

struct Step {
  Slot speaker;
  ChatEvent event;
};

// A fight, a victory, a walk into town and a visit to the smith, on a party of the
// player and characters 11 and 12 against three foes.
std::vector<Step> script() {
  using E = ChatEvent;
  // Adding, removing or moving a step shifts the draws and the board for the steps after it, so
  // the golden file then changes from that point on and not in one line.
  return {
      {1, E::about(ChatKind::FoeSighted, Slot{3})},
      {2, E::about(ChatKind::FoeSighted, Slot{4})},
      {1, E::with_value(ChatKind::OrderAccepted, 5)},
      {2, E::with_value(ChatKind::OrderAccepted, 0)},
      {1, E::attack_hit(true, 3, 120, 1)},
      {1, E::attack_hit(true, 3, 4, 1)},
      {1, E::attack_hit(true, 3, 0, 21)},
      {2, E::attack_hit(true, 4, 400, 1)},
      {1, E::damaged(60, 500)},
      {2, E::damaged(9, 500)},
      {1, E::damaged(350, 440)},
      {2, E::of(ChatKind::HealStart)},
      {1, E::effect_received(Slot{2}, 7, 300, 90)},
      {0, E::damaged(40, 500)},
      {2, E::attack_hit(true, 4, 30, 1)},
      {2, E::attack_hit(true, 4, 30, 1)},
      {2, E::attack_hit(true, 4, 300, 1)},
      {1, E::with_value(ChatKind::ConditionInflicted, 156)},
      {1, E::effect_received(Slot{2}, 17, 0, 0)},
      {2, E::of(ChatKind::AttributeCritical)},
      {1, E::about(ChatKind::FoeSighted, std::nullopt)},
      {2, E::of(ChatKind::ShortOfSp)},
      {1, E::with_value(ChatKind::ConditionInflicted, 158)},
      {2, E::of(ChatKind::ResurrectPlz)},
      {1, E::effect_received(Slot{0}, 20, 0, 0)},
      {2, E::about(ChatKind::OtherDown, Slot{1})},
      {1, E::of(ChatKind::Victory)},
      {2, E::of(ChatKind::Victory)},
      {0, E::of(ChatKind::Victory)},
      {1, E::about(ChatKind::OtherLevelUp, Slot{2})},
      {2, E::of(ChatKind::LevelUp)},
      {1, E::of(ChatKind::WalkingTalk)},
      {2, E::of(ChatKind::IdleTick)},
      {1, E::of(ChatKind::IdleTick)},
      {2, E::of(ChatKind::Arrival)},
      {1, E::town_line(3, 1)},
      {2, E::of(ChatKind::TreasureBox)},
      {1, E::with_value(ChatKind::EquipRefused, 1)},
      {2, E::of(ChatKind::EquipOk)},
      {1, E::town_line(0, 0)},
  };
}

std::string hex(ByteView b) {
  std::string out;
  for (const std::uint8_t c : b) out += fmt::format("{:02X}", c);
  return out;
}

// Every event in turn, a frame of the board after each, and the lines the members hand
// out; the last line counts the draws.
std::vector<std::string> run_script() {
  // The setup is part of the transcript as much as the script is: levels, flags and seed all feed
  // the choice of lines.
  PartyWorld w(1, 11, 12, {300.0f, 450.0f, 900.0f});
  w.area.server = 2;
  w.at(3).foe()->row.head.level = 4;
  w.at(4).foe()->row.head.level = 14;
  w.tables.skills[21].flags = 0x82;
  w.world.flag_counts = {0, 0, 0, 0, 2};
  // New member records fill these counters with the help of random draws; fixed values keep the
  // script independent of that.
  for (Slot s = 0; s < 3; ++s) w.ai(s).hit_talk = w.ai(s).hurt_talk = 2;
  CountedLcg rand(0x5EED);
  std::vector<std::string> out;
  const std::vector<Step> steps = script();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    AiCtx ctx = w.ctx(rand);
    const std::uint8_t result = party_chat::line_for_event(ctx, s.speaker, s.event);
    // Steps before the board is printed, so the posts shown are those still waiting after this
    // frame, and one that fell due in it is gone.
    w.party_ai.step();
    std::string posts;
    for (const BoardMessage& m : w.party_ai.board) {
      if (m.in_use == 0) continue;
      // Kind in hex, then the due frame, then the slot it is about, with -1 for none.
      posts += fmt::format(" {:X}@{}/{}", m.kind, m.due, m.about ? static_cast<long>(*m.about) : -1L);
    }
    out.push_back(fmt::format("{:02} m{} {} -> {} draws={} board:{}", i, s.speaker,
                              party_chat::chat_kind_name(s.event.kind), result, rand.draws, posts));
    for (Slot m = 0; m < 3; ++m) {
      // All three members are asked, not just the speaker. The bytes are printed as well as the
      // text, so a difference that does not show in the text still counts.
      if (const std::optional<Bytes> line = party_chat::take_line(ctx, m)) {
        out.push_back(fmt::format("   m{} says {} \"{}\"", m, hex(*line), testkit::utf8(*line)));
      }
    }
  }
  out.push_back(fmt::format("draws {}", rand.draws));
  return out;
}

TEST(PartyChatScript, FortyEventsGiveTheGoldenTranscript) {
  const std::vector<std::string> lines = run_script();
  ASSERT_EQ(script().size(), 40u);
  EXPECT_EQ(run_script(), lines) << "a second run gives the same transcript";
  // A file that cannot be opened gives no lines, so a missing golden file is reported as a
  // difference and not passed over.
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-battle/tests/golden/party_chat_40.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden != lines) {
    // The new transcript goes to the temporary directory and the golden file is left alone;
    // accepting a change means copying it over by hand.
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/party_chat_40.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the transcript differs from the golden one; this run's is in " TOVEL_TEST_TMP
                     "/party_chat_40.txt";
  }
}

// Random events on random slot states: every rule keeps to its tables, lists and board.
TEST(PartyChatScript, RandomEventsOnRandomStatesStayInBounds) {
  // One generator with a fixed seed makes up all rounds, so a failure comes back on the next run,
  // but a round cannot be replayed without the ones before it.
  Lcg64 pick(77);
  const auto any = [&](std::uint32_t n) { return pick.next() % n; };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    PartyWorld w(static_cast<std::uint8_t>(any(4)), static_cast<std::int16_t>(any(24)),
                 static_cast<std::int16_t>(any(24)), {300.0f, 600.0f});
    w.area.area_kind = static_cast<std::int32_t>(any(3));
    w.area.call_mode = static_cast<std::int32_t>(any(2));
    // The draw is unsigned and is made signed before the subtraction, which gives -1 to 5;
    // hit_talk and arrival_clock below get their negative values the same way.
    w.area.server = static_cast<std::int32_t>(any(7)) - 1;
    w.party.count = any(4);
    w.save.set_u8(8717, static_cast<std::uint8_t>(any(2)));
    w.world.ray_answer = any(2) ? 0xBF800000u : 0x3F000000u;
    for (Slot s = 0; s < w.scene.slot_count(); ++s) {
      Chara& c = w.at(s);
      c.state = static_cast<std::uint16_t>(any(6));
      c.party_bits = any(4);
      // Life and maximum are drawn apart, so life above the maximum and a maximum of 0 both occur,
      // and the rules have to cope with them.
      c.hp = static_cast<std::int16_t>(any(600));
      c.max_hp = static_cast<std::int16_t>(any(600));
      c.cond_b_timer = static_cast<std::int16_t>(any(3) == 0 ? 20 : 0);
      c.cond_c_timer = static_cast<std::int16_t>(any(3) == 0 ? 20 : 0);
      c.skill = static_cast<std::int16_t>(any(4));
    }
    for (Slot s = 0; s < 3; ++s) {
      MemberAi& ai = w.ai(s);
      ai.chat_off = static_cast<std::uint8_t>(any(4) == 0);
      ai.permits = static_cast<std::uint8_t>(any(32));
      ai.hit_talk = static_cast<std::int8_t>(static_cast<int>(any(6)) - 3);
      ai.hurt_talk = static_cast<std::int8_t>(any(3));
      ai.request = static_cast<std::int16_t>(any(16));
      ai.arrival_clock = static_cast<std::int16_t>(static_cast<int>(any(3)) - 1);
      if (any(2)) ai.target = Slot{3 + any(2)};
    }
    Lcg64 rand(static_cast<std::uint64_t>(round));
    // Twenty events share one world, so later ones meet the lines, posts and history left by
    // earlier ones.
    for (int n = 0; n < 20; ++n) {
      ChatEvent e;
      e.kind = static_cast<ChatKind>(any(party_chat::kChatKinds));
      // Two events in three name a slot, which may be a foe, another member or the speaker; the
      // rest leave it empty, whatever their kind.
      if (any(3)) e.slot = Slot{any(static_cast<std::uint32_t>(w.scene.slot_count()))};
      e.flag = any(2) != 0;
      const std::int32_t values[] = {-1, 0, 1, 2, 5, 9, 14, 18, 21, 40, 156, 158, 161, 300, 0x0A0003, 0x7FFFFFFF};
      e.value = values[any(16)];
      e.value2 = values[any(16)];
      e.hp = static_cast<std::uint16_t>(pick.next());
      const Slot member = any(3);
      AiCtx ctx = w.ctx(rand);
      const std::uint8_t result = party_chat::line_for_event(ctx, member, e);
      // FoeSighted is the one kind that may answer something other than 0, and its answer stays
      // within 6.
      if (e.kind != ChatKind::FoeSighted) {
        EXPECT_EQ(result, 0);
      }
      EXPECT_LE(result, 6);
      for (Slot m = 0; m < 3; ++m) {
        if (const std::optional<Bytes> line = party_chat::take_line(ctx, m)) {
          // A template is cut once longer than 78 bytes; one insert can run past that.
          EXPECT_LE(line->size(), 78u + 32u);
        }
      }
      w.party_ai.step();
    }
  }
}

}  // namespace
}  // namespace tovel::battle
