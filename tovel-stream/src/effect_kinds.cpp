// The 34 kinds of scene special: their keys, their set-ups (fog, exempt objects, second
// models, view rectangles, copies of tables), the cue tables of the kinds that run on
// their base alone, and the step that hands each kind its frame.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "special_rules.h"
#include "tovel/data/ps2f.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"
#include "tovel/stream/gleamrot.h"
#include "tovel/stream/opening.h"

namespace tovel::stream {

SceneSpecial::SceneSpecial() = default;
SceneSpecial::SceneSpecial(SceneSpecial&&) noexcept = default;
SceneSpecial& SceneSpecial::operator=(SceneSpecial&&) noexcept = default;
SceneSpecial::~SceneSpecial() = default;

namespace rules {
namespace {

using enum Op;
constexpr ToEnd kOne = ToEnd::One, kLast = ToEnd::Last;
constexpr std::uint32_t kWhite = 0x80FFFFFF, kClear = 0x00FFFFFF, kBlack = 0x80000000;

constexpr Rule kWhiteNow = fade(7, 7, 1, kClear, kWhite), kWhiteGone = fade(8, 8, 1, kWhite, kClear);

constexpr Rule k0001[] = {wash(5, 5, 1.015f, 0x58808080), wash(6, 6, 1.015f, 0x50808080),
                          wash(15, 15, 1.015f, 0x60808080), op(11, 11, Noise), op(12, 12, NoiseOff),
                          white_to_end(999, kOne)};
constexpr Rule k0090[] = {wash(5, 5, 1.001f, 0x6C808080), wash(15, 15, 1.001f, 0x6C808080), op(6, 6, WashFade),
                          op(16, 16, WashFade)};
constexpr Rule k0110[] = {wash(5, 5, 1.015f, 0x40808080, 10, 15, 0x4444), wash(15, 15, 1.04f, 0x60808080, 44, 32, 0x3300),
                          wash(25, 25, 1.02f, 0x40808080), op(16, 16, WashFade)};
constexpr Rule k0110d[] = {kNoise, kNoiseOff, op(3, 3, NegativeOn), op(3, 3, FogOff), kNegativeOff, op(6, 6, WashFade)};
constexpr Rule k0120[] = {wash(5, 5, 1.04f, 0x66808080, 24, 32, 0x3300),
                          {12, 12, Far, bits(500.0f)},
                          op(12, 12, NoiseOff),
                          fade(800, 800, 10, kWhite, kClear),
                          fade(899, 899, 1, kBlack, kBlack),
                          fade(999, 999, 9, kClear, kWhite),
                          op(610, 614, TurnFirst),
                          wash(610, 614, 1.02f, 0x60808080, 2, 10, 0x9999),
                          op(601, 603, TurnSecond)};
constexpr Rule k0120d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.03f, 0x30808080),
                           op(6, 6, WashOff)};
constexpr Rule kBlackLast[] = {black_to_end(899, kLast)};
constexpr Rule k0150[] = {value(500, 160.0f), black_to_end(899, kLast)};
constexpr Rule k0240[] = {op(610, 611, TurnFirst), op(600, 605, TurnFirst), black_to_end(899, kLast)};
constexpr Rule kTurned = {910, 910, Wash, bits(1.0f), 0x50808080, 0, 0, 0, 0, bits(0.0069813f)};
constexpr Rule k0250[] = {wash(5, 5, 1.015f, 0x50808080, 0, 15, 0x5555),
                          wash(15, 15, 1.03f, 0x40808080, 0, 15, 0x4444),
                          wash(25, 25, 1.015f, 0x40808080),
                          op(601, 601, TurnFixed),
                          fade(900, 900, 10, kWhite, kClear),
                          kTurned,
                          fade(910, 910, 10, kWhite, kClear),
                          {920, 920, Wash, kTurned.a, kTurned.b, 0, 0, 0, 0, kTurned.angle},
                          fade(920, 920, 10, kWhite, kClear),
                          {930, 930, Wash, kTurned.a, kTurned.b, 0, 0, 0, 0, kTurned.angle},
                          fade(930, 930, 10, kWhite, kClear),
                          op(940, 940, WashOff),
                          fade(940, 940, 10, kWhite, kClear),
                          white_to_end(989, kLast)};
constexpr Rule k0250d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, op(6, 6, WashFade)};
constexpr Rule k0300[] = {wash(55, 55, 1.125f, 0x48808080), wash(75, 75, 1.015f, 0x40808080), white_to_end(999, kOne)};
constexpr Rule k0300d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                           op(6, 6, WashOff), kWhiteNow, kWhiteGone};
constexpr Rule k0301[] = {op(601, 601, TurnFixed), black_to_end(899, kLast)};
constexpr Rule k0305[] = {wash(5, 5, 1.001f, 0x40808080, 0, 20, 0x3333), op(6, 6, WashFade), value(500, 160.0f),
                          black_to_end(899, kLast)};
