/*
 * Checks how events that casts pile up during a frame become host requests on the world, and in
 * which order. Character events are tried through deliver_npc_outputs directly and through a whole
 * world update; a town's cast goes through CastDelivery, whose before() and after() stand around
 * the cast's own update. Delivery empties the lists it reads, so the expected requests are built
 * before it runs.
 */
#include "tovel/world/cast_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "frame_fakes.h"
#include "race_fixture.h"
#include "race_run_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

ps2f::Vec4 out_point(float x, float y, float z) {
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z),
          ps2f::kOne};
}

NpcOutput npc_event(std::uint32_t id, std::int32_t kind, NpcEventData data) { return {id, {kind, std::move(data)}}; }

// The request a character event becomes when it has no special handling: the payload kind stands
// in half, the character's id in word, and the whole event travels in the shared payload.
HostRequest npc_request(const NpcOutput& o) {
  return {.kind = HostRequest::kCastOutput,
          .half = static_cast<std::uint16_t>(CastOutput::kNpcEvent),
          .word = o.id,
          .cast = std::make_shared<const CastOutput>(CastOutput{CastOutput::kNpcEvent, o})};
}

// Unlike a character's request this one leaves word at its default, since a race request comes
// from no single character.
HostRequest race_request(const chara::RaceRequest& r) {
  return {.kind = HostRequest::kCastOutput,
          .half = static_cast<std::uint16_t>(CastOutput::kRaceRequest),
          .cast = std::make_shared<const CastOutput>(CastOutput{CastOutput::kRaceRequest, r})};
}

