// The 34 kinds of scene special: their keys, their set-ups (fog, exempt objects, second
// models, view rectangles, copies of tables) and the step that hands each kind its frame.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "special_rules.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"
#include "tovel/stream/gleamrot.h"
#include "tovel/stream/opening.h"

namespace tovel::stream {

// The special members are defined here because destroying or moving the unique_ptr records needs
// their full types, which the includes above provide. Declaring the moves also rules out copies,
// so each record has one owner.
SceneSpecial::SceneSpecial() = default;
// A special that has been moved from keeps its kind but loses its record, so stepping it in a kind
// that needs one ends in the fatal call of record_of.
SceneSpecial::SceneSpecial(SceneSpecial&&) noexcept = default;
SceneSpecial& SceneSpecial::operator=(SceneSpecial&&) noexcept = default;
SceneSpecial::~SceneSpecial() = default;



namespace {

// Keeps the bit pattern and converts nothing: 1.0f becomes 0x3F800000. The specials hold their
// floats as such words, which is the form the ps2f arithmetic takes.
constexpr std::uint32_t fbits_k(float v) { return std::bit_cast<std::uint32_t>(v); }

// The four numbers belong together. Read as a line, slope * x + offset, kFog0001 reaches its high
// of 255 at x = 7500 and its low of 0 at x = 20000; kFog0150 reaches 255 at 1000 and 38.25 at
// about 7500. Changing one number alone shifts those crossing points.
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

// Exempt names reach the scene only through the fog call in create, so they have no effect in a
// row without fog.
constexpr std::string_view kExempt0001[] = {"OBJ_se1_6bac1", "OBJ_se1_6clo1_1", "OBJ_se1_6clo1_2", "OBJ_se1_6moo1"};
constexpr std::string_view kExempt0150[] = {"OBJ_sfp7bac2"};
constexpr std::string_view kExempt0581[] = {"EXT_se1_6bac1", "EXT_se1_6clo1_1", "EXT_se1_6clo1_2"};

// The numbers hang together over a height of 384: 48 + 288 + 48 = 384, 288 / 384 gives the scale
// 0.75, and the pivot 192 is 48 + 288 / 2. A new height needs new values for the others.
constexpr desktop::ScreenRect kView0130{0, 48, 512, 288, 256, 192, 0.75f, 0.75f};
// Again over 384: 30 + 324 + 30 = 384 and 324 / 384 = 0.84375.
constexpr desktop::ScreenRect kView9104{0, 30, 512, 324, 256, 162, 1.0f, 0.84375f};

// Stores the rectangle as eight raw words in a fixed order: position, size, pivot, scale. The base
// receives the same ScreenRect from set_up_view, so the scene and its effects agree on the view.
void set_view(StreamScene& scene, const desktop::ScreenRect& r) {
  scene.view_rect = {fbits_k(r.x),       fbits_k(r.y),       fbits_k(r.width),   fbits_k(r.height),
                     fbits_k(r.pivot_x), fbits_k(r.pivot_y), fbits_k(r.scale_x), fbits_k(r.scale_y)};
}

// Set-ups, after the row's fog, exempt objects and view are in the scene.

void set_up_plain(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  // The base is replaced as a whole, so a set-up has to do this before it changes anything in it.
  s.base = SpecialBase::make(random);
}

// Declared ahead because special_kinds names this function while its body reads special_kinds; the
// body can only follow the table.
void set_up_view(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random);

// "str0001": the wash at the layer of "LYR_jm" and the floor drawn as a second model.
void set_up_0001(SceneSpecial& s, LoadedFiles files, StreamScene& scene, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  // Off until the layer is known. It comes on only if the object is found, the file has a slot
  // table and the object's id has an entry in class0; a miss at any of the three leaves it off and
  // the layer unset.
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
    // Being found by name is not enough: the object must also be in this scene's index and have a
    // model, or nothing is added.
    if (const auto at = scene.id_to_index.find(id); at != scene.id_to_index.end() && scene.objects[at->second].model)
      scene.second_models.insert(*scene.objects[at->second].model);
  }
  // The wash values and the fade are set whether or not the lookups succeeded. The fade runs from
  // black to clear over 30 frames, so the scene opens out of black.
  s.base.set_wash(fbits_k(1.015f), 0x58808080);
  s.base.screen_fade(30, 0x80000000, 0x00000000);
}

// The one table serves both turn operations of k0120, which read it through cursor and cursor2.
void set_up_0120(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.rotations = t.hit_rot_0120a;
}
void set_up_0240(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.rotations = t.hit_rot_0240;
}
// Fills the single rotation, not the table, because the only turn in k0250 is the fixed one at
// code 601. The set-up for "str0301" does the same for k0301.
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
// These bands are only the opening ones; step_0780 replaces them at frame 287.
void set_up_0780(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  s.base.two_bands(fbits_k(1000.0f), fbits_k(3.0f), 0x40808080);
}
// "str0820", "str0821": white already running.
void set_up_white(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables&, std::uint64_t& random) {
  s.base = SpecialBase::make(random);
  // Both ends are the same colour, so the fade has no travel and the scene begins on full white.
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
// The special's own base is left alone, since the ending record carries one and its step draws
// from that. The queries built from files and scene are used only while the record is being made;
// each later step is handed its own.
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
// Like the endings, this kind keeps its state in a record; step_opening expects it to be there.
void set_up_opening(SceneSpecial& s, LoadedFiles files, StreamScene& scene, const SpecialTables& t,
                    std::uint64_t& random) {
  s.opening = std::make_unique<OpeningSpecial>(OpeningSpecial::make(t, {files, &scene}, random));
}
// No queries are passed, here or in the step, so the captions work without looking up scene
// objects.
void set_up_captions(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.captions = std::make_unique<Str1040Special>(Str1040Special::make(t, random));
}
void set_up_parts(SceneSpecial& s, LoadedFiles, StreamScene&, const SpecialTables& t, std::uint64_t& random) {
  s.parts = std::make_unique<Str1070Special>(Str1070Special::make(t, random));
}

// Steps.

SpecialDraw step_rules(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues, std::uint32_t frame,
                       std::uint32_t last, bool held, std::uint64_t& random) {
  // Takes the rules by the special's own kind, which is why many rows can share this one step.
  return rules::step_with(s, rules::effect_rules(s.kind), cues, frame, last, held, random);
}
// Adds two timed changes to the rules. At 1455 a fade from white to clear over 10 frames begins,
// and at 1470 whatever fade is active is dropped. Both come before the cues, so a cue in the same
// frame has the last word. The tests are for equality: a frame number that is skipped skips its
// change.
SpecialDraw step_0570(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                      std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  if (frame == 1470) s.base.fade.active = false;
  if (frame == 1455) s.base.screen_fade(10, 0x80FFFFFF, 0x00FFFFFF);
  return step_rules(s, q, cues, frame, last, held, random);
}
// Swaps the bands by frame number: the set-up's 1000 and 3 hold until 287, then 310 and 2, from
// 2469 800 and 2, and from 2540 310 and 2 again.
SpecialDraw step_0780(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                      std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  if (frame == 287 || frame == 2540) s.base.two_bands(fbits_k(310.0f), fbits_k(2.0f), 0x40808080);
  if (frame == 2469) s.base.two_bands(fbits_k(800.0f), fbits_k(2.0f), 0x40808080);
  return step_rules(s, q, cues, frame, last, held, random);
}
SpecialDraw step_0932(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                      std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  // The same flag that the rule operation FogOff raises, here set by time instead of by a cue.
  if (frame == 1700) s.flag = true;
  return step_rules(s, q, cues, frame, last, held, random);
}
// The kinds with records of their own have them from their set-up.
template <class Record>
Record& record_of(const std::unique_ptr<Record>& r) {
  // Reached when a row pairs a step with the wrong set-up: step_opening beside set_up_plain, for
  // example, would find s.opening null.
  if (!r) fatal("a scene special stepped without its record");
  return *r;
}

// Hands the frame to the record and bypasses the rule tables and the special's own base. The
// record takes frame before cues and last after them; both are plain 32-bit numbers, so a swap
// would still compile.
SpecialDraw step_ending_first(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                              std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return record_of(s.ending).step_first(frame, cues, last, held, q, random);
}
SpecialDraw step_ending_second(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                               std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return record_of(s.ending).step_second(frame, cues, last, held, q, random);
}
SpecialDraw step_opening(SceneSpecial& s, const SceneObjectQueries& q, std::span<const StreamCue> cues,
                         std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return record_of(s.opening).step(frame, cues, last, held, q, random);
}
SpecialDraw step_captions(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues,
                          std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return record_of(s.captions).step(frame, cues, last, held, random);
}
SpecialDraw step_parts(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues,
                       std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  return record_of(s.parts).step(frame, cues, last, held, random);
}
// The frame's own work comes first, then the cues, then the base. The rules come from
// gleamrot_rules by pointer and are used unchecked, so every row with this step needs a table
// there; its entry in kKindRules is empty.
SpecialDraw step_gleam(SceneSpecial& s, const SceneObjectQueries&, std::span<const StreamCue> cues,
                       std::uint32_t frame, std::uint32_t last, bool held, std::uint64_t& random) {
  rules::gleamrot_frame(s, frame);
  return rules::step_with(s, *rules::gleamrot_rules(s.kind), cues, frame, last, held, random);
}

using Kind = SpecialKind;
constexpr std::optional<desktop::ScreenRect> kNoView;
constexpr std::span<const std::string_view> kNone;

}  // namespace

// A row's position is its kind number, stored in the special and used to index kKindRules as well.
// A row inserted in the middle renumbers all that follow, so both tables must change together.
// Several keys in a row share everything: "str9204", "str9205" and "str9206" are all kind 33.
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
  // Needs s.kind already set, and a row that has a view, since the optional is read unchecked. The
  // three rows with this set-up each give one.
  s.base = SpecialBase::make(random, *special_kinds[s.kind].view);
}

}  // namespace