constexpr Rule k0570[] = {wash(15, 15, 1.001f, 0x61808080), wash(25, 25, 1.001f, 0x61808080, 0, 64, 0x1840),
                          wash(45, 45, 1.015f, 0x40808080), wash(55, 55, 1.015f, 0x40808080, 0, 32, 0x2000),
                          value(500, 160.0f), white_to_end(999, kLast)};
constexpr Rule kFadeDigits[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                                op(6, 6, WashFade), kWhiteNow, kWhiteGone};
constexpr Rule k0610[] = {wash(5, 5, 1.01f, 0x40808080, 0, 10, 0x6666), op(6, 6, WashFade), value(500, 160.0f),
                          value(510, 210.0f), fade(800, 800, 20, 0, kBlack), black_to_end(889, kLast),
                          fade(899, 899, 30, 0, kBlack)};
constexpr Rule k8000[] = {wash(55, 55, 1.125f, 0x48808080), white_to_end(999, kLast)};
constexpr Rule kWhiteLast[] = {white_to_end(999, kLast)};
constexpr Rule k9104[] = {fade(910, 910, 12, kWhite, kClear), fade(989, 989, 4, kClear, kWhite),
                          white_to_end(999, kLast)};
constexpr Rule k9104d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.01f, 0x50808080, 0, 15, 0x5555),
                           op(6, 6, WashFade), kWhiteNow, kWhiteGone};
constexpr Rule k9101d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.0f, 0x48808080, 0, 60, 0x1333),
                           op(6, 6, WashFade), kWhiteNow, kWhiteGone};
constexpr Rule k7100d[] = {kNoise, kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                           op(6, 6, WashOff)};
constexpr Rule k8800d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.005f, 0x60808080),
                           op(6, 6, WashOff), kWhiteNow, kWhiteGone};
constexpr Rule kBlackOne[] = {black_to_end(899, kOne)};
constexpr Rule k0932d[] = {kNoise, kNoiseOff, wash(5, 5, 1.02f, 0x48808080), op(6, 6, WashOff)};
constexpr Rule k9204[] = {op(1, 1, Noise),      op(2, 2, NoiseOff), op(3, 3, NegativeOn), op(4, 4, NegativeOff),
                          wash(5, 5, 1.01f, 0x58808080, 0, 60, 0x1777), op(6, 6, WashFade)};
constexpr Rule k8000d[] = {kNoise,     kNoiseOff, kNegativeOn, kNegativeOff, wash(5, 5, 1.015f, 0x50808080),
                           op(6, 6, WashOff), kWhiteNow, kWhiteGone};

// By kind; the boxed kinds (19, 20, 21, 28, 31) and volume 2's own have none here.
const std::array<KindRules, 34> kKindRules{{
    {k0001, {}},   {k0090, {}},     {k0110, k0110d}, {k0120, k0120d}, {kBlackLast, {}}, {k0150, {}},
    {k0240, {}},   {k0250, k0250d}, {k0300, k0300d}, {k0301, {}},     {k0305, {}},      {kBlackLast, {}},
    {k0570, kFadeDigits}, {k0610, {}}, {k8000, k8000d}, {k9104, k9104d}, {kWhiteLast, k9101d}, {{}, k7100d},
    {kWhiteLast, k8800d}, {}, {}, {}, {kBlackOne, {}}, {kBlackOne, {}}, {}, {}, {}, {kBlackOne, k0932d}, {}, {},
    {}, {}, {}, {k9204, {}},
}};

