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

const std::array<SpecialKind, 34> special_kinds{{
    {{"str0001"}}, {{"str0090"}}, {{"str0110"}}, {{"str0120"}}, {{"str0130"}}, {{"str0150"}},
    {{"str0240"}}, {{"str0250"}}, {{"str0300"}}, {{"str0301"}}, {{"str0305"}}, {{"str0350"}},
    {{"str0570"}}, {{"str0610"}}, {{"str8000", "str9102"}}, {{"str9104"}},
    {{"str9101", "str9201", "str9301"}}, {{"str7100"}}, {{"str8800"}}, {{"str0580"}}, {{"str0581"}},
    {{"str0710"}}, {{"str0770"}}, {{"str0780"}}, {{"str0820"}}, {{"str0821"}}, {{"str0880", "str0885"}},
    {{"str0932"}}, {{"str1040"}}, {{"str1041"}}, {{"str1050"}}, {{"str1070"}}, {{"str1090"}},
    {{"str9204", "str9205", "str9206"}},
}};

std::optional<std::uint8_t> special_kind_of(std::string_view key) {
  if (key.size() != 7) return std::nullopt;
  for (std::size_t k = 0; k < special_kinds.size(); ++k)
    for (const auto name : special_kinds[k].keys)
      if (!name.empty() && name == key) return std::uint8_t(k);
  return std::nullopt;
}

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

SceneFog fog_of(float slope, float offset, float low, float high, std::array<std::uint8_t, 3> colour) {
  return {true, fbits_k(slope), fbits_k(offset), fbits_k(low), fbits_k(high), colour};
}

constexpr std::string_view kExempt0001[] = {"OBJ_se1_6bac1", "OBJ_se1_6clo1_1", "OBJ_se1_6clo1_2", "OBJ_se1_6moo1"};
constexpr std::string_view kExempt0150[] = {"OBJ_sfp7bac2"};
constexpr std::string_view kExempt0581[] = {"EXT_se1_6bac1", "EXT_se1_6clo1_1", "EXT_se1_6clo1_2"};

const desktop::ScreenRect kView0130{0, 48, 512, 288, 256, 192, 0.75f, 0.75f};
const desktop::ScreenRect kView9104{0, 30, 512, 324, 256, 162, 1.0f, 0.84375f};

void set_view(StreamScene& scene, const desktop::ScreenRect& r) {
  scene.view_rect = {fbits_k(r.x),       fbits_k(r.y),       fbits_k(r.width),   fbits_k(r.height),
                     fbits_k(r.pivot_x), fbits_k(r.pivot_y), fbits_k(r.scale_x), fbits_k(r.scale_y)};
}

void fog_0150(LoadedFiles files, StreamScene& scene) {
  set_scene_fog(files, scene, fog_of(-0.033346f, 288.346f, 38.25f, 255.0f, {112, 72, 20}), kExempt0150);
}
void fog_9104(LoadedFiles files, StreamScene& scene) {
  set_scene_fog(files, scene, fog_of(-0.017f, 280.5f, 76.5f, 255.0f, {30, 30, 30}), {});
}
void fog_0770(LoadedFiles files, StreamScene& scene) {
  set_scene_fog(files, scene, fog_of(-0.031875f, 255.0f, 127.5f, 255.0f, {0, 80, 140}), {});
}

// "str0001": the wash at the layer of "LYR_jm" and the floor drawn as a second model.
void setup_0001(SceneSpecial& s, LoadedFiles files, StreamScene& scene) {
  set_scene_fog(files, scene, fog_of(-0.0204f, 408.0f, 0.0f, 255.0f, {0, 0, 0}), kExempt0001);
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

}  // namespace