TEST(CastOutputs, EachCharacterEventBecomesItsRequestInListOrder) {
  NpcRequest step;
  step.kind = NpcRequest::kFootstep;
  step.position = out_point(1, 2, 3);
  moggle::MoggleRequest mood;
  mood.tag = 4;
  const NpcCameraEvent shot{out_point(1, 1, 1), out_point(2, 2, 2), 7};
  struct Case {
    const char* name;
    NpcOutput event;
    std::optional<HostRequest> request;
    std::uint8_t signal;
  } kCases[] = {
      {"a walking PC's footstep", npc_event(300, 1, step), std::nullopt, 0},
      {"a standing NPC's event byte", npc_event(41, 7, std::uint8_t{3}), std::nullopt, 0},
      {"a standing NPC's byte 2 only raises the signal", npc_event(41, 7, std::uint8_t{2}), HostRequest{}, 1},
      {"a dog's event", npc_event(8, 9, chara::WalkerEvent{}), std::nullopt, 0},
      {"a Moggle's request", npc_event(150, 10, mood), std::nullopt, 0},
      {"a Moggle's bubble text", npc_event(150, 11, std::string("hungry")), std::nullopt, 0},
      {"a Moggle's camera shot", npc_event(150, 12, shot),
       HostRequest{.kind = HostRequest::kCameraShot, .camera = CameraShot{shot.eye, shot.look, 7}}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    std::vector<NpcOutput> list{c.event};
    deliver_npc_outputs(world, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(world.flags.cast_signal, c.signal);
    // Byte 2 raises the signal and sends nothing to the host, so the empty request in its table
    // row is never compared.
    if (c.signal != 0) {
      EXPECT_TRUE(world.host_requests.empty());
      continue;
    }
    // A row without a request of its own expects the plain wrapping by npc_request; only the
    // camera shot is turned into another kind.
    const HostRequest want = c.request ? *c.request : npc_request(c.event);
    EXPECT_EQ(world.host_requests, std::vector<HostRequest>{want});
  }

  // Several keep their order; a changed event no longer compares equal.
  WorldState world;
  std::vector<NpcOutput> list{npc_event(1, 11, std::string("a")), npc_event(2, 7, std::uint8_t{2}),
                              npc_event(3, 11, std::string("b"))};
  // Built before the delivery clears the list. The middle event is left out because its byte 2
  // ends in the signal, and the two bubbles must close up in their old order.
  const std::vector<HostRequest> want{npc_request(list[0]), npc_request(list[2])};
  deliver_npc_outputs(world, list);
  EXPECT_EQ(world.host_requests, want);
  // Each npc_request makes a payload of its own, so equality has to look at what the pointer leads
  // to. Here only the text differs, "a" against "c".
  EXPECT_NE(world.host_requests[0], npc_request(npc_event(1, 11, std::string("c"))));
}

TEST(CastOutputs, AFieldsCastHandsOnWhatANotificationLeftAndItsFramesEventsThroughTheWorldsUpdate) {
  testing::FrameWorld f;
  auto owned = std::make_unique<NpcCast>();
  // The holder takes over the pointer and the object itself stays where it is, so this reference
  // is still good after the put and the update.
  NpcCast& cast = *owned;
  // A talk's notification left a Moggle's bubble since the last frame.
  const NpcOutput waiting = npc_event(150, 11, std::string("hello"));
  cast.parts->outputs.push_back(waiting);
  f.world.cast.put(std::move(owned));

  desktop::Layers layers;
  f.world.update(FrameInput{}, layers, true, nullptr);
  EXPECT_EQ(f.world.host_requests, std::vector<HostRequest>{npc_request(waiting)});
  EXPECT_TRUE(cast.parts->outputs.empty());
}

TEST(CastOutputs, ATownHandsOnItsOwnOutputsThenTheCharactersThenTheRunsRequests) {
  WorldState world;
  world.volume = 1;
  world.combat.scene.slots.resize(1);
  world.combat.slot_status.assign(1, 0);
  world.combat.player_slot = 0;
  world.ride.ride_state = 2;
  const Race race = testing::race_run_tables();
  moggle::FlagRace cast(std::nullopt, nullptr);
  cast.tables = moggle::RaceRunTables{&race, {}};
  ASSERT_TRUE(cast.start_race(testing::race_archive(), 1, 3, 0));
  // A flag beside the player is taken on the same frame as the run's first request.
  cast.flags.resize(1);
  cast.flags[0].position = out_point(199, 0, 0);
  testing::RecordingFades fades;
  CastUpdate frame{&world, nullptr, &fades};

  // A notification left a character's event before the frame.
  const NpcOutput waiting = npc_event(150, 11, std::string("go"));
  cast.npcs_edit()->parts->outputs.push_back(waiting);

  // The same delivery object goes around the update: before() runs while only the waiting event
  // exists, and after() hands everything on.
  CastDelivery delivery;
  delivery.before(world, cast);
  EXPECT_TRUE(world.host_requests.empty());
  cast.update(frame);
  // Both halves must hold something, or the order checked below would prove nothing. Outputs below
  // run_outputs_from are the town's own, those from it on are the run's, and the waiting character
  // event belongs between them.
  ASSERT_GT(cast.run_outputs_from, 0u);
  ASSERT_LT(cast.run_outputs_from, cast.outputs.size());
  std::vector<HostRequest> want;
  for (std::size_t i = 0; i < cast.run_outputs_from; ++i) want.push_back(race_request(cast.outputs[i].request));
  want.push_back(npc_request(waiting));
  for (std::size_t i = cast.run_outputs_from; i < cast.outputs.size(); ++i)
    want.push_back(race_request(cast.outputs[i].request));
  delivery.after(world, cast);
  EXPECT_EQ(world.host_requests, want);
  EXPECT_TRUE(cast.outputs.empty());

  // The gate's cue goes out as a gate event with where the gate stands.
  WorldState plain;
  moggle::FlagRace town(std::nullopt, nullptr);
  town.outputs.push_back({1, {}, 71, out_point(5, 6, 7)});
  // With one output in the list, a split at 1 puts it among the town's own and leaves the run's
  // half empty.
  town.run_outputs_from = 1;
  CastDelivery gate;
  gate.after(plain, town);
  ASSERT_EQ(plain.host_requests.size(), 1u);
  EXPECT_EQ(plain.host_requests[0].half, CastOutput::kGateEvent);
  ASSERT_TRUE(plain.host_requests[0].cast);
  EXPECT_EQ(std::get<CastGateEvent>(plain.host_requests[0].cast->payload), (CastGateEvent{71, out_point(5, 6, 7)}));
}

}  // namespace
}  // namespace tovel::world