void turn_mark(SceneSpecial& s, std::uint64_t& cursor, std::int32_t object) {
  const Rotation r = cursor < s.rotations.size() ? s.rotations[std::size_t(cursor)] : Rotation{};
  s.turn_marks.push_back({object, {radians(r[0]), radians(r[1]), radians(r[2])}});
  ++cursor;
}

void run(SceneSpecial& s, const Rule& r, const StreamCue& cue, std::uint32_t frame, std::uint32_t last,
         std::uint64_t& random) {
  SpecialBase& b = s.base;
  switch (r.op) {
    case Wash:
      b.set_wash(r.a, r.b, r.hold, r.frames, r.step);
      b.wash.angle = r.angle;
      break;
    case WashFade: b.wash_fade(); break;
    case WashOff: b.wash_off(); break;
    case Fade: b.screen_fade(r.a, r.b, r.c); break;
    case BlackToEnd: b.screen_fade(frames_to_end(frame, last, r.a ? kLast : kOne), 0, kBlack); break;
    case WhiteToEnd: b.screen_fade(frames_to_end(frame, last, r.a ? kLast : kOne), kClear, kWhite); break;
    case Noise: b.start_noise(random); break;
    case NoiseOff: b.noise_on = false; break;
    case NegativeOn: b.negative = true; break;
    case NegativeOff: b.negative = false; break;
    case Value: s.value_marks.push_back({cue.value, r.a}); break;
    case TurnFirst: turn_mark(s, s.cursor, cue.value); break;
    case TurnSecond: turn_mark(s, s.cursor2, cue.value); break;
    case TurnFixed:
      s.turn_marks.push_back({cue.value, {radians(s.rotation[0]), radians(s.rotation[1]), radians(s.rotation[2])}});
      break;
    case Far:
      s.far_on = true;
      s.far_value = r.a;
      break;
    case FogOff: s.flag = true; break;
    case Nothing: break;
  }
}

}  // namespace

SpecialDraw step_with(SceneSpecial& s, const KindRules& kind, std::span<const StreamCue> cues, std::uint32_t frame,
                      std::uint32_t last, bool held, std::uint64_t& random) {
  for (const auto& cue : cues_in_order(cues)) apply(s, kind, cue, frame, last, random);
  return s.base.step(held, random);
}

void apply(SceneSpecial& s, const KindRules& kind, const StreamCue& cue, std::uint32_t frame, std::uint32_t last,
           std::uint64_t& random) {
  const auto code = std::uint32_t(cue.code);
  bool named = false;
  for (const Rule& r : kind.codes) {
    if (code < r.lo || code > r.hi) continue;
    named = true;
    run(s, r, cue, frame, last, random);
  }
  if (named) return;
  for (const Rule& r : kind.digits)
    if (r.lo == code % 10) run(s, r, cue, frame, last, random);
}

}  // namespace rules

