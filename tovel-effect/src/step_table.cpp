// Which steps an effect number runs. One dense table over the ids 0 to 172 and -1 to
// -26; the debris ids are a range test that fills the rows no other kind claims. Each
// kind module puts its functions into its rows when it arrives; until then a row only
// names its owner, and its element is drawn and counted down like any other.
#include "tovel/effect/debris.h"
#include "tovel/effect/element.h"

#include "tovel/effect/ability.h"
#include "tovel/effect/arrival.h"
#include "tovel/effect/convergence.h"
#include "tovel/effect/drain.h"
#include "tovel/effect/gimmick.h"
#include "tovel/effect/heal.h"
#include "tovel/effect/strfx.h"
#include "tovel/effect/summons.h"
#include "tovel/effect/hit.h"
#include "tovel/effect/levelup.h"
#include "tovel/effect/pg.h"
#include "tovel/effect/fall.h"
#include "tovel/effect/shockwave.h"
#include "tovel/effect/skillstart.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/tornado.h"
#include "tovel/effect/upheaval.h"

namespace tovel::effect {
namespace {

// Builds the lookup from an effect number to the steps its element runs, and hands out rows of it.
// The build function writes owner names into two separate columns, a kind step and an after step,
// and gives leftover debris ids their kind owner. step_table then lets the modules' add_steps
// functions work on that named table, once, on first use. stream_steps does the same for a small
// separate set of rows, and step_row turns a 16-bit id into a row using the same layout as
// index_of.
struct Span {
  int first, last;
};

// Negative ids sit right behind the positive ones, so -1 lands at kTableIds and -26 at kTableIds +
// 25. step_row repeats this arithmetic on 16-bit ids, so the two must change together.
constexpr std::size_t index_of(int id) { return id >= 0 ? std::size_t(id) : kTableIds - 1 + std::size_t(-id); }

// Both ends of a span are included, and a later call overwrites an earlier one on the same id. The
// owner is kept as a view, so it has to be text that outlives the table, as the literals in build
// do.
constexpr void kind(StepTable& t, std::initializer_list<Span> spans, std::string_view owner) {
  for (const Span& s : spans)
    for (int id = s.first; id <= s.last; ++id) t[index_of(id)].kind_owner = owner;
}

// Fills the other column with the same span rules. A row's two owners can differ: ids 50 to 55 get
// debris::step here by the range test and upheaval::after_step by span.
constexpr void after(StepTable& t, std::initializer_list<Span> spans, std::string_view owner) {
  for (const Span& s : spans)
    for (int id = s.first; id <= s.last; ++id) t[index_of(id)].after_owner = owner;
}

StepTable build() {
  StepTable t{};
  kind(t, {{0, 0}, {6, 6}, {87, 88}}, "fall::step_follow");
  kind(t, {{2, 2}}, "levelup::step");
  kind(t, {{3, 3}}, "arrival::step_stream_ring");
  t[3].draws_anyway = true;
  kind(t, {{5, 5}}, "fall::step_companion");
  kind(t, {{7, 7}}, "fall::step_part");
  kind(t, {{29, 41}}, "upheaval::step");
  kind(t, {{56, 56}}, "summons::step_56");
  kind(t, {{57, 63}, {164, 165}}, "summons::step_57");
  kind(t, {{64, 64}}, "summons::step_64");
  kind(t, {{65, 65}}, "summons::step_65");
  kind(t, {{79, 79}}, "shockwave::step_79");
  kind(t, {{80, 80}}, "shockwave::step_80");
  kind(t, {{81, 81}}, "shockwave::step_81");
  kind(t, {{82, 82}}, "skillstart::step_exec_ring");
  kind(t, {{83, 83}}, "skillstart::step_force_ring");
  kind(t, {{84, 84}}, "skillstart::step_force_ring_2");
  kind(t, {{85, 86}}, "skillstart::step_circle");
  kind(t, {{89, 91}}, "tornado::ring_step");
  kind(t, {{92, 101}}, "tornado::piece_step");
  kind(t, {{102, 112}}, "convergence::step");
  kind(t, {{113, 113}}, "shockwave::step_113");
  kind(t, {{130, 130}}, "heal::step");
  kind(t, {{131, 131}}, "hit::slash_step");
  kind(t, {{132, 133}}, "drain::step");
  kind(t, {{150, 154}}, "hit::flash_step");
  kind(t, {{166, 166}}, "summons::step_166");
  kind(t, {{167, 167}}, "summons::step_167");
  kind(t, {{168, 168}}, "summons::step_168");
  kind(t, {{169, 169}}, "hit::chara_flash_step");
  kind(t, {{171, 171}}, "summons::step_171");
  kind(t, {{172, 172}}, "summons::step_172");
  for (int id = -26; id <= 172; ++id) {
    StepRow& row = t[index_of(id)];
    // Runs after the explicit claims, and the empty test is what keeps a claimed row from being
    // overwritten. The mask turns a negative id into its 16-bit form, so -15 becomes 0xFFF1 before
    // the test.
    if (row.kind_owner.empty() && is_debris_effect(EffectId(id & 0xFFFF))) row.kind_owner = "debris::step";
  }

  after(t, {{0, 0}, {6, 6}, {87, 88}}, "fall::step_drop");
  after(t, {{2, 2}}, "levelup::after_step");
  after(t, {{3, 3}}, "arrival::step_ring");
  after(t, {{4, 4}}, "arrival::step");
  after(t, {{9, 11}, {25, 28}, {114, 129}, {138, 149}, {-15, -15}}, "debris::after_step(0.8, -0.5)");
  after(t, {{15, 18}, {42, 49}, {66, 78}}, "debris::after_step(0.75, -0.75)");
  after(t, {{19, 21}}, "hit::mark_step");
  after(t, {{50, 55}}, "upheaval::after_step");
  after(t, {{56, 56}}, "summons::after_step_56");
  after(t, {{102, 112}}, "convergence::after_step");
  after(t, {{155, 163}}, "debris::after_step_2");
  after(t, {{168, 168}}, "summons::after_step_168");
  after(t, {{-3, -1}}, "heal::after_step");
  after(t, {{-4, -4}}, "gimmick::step_puff");
  after(t, {{-5, -5}}, "gimmick::step_burst");
  after(t, {{-6, -6}}, "heal::after_step_2");
  after(t, {{-7, -7}}, "pg::step");
  after(t, {{-13, -12}}, "skillstart::step_waiter");
  after(t, {{-14, -14}}, "fall::step_bolt");
  after(t, {{-16, -16}}, "tornado::emitter_step");
  after(t, {{-17, -17}}, "thunder_element_step");
  after(t, {{-18, -18}}, "convergence::after_step_2");
  after(t, {{-19, -19}}, "heal::after_step_3");
  after(t, {{-20, -20}}, "ability::step_up_once");
  after(t, {{-21, -21}}, "ability::step_up");
  after(t, {{-22, -22}}, "ability::step_down");
  after(t, {{-23, -23}}, "hit::spark_step");
  after(t, {{-24, -24}}, "drain::after_step");
  after(t, {{-25, -25}}, "arrival::step_short");
  after(t, {{-26, -26}}, "summons::sequence_step");
  return t;
}

}  // namespace

bool is_debris_effect(EffectId id) {
  // Ends are included. The span 42 to 55 covers rows whose after steps belong to two different
  // modules, since this test decides the kind column alone.
  constexpr Span kDebris[] = {{9, 11}, {15, 18}, {25, 28}, {42, 55}, {66, 78}, {114, 129}, {134, 149}, {155, 163}};
  for (const Span& s : kDebris)
    if (id >= s.first && id <= s.last) return true;
  return id == negative_id(15);
}

const StepTable& step_table() {
  // The static local is built on the first call and kept for the rest of the run, so row pointers
  // taken from it stay valid. Names go in before the modules run, so each add_steps sees rows that
  // already have their owners.
  static const StepTable table = [] {
    StepTable t = build();
    ability::add_steps(t);
    arrival::add_steps(t);
    convergence::add_steps(t);
    drain::add_steps(t);
    gimmick::add_steps(t);
    heal::add_steps(t);
    hit::add_steps(t);
    levelup::add_steps(t);
    pg::add_steps(t);
    debris::add_steps(t);
    thunder::add_steps(t);
    skillstart::add_steps(t);
    shockwave::add_steps(t);
    fall::add_steps(t);
    tornado::add_steps(t);
    upheaval::add_steps(t);
    summons::add_steps(t);
    return t;
  }();
  return table;
}

const StreamSteps& stream_steps() {
  static const StreamSteps steps = [] {
    // The third row leaves its kind half empty and names an after step, which matches
    // strfx::add_steps filling only the after function.
    StreamSteps s{{"hit::slash_step"}, {"arrival::step_stream_ring", nullptr, {}, nullptr, true},
                  {{}, nullptr, "strfx::step"}};
    hit::add_steps(s);
    arrival::add_steps(s);
    strfx::add_steps(s);
    return s;
  }();
  return steps;
}

const StepRow* step_row(const StepTable& table, EffectId id) {
  if (id < kTableIds) return &table[id];
  // For 0xFFFF the subtraction gives 1 and the row at kTableIds, the same place index_of gives -1.
  // Ids between the two ranges have no row, so callers must be ready for null.
  if (id >= negative_id(int(kNegativeIds))) return &table[kTableIds - 1 + (0x10000u - id)];
  return nullptr;
}

}  // namespace tovel::effect
