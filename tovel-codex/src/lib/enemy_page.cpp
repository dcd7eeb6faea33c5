// The page of an enemy: the game's rules for it in words, every number read from its
// record.
#include <algorithm>
#include <array>
#include <map>

#include <fmt/format.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {

namespace {

// Kinds come out in the order the record holds them. No match gives an empty string, which
// enemy_page takes as the sign to leave the whole row out.
std::string stat_list(const StatValues& stats, bool (*keep)(StatKind)) {
  std::vector<std::string> parts;
  for (const auto& [kind, value] : stats)
    if (keep(kind)) parts.push_back(fmt::format("{} {}", stat_name(kind), value));
  std::string out;
  // The separator goes before each part but the first, so a single stat carries no comma and none
  // trails the last.
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

// stat_list takes a plain function pointer, so each of these three wrappers has exactly that
// signature and can be passed by address.
bool stat_kind_of(StatKind k) { return is_stat_kind(k); }
bool element_kind_of(StatKind k) { return is_element_kind(k); }
bool resistance_kind_of(StatKind k) { return is_resistance_kind(k); }

// A mode above 3 reads as the last phrase, matching enemy_record, which stores such modes as 3.
// The view points at static text, so it outlives the call.
std::string_view target_phrase(std::uint8_t mode) {
  static constexpr std::array<std::string_view, 4> kPhrases = {
      "the nearest party member in sight", "the party member in sight with the least HP",
      "the party member in sight of the lowest level", "the first party member in sight"};
  return kPhrases[std::min<std::size_t>(mode, 3)];
}

}  // namespace

std::string added_effect_text(std::uint8_t kind, std::int16_t value) {
  // The game's roll succeeds at value + 1 in 100: 0 gives 1, 24 gives 25, and 99 or more gives
  // 100. A negative value gives 0. The sum is done in int, so the largest 16-bit value cannot
  // overflow before the cap.
  const int chance = value < 0 ? 0 : std::min(value + 1, 100);
  const std::string odds = fmt::format("{} in 100", chance);
  switch (kind) {
    case 0: return fmt::format("Life drain {}: a {} chance it takes half the damage as HP", value, odds);
    case 1: return fmt::format("Skill drain {}: a {} chance it takes half the damage from the target's SP", value, odds);
    case 2: return fmt::format("Critical hit {}: a {} chance its hit does double damage", value, odds);
    case 3:
      return fmt::format("Death {}: a {} chance its hit takes at least three quarters of the target's HP (never a "
                         "boss's)",
                         value, odds);
    default:
      return fmt::format("No damage {}: a hit on it does nothing at a chance of the attacker's own No damage plus 1 in "
                         "100 (the game reads the attacker's value); its own {} is the chance its hit does nothing to "
                         "a target that has No damage",
                         value, value);
  }
}

// The four texts are rows in page order. Frames become seconds at 60 a second, so a wait of 90
// frames reads "1.5 s".
std::vector<std::string> behaviour_texts(const EnemyBehaviour& b) {
  // The wait's seconds round an exact half to even, as fmt's fixed form of the double does.
  return {fmt::format("Goes for {}", target_phrase(b.target_mode)),
          fmt::format("Sees {} away; turns back {} from where it appeared, to within {}", b.sight, b.return_distance,
                      b.leash),
          fmt::format("Top speed {} a frame", b.top_speed),
          fmt::format("Waits {} frames ({:.1f} s) between attacks, and 8 more for each enemy fighting", b.wait_frames,
                      static_cast<double>(b.wait_frames) / 60.0)};
}

CodexPage enemy_page(const Codex& codex, std::uint16_t index) {
  // An index past the table gives a page with no sections, and the reference below is taken only
  // after this test.
  if (index >= codex.enemies.size()) return {};
  const CodexEnemy& e = codex.enemies[index];
  CodexPage page;
  // 1. The enemy.
  CodexSection enemy{{}, "The enemy"};
  enemy.blocks.push_back(text_row(fmt::format("Level {}, {} HP, {} SP{}", e.level, e.hp, e.sp, e.boss ? ", a boss" : "")));
  // One positive number is enough for the row, so the other may show as 0: a linked row, whose gp
  // is stored as 0, can still read "Gives 120 experience and 0 GP".
  if (e.exp > 0 || e.gp > 0) enemy.blocks.push_back(text_row(fmt::format("Gives {} experience and {} GP", e.exp, e.gp)));
  // The same stats are read three times, each time through another filter, so plain stats,
  // elements and status resistances get a row each and an empty group gets none.
  if (auto t = stat_list(e.stats, &stat_kind_of); !t.empty()) enemy.blocks.push_back(text_row(t));
  if (auto t = stat_list(e.stats, &element_kind_of); !t.empty())
    enemy.blocks.push_back(text_row("Element resistance: " + t));
  if (auto t = stat_list(e.stats, &resistance_kind_of); !t.empty())
    enemy.blocks.push_back(text_row("Status resistance: " + t));
  page.sections.push_back(std::move(enemy));
  // 2. Protect.
  CodexSection protect{{}, "Protect"};
  // has_protect is set for any maximum of 0 or more, so a gauge of 0 still takes this branch; only
  // a negative maximum means there is none.
  if (e.has_protect) {
    protect.blocks.push_back(text_row(fmt::format("Gauge {}: full, its protect breaks (Protect Break)", e.gauge)));
    protect.blocks.push_back(
        text_row(fmt::format("Protect defence: physical {}, magic {}", e.protect_physical, e.protect_magic)));
    // By this rule an attack of 200 on a protect defence of 100 gives 40000 / 200 = 200. A hit
    // rate of 90 then makes it 180 on an ordinary enemy (over 100) and 225 on a boss (over 80),
    // before elements and the skill's rate.
    protect.blocks.push_back(text_row(fmt::format(
        "A hit fills it by the attack (with the skill's) squared over twice the protect defence of its kind, times "
        "the hit rate over {}, at least 1, plus the elements' damage, times the skill's rate: the higher the defence, "
        "the more hits it takes",
        e.boss ? 80 : 100)));
    protect.blocks.push_back(text_row(
        e.boss ? "Broken, it stays down 300 frames (5 s), then comes back half full; from its second return, three "
                 "quarters"
               : "Broken, it stays down 300 frames (5 s), the time for a Quell Drain, then comes back half full; a hit "
                 "that kills it does not break it"));
    // drain_form is true for the row that opens its family, the form the others drain into.
    if (e.drain_form) protect.blocks.push_back(text_row("As the form a Quell Drain leaves, its gauge never fills"));
  } else {
    protect.blocks.push_back(text_row("No protect gauge: it cannot be Protect Broken"));
  }
  page.sections.push_back(std::move(protect));
  // 3. Guards.
  if (!e.guards.empty()) {
    CodexSection guards{{}, "Guards"};
    // The off mark counts only in volumes other than 0; in volume 0 the guards are listed even
    // when it is set. An enemy with the mark but no guard bits gets no section, since the outer
    // test fails first.
    if (e.guards_off && codex.volume != 0) {
      guards.blocks.push_back(text_row("Its guards are turned off"));
    } else {
      for (std::uint8_t g : e.guards) {
        // The pair holds what is blocked and what must be lowered: kind 6 gives "physical attacks"
        // and "physical defence", kind 2 gives "Fire attacks" and "Fire resistance".
        const auto [blocks, lowered] = guard_words(g);
        guards.blocks.push_back(
            text_row(fmt::format("Takes no damage from {}, nor protect, until its {} is lowered below its own", blocks,
                                  lowered)));
      }
    }
    page.sections.push_back(std::move(guards));
  }
  // 4. Added effects.
  if (!e.added_effects.empty()) {
    CodexSection added{{}, "Added effects"};
    // The record keeps every nonzero value, so a negative one is listed too, with a chance of 0.
    for (const auto& [kind, value] : e.added_effects) added.blocks.push_back(text_row(added_effect_text(kind, value)));
    page.sections.push_back(std::move(added));
  }
  // 5. Behaviour; a boss has none.
  if (e.behaviour.target_mode != 255) {
    // enemy_record stores no mode above 3, so 255 cannot come from an ordinary row and is free to
    // mean that there is no behaviour.
    CodexSection moves{{}, "Behaviour"};
    for (std::string& t : behaviour_texts(e.behaviour)) moves.blocks.push_back(text_row(std::move(t)));
    page.sections.push_back(std::move(moves));
  }
  // 6. Quell Drain.
  CodexSection drain{{}, "Quell Drain"};
  static constexpr std::array<std::string_view, 3> kRarities = {"common", "uncommon", "rare"};
  // Rarity is the position of the drain word, 0 to 2, in an ordinary row; a boss row fills only
  // rarity 0.
  for (const auto& [rarity, key] : e.drain_items)
    drain.blocks.push_back(
        CodexRow{{capitalised(rarity < 3 ? kRarities[rarity] : "rare"), std::nullopt}, item_link(codex, key)});
  // This must come before the drained-form row is added: an enemy with a form but no items would
  // otherwise get a note about odds that apply to nothing.
  if (!drain.blocks.empty())
    drain.blocks.push_back(text_row(e.boss ? "A boss always gives this one."
                                            : "The higher the bracelet's saltwhirl, the better the odds; Drain Heart "
                                              "and 2128 Drain do better still."));
  // The flag is set only when the form is another row than the enemy's own, so the page does not
  // link to itself here.
  if (e.has_drained_form)
    drain.blocks.push_back(CodexRow{{"Drained, it becomes ", std::nullopt}, enemy_link(codex, e.drained_form)});
  if (!drain.blocks.empty()) page.sections.push_back(std::move(drain));
  // 7. Skills.
  CodexSection skills{{}, "Skills"};
  if (!e.attacks.empty()) {
    std::vector<std::string> names;
    // Blank attack names were dropped when the record was built, so the list has no empty entries.
    for (const GameText& a : e.attacks) names.push_back(spans_text(a));
    skills.blocks.push_back(text_row("Attacks: " + and_list(names)));
  }
  if (!e.casts.empty()) {
    std::vector<CodexSpan> links;
    for (std::uint16_t s : e.casts) links.push_back(skill_link(codex, s));
    CodexRow row{{"Casts ", std::nullopt}};
    for (CodexSpan& span : and_span_list(std::move(links))) row.push_back(std::move(span));
    skills.blocks.push_back(std::move(row));
  }
  if (!skills.blocks.empty()) page.sections.push_back(std::move(skills));
  // 8. Where it appears: generated areas from the highest server down, then story areas.
  if (const auto it = codex.appearances.find(e.index); it != codex.appearances.end() && !it->second.empty()) {
    CodexSection where{{}, "Where it appears"};
    // The map sorts by server number and joins all the elements met on one server into a single
    // row.
    std::map<std::uint8_t, std::vector<std::string>> by_server;
    for (const EnemyAppearance& a : it->second)
      if (const auto* g = std::get_if<GeneratedAppearance>(&a)) by_server[g->server].emplace_back(element_name(g->element));
    // The map runs upwards and each row is put at the front, so servers 1 and 3 come out as 3,
    // then 1. This relies on the section holding only these rows, so the story areas have to be
    // added afterwards.
    for (const auto& [server, elements] : by_server)
      where.blocks.insert(where.blocks.begin(),
                          text_row(fmt::format("In generated areas on the {} with {} fields, by their battle level",
                                                server_name(codex, server), and_list(elements))));
    for (const EnemyAppearance& a : it->second) {
      const auto* area = std::get_if<AreaAppearance>(&a);
      if (!area) continue;
      const CodexStoryArea* record = nullptr;
      for (const CodexStoryArea& s : codex.areas.story_areas)
        if (s.number == area->number) {
          record = &s;
          break;
        }
      // A link needs the area's record, its words and a real server; lacking one of them, the row
      // opens with the plain text "Story area" and the number.
      CodexSpan head = record && has_words(*record) && record->server != kNoServer
                           ? area_link(codex, record->server, record->words)
                           : CodexSpan{fmt::format("Story area {}", area->number), std::nullopt};
      where.blocks.push_back(CodexRow{std::move(head), {": " + places_text(area->places), std::nullopt}});
    }
    page.sections.push_back(std::move(where));
  }
  return page;
}

}  // namespace tovel::codex
