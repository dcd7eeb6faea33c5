/*
 * Sorts the numeric instruction types into families and marks those that an event applied at once
 * passes over. Both answers come from one set of tables, built from the span lists on the first
 * query and kept for later ones. The build calls fatal when a type has two families or none, so
 * the span lists must change together with the vocabulary.
 */
#include "tovel/event/vm/exec.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "tovel/data/fatal.h"
#include "tovel/event/vocab.h"

namespace tovel::event {
namespace {

using Span = std::pair<std::uint16_t, std::uint16_t>;  // first and last type, inclusive

struct FamilyRow {
  Family family;
  std::initializer_list<Span> types;
};

// Every type by family, as the dispatch switches on it.
const FamilyRow kFamilies[] = {
    {Family::Flow, {{0, 4}}},
    {Family::Messages,
     {{5, 9}, {36, 38}, {79, 79}, {89, 89}, {93, 93}, {114, 114}, {122, 123}, {136, 136}, {146, 146}, {149, 149},
      {152, 152}, {155, 156}, {168, 168}}},
    {Family::Lists,
     {{10, 11}, {13, 16}, {19, 20}, {73, 73}, {116, 117}, {119, 120}, {131, 131}, {142, 143}, {164, 165}}},
    {Family::Actors, {{21, 35}, {39, 72}, {134, 135}, {157, 158}, {163, 163}}},
    {Family::Scene,
     {{12, 12}, {17, 18}, {74, 77}, {96, 101}, {113, 113}, {118, 118}, {121, 121}, {127, 127}, {130, 130},
      {132, 133}, {144, 145}, {150, 151}, {153, 153}, {159, 162}}},
    {Family::Party,
     {{78, 78}, {80, 88}, {90, 92}, {94, 95}, {115, 115}, {124, 126}, {128, 129}, {137, 141}, {147, 148}, {154, 154}}},
    {Family::Desktop, {{102, 112}, {166, 167}}},
};

// The types an event applied at once passes over: they only show or move things.
constexpr Span kInertAtOnce[] = {{4, 77},    {96, 101},  {113, 114}, {116, 123}, {127, 127}, {130, 136},
                                 {142, 146}, {149, 153}, {155, 165}, {167, 168}};

struct FamilyTables {
  std::array<Family, kInstructionTypes> family{};
  std::array<bool, kInstructionTypes> inert{};
  std::array<bool, kInstructionTypes> placed{};
};

const FamilyTables& family_tables() {
  static const FamilyTables t = [] {
    FamilyTables out;
    for (const FamilyRow& row : kFamilies) {
      for (const auto& [first, last] : row.types) {
        for (std::uint16_t k = first; k <= last; ++k) {
          // Span ends are inclusive, so {10, 11} places types 10 and 11. A type that is already
          // placed means two spans overlap, and the later family would otherwise silently replace
          // the earlier one.
          if (out.placed[k]) fatal("an instruction type is in two families");
          out.family[k] = row.family, out.placed[k] = true;
        }
      }
    }
    for (bool p : out.placed) {
      if (!p) fatal("an instruction type is in no family");
    }
    // These spans ignore family borders: 4 to 77 takes in a Flow type as well as Actors and Scene
    // types, while 78 to 95 stays false.
    for (const auto& [first, last] : kInertAtOnce) {
      for (std::uint16_t k = first; k <= last; ++k) out.inert[k] = true;
    }
    return out;
  }();
  return t;
}

}  // namespace

Family family_of(std::uint16_t type) {
  // Past the tables this calls fatal, while inert_at_once answers false for the same number.
  if (type >= kInstructionTypes) fatal("an instruction type past the vocabulary");
  return family_tables().family[type];
}

bool inert_at_once(std::uint16_t type) { return type < kInstructionTypes && family_tables().inert[type]; }

}  // namespace tovel::event