std::optional<SceneSpecial> SceneSpecial::create(ByteView name, LoadedFiles files, StreamScene& scene,
                                                 const SpecialTables& tables, std::uint64_t& random) {
  const auto kind = special_kind_of(special_key(name));
  if (!kind) return std::nullopt;
  SceneSpecial s;
  s.kind = *kind;
  const SceneObjectQueries q{files, &scene};
  switch (*kind) {
    case 19:
      s.ending = std::make_unique<EndingSpecial>(EndingSpecial::new_first(tables, q, random));
      s.far_request = fbits_k(2000.0f);
      return s;
    case 20:
      set_scene_fog(files, scene, fog_of(-0.01275f, 637.5f, 0.0f, 255.0f, {0, 0, 0}), kExempt0581);
      s.ending = std::make_unique<EndingSpecial>(EndingSpecial::new_second(tables, q, random));
      s.far_request = fbits_k(3000.0f);
      return s;
    case 21: s.opening = std::make_unique<OpeningSpecial>(OpeningSpecial::make(tables, q, random)); return s;
    case 28: s.captions = std::make_unique<Str1040Special>(Str1040Special::make(tables, random)); return s;
    case 31: s.parts = std::make_unique<Str1070Special>(Str1070Special::make(tables, random)); return s;
    case 4:
    case 15:
    case 33: {
      const auto& view = *kind == 4 ? kView0130 : kView9104;
      if (*kind != 4) fog_9104(files, scene);
      set_view(scene, view);
      s.base = SpecialBase::make(random, view);
      return s;
    }
    default: break;
  }
  s.base = SpecialBase::make(random);
  switch (*kind) {
    case 0: setup_0001(s, files, scene); break;
    case 1:
    case 2: set_scene_fog(files, scene, fog_of(-0.0375f, 262.5f, 0.0f, 255.0f, {0, 30, 20}), {}); break;
    case 3: s.rotations = tables.hit_rot_0120a; break;
    case 5:
    case 11:
    case 13: fog_0150(files, scene); break;
    case 6: s.rotations = tables.hit_rot_0240; break;
    case 7: s.rotation = tables.hit_rot_0250; break;
    case 9: s.rotation = tables.hit_rot_0301; break;
    case 22:
      fog_0770(files, scene);
      s.base.two_bands(fbits_k(310.0f), fbits_k(2.0f), 0x40808080);
      break;
    case 23:
      fog_0770(files, scene);
      s.base.two_bands(fbits_k(1000.0f), fbits_k(3.0f), 0x40808080);
      break;
    case 24:
    case 25: s.base.screen_fade(1, 0x80FFFFFF, 0x80FFFFFF); break;
    case 26:
      set_scene_fog(files, scene, fog_of(-0.03825f, 255.0f, 102.0f, 255.0f, {90, 20, 120}), {});
      s.rotations = tables.hit_rot_0880;
      break;
    case 27: set_scene_fog(files, scene, fog_of(-0.040263f, 263.05f, 102.0f, 255.0f, {10, 20, 25}), {}); break;
    case 29: s.base.screen_fade(1, 0x80000000, 0x80000000); break;
    default: break;
  }
  return s;
}

SpecialDraw SceneSpecial::step(const SceneObjectQueries& q, std::span<const StreamCue> cues, std::uint32_t frame,
                               std::uint32_t last, bool held, std::uint64_t& random) {
  if (ending)
    return kind == 19 ? ending->step_first(frame, cues, last, held, q, random)
                      : ending->step_second(frame, cues, last, held, q, random);
  if (opening) return opening->step(frame, cues, last, held, q, random);
  if (captions) return captions->step(frame, cues, last, held, random);
  if (parts) return parts->step(frame, cues, last, held, random);
  // Frame actions before the cues.
  if (kind == 12) {
    if (frame == 1470) base.fade.active = false;
    if (frame == 1455) base.screen_fade(10, 0x80FFFFFF, 0x00FFFFFF);
  } else if (kind == 23) {
    if (frame == 287 || frame == 2540) base.two_bands(fbits_k(310.0f), fbits_k(2.0f), 0x40808080);
    if (frame == 2469) base.two_bands(fbits_k(800.0f), fbits_k(2.0f), 0x40808080);
  } else if (kind == 27 && frame == 1700) {
    flag = true;
  }
  rules::gleamrot_frame(*this, frame);
  const rules::KindRules* table = rules::gleamrot_rules(kind);
  if (!table) table = &rules::kKindRules[kind];
  for (const auto& cue : cues_in_order(cues)) rules::apply(*this, *table, cue, frame, last, random);
  return base.step(held, random);
}

}  // namespace tovel::stream