namespace {

constexpr std::uint32_t fbits_k(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr SceneFog fog_of(float slope, float offset, float low, float high, std::array<std::uint8_t, 3> colour) {
  return {true, fbits_k(slope), fbits_k(offset), fbits_k(low), fbits_k(high), colour};
}

constexpr SceneFog kFog0001 = fog_of(-0.0204f, 408.0f, 0.0f, 255.0f, {0, 0, 0});
constexpr SceneFog kFog0090 = fog_of(-0.0375f, 262.5f, 0.0f, 255.0f, {0, 30, 20});
constexpr SceneFog kFog0150 = fog_of(-0.033346f, 288.346f, 38.25f, 255.0f, {112, 72, 20});
constexpr SceneFog kFog9104 = fog_of(-0.017f, 280.5f, 76.5f, 255.0f, {30, 30, 30});
constexpr SceneFog kFog0581 = fog_of(-0.01275f, 637.5f, 0.0f, 255.0f, {0, 0, 0});
constexpr SceneFog kFog0770 = fog_of(-0.031875f, 255.0f, 127.5f, 255.0f, {0, 80, 140});
constexpr SceneFog kFog0880 = fog_of(-0.03825f, 255.0f, 102.0f, 255.0f, {90, 20, 120});
constexpr SceneFog kFog0932 = fog_of(-0.040263f, 263.05f, 102.0f, 255.0f, {10, 20, 25});

constexpr std::string_view kExempt0001[] = {"OBJ_se1_6bac1", "OBJ_se1_6clo1_1", "OBJ_se1_6clo1_2", "OBJ_se1_6moo1"};
constexpr std::string_view kExempt0150[] = {"OBJ_sfp7bac2"};
constexpr std::string_view kExempt0581[] = {"EXT_se1_6bac1", "EXT_se1_6clo1_1", "EXT_se1_6clo1_2"};

constexpr desktop::ScreenRect kView0130{0, 48, 512, 288, 256, 192, 0.75f, 0.75f};
constexpr desktop::ScreenRect kView9104{0, 30, 512, 324, 256, 162, 1.0f, 0.84375f};

void set_view(StreamScene& scene, const desktop::ScreenRect& r) {
  scene.view_rect = {fbits_k(r.x),       fbits_k(r.y),       fbits_k(r.width),   fbits_k(r.height),
                     fbits_k(r.pivot_x), fbits_k(r.pivot_y), fbits_k(r.scale_x), fbits_k(r.scale_y)};
}

// Set-ups, after the row's fog, exempt objects and view are in the scene.

void set_up_plain(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
}

void set_up_view(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random);

// "str0001": the wash at the layer of "LYR_jm" and the floor drawn as a second model.
void set_up_0001(SceneSpecial& s, LoadedFiles files, StreamScene& scene, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.base.wash_on = false;
  if (const auto [found, id] = find_scene_object(files, scene.file_index, "LYR_jm"); found) {
    const StreamFile& f = files[std::size_t(scene.file_index)];
    if (f.slot_table) {
      if (const auto slot = f.slot_table->class0.find(id); slot != f.slot_table->class0.end()) {
        s.base.wash_on = true;
        s.base.wash_layer = std::int16_t(slot->second);
      }
    }
  }
  if (const auto [found, id] = find_scene_object(files, scene.file_index, "OBJ_se1_6flo1"); found) {
    if (const auto at = scene.id_to_index.find(id); at != scene.id_to_index.end() && scene.objects[at->second].model)
      scene.second_models.insert(*scene.objects[at->second].model);
  }
  s.base.set_wash(fbits_k(1.015f), 0x58808080);
  s.base.screen_fade(30, 0x80000000, 0x00000000);
}

void set_up_0120(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.rotations = t.hit_rot_0120a;
}
void set_up_0240(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.rotations = t.hit_rot_0240;
}
void set_up_0250(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.rotation = t.hit_rot_0250;
}
void set_up_0301(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.rotation = t.hit_rot_0301;
}
void set_up_0770(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.base.two_bands(fbits_k(310.0f), fbits_k(2.0f), 0x40808080);
}
void set_up_0780(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.base.two_bands(fbits_k(1000.0f), fbits_k(3.0f), 0x40808080);
}
// "str0820", "str0821": white already running.
void set_up_white(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.base.screen_fade(1, 0x80FFFFFF, 0x80FFFFFF);
}
void set_up_0880(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.rotations = t.hit_rot_0880;
}
// "str1041": black already running.
void set_up_black(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.base.screen_fade(1, 0x80000000, 0x80000000);
}
void set_up_ending_first(SceneSpecial& s, LoadedFiles files, StreamScene& scene, const SpecialTables& t,
                         std::uint64_t& random) {
  s.ending = std::make_unique<EndingSpecial>(EndingSpecial::new_first(t, {files, &scene}, random));
  s.far_request = fbits_k(2000.0f);
}
void set_up_ending_second(SceneSpecial& s, LoadedFiles files, StreamScene& scene, const SpecialTables& t,
                          std::uint64_t& random) {
  s.ending = std::make_unique<EndingSpecial>(EndingSpecial::new_second(t, {files, &scene}, random));
  s.far_request = fbits_k(3000.0f);
}
void set_up_opening(SceneSpecial& s, LoadedFiles files, StreamScene& scene, const SpecialTables& t,
                    std::uint64_t& random) {
  s.opening = std::make_unique<OpeningSpecial>(OpeningSpecial::make(t, {files, &scene}, random));
}
void set_up_captions(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.captions = std::make_unique<Str1040Special>(Str1040Special::make(t, random));
}
void set_up_parts(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.parts = std::make_unique<Str1070Special>(Str1070Special::make(t, random));
}

// Steps.

SpecialDraw step_rules(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues, std::uint32_t frame,
                       std::uint32_t last, bool held, std::uint64_t& random) {
  return rules::step_with(s, rules::kKindRules[s.kind], cues, frame, last, held, random);
}
SpecialDraw step_0570(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                      std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  if (frame == 1470) s.base.fade.active = false;
  if (frame == 1455) s.base.screen_fade(10, 0x80FFFFFF, 0x00FFFFFF);
  return step_rules(s, q, cues, frame, last, held, random);
}
SpecialDraw step_0780(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                      std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  if (frame == 287 || frame == 2540) s.base.two_bands(fbits_k(310.0f), fbits_k(2.0f), 0x40808080);
  if (frame == 2469) s.base.two_bands(fbits_k(800.0f), fbits_k(2.0f), 0x40808080);
  return step_rules(s, q, cues, frame, last, held, random);
}
SpecialDraw step_0932(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                      std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  if (frame == 1700) s.flag = true;
  return step_rules(s, q, cues, frame, last, held, random);
}
SpecialDraw step_ending_first(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                              std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return s.ending->step_first(frame, cues, last, held, q, random);
}
SpecialDraw step_ending_second(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                               std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return s.ending->step_second(frame, cues, last, held, q, random);
}
SpecialDraw step_opening(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                         std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return s.opening->step(frame, cues, last, held, q, random);
}
SpecialDraw step_captions(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues,
                          std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return s.captions->step(frame, cues, last, held, random);
}
SpecialDraw step_parts(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues,
                       std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return s.parts->step(frame, cues, last, held, random);
}
SpecialDraw step_gleam(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues,
                       std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  rules::gleamrot_frame(s, frame);
  return rules::step_with(s, *rules::gleamrot_rules(s.kind), cues, frame, last, held, random);
}

using Kind = SpecialKind;
constexpr std::optional<desktop::ScreenRect> kNoView;
constexpr std::span<const std::string_view> kNone;

}  // namespace

const std::array<SpecialKind, 34> special_kinds{{
    {{"str0001"}, kFog0001, kExempt0001, kNoView, set_up_0001, step_rules},
    {{"str0090"}, kFog0090, kNone, kNoView, set_up_plain, step_rules},
    {{"str0110"}, kFog0090, kNone, kNoView, set_up_plain, step_rules},
    {{"str0120"}, std::nullopt, kNone, kNoView, set_up_0120, step_rules},
    {{"str0130"}, std::nullopt, kNone, kView0130, set_up_view, step_rules},
    {{"str0150"}, kFog0150, kExempt0150, kNoView, set_up_plain, step_rules},
    {{"str0240"}, std::nullopt, kNone, kNoView, set_up_0240, step_rules},
    {{"str0250"}, std::nullopt, kNone, kNoView, set_up_0250, step_rules},
    {{"str0300"}, std::nullopt, kNone, kNoView, set_up_plain, step_rules},
    {{"str0301"}, std::nullopt, kNone, kNoView, set_up_0301, step_rules},
    {{"str0305"}, std::nullopt, kNone, kNoView, set_up_plain, step_rules},
    {{"str0350"}, kFog0150, kExempt0150, kNoView, set_up_plain, step_rules},
    {{"str0570"}, std::nullopt, kNone, kNoView, set_up_plain, step_0570},
    {{"str0610"}, kFog0150, kExempt0150, kNoView, set_up_plain, step_rules},
    {{"str8000", "str9102"}, std::nullopt, kNone, kNoView, set_up_plain, step_rules},
    {{"str9104"}, kFog9104, kNone, kView9104, set_up_view, step_rules},
    {{"str9101", "str9201", "str9301"}, std::nullopt, kNone, kNoView, set_up_plain, step_rules},
    {{"str7100"}, std::nullopt, kNone, kNoView, set_up_plain, step_rules},
    {{"str8800"}, std::nullopt, kNone, kNoView, set_up_plain, step_rules},
    {{"str0580"}, std::nullopt, kNone, kNoView, set_up_ending_first, step_ending_first},
    {{"str0581"}, kFog0581, kExempt0581, kNoView, set_up_ending_second, step_ending_second},
    {{"str0710"}, std::nullopt, kNone, kNoView, set_up_opening, step_opening},
    {{"str0770"}, kFog0770, kNone, kNoView, set_up_0770, step_rules},
    {{"str0780"}, kFog0770, kNone, kNoView, set_up_0780, step_0780},
    {{"str0820"}, std::nullopt, kNone, kNoView, set_up_white, step_gleam},
    {{"str0821"}, std::nullopt, kNone, kNoView, set_up_white, step_gleam},
    {{"str0880", "str0885"}, kFog0880, kNone, kNoView, set_up_0880, step_gleam},
    {{"str0932"}, kFog0932, kNone, kNoView, set_up_plain, step_0932},
    {{"str1040"}, std::nullopt, kNone, kNoView, set_up_captions, step_captions},
    {{"str1041"}, std::nullopt, kNone, kNoView, set_up_black, step_gleam},
    {{"str1050"}, std::nullopt, kNone, kNoView, set_up_plain, step_gleam},
    {{"str1070"}, std::nullopt, kNone, kNoView, set_up_parts, step_parts},
    {{"str1090"}, std::nullopt, kNone, kNoView, set_up_plain, step_gleam},
    {{"str9204", "str9205", "str9206"}, kFog9104, kNone, kView9104, set_up_view, step_rules},
}};

namespace {

// The base over the row's view, which the scene draws through too.
void set_up_view(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random, *special_kinds[s.kind].view);
}

}  // namespace

