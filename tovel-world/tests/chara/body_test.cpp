// Props and body drawing on files built in code, against a recording draw target and a
// recording lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "body_fixture.h"
#include "body_recording.h"
#include "tovel/world/area_objects.h"
#include "tovel/world/chara/body.h"

namespace tovel::chara {
namespace {

using ps2f::Mat4;
using test::QrsBuilder;

// Matrices, alphas and strengths are passed as the bits of floats, so expected values are
// converted the same way and compared exactly.
std::uint32_t fbits(float v) { return std::bit_cast<std::uint32_t>(v); }

using test::DrawnPart;
using test::RecordingLighting;
using test::RecordingTarget;

// The figure is kept beside its prop because the tests need its node ids and its file to state
// what they expect.
struct Dressed {
  test::Figure figure;
  Prop prop;
};

// The two flag words go to the figure's hip and hand. If the object is missing the test is marked
// failed and the prop stays empty, so later checks run on a prop without nodes.
Dressed dressed(std::uint16_t hip_flags = 0, std::uint16_t hand_flags = 0) {
  Dressed d{test::figure(hip_flags, hand_flags), {}};
  auto prop = prop_by_object_name(d.figure.file, "CMP_trall");
  EXPECT_TRUE(prop) << prop.error();
  if (prop) d.prop = std::move(*prop);
  return d;
}

TEST(Prop, TakesTheObjectsNodesAndNamesAMissingObject) {
  const Dressed d = dressed();
  EXPECT_EQ(d.prop.nodes, (std::vector<std::int32_t>{d.figure.hip, d.figure.hand}));
  EXPECT_TRUE(d.prop.attachments.empty());
  const auto missing = prop_by_object_name(d.figure.file, "CMP_none");
  ASSERT_FALSE(missing);
  // The error starts with the name of the file, here c00, and then names the object asked for.
  EXPECT_EQ(missing.error(), "c00: no object CMP_none");
}

// Objects 0 to 16 of the chain each alias the next one and 17 aliases itself. Starting at 0,
// sixteen steps reach 16 and the walk stops there, although 16 is itself an alias. Starting at 16,
// one step reaches 17, whose alias to itself ends the walk early.
TEST(Prop, FollowsAnAliasChainSixteenSteps) {
  QrsBuilder q;
  // Takes index 0, so the objects that tests look up by name start at 1.
  q.object("_");
  const std::int32_t body = q.object("CMP_trall");
  std::vector<std::int32_t> chain;
  for (int k = 0; k < 18; ++k) chain.push_back(q.object("OBJ_a" + std::to_string(k)));
  for (int k = 0; k < 17; ++k) test::alias_chunk(q, chain[std::size_t(k)], chain[std::size_t(k + 1)]);
  test::alias_chunk(q, chain[17], chain[17]);  // an alias to itself ends the walk
  test::clump_chunk(q, body, {chain[0], chain[16]});
  const auto prop = prop_by_object_name(test::parse_qrs(q), "CMP_trall");
  ASSERT_TRUE(prop);
  EXPECT_EQ(prop->nodes, (std::vector<std::int32_t>{chain[16], chain[17]}));
}

// A second model on the same node replaces the first instead of adding to it. The attachment keeps
// an index into the weapon file: after the placeholder at 0, MDL_a is 1 and MDL_b is 2.
TEST(Prop, AttachHangsOneModelPerNode) {
  Dressed d = dressed();
  const auto weapons = test::parse_qrs([] {
    QrsBuilder q;
    q.object("_");
    q.object("MDL_a");
    q.object("MDL_b");
    return q;
  }());
  EXPECT_TRUE(d.prop.attach(kRightHand, weapons, "MDL_a"));
  EXPECT_TRUE(d.prop.attach(kRightHand, weapons, "MDL_b"));
  ASSERT_EQ(d.prop.attachments.size(), 1u);
  EXPECT_EQ(d.prop.attachments[0].object, 2u);
  EXPECT_EQ(d.prop.attachments[0].node, std::uint32_t(d.figure.hand));
  // Taken after the successful attachments, so that it already includes the reference the prop
  // holds.
  const long uses = weapons.use_count();
  // MDL_a exists in the file, so this refusal comes from the node name; the next one has a good
  // node and a model name the file lacks.
  EXPECT_FALSE(d.prop.attach("OBJ_t0 tail", weapons, "MDL_a"));
  EXPECT_FALSE(d.prop.attach(kRightHand, weapons, "MDL_c"));
  EXPECT_EQ(weapons.use_count(), uses);  // the refused file is not kept
  EXPECT_EQ(d.prop.attachments.size(), 1u);
}

// The weapon class decides which model name is looked up and which hand it goes to. Class 0 takes
// the object ending in r, while classes 1, 2, 4 and 5 take the bare name, as w01 shows by holding
// both.
TEST(Prop, AttachHandsByWeaponClass) {
  const ArchiveRef archive = test::archive_of({{"w01.qrs", test::weapon_file("w01", {"", "r"})},
                                               {"w02.qrs", test::weapon_file("w02", {"r", "l"})},
                                               {"w03.qrs", test::weapon_file("w03", {"x"})}});
  ASSERT_TRUE(archive);
  // Only the right hand is a node of the figure, so a left-hand weapon hangs nowhere.
  struct Case {
    const char* name;
    const char* file;
    std::uint32_t weapon_class;
    // Tells whether the weapon file was loaded, not whether anything was hung: class 3 and the
    // file without a fitting object both report true with an empty list.
    bool loaded;
    std::vector<std::string> hung;
  } cases[] = {
      {"class 0: only the right-hand object", "w01", 0, true, {"MDL_w01r"}},
      {"class 0 with both hands", "w02", 0, true, {"MDL_w02r"}},
      {"class 1", "w01", 1, true, {"MDL_w01"}},
      {"class 2", "w01", 2, true, {"MDL_w01"}},
      {"class 3: the left hand", "w01", 3, true, {}},
      {"class 4", "w01", 4, true, {"MDL_w01"}},
      {"class 5", "w01", 5, true, {"MDL_w01"}},
      {"no MDL_ object of the name", "w03", 1, true, {}},
      {"no file", "w09", 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dressed d = dressed();
    EXPECT_EQ(attach_hands(d.prop, *archive, c.file, c.weapon_class), c.loaded);
    std::vector<std::string> hung;
    // The name is read through the attachment's own file, since its object number indexes that
    // file and not the body's.
    for (const PropAttachment& a : d.prop.attachments) hung.push_back(a.file->index.objects[a.object].name);
    EXPECT_EQ(hung, c.hung);
  }
}

// A missing file and a missing object both fail. For the object, the message is the one
// prop_by_object_name gives, with the weapon file's name in front.
TEST(Prop, LoadPropPassesTheLoadersError) {
  const ArchiveRef archive = test::archive_of({{"w01.qrs", test::weapon_file("w01", {""})}});
  ASSERT_TRUE(archive);
  EXPECT_TRUE(load_prop(*archive, "w01", "MDL_w01"));
  EXPECT_FALSE(load_prop(*archive, "c99", "CMP_trall"));
  const auto missing = load_prop(*archive, "w01", "CMP_trall");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "w01: no object CMP_trall");
}

// Holds together what a draw needs. The result of inputs() points back into the scene, so the
// scene must outlive it and must not be moved while it is in use.
struct Scene {
  Dressed body;
  ArchiveRef archive;
  Pose pose;
  LightSet lights;
  Mat4 root = Mat4::from_translation({fbits(10), fbits(20), 0, fbits(1)});
  BodyInputs inputs() const {
    BodyInputs in;
    in.prop = &body.prop;
    in.pose = &pose;
    in.root = root;
    in.view = Mat4::identity();
    in.lights = &lights;
    return in;
  }
};

// Builds the figure with a weapon of class 1, which hangs in the right hand. The shadowed variant
// uses another file, whose weapon also casts a shadow. The pose is dereferenced unchecked, so the
// figure has to contain ANM_pose.
Scene armed(std::uint16_t hip_flags = 0, std::uint16_t hand_flags = 0, bool shadowed = false) {
  const std::string weapon = shadowed ? "w05" : "w01";
  Scene s{dressed(hip_flags, hand_flags),
          test::archive_of({{weapon + ".qrs", shadowed ? test::shadowed_weapon_file(weapon) : test::weapon_file(weapon, {""})}}),
          {}, {}};
  EXPECT_TRUE(attach_hands(s.body.prop, *s.archive, weapon, 1));
  s.pose = *Pose::make(*s.body.figure.file, "ANM_pose");
  return s;
}

// The scene's body drawn unlit at that attachment alpha, its hand hidden when asked.
RecordingTarget drawn(Scene& s, std::uint32_t attachment_alpha, bool hide_hand) {
  // This changes the scene itself, which is why the callers build a new scene for each case.
  if (hide_hand) s.pose.hidden.push_back(std::uint32_t(s.body.figure.hand));
  RecordingTarget target;
  UnlitParts unlit;
  Tint tint;
  BodyInputs in = s.inputs();
  in.attachment_alpha = attachment_alpha;
  draw_body(target, unlit, in, tint);
  return target;
}

// The figure has two nodes and the draw gives two parts, but the second comes from w01: the weapon
// is drawn where the hand would have been, not in addition to it.
TEST(DrawBody, TheWeaponHangsAtTheHandInItsPlace) {
  const Scene s = armed();
  RecordingTarget target;
  UnlitParts unlit;
  Tint tint;
  draw_body(target, unlit, s.inputs(), tint);
  ASSERT_EQ(target.parts.size(), 2u);
  EXPECT_EQ(target.parts[0].file, "c00");
  EXPECT_EQ(target.parts[0].object, s.body.figure.hip);
  EXPECT_EQ(target.parts[1].file, "w01");
  // The matrices multiply from the root down: (10, 20, 0), then 100 along x for the hip, then 50
  // along y for the hand, which puts the weapon at (110, 70, 0).
  const Mat4 hip = Mat4::mul(s.root, Mat4::from_translation({fbits(100), 0, 0, fbits(1)}));
  EXPECT_EQ(target.parts[1].matrix, Mat4::mul(hip, Mat4::from_translation({0, fbits(50), 0, fbits(1)})));
}

// The attachment alpha affects only the node holding the weapon, so the hip from c00 is drawn in
// every case. Zero and negative values both suppress the weapon, and the bare hand does not come
// back in its place.
TEST(DrawBody, AttachmentAlphaAndHiddenNodes) {
  struct Case {
    const char* name;
    std::uint32_t attachment_alpha;
    bool hide_hand;
    std::vector<std::string> files;
  } cases[] = {
      {"shown", fbits(0.5f), false, {"c00", "w01"}},
      {"attachment alpha 0: the weapon and its hand draw nothing", 0, false, {"c00"}},
      {"a negative attachment alpha", fbits(-1.0f), false, {"c00"}},
      {"a hidden hand hides its weapon", fbits(1.0f), true, {"c00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = armed();
    const RecordingTarget target = drawn(s, c.attachment_alpha, c.hide_hand);
    std::vector<std::string> files;
    for (const DrawnPart& p : target.parts) files.push_back(p.file);
    EXPECT_EQ(files, c.files);
    // Only the first case draws a weapon, and its part must carry the attachment alpha of 0.5
    // unchanged.
    if (files.size() == 2) {
      EXPECT_EQ(target.parts[1].alpha, c.attachment_alpha);
    }
  }
}

// Hiding the hand removes the weapon's part but leaves its shadow, so the case with a hidden hand
// expects one part and one shadow. An attachment alpha of zero removes both.
TEST(DrawBody, TheWeaponsShadowFollowsTheAttachmentAlphaNotTheHiddenList) {
  struct Case {
    const char* name;
    std::uint32_t attachment_alpha;
    bool hide_hand;
    std::size_t parts, shadows;
  } cases[] = {
      {"shown", fbits(1.0f), false, 2, 1},
      {"a hidden hand still casts its weapon's shadow", fbits(1.0f), true, 1, 1},
      {"attachment alpha 0 casts none", 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = armed(0, 0, true);
    const RecordingTarget target = drawn(s, c.attachment_alpha, c.hide_hand);
    EXPECT_EQ(target.parts.size(), c.parts);
    // Stops the case on a wrong count, because the first shadow is read below.
    ASSERT_EQ(target.shadows.size(), c.shadows);
    if (c.shadows != 0) {
      // The shadow uses the same chain of root, hip and hand as the weapon's part, so it is
      // expected at the weapon's place even when the hand is hidden.
      const Mat4 hip = Mat4::mul(s.root, Mat4::from_translation({fbits(100), 0, 0, fbits(1)}));
      EXPECT_EQ(target.shadows[0], Mat4::mul(hip, Mat4::from_translation({0, fbits(50), 0, fbits(1)})));
    }
  }
}

TEST(DrawBody, LitAndSkinnedPartsTakeLightingAndTheWholePalette) {
  // The hip is lit (flag 1) and skinned (flag 4) with no skin group of its own.
  Scene s = armed(0x1 | 0x4, 0);
  RecordingTarget target;
  RecordingLighting lighting;
  Tint tint;
  BodyInputs in = s.inputs();
  // Three values stand for the body's inputs; the lit hip must receive all of them and the unlit
  // weapon none.
  const std::vector<std::uint64_t> values{1, 2, 3};
  in.values = values;
  in.alpha = fbits(0.5f);
  draw_body(target, lighting, in, tint);
  ASSERT_EQ(target.parts.size(), 2u);
  EXPECT_TRUE(target.parts[0].lit);
  // With no skin group to pick matrices, the part gets the matrix of each of the figure's two
  // nodes.
  EXPECT_EQ(target.parts[0].palette, 2u);
  EXPECT_EQ(target.parts[0].alpha, fbits(0.5f));
  EXPECT_EQ(target.parts[0].values, 3u);
  EXPECT_FALSE(target.parts[1].lit);
  EXPECT_EQ(target.parts[1].values, 0u);
  // Lighting is asked for once, for the lit hip alone, and with the matrix that the hip is drawn
  // with.
  ASSERT_EQ(lighting.calls.size(), 1u);
  EXPECT_EQ(lighting.calls[0], target.parts[0].matrix);
}

// The tint is passed in and changed by the draw: kind 0 turns into 2, the area fog, while kind 1
// is left as it was. The part must be drawn with the kind after that change.
TEST(DrawBody, TheAreaFogFillsOnlyAnEmptyTint) {
  Scene s = armed();
  s.lights.fog_switch = 1;
  // The first two numbers are the distances the fog runs between, and the next two are percentages
  // that the formula below takes from 100.
  s.lights.fog = {100.0f, 1100.0f, 10.0f, 60.0f, {1, 2, 3}};
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::uint8_t after;
  } cases[] = {{"none becomes fog", 0, 2}, {"the character's own stays", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    UnlitParts unlit;
    Tint tint;
    tint.kind = c.kind;
    draw_body(target, unlit, s.inputs(), tint);
    EXPECT_EQ(tint.kind, c.after);
    ASSERT_FALSE(target.parts.empty());
    EXPECT_EQ(target.parts[0].tint, c.after);
  }
  // The same formula in single precision.
  const float sn = (100.0f - 10.0f) * 2.55f, sf = (100.0f - 60.0f) * 2.55f;
  const Tint fog = fog_tint(s.lights);
  EXPECT_EQ(fog.slope, (sf - sn) / (1100.0f - 100.0f));
  EXPECT_EQ(fog.intercept, sn - 100.0f * (sf - sn) / (1100.0f - 100.0f));
  EXPECT_EQ(fog.near, sn);
  EXPECT_EQ(fog.far, sf);
  EXPECT_EQ(fog.colour, (std::array<std::uint8_t, 3>{1, 2, 3}));
}

// A strength of 1 gives level 128 and 0.5 gives 64. The level is recorded with the part while it
// is drawn, and the target must be back at 128 afterwards, so that one body's strength does not
// reach the next draw.
TEST(DrawBody, TheShadowStrengthSetsTheLevelAroundTheDraw) {
  struct Case {
    float strength;
    std::uint8_t during;
  } cases[] = {{1.0f, 128}, {0.5f, 64}, {0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    const Scene s = armed();
    RecordingTarget target;
    UnlitParts unlit;
    Tint tint;
    draw_body_with_shadow(target, unlit, fbits(c.strength), fbits(2.0f), s.inputs(), tint);
    ASSERT_FALSE(target.parts.empty());
    EXPECT_EQ(target.parts[0].shadow_level, c.during);
    EXPECT_EQ(target.shadow_level, 128);
    // The 2.0 passed in arrives at the target as 6.0, whatever the strength.
    EXPECT_EQ(target.shadow_value, fbits(6.0f));
  }
}

// Each posed node gets a pair: whether it holds the model, and the index of the attachment for its
// object. Nodes without an attachment get 1, the number of attachments. The hand is posed at 0 and
// 2, and only 2, the last, holds the model.
TEST(AttachmentSlots, AModelHangsAtTheLastPosedNodeOfItsHand) {
  Dressed d = dressed();
  const auto weapons = test::parse_qrs([] {
    QrsBuilder q;
    q.object("_");
    q.object("MDL_a");
    return q;
  }());
  ASSERT_TRUE(d.prop.attach(kRightHand, weapons, "MDL_a"));
  const std::int32_t hand = d.figure.hand, hip = d.figure.hip;
  const std::vector<PosedNode> nodes{{Mat4::identity(), 1, hand}, {Mat4::identity(), 2, hip},
                                     {Mat4::identity(), 3, hand}, {Mat4::identity(), 4, 77}};
  using Slot = std::pair<bool, std::size_t>;
  EXPECT_EQ(attachment_slots(nodes, d.prop), (std::vector<Slot>{{false, 0}, {false, 1}, {true, 0}, {false, 1}}));
  // A hand object that is not part of the body holds nothing.
  d.prop.nodes = {hip};
  // The hand's nodes still find attachment 0, but the flag at index 2 drops to false because the
  // hand is no longer among the prop's nodes.
  EXPECT_EQ(attachment_slots(nodes, d.prop), (std::vector<Slot>{{false, 0}, {false, 1}, {false, 0}, {false, 1}}));
}

}  // namespace
}  // namespace tovel::chara

namespace tovel::chara {
namespace {

// The clip drives four objects, and each gives one entry. For n, the chunk below leads to key t
// with s, which its alias turns into s2. For m, the alias target u becomes the key. k gives its
// own mesh, and j, with no chunk at all, maps to 0.
TEST(ClipObjectMap, MapsEachDrivenObjectOnce) {
  QrsBuilder q("cm");
  q.object("_");
  const std::int32_t clip = q.object("ANM_c");
  const std::int32_t n = q.object("OBJ_n"), t = q.object("OBJ_t"), s = q.object("OBJ_s"), s2 = q.object("OBJ_s2");
  const std::int32_t m = q.object("OBJ_m"), k = q.object("OBJ_k"), j = q.object("OBJ_j"), u = q.object("OBJ_u");
  // The order of the words matters: the driven object first, then the one drawn, then the one that
  // becomes the key.
  q.chunk(0x0A00, test::words({std::uint32_t(n), std::uint32_t(s), std::uint32_t(t)}));
  test::alias_chunk(q, s, s2);
  test::alias_chunk(q, m, u);  // no second id: drawn as 0
  const std::int32_t mesh = test::square_model(q, "MSH_k");
  test::object_chunk(q, k, 0, mesh);
  test::AnimBuilder a(clip, 2);
  a.frame(0);
  for (const std::int32_t id : {n, m, k, j}) test::at(a, id, {0, 0, 0});
  q.anim(a);
  Prop prop;
  prop.file = test::parse_qrs(q, "cm");
  const Pose pose = *Pose::make(*prop.file, "ANM_c");
  const auto map = clip_object_map(prop, pose);
  EXPECT_EQ(map, (std::unordered_map<std::int32_t, std::int32_t>{{t, s2}, {u, 0}, {k, mesh}, {j, 0}}));
}

// The parts are listed by model id and not in the order of the whole's objects. The silhouette on
// b is left out, and an unknown name gives an empty list, not an error.
TEST(ObjectPartIds, ListsTheDrawnPartsAscending) {
  QrsBuilder q("op");
  q.object("_");
  const std::int32_t whole = q.object("CMP_x");
  const std::int32_t a = q.object("OBJ_a"), b = q.object("OBJ_b"), c = q.object("OBJ_c");
  test::QrsModelPart solid;
  // Four corners and four faces make a closed solid for the silhouette.
  solid.positions = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
  solid.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  const std::int32_t silhouette = q.model({"SHD_b", 4096.0f, 0x8, 0, 0, {solid}});
  // Built before the mesh of a, so that the order of the ids differs from the order a, b, c in the
  // clump.
  const std::int32_t late = test::square_model(q, "MSH_c");
  const std::int32_t early = test::square_model(q, "MSH_a");
  test::object_chunk(q, c, 0, late);
  test::object_chunk(q, a, 0, early);
  test::object_chunk(q, b, 0, silhouette);  // not drawn
  test::clump_chunk(q, whole, {a, b, c});
  const auto file = test::parse_qrs(q, "op");
  // Sorting the two ids here keeps the expectation independent of how the builder numbers its
  // models.
  const std::vector<std::uint32_t> want{std::uint32_t(std::min(early, late)), std::uint32_t(std::max(early, late))};
  EXPECT_EQ(object_part_ids(*file, "CMP_x"), want);
  EXPECT_TRUE(object_part_ids(*file, "CMP_none").empty());
  EXPECT_TRUE(object_part_ids(*file, "OBJ_a").empty());  // no object entry
}

}  // namespace
}  // namespace tovel::chara

namespace tovel::chara {
namespace {

// Clips are bound in the order given and a repeated name is bound again, so two names give two
// poses on clip 0. One missing clip fails the whole call, and the error names that clip or the
// object number.
TEST(ObjectBody, BindsEachClipOrNamesWhatIsMissing) {
  const test::Figure f = test::figure();
  const std::vector<std::string> clips{"ANM_pose", "ANM_pose"};
  const auto body = object_body(f.file, f.body, clips, 3);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(body->prop.nodes, (std::vector<std::int32_t>{f.hip, f.hand}));
  ASSERT_EQ(body->poses.size(), 2u);
  EXPECT_EQ(body->poses[1].clip, 0u);
  EXPECT_EQ(body->sqrt_sel, 3);
  const std::vector<std::string> missing{"ANM_pose", "ANM_run"};
  EXPECT_EQ(object_body(f.file, f.body, missing, 0).error(), "c00: no clip ANM_run");
  // Numbers past the end and below zero are both refused with the same wording.
  EXPECT_EQ(object_body(f.file, 99, clips, 0).error(), "c00: no object 99");
  EXPECT_EQ(object_body(f.file, -1, clips, 0).error(), "c00: no object -1");
  // The world's object services hand the same body out shared.
  const auto services = world::make_object_services();
  const auto shared = services->object_body(f.file, f.body, clips, 1);
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ((*shared)->poses.size(), 2u);
}

TEST(ObjectBody, MarkerWordsComeFromTheObjectsMarkerChunk) {
  QrsBuilder q("mk");
  q.object("_");
  const std::int32_t smoke = q.object("EFF_srzsmo1");
  const std::int32_t other = q.object("EFF_other");
  q.object("EFF_none");
  // Marker chunks: owner id at +8, the word at +22.
  q.chunk(0x0E00, test::words({std::uint32_t(other), 0, 0, 0x00050000u}));
  q.chunk(0x0E00, test::words({std::uint32_t(smoke), 0, 0, 0x00070000u}));
  q.chunk(0x0E00, test::words({std::uint32_t(smoke), 0, 0, 0x00090000u}));
  const auto file = test::parse_qrs(q, "mk");
  const auto services = world::make_object_services();
  // The first chunk belongs to another object and is passed over. Of the two that belong to this
  // one the earlier wins, so the answer is 7 and not 9.
  EXPECT_EQ(services->dummy_chunk_word(file, "EFF_srzsmo1"), std::optional<std::uint16_t>(7));
  // An object without a marker chunk and a name that is not in the file give the same empty
  // answer.
  EXPECT_EQ(services->dummy_chunk_word(file, "EFF_none"), std::nullopt);
  EXPECT_EQ(services->dummy_chunk_word(file, "EFF_missing"), std::nullopt);
}

}  // namespace
}  // namespace tovel::chara
