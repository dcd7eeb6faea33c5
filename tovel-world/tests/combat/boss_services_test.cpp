// The small services of boss hosting: the command test, the camera hand-over, the note
// routing to the party, the weapon markers and the boss-part host's node matrices.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "boss_fixture.h"
#include "tovel/battle/boss/command.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/camera.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/combat/boss_ctx.h"
#include "tovel/world/combat/chat_event.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/combat/status.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace boss_services_test {

namespace cmd = battle::cmd;
namespace note = battle::note;
using battle::Who;

// The positions, presets and rotations checked here hold floats as raw 32-bit words, so literals
// are converted by bit pattern and not by value: 10.0f becomes 0x41200000, not the integer 10.
std::uint32_t word(float v) { return std::bit_cast<std::uint32_t>(v); }

// A weapon file with a marker that turns and one that does not.
desktop::QrsFile weapon_file() {
  // A marker's name sits in index.objects and its placement in objects.dummies under the same
  // number, so the two must be kept in step. Entry 0 stays unnamed. MRK_grip carries angles of 45
  // although its has_rotation is 2, where bit 0 is clear, so a reader that tests for non-zero
  // instead of for bit 0 would turn it.
  desktop::QrsFile f;
  f.index.objects.resize(3);
  f.index.objects[1].name = "MRK_tip";
  f.index.objects[2].name = "MRK_grip";
  f.objects.dummies[1] = qrs::DummyPoint{.has_rotation = 1, .rotation = {90.0f, 0, 0}, .position = {1, 2, 3}};
  f.objects.dummies[2] = qrs::DummyPoint{.has_rotation = 2, .rotation = {45.0f, 45.0f, 0}, .position = {4, 5, 6}};
  return f;
}

void command_queued_cases() {
  const battle::Commands none;
  // The list mixes a command without fields and one with three, so a match has to compare the kind
  // first and then, for Kind46, the values as well.
  const battle::Commands fifty{cmd::Kind50{}, cmd::Kind46{2, 3, 4}};
  EXPECT_FALSE(command_queued(cmd::Kind50{}, none));
  EXPECT_TRUE(command_queued(cmd::Kind50{}, fifty));
  EXPECT_FALSE(command_queued(cmd::Kind15{}, fifty)) << "another payload-free kind";
  EXPECT_TRUE(command_queued(cmd::Kind46{2, 3, 4}, fifty));
  EXPECT_FALSE(command_queued(cmd::Kind46{2, 3, 5}, fifty)) << "every field counts";
}

void camera_taken_twice() {
  FollowCamera camera;
  camera.camera.selector = 3;
  // The selector and the preset both start away from their reset values. The first take is thrown
  // away, because the second one shows what the first left in the camera: selector 1 and an eye x
  // of zero.
  camera.camera.presets[0].eye.x = word(10.0f);
  (void)take_camera_state(camera);
  const CameraState second = take_camera_state(camera);
  EXPECT_EQ(second.camera.selector, 1);
  EXPECT_EQ(second.camera.presets[0].eye.x, 0u);
}

void chat_kind_11_unset() {
  EXPECT_EQ(note_chat_event(note::ChatAttributeCritical{Who::nobody()}, 5).event, -2);
}

void kind_27_raises_thresholds() {
  CombatState state;
  state.scene.slots.resize(4);
  state.scene.at(2).max_hp = 61;
  // The two thresholds lie on either side of the 30 that this note yields, so one must rise and
  // the other must stay. Writing 30 to both, or lowering 40 to it, would fail the comparison.
  state.party_ai.member_ais[2].thresholds = {10, 40};
  with_battle_cx(state, WorldView{}, [&](CombatCx& cx) {
    note_to_party(cx, note::NoteHit{1, 50, Who::chara(2)}, 0);
  });
  EXPECT_EQ(state.party_ai.member_ais[2].thresholds, (std::array<std::int16_t, 2>{30, 40}));
}

void weapon_markers() {
  const desktop::QrsFile f = weapon_file();
  const std::optional<ModelMarker> grip = weapon_marker(&f, "MRK_grip");
  ASSERT_TRUE(grip);
  // The marker's own position comes back unchanged, with 1.0 as the fourth component so that it
  // can be multiplied by a matrix as a point.
  EXPECT_EQ(grip->position, (ps2f::Vec4{word(4), word(5), word(6), ps2f::kOne}));
  EXPECT_EQ(grip->rotation, ps2f::Vec4{}) << "no bit 0: no rotation";
  const std::optional<ModelMarker> tip = weapon_marker(&f, "MRK_tip");
  ASSERT_TRUE(tip);
  // The file gives angles in degrees and the marker gives radians: 90 becomes pi / 2. The
  // conversion rounds, hence a tolerance here and exact words for the position.
  EXPECT_NEAR(std::bit_cast<float>(tip->rotation.x), 1.5707963f, 1e-6f);
  EXPECT_FALSE(weapon_marker(&f, "MRK_none"));
  // A null file is accepted and gives the same empty result as an unknown name.
  EXPECT_FALSE(weapon_marker(nullptr, "MRK_tip"));
}