std::optional<std::uint8_t> special_kind_of(std::string_view key) {
  if (key.size() != 7) return std::nullopt;
  for (std::size_t k = 0; k < special_kinds.size(); ++k)
    for (const auto name : special_kinds[k].keys)
      if (!name.empty() && name == key) return std::uint8_t(k);
  return std::nullopt;
}

std::optional<SceneSpecial> SceneSpecial::create(ByteView name, LoadedFiles files, StreamScene& scene,
                                                 const SpecialTables& tables, std::uint64_t& random) {
  const auto kind = special_kind_of(special_key(name));
  if (!kind) return std::nullopt;
  const SpecialKind& row = special_kinds[*kind];
  SceneSpecial s;
  s.kind = *kind;
  // The fog first, then the exempt names looked up; the view for the scene and the base.
  if (row.fog) set_scene_fog(files, scene, *row.fog, row.exempt);
  if (row.view) set_view(scene, *row.view);
  row.set_up(s, files, scene, tables, random);
  return s;
}

SpecialDraw SceneSpecial::step(const SceneObjectQueries& q, std::span<const StreamCue> cues, std::uint32_t frame,
                               std::uint32_t last, bool held, std::uint64_t& random) {
  return special_kinds[kind].step(*this, q, cues, frame, last, held, random);
}

}  // namespace tovel::stream
