// Every fight's def and every def of a part with a body of its own: the models world
// combat loads, the systems the body gets, its set-up and the step lists that drive it.
#include <array>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/kormat.h"
#include "tovel/battle/boss/quillan.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/tessik.h"
#include "tovel/battle/boss/ulvareth/first.h"
#include "tovel/battle/boss/ulvareth/third.h"
#include "tovel/battle/boss/veyla.h"
#include "tovel/battle/boss/vorrakh.h"
#include "tovel/battle/boss/zenthra/fight.h"

namespace tovel::battle {

namespace {

// The step names the lists are written in.
constexpr BossStep kDefAge{0}, kDefAim{1}, kDefLatch{2}, kDefReport{3}, kDefMove{4}, kDefCamera{5}, kDefMotion{6}, kDefView{7}, kDefClear{8},
    kDefReact{9};
// A step that belongs to one kind: kind_step(19, 2) becomes {11, 19, 2}, system 11 with the kind
// and its phase.
constexpr BossStep kind_step(std::uint8_t kind, std::uint8_t phase) { return {11, kind, phase}; }
template <std::size_t N>
constexpr BossStep nest(const std::array<BossStep, N>& list) {
  // The step keeps a bare pointer into the list, not a copy, so the array has to outlive each def
  // that nests it. The constexpr arrays below live as long as the program; a local array would
  // not.
  return {10, 0, 0, list.data(), N};
}

constexpr std::uint32_t kZenthraExtra = 0x43C80000u;  // 400.0

// The four fights share one set-up, by the fight's index.
template <std::uint8_t Fight>
Boss zenthra_set_up(BattleCtx& ctx, const BossSetUpArgs& /*args*/) {
  // The fight's index is a template argument because a BossSetUp receives just the context and the
  // arguments, neither of which names the fight here. Each index therefore gives a separate
  // function to store in its def.
  return zenthra::set_up(ctx, Fight);
}
// Fits Boss::plain to the set-up signature, for bodies that need nothing from the context or the
// arguments.
Boss plain_set_up(BattleCtx& /*ctx*/, const BossSetUpArgs& /*args*/) { return Boss::plain(); }

// There is no kDefClear in this list: entry 0 places it after the nested list and before phase 8
// of kind 1.
constexpr std::array kVorrakhInner{kDefAim, kDefLatch, kind_step(1, 1), kind_step(1, 2), kDefReport, kDefMove, kDefCamera, kind_step(1, 6), kDefMotion};
// Kind 19's own phases 2, 4 and 5 stand between the latch and the camera, where most lists have
// kDefReport and kDefMove. The clear is already inside, so entry 1 adds none.
constexpr std::array kQuillanInner{kDefAim,     kDefLatch, kind_step(19, 1), kind_step(19, 2), kind_step(19, 4), kind_step(19, 5),
                                   kDefCamera, kind_step(19, 6), kDefView, kind_step(20, 2), kDefClear};
// Kinds 7, 8 and 9 are interleaved in this one list, with phase 4 of kind 7 in the place of
// kDefMove. It clears at its end, and entry 2 clears again after phase 8 of kind 7.
constexpr std::array kTessikInner{kDefAim,    kDefLatch,  kind_step(7, 1), kDefReport, kind_step(7, 4), kDefCamera,
                                  kind_step(7, 6), kind_step(9, 6), kDefView,   kind_step(8, 2), kDefClear};
constexpr std::array kBrannochInner{kDefAim, kDefLatch, kind_step(2, 1), kDefReport, kDefMove, kDefCamera, kDefMotion, kDefClear};
// Duskel's list has no aim, latch or camera step, unlike the other inner lists here: just one
// phase of kind 3, one of kind 4, and the clear.
constexpr std::array kDuskelInner{kind_step(3, 1), kind_step(4, 2), kDefClear};
constexpr std::array kVeylaInner{kDefAim, kDefLatch, kind_step(12, 1), kDefReport, kDefMove, kDefCamera, kDefMotion, kDefClear};
// Kind 13's phase 6 and kDefView take the place that kDefMotion has in Veyla's list.
constexpr std::array kKormatInner{kDefAim, kDefLatch, kind_step(13, 1), kDefReport, kDefMove, kDefCamera, kind_step(13, 6), kDefView, kDefClear};
// The clear is left to the outer list of entry 7, where it follows phase 12 of kind 22. The second
// and third forms instead clear inside their nested lists.
constexpr std::array kUlvarethInner{kDefAim, kDefLatch, kind_step(22, 1), kDefReport, kDefMove, kDefCamera, kind_step(22, 6), kDefView, kind_step(22, 2)};
constexpr std::array kZenthraInner{kDefAim,    kDefLatch, kind_step(17, 1), kind_step(14, 1), kind_step(14, 2),
                                   kDefMove,   kind_step(14, 5), kDefCamera, kDefMotion, kind_step(15, 2)};
// Differs from the list of the other three fights in its opening phase of kind 18, in phase 4 of
// kind 14 where they have kDefMove, and in the clear at its end.
constexpr std::array kZenthraLastInner{kDefAim,    kDefLatch,   kind_step(18, 1), kind_step(17, 1), kind_step(14, 1), kind_step(14, 2),
                                       kind_step(14, 4), kind_step(14, 5), kDefCamera,  kDefMotion,  kind_step(15, 2), kDefClear};
constexpr std::array kSecondFormInner{kDefAim,    kDefLatch,   kind_step(23, 1), kDefReport, kDefMove, kDefCamera,
                                      kind_step(23, 6), kDefView, kind_step(23, 2), kDefClear};
constexpr std::array kThirdFormInner{kDefAim,    kDefLatch,   kind_step(24, 1), kDefReport, kDefMove, kDefCamera,
                                     kind_step(24, 6), kind_step(24, 7), kind_step(24, 2), kDefClear};
// Holds no kind's step, so it suits a body whose def has an empty kinds list.
constexpr std::array kPlainInner{kDefAim, kDefLatch, kDefReport, kDefMove, kDefCamera, kDefMotion};

const std::vector<std::string> kUlvarethParts{
    "CMP_trall1",  "CMP_trall2",  "CMP_trall0",  "CMP_trall3", "CMP_ex8body30", "CMP_ex8lbod06", "CMP_ex8aseed1",
    "CMP_trall5",  "CMP_trall8",  "CMP_trall2b", "CMP_trall2c", "CMP_trall2d",  "CMP_trall4",    "CMP_trallb"};

BossDef numbered_def(std::uint16_t number, std::string prefix, std::string composite, std::vector<std::string> parts,
                 BossSetUp set_up, std::vector<std::uint8_t> kinds, std::vector<BossStep> first,
                 std::vector<BossStep> reaction, std::uint16_t id, std::uint8_t model_choice) {
  BossDef d;
  d.number = number;
  d.model_prefix = std::move(prefix);
  d.composite = std::move(composite);
  d.part_composites = std::move(parts);
  d.set_up = set_up;
  d.kinds = std::move(kinds);
  d.first_steps = std::move(first);
  d.reaction_steps = std::move(reaction);
  // The test reads the member because the parameter has just been moved from. A def with no
  // reaction steps, such as Duskel's, keeps its default hook, and reaction steps assigned after
  // this call would not install one.
  if (!d.reaction_steps.empty()) d.hit_hook = systems::run_hit_list;
  d.id = id;
  d.model_choice = model_choice;
  return d;
}

// The fight runs from 0 to 3, and the names count from one: fight 2 gives "x03", "CMP_trallex03"
// and id 125. The make_table calls pair it with number 14.
BossDef zenthra_def(std::uint16_t number, std::uint16_t fight, BossSetUp set_up) {
  const bool last = fight == 3;
  // Kind 18 is added for the last fight alone, whose inner list is the one with a step of that
  // kind.
  std::vector<std::uint8_t> kinds = last ? std::vector<std::uint8_t>{15, 16, 17, 18, 14}
                                         : std::vector<std::uint8_t>{15, 16, 17, 14};
  const BossStep inner = last ? nest(kZenthraLastInner) : nest(kZenthraInner);
  BossDef d = numbered_def(number, fmt::format("x0{}", fight + 1), fmt::format("CMP_trallex0{}", fight + 1),
                       {"CMP_trall2", "CMP_trall3"}, set_up, std::move(kinds),
                       {kind_step(15, 11), kind_step(16, 11), inner, kind_step(16, 12), kind_step(15, 12)}, {kDefReact},
                       static_cast<std::uint16_t>(123 + fight), 0);
  d.extra = kZenthraExtra;
  // Keeps the same outer phases as the first list, 11 of kinds 15 and 16 before and 12 in reverse
  // order after, with phase 0 of kind 14 in place of the nested list.
  d.second_steps = {kind_step(15, 11), kind_step(16, 11), kind_step(14, 0), kind_step(16, 12), kind_step(15, 12)};
  return d;
}

// Def 7's entry serves all three of Ulvareth's forms: the flag picks the third, which
// reads the spawn point, the rotation, the aim point and the home point in that order;
// the first reads the spawn point, the rotation and the arena's extents.
Boss ulvareth_set_up(BattleCtx& ctx, const BossSetUpArgs& args) {
  // The argument fields change meaning with the form: starter carries the arena's extents for the
  // first form and the aim point for the third. Any flag but zero takes the third form's set-up.
  if (args.flag == 0) return ulvareth::first::set_up(ctx, args.slot_position, args.follow_position, args.starter);
  return ulvareth::third::setup(ctx, {args.slot_position, args.follow_position, args.starter, args.encounter});
}

BossDef ulvareth_form(std::uint8_t kind, std::vector<BossStep> first, std::vector<BossStep> reaction,
                      std::uint16_t id) {
  BossDef d = numbered_def(0, "x81", "CMP_trall1", kUlvarethParts, ulvareth_set_up, {kind}, std::move(first),
                       std::move(reaction), id, 2);
  // numbered_def demands a number, so 0 is passed and taken away again; left in place, a form
  // would carry the number of fight 0.
  d.number.reset();
  d.anim_source = 2;
  return d;
}

// The step list stays empty, so such a def brings only its kind, its reaction and the hit hook
// that goes with it. The number is dropped for the same reason as in ulvareth_form.
BossDef part_body_def(std::uint8_t kind, std::vector<BossStep> reaction, std::uint16_t id) {
  BossDef d = numbered_def(0, "", "CMP_trall", {}, plain_set_up, {kind}, {}, std::move(reaction), id, 0);
  d.number.reset();
  return d;
}

// The arrays are reached by position: first by the fight's number, zenthra by the number less 12,
// and parts by the value of PartDef. Moving an entry gives its def to another caller.
struct DefTable {
  std::array<BossDef, 8> first;
  std::array<BossDef, 4> zenthra;
  BossDef second_form, third_form;
  std::array<BossDef, 9> parts;
};

DefTable make_table() {
  DefTable t;
  t.first[0] = numbered_def(0, "x11", "CMP_trall", {}, vorrakh::setup_from, {0, 1},
                        {kDefAge, nest(kVorrakhInner), kDefClear, kind_step(1, 8)}, {kind_step(1, 9)}, 62, 0);
  t.first[1] = numbered_def(1, "x21", "CMP_trall", {"CMP_ex21mon1", "CMP_ex21mon2", "CMP_ex21mon3"}, quillan::setup_from,
                        {0, 21, 20, 19}, {kind_step(21, 0), nest(kQuillanInner)}, {kind_step(19, 9)}, 63, 0);
  t.first[1].part_flag = 1;
  t.first[2] = numbered_def(2, "x31", "CMP_trall", {"CMP_ex31leaf"}, tessik::setup_from, {0, 8, 9, 10, 7},
                        {kind_step(8, 3), kind_step(9, 3), kind_step(8, 11), kind_step(10, 0), kind_step(7, 3), nest(kTessikInner), kind_step(7, 8), kDefClear, kind_step(8, 8),
                         kind_step(8, 12)},
                        {kind_step(7, 9)}, 65, 1);
  t.first[3] = numbered_def(3, "x41", "CMP_trall1", {"CMP_trallx"}, brannoch::setup_from, {0, 2},
                        {kind_step(2, 0), nest(kBrannochInner)}, {kind_step(2, 9)}, 69, 0);
  // An entry with anim_source 1 also names an anim_prefix of its own, as entries 3, 5 and 6 do.
  t.first[3].anim_source = 1;
  t.first[3].anim_prefix = "ANM_ex4x";
  // The empty reaction list is what leaves this fight without the hit-list hook.
  t.first[4] = numbered_def(4, "x51", "CMP_trall", {"CMP_trall", "CMP_trall2", "CMP_trallx"}, duskel::setup_from, {4, 3, 5},
                        {kind_step(4, 11), kDefAge, kind_step(4, 13), nest(kDuskelInner), kind_step(4, 12)}, {}, 70, 2);
  t.first[5] = numbered_def(5, "x61", "CMP_trall1", {"CMP_trall2"}, veyla::setup_from, {0, 12},
                        {kind_step(12, 0), nest(kVeylaInner), kDefClear, kind_step(12, 8)}, {kind_step(12, 9)}, 72, 0);
  t.first[5].anim_source = 1;
  t.first[5].anim_prefix = "ANM_ex6x";
  t.first[6] = numbered_def(6, "x71", "CMP_trall", {"CMP_trall2"}, kormat::setup_from, {0, 13},
                        {kind_step(13, 0), nest(kKormatInner), kDefClear, kind_step(13, 8)}, {kind_step(13, 9)}, 73, 0);
  t.first[6].anim_source = 1;
  t.first[6].anim_prefix = "ANM_ex7x";
  t.first[7] = ulvareth_form(22, {kind_step(22, 11), kind_step(22, 0), nest(kUlvarethInner), kind_step(22, 12), kDefClear},
                             {kind_step(22, 11), kind_step(22, 9), kind_step(22, 12)}, 74);
  // ulvareth_form has cleared the number, so it is set here after the call. The second and third
  // forms stay without one and are reached through their own accessors.
  t.first[7].number = 7;
  t.first[7].form_steps = {kind_step(22, 10)};
  t.second_form = ulvareth_form(23, {kind_step(23, 11), kind_step(23, 0), nest(kSecondFormInner), kind_step(23, 12)}, {kind_step(23, 9)}, 79);
  t.third_form = ulvareth_form(24, {kind_step(24, 11), kind_step(24, 0), nest(kThirdFormInner), kind_step(24, 12)},
                               {kind_step(24, 11), kind_step(24, 9), kind_step(24, 12)}, 80);
  // The template argument and the fight passed beside it have to agree, or a fight would be set up
  // as one and named as another.
  t.zenthra = {zenthra_def(12, 0, zenthra_set_up<0>), zenthra_def(13, 1, zenthra_set_up<1>),
               zenthra_def(14, 2, zenthra_set_up<2>), zenthra_def(15, 3, zenthra_set_up<3>)};
  // The order has to match PartDef, not the kinds or the ids: kind 27 with id 75 comes before kind
  // 26 with id 77.
  t.parts = {part_body_def(6, {kind_step(6, 9)}, 71),   part_body_def(11, {kind_step(11, 9)}, 67), part_body_def(25, {kind_step(25, 9)}, 78),
             part_body_def(28, {kind_step(28, 9)}, 76), part_body_def(27, {kDefReact}, 75),   part_body_def(26, {kDefReact}, 77),
             part_body_def(29, {kind_step(29, 9)}, 312), part_body_def(30, {kind_step(30, 9)}, 313), part_body_def(0, {kDefReact}, 61)};
  // part_body_def always gives one kind, so the plain body's kind 0 is removed here and the shared
  // step list put in. Its kDefReact reaction and the hook set for it remain.
  BossDef& plain = t.parts[static_cast<std::size_t>(PartDef::plain)];
  plain.kinds.clear();
  plain.first_steps = {nest(kPlainInner)};
  return t;
}

const DefTable& def_table() {
  // Built on the first call and kept until the program ends, so the pointers and references handed
  // out below stay valid, including the def pointer in a body.
  static const DefTable t = make_table();
  return t;
}

}  // namespace

const BossDef& second_form_def() { return def_table().second_form; }
const BossDef& third_form_def() { return def_table().third_form; }

const BossDef* boss_def(std::uint16_t number) {
  // Numbers 8 to 11 and those above 15 have no entry and give null, so a caller has to test the
  // result. Number 13 gives zenthra[1].
  if (number < 8) return &def_table().first[number];
  if (number >= 12 && number <= 15) return &def_table().zenthra[number - 12u];
  return nullptr;
}

const BossDef& part_def(PartDef which) { return def_table().parts[static_cast<std::size_t>(which)]; }

Boss Boss::plain() {
  Boss body;
  body.def = &part_def(PartDef::plain);
  BossPart& p = body.part;
  p.motion.speed = 0;
  p.pattern_code = 0;
  p.pattern_word = 0;
  p.fade = 0;
  p.fade_base = 0;
  p.hold = 0;
  p.shown = 0;
  // Marks the body as having no camera, the value that code such as the shake in Duskel's wave
  // tests for.
  p.view.camera_state = kNoCamera;
  return body;
}

}  // namespace tovel::battle