void node_matrices_fill_only_the_entries() {
  std::map<battle::Slot, MemberRecord> members;
  members.insert_or_assign(2, *MemberRecord::make(test::boss_model("b00"), "ANM_stand", 6, 0, {}, {}, {}));
  const std::map<battle::Slot, battle::FollowAi> follows;
  hit::HitSet hits = hit::HitSet::make(0, {});
  HitSetCell cell(&hits);
  BossPartCx host(std::nullopt, cell, members, follows);
  // Three names meet two result entries. The third name has nowhere to go, and a loop bounded by
  // the names would write past the end of out.
  const std::vector<std::string> names{"OBJ_none", "OBJ_hand", "OBJ_hip"};
  std::vector<battle::NodeResult> out(2);
  ASSERT_TRUE(host.node_matrices(2, "ANM_stand", 0, names, out));
  // A node the model lacks is reported in its own entry and the call still succeeds. A false
  // return is kept for a slot that has no record.
  EXPECT_EQ(out[0].found, 0u);
  EXPECT_EQ(out[1].found, 1u);
  EXPECT_EQ(out[1].matrix, ps2f::Mat4::identity()) << "no second matrix: the identity";
  EXPECT_EQ(out[1].position, host.node_position(2, "OBJ_hand"));
  EXPECT_FALSE(host.node_matrices(3, "ANM_stand", 0, names, out)) << "a slot without a record";
}

TEST(BossServices, EdgeCasesOfTheHostingServices) {
  struct Case {
    const char* name;
    std::function<void()> check;
  } kCases[] = {
      {"command_queued compares kind and fields", command_queued_cases},
      {"take_camera_state twice leaves selector 1 and no presets", camera_taken_twice},
      {"note_chat_event on kind 11 without a subject gives -2", chat_kind_11_unset},
      {"kind 27 raises a threshold of 10 to 30 and keeps 40", kind_27_raises_thresholds},
      {"weapon_marker without bit 0 turns by nothing", weapon_markers},
      {"node_matrices with more names than entries", node_matrices_fill_only_the_entries},
  };
  for (const Case& c : kCases) {
    // A failed ASSERT returns from the check function alone, so the later cases still run, and the
    // trace tells which one failed.
    SCOPED_TRACE(c.name);
    c.check();
  }
}

TEST(BossServicesDeathTest, AKind27NoteForASlotPastTheSceneStops) {
  CombatState state;
  state.scene.slots.resize(4);
  // Slots 0 to 3 exist, so 9 is out of range. The statement runs in a child process, which must
  // end with this message on its error output.
  EXPECT_DEATH(with_battle_cx(state, WorldView{},
                              [&](CombatCx& cx) { note_to_party(cx, note::NoteHit{1, 50, Who::chara(9)}, 0); }),
               "index out of bounds");
}

TEST(BossServices, NamedNodeMarkersCarryBothPlacementsThroughTheNode) {
  // The boss model with two markers added to its file.
  auto model = std::make_shared<chara::Prop>(*test::boss_model("b00"));
  // Copying the model still leaves it pointing at the fixture's file, so the file is copied too
  // before it is edited. Otherwise the added markers would show up in whatever else shares that
  // file.
  auto file = std::make_shared<desktop::QrsFile>(*model->file);
  const auto add = [&](const char* name, std::array<float, 3> at) {
    file->index.objects.push_back({});
    file->index.objects.back().name = name;
    // The key is the number of the object just appended, so the push must come first. With five
    // objects before it, the new one is number 5, which is size 6 minus 1.
    file->objects.dummies[static_cast<std::int32_t>(file->index.objects.size() - 1)] =
        qrs::DummyPoint{.position = at};
  };
  add("MRK_a", {0, 0, 0});
  add("MRK_b", {1, 0, 0});
  model->file = file;
  const MemberRecord record = *MemberRecord::make(model, "ANM_stand", 6, 0, {}, {}, {});
  const std::optional<ps2f::Mat4> hand = member_node_matrix(record, "OBJ_hand");
  ASSERT_TRUE(hand);
  const auto points = named_node_markers(record, "OBJ_hand", "MRK_a", "MRK_b");
  ASSERT_TRUE(points);
  // The point (0, 0, 0, 1) times the node's matrix leaves just the translation row, so the
  // comparison can be exact.
  EXPECT_EQ((*points)[0], hand->rows[3]) << "the origin lands on the node";
  // One missing marker, or a missing node, empties the whole result. There is no half-filled pair.
  EXPECT_FALSE(named_node_markers(record, "OBJ_hand", "MRK_a", "MRK_none"));
  EXPECT_FALSE(named_node_markers(record, "OBJ_none", "MRK_a", "MRK_b"));
}

}  // namespace boss_services_test
}  // namespace tovel::world