// Turns a key into its row number by comparing it with every name: "str9102" gives 14, the same as
// "str8000". All keys in the table have seven characters, so any other length is refused before
// the search.
std::optional<std::uint8_t> special_kind_of(std::string_view key) {
  if (key.size() != 7) return std::nullopt;
  for (std::size_t k = 0; k < special_kinds.size(); ++k)
    for (const auto name : special_kinds[k].keys)
      if (!name.empty() && name == key) return std::uint8_t(k);
  return std::nullopt;
}

// Builds the special for a stream, or returns nothing when its key has no row; in that case the
// scene has not been touched.
std::optional<SceneSpecial> SceneSpecial::create(ByteView name, LoadedFiles files, StreamScene& scene,
                                                 const SpecialTables& tables, std::uint64_t& random) {
  const auto kind = special_kind_of(special_key(name));
  if (!kind) return std::nullopt;
  const SpecialKind& row = special_kinds[*kind];
  SceneSpecial s;
  // Must come before the set-up runs, because set_up_view finds its row through it.
  s.kind = *kind;
  // The fog first, then the exempt names looked up; the view for the scene and the base.
  if (row.fog) set_scene_fog(files, scene, *row.fog, row.exempt);
  if (row.view) set_view(scene, *row.view);
  // Runs last, so it sees the scene with its fog and view in place and can add to it, as
  // set_up_0001 does with second models.
  row.set_up(s, files, scene, tables, random);
  return s;
}

// The stored kind picks the step, so it must still be the one create chose; set-up and step of a
// row rely on each other's state.
SpecialDraw SceneSpecial::step(const SceneObjectQueries& q, std::span<const StreamCue> cues, std::uint32_t frame,
                               std::uint32_t last, bool held, std::uint64_t& random) {
  return special_kinds[kind].step(*this, q, cues, frame, last, held, random);
}

}  // namespace tovel::stream
