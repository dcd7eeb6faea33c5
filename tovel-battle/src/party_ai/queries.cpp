/*
 * Answers the questions the party AI asks before it acts: which heal, cure, revival, skill or item
 * a member can use, who in the party needs help, and whether a request for it is already open.
 * Skill and item lists come out of the save through skill_list and entries, item_skill turns an
 * item code into the skill it casts, and the choosing functions weigh these against the live state
 * in the scene. Some calls leave state behind: consume_item writes the save, release_follow_target
 * the follow record, and each partner search stores the helper's item in the party AI, where it
 * must be read before the next search of that kind.
 */
#include "tovel/battle/party_ai/queries.h"

#include <algorithm>
#include <array>

#include "tovel/battle/damage.h"
#include "tovel/battle/skill.h"
#include "tovel/data/error.h"
#include "tovel/data/fatal.h"
#include "tovel/data/item_list.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

namespace items = tovel::items;

// item_skill indexes tables.items with the category minus 10, so the table needs a list for each
// of the six categories; widening the range alone would index past them.
constexpr std::uint32_t kFirstItemCategory = 10;
constexpr std::uint32_t kLastItemCategory = 15;
constexpr std::int32_t kRevive = 180, kCureA = 178, kCureB = 179, kBigItemHeal = 295;
// Two category-10 items heal without casting a heal skill.
constexpr std::int16_t kSpecialHealA = 21, kSpecialHealB = 22;
constexpr std::uint32_t kHealFlag = 0x40000, kSupportFlag = 0x10000, kAssistFlag = 0x20000;
// Floats are carried as their 32-bit patterns and computed through ps2f; plain integer arithmetic
// on such a value gives nonsense.
constexpr std::uint32_t k100 = 0x42C80000u;  // 100.0
// Where in an AI row the first volume keeps the member's heal percentage.
constexpr std::size_t kHealPercentAt = 34;

// The skill lists: characters 0 to 17 in one run, 18 to 43 in another, 20 ids each.
std::optional<std::size_t> skill_list_offset(std::int32_t c) {
  if (c < 0 || c > 43) return std::nullopt;
  const auto n = static_cast<std::size_t>(c);
  // Both runs are indexed by the full character number, so the second begins at 34432 + 40 * 18 =
  // 35152, not at 34432 itself.
  return c < 18 ? 7876 + 40 * n : 34432 + 40 * n;
}

// Packs the category into the high half and the id into the low one: category 10 with id 21 gives
// 0xA0015. The cast to 16 unsigned bits keeps a negative id from spreading its sign over the
// category.
std::uint32_t code_of(std::uint32_t category, std::int16_t id) {
  return (category << 16) | static_cast<std::uint16_t>(id);
}

// One usable entry: its code, its count and where it lies.
struct Carried {
  std::uint32_t code = 0;
  std::int32_t count = 0;
  // Byte position in the save, kept so that consume_item can write the entry back without
  // searching again.
  std::size_t offset = 0;
};

// Every entry of the character's list in a usable category with an item in it, whatever
// its count; none for a number the image keeps no list for.
std::vector<Carried> entries(const SaveData& save, std::int32_t c) {
  std::vector<Carried> out;
  const std::optional<items::ItemList> list = items::character_list(c);
  if (!list) return out;
  for (std::size_t i = 0; i < list->capacity; ++i) {
    const std::size_t at = list->offset + i * items::kSlotSize;
    const items::Slot s = items::read_slot(save, at);
    const auto category = static_cast<std::uint8_t>(s.kind);
    if (category < kFirstItemCategory || category > kLastItemCategory || s.id == -1) continue;
    // Entries with a count of 0 are kept on purpose: inventory drops them, while item_count and
    // count_items_of_type still see them. The cast makes a count byte above 127 a positive number.
    out.push_back({code_of(category, s.id), static_cast<std::uint8_t>(s.count), at});
  }
  return out;
}

std::int32_t char_of(const Scene& scene, Slot slot) { return scene.at(slot).head().char_id; }

// Skills, items and sp are looked up for the slot named in the AI record, not for the key the
// record is found under.
Slot own_slot(const AiCtx& ctx, Slot member) { return member_ai(ctx.party_ai, member).slot; }

// A skill without a row reads as flags 0, so the mask tests of the callers fail without a null
// check of their own.
std::uint32_t skill_flags(const Tables& tables, std::int32_t skill) {
  const SkillRow* row = tables.skill(skill);
  return row ? row->flags : 0;
}

// The word at byte 12 of the block; a block too short for it reads as 0, which shares no bit with
// a mask.
std::uint32_t block_word3(const SkillRow& row) { return read_u32_at(ByteView{row.block}, 12).value_or(0); }

bool active_or_reviving(const Chara& c) { return c.state == 0 || c.state == 5; }

// These two are known by their code, 0xA0015 and 0xA0016, because the heal flag of a cast skill
// cannot identify them. heal_item_for and party_needs therefore test for them beside the flag.
bool special_heal(std::uint32_t code) {
  return (code >> 16) == kFirstItemCategory &&
         ((code & 0xFFFF) == kSpecialHealA || (code & 0xFFFF) == static_cast<std::uint32_t>(kSpecialHealB));
}

// How much a heal skill restores; 0 for any other skill.
std::int32_t heal_amount(std::int32_t skill, std::int32_t max_hp) {
  switch (skill) {
    case 150: case 153: return 150;
    case 151: case 154: return 400;
    // The full heals return whatever maximum the caller passes. best_heal passes kFullHeal and
    // heal_skill_for the target's own maximum; with a maximum of 0 they would look like the
    // weakest heals.
    case 152: case 155: return max_hp;
    default: return 0;
  }
}

bool busy_free(const Chara& c) { return c.event_mark == 0 && c.cond_a_timer == 0 && c.cond_d_timer == 0 &&
                                        c.cond_c_timer == 0 && c.cond_b_timer == 0; }

// The bit of a member's permits that lets it take a skill of that class.
std::optional<std::uint8_t> permit_bit(std::int32_t skill_class) {
  // The bits do not follow the class numbers: class 2 uses bit 4 and class 3 uses bit 2. Bit 2 is
  // also the one find_heal_partner tests directly as 0x4, so the two places must change together.
  switch (skill_class) {
    case -2: return 3;
    case 0: return 0;
    case 1: return 1;
    case 2: return 4;
    case 3: return 2;
    default: return std::nullopt;
  }
}

// The whole kind has to match, category and id at once, and entries no longer in use are passed
// over even if their old kind still fits.
bool on_board(const PartyAi& p, std::uint32_t kind) {
  return std::ranges::any_of(p.board, [&](const BoardMessage& m) { return m.in_use != 0 && m.kind == kind; });
}

// A message that answers a revival: of category 5 or 11, a skill request for the revive,
// or a request to use an item that casts it; with a member, only about that member.
struct ReviveTest {
  const Tables* tables;
  // Left empty, the test accepts a message about whichever member.
  std::optional<std::uint32_t> id;
};
// Has the plain function shape that recent_where takes, so its settings arrive through an untyped
// pointer. That pointer must lead to a ReviveTest that is alive for the whole search.
bool answers_revive(const BoardMessage& m, const void* context) {
  const auto& t = *static_cast<const ReviveTest*>(context);
  if (t.id && (m.kind & 0xFFFF) != *t.id) return false;
  const std::uint32_t cat = m.category();
  if (cat == 5 || cat == 11) return true;
  // The value means different things by category: a skill number in category 6, a packed item code
  // in category 7.
  if (cat == 6 && m.value == kRevive) return true;
  const auto code = static_cast<std::uint32_t>(m.value);
  const std::uint32_t item_cat = code >> 16;
  return cat == 7 && item_cat >= kFirstItemCategory && item_cat <= kLastItemCategory &&
         item_skill(*t.tables, code) == kRevive;
}

}  // namespace

// A missing record goes to fatal instead of coming back as null, so callers use the result
// unchecked. Where a member may lack a record, as in the partner searches, member_ais is searched
// directly.
const MemberAi& member_ai(const PartyAi& party_ai, Slot member) {
  const auto it = party_ai.member_ais.find(member);
  if (it == party_ai.member_ais.end()) tovel::fatal("no entry found for key: an AI for the member");
  return it->second;
}

MemberAi& member_ai_writable(PartyAi& party_ai, Slot member) {
  const auto it = party_ai.member_ais.find(member);
  if (it == party_ai.member_ais.end()) tovel::fatal("no entry found for key: an AI for the member");
  return it->second;
}

// Passes the slot through or answers nothing. The contains test comes before the lookup; after it,
// one set bit among flag bits 0 to 3 or 24 to 26 rejects the character, as does a state of 2 or
// more.
std::optional<Slot> valid_foe_target(const Scene& scene, std::optional<Slot> slot) {
  if (!slot || !scene.contains(*slot)) return std::nullopt;
  const Chara& c = scene.at(*slot);
  if ((c.flags() & 0x700000Fu) != 0 || c.state >= 2) return std::nullopt;
  return slot;
}

// An empty slot is not standing. A given slot is looked up without a contains test, so it has to
// be one the scene can resolve.
bool slot_standing(const Scene& scene, std::optional<Slot> slot) {
  return slot && static_cast<std::int16_t>(scene.at(*slot).state) < 2;
}

// A low byte above 31 means that at least one of bits 5, 6 and 7 is set: 0x20 is a foe, 0x1F is
// not.
bool is_foe(const Scene& scene, Slot slot) { return (scene.at(slot).flags() & 0xFF) > 31; }

bool has_cond_b_or_c(const Scene& scene, Slot slot) {
  const Chara& c = scene.at(slot);
  return c.cond_c_timer != 0 || c.cond_b_timer != 0;
}

// Gives the same answer as follow_state_test with type 4: a member without a follow record is not
// ready, and with one the state must be 5 or 6 while the character is free and idle.
bool follow_ready(const AiCtx& ctx, Slot slot) {
  const auto f = ctx.party_ai.follow_ais.find(slot);
  if (f == ctx.party_ai.follow_ais.end()) return false;
  const Chara& c = ctx.scene.at(slot);
  return (f->second.follow_state == 5 || f->second.follow_state == 6) && c.skill_mode == 0 && c.skill < 2;
}

// Ids come back as stored, in list order and with -1 among them, so callers skip what they do not
// want. A character outside 0 to 43 gives an empty list, which makes the loops over it do nothing.
std::vector<std::int16_t> skill_list(const SaveData& save, std::int32_t character) {
  std::vector<std::int16_t> out;
  const std::optional<std::size_t> at = skill_list_offset(character);
  if (!at) return out;
  out.reserve(kSkills);
  for (std::size_t i = 0; i < kSkills; ++i) out.push_back(save.i16_at(*at + 2 * i));
  return out;
}

// One code per entry that holds something, in list order. The order matters, because
// item_for_skill and has_attack_item take the first match and heal_item_for falls back on a late
// one.
std::vector<std::uint32_t> inventory(const SaveData& save, std::int32_t character) {
  std::vector<std::uint32_t> out;
  for (const Carried& e : entries(save, character)) {
    if (e.count != 0) out.push_back(e.code);
  }
  return out;
}

// Code 0xB0003 is category 11, so row 3 of the second list is read. A category outside 10 to 15 or
// an id past the end of its list gives -1, the same value callers treat as no skill.
std::int32_t item_skill(const Tables& tables, std::uint32_t code) {
  const std::uint32_t category = code >> 16;
  if (category < kFirstItemCategory || category > kLastItemCategory) return -1;
  const std::vector<ItemRow>& list = tables.items[category - kFirstItemCategory];
  const std::uint32_t id = code & 0xFFFF;
  return id < list.size() ? list[id].skill : -1;
}

bool knows_skill(const AiCtx& ctx, Slot slot, std::int32_t skill) {
  const std::vector<std::int16_t> list = skill_list(ctx.save, char_of(ctx.scene, slot));
  return std::ranges::find(list, skill) != list.end();
}

// A skill without a row costs 0 here, so this says nothing about whether the skill exists or is
// known; knows_skill or a walk over the member's list has to settle that.
bool can_afford(const Tables& tables, const Scene& scene, Slot slot, std::int32_t skill) {
  const SkillRow* row = tables.skill(skill);
  return scene.at(slot).sp >= (row ? row->sp_cost : 0);
}

// Reads the first entry with this code. A result of 0 means the entry is there with nothing left,
// while an empty result means there is no such entry.
std::optional<std::int32_t> item_count(const AiCtx& ctx, Slot slot, std::uint32_t code) {
  for (const Carried& e : entries(ctx.save, char_of(ctx.scene, slot))) {
    if (e.code == code) return e.count;
  }
  return std::nullopt;
}

// Codes reach at most 0xFFFFF, so they stay positive as signed numbers and cannot be mistaken for
// the -1 that means nothing was found.
std::int32_t item_for_skill(const AiCtx& ctx, Slot slot, std::int32_t skill) {
  for (const std::uint32_t code : inventory(ctx.save, char_of(ctx.scene, slot))) {
    if (item_skill(ctx.tables, code) == skill) return static_cast<std::int32_t>(code);
  }
  return -1;
}

// Counts entries, not pieces: one entry holding three of an item adds 1, and an entry with a count
// of 0 adds 1 as well. Types without a case, such as 1 and 3, give 0.
std::int32_t count_items_of_type(const AiCtx& ctx, Slot slot, std::int32_t type) {
  std::int32_t n = 0;
  for (const Carried& e : entries(ctx.save, char_of(ctx.scene, slot))) {
    const std::int32_t s = item_skill(ctx.tables, e.code);
    const SkillRow* row = ctx.tables.skill(s);
    const std::uint32_t flags = row ? row->flags : 0;
    bool match = false;
    switch (type) {
      case 0: match = s == kRevive; break;
      case 2: match = (flags & kHealFlag) != 0; break;
      case 4: match = s == kCureA; break;
      case 5: match = s == kCureB; break;
      case 6: match = (flags & 0x1) != 0; break;
      case 7: match = (flags & 0x2) != 0; break;
      // The word is compared as a signed number, so one with its top bit set does not pass as
      // larger than 31.
      case 8: match = row && row->tail_value(0) > 0 && static_cast<std::int32_t>(block_word3(*row)) > 31; break;
      default: break;
    }
    if (match) ++n;
  }
  return n;
}

bool has_support_item(const AiCtx& ctx, Slot slot) {
  return std::ranges::any_of(inventory(ctx.save, char_of(ctx.scene, slot)), [&](std::uint32_t code) {
    const std::int32_t s = item_skill(ctx.tables, code);
    // Skills 178 to 180, the two cures and the revive, are left out even if they carry the support
    // flag; count_items_of_type has types of its own for them.
    return (skill_flags(ctx.tables, s) & kSupportFlag) != 0 && (s < kCureA || s > kRevive);
  });
}

bool has_assist_item(const AiCtx& ctx, Slot slot) {
  return std::ranges::any_of(inventory(ctx.save, char_of(ctx.scene, slot)), [&](std::uint32_t code) {
    return (skill_flags(ctx.tables, item_skill(ctx.tables, code)) & kAssistFlag) != 0;
  });
}

// The second value is the category counted from 10, so an item of category 12 gives 2. Since 0 is
// also a real result for category 10, the bool has to be read first.
std::pair<bool, std::int32_t> has_attack_item(const AiCtx& ctx, Slot slot) {
  for (const std::uint32_t code : inventory(ctx.save, char_of(ctx.scene, slot))) {
    const std::int32_t s = item_skill(ctx.tables, code);
    const SkillRow* row = ctx.tables.skill(s);
    // The mask asks for bit 1 set, bit 0 clear and none of the heal, support and assist flags;
    // skill 1 is excluded by number.
    if (row && s != 1 && (row->flags & 0x70003) == 2) {
      return {true, static_cast<std::int32_t>(code >> 16) - static_cast<std::int32_t>(kFirstItemCategory)};
    }
  }
  return {false, 0};
}

std::int32_t count_support_skills(const AiCtx& ctx, Slot slot) {
  std::int32_t n = 0;
  for (const std::int16_t s : skill_list(ctx.save, char_of(ctx.scene, slot))) {
    if (s == 1 || s == -1 || (s >= kCureA && s <= kRevive)) continue;
    const std::uint32_t f = skill_flags(ctx.tables, s);
    // Assist is not in this mask, so a skill with both flags counts as support. For flags 0x30002
    // the test here gives 2 and passes, whereas the mask 0x50003 in count_assist_skills gives
    // 0x10002 and fails.
    if ((f & 0x40003) == 2 && (f & kSupportFlag) != 0) ++n;
  }
  return n;
}

std::int32_t count_assist_skills(const AiCtx& ctx, Slot slot) {
  std::int32_t n = 0;
  for (const std::int16_t s : skill_list(ctx.save, char_of(ctx.scene, slot))) {
    if (s == 1 || s == -1) continue;
    const std::uint32_t f = skill_flags(ctx.tables, s);
    if ((f & 0x50003) == 2 && (f & kAssistFlag) != 0) ++n;
  }
  return n;
}

// A skill counts when its target class is equal and word 3 of its block shares at least one bit
// with the mask, so a mask of 0 always counts nothing.
std::int32_t count_skills_of_class(const AiCtx& ctx, Slot slot, std::int32_t skill_class, std::uint32_t mask) {
  std::int32_t n = 0;
  for (const std::int16_t s : skill_list(ctx.save, char_of(ctx.scene, slot))) {
    const SkillRow* row = ctx.tables.skill(s);
    if (s == -1 || !row) continue;
    if (skill_target_kind(ctx.tables.skills, s) == skill_class && (block_word3(*row) & mask) != 0) ++n;
  }
  return n;
}

// Takes one piece from the first entry that still has some and returns what is left in that entry,
// not the total over several. A count of 3 is written back as 2 and returns 2; a count of 1 frees
// the entry and returns 0. If nothing matches, -1 comes back and the save is unchanged.
std::int32_t consume_item(AiCtx& ctx, Slot slot, std::uint32_t code) {
  for (const Carried& e : entries(ctx.save, char_of(ctx.scene, slot))) {
    if (e.count == 0 || e.code != code) continue;
    const std::int32_t left = e.count - 1;
    if (left <= 0) {
      // An emptied entry is the free one the menus expect: id 0xFFFF, category 255.
      items::write_slot(ctx.save, e.offset, items::kFreeSlot);
      return 0;
    }
    // The count is the byte at offset 3 of the entry, so the id and category stay as they are.
    ctx.save.set_u8(e.offset + 3, static_cast<std::uint8_t>(left));
    return left;
  }
  return -1;
}

// The first pending category in this order wins and is returned in the high half without the
// member's id: with 8 and 3 both pending the answer is 0x80000. The partner searches pass over a
// candidate for whom this is not 0.
std::uint32_t request_for(const AiCtx& ctx, Slot member) {
  const auto id = static_cast<std::int16_t>(member_ai(ctx.party_ai, member).id);
  for (const std::uint32_t category : {2u, 8u, 3u, 9u, 4u, 10u, 5u, 11u}) {
    if (ctx.party_ai.category_pending_for(category, id)) return category << 16;
  }
  return 0;
}

// Categories 6 and 7 are looked at last, so they show up only when none of the eight help and
// offer categories is pending.
std::uint32_t pending_request(const AiCtx& ctx, Slot member) {
  if (const std::uint32_t r = request_for(ctx, member)) return r;
  const auto id = static_cast<std::int16_t>(member_ai(ctx.party_ai, member).id);
  if (ctx.party_ai.category_pending_for(6, id)) return 0x60000;
  if (ctx.party_ai.category_pending_for(7, id)) return 0x70000;
  return 0;
}

bool request_open(const AiCtx& ctx, std::uint32_t kind, std::optional<Slot> member) {
  // 1. The member's id; no member counts as id 0xFFFF.
  const std::uint32_t d = member ? member_ai(ctx.party_ai, *member).id : MemberAi::kNoId;
  // Only the high half of the kind is used; the id to look for comes from the member argument.
  const std::uint32_t category = kind >> 16;
  if (category < 2 || category > 11) return false;
  const PartyAi& p = ctx.party_ai;
  const bool first_volume = ctx.tables.volume == 0;
  std::uint32_t g = 0, h = 0;
  // How far back an offer still counts, in frames: 180 in the first volume, 20 afterwards.
  std::int32_t w = first_volume ? 180 : 20;
  switch (category) {
    case 2: case 8: g = 0x20000; h = 0x80000; break;
    case 3: case 9: g = 0x30000; h = 0x90000; break;
    case 4: case 10: g = 0x40000; h = 0xA0000; break;
    case 5: case 11:
      if (first_volume) {
        g = 0x50000;
        h = 0xB0000;
        w = 180;
        break;
      }
      {
        // 5. From the second volume on every way of answering a revival counts.
        const ReviveTest test{&ctx.tables, member ? std::optional<std::uint32_t>{d} : std::nullopt};
        if (std::ranges::any_of(p.board, [&](const BoardMessage& m) { return m.in_use != 0 && answers_revive(m, &test); })) {
          return true;
        }
        return p.recent_where(90, answers_revive, &test).has_value();
      }
    default:
      // Skill requests and item offers to oneself are no open requests.
      return false;
  }
  // 3. A help request seen within 90 frames, then its paired offer within the window.
  g |= d;
  // For a member with id 3, kind 0x80000 gives the pair 0x20003 and 0x80003. Both halves of a pair
  // lead to the same codes, so asking for the request or for its offer has the same answer.
  h |= d;
  if (p.recent_kind(g, 90) || on_board(p, g)) return true;
  return p.recent_kind(h, w) || on_board(p, h);
}

bool follow_state_test(const AiCtx& ctx, Slot slot, std::int32_t type) {
  const auto f = ctx.party_ai.follow_ais.find(slot);
  // A member without a follow record is treated as being in state 0, so it passes type 5 and can
  // pass the types that ask for a low state.
  const std::int32_t s = f == ctx.party_ai.follow_ais.end() ? 0 : f->second.follow_state;
  const Chara& c = ctx.scene.at(slot);
  const bool idle = c.skill < 2, free = c.skill_mode == 0, near = s == 15 || s == 16;
  switch (type) {
    case 0: return s < 7 && (ctx.tables.volume == 0 ? free : (free || idle));
    case 1: return s < 5 && idle && free;
    case 2: return !near && (s < 7 || s > 9);
    case 3: return idle && (near || (s < 7 && free));
    case 4: return idle && free && (s == 5 || s == 6);
    case 5: return s == 0;
    // Type 6 and above share this rule and negative types fail. It reaches two states further than
    // type 3: a free, idle member in state 8 passes here but not there.
    default: return type >= 6 && idle && (near || (s < 9 && free));
  }
}

// Drops the follow target unless the follow state is 7 or more or the character is occupied with a
// skill. A member without a follow record gets one here, with no target in it.
void release_follow_target(AiCtx& ctx, Slot member) {
  const auto f = ctx.party_ai.follow_ais.find(member);
  if (f != ctx.party_ai.follow_ais.end() && f->second.follow_state >= 7) return;
  const Chara& c = ctx.scene.at(member);
  // From the second volume on, a skill mode alone does not hold the target; the skill number must
  // also be 2 or more.
  const bool busy = ctx.tables.volume == 0 ? c.skill_mode != 0 : (c.skill_mode != 0 && c.skill >= 2);
  if (busy) return;
  FollowAi::get_or_insert(ctx.party_ai.follow_ais, member).target.reset();
}

// Indexed by character number, unlike target_range, which reads the same table by AI class. An
// unknown character or a short row gives 0, and hp_below then has a threshold of 0 that no hp of 0
// or more falls under.
std::int32_t heal_percent(const Tables& tables, std::int32_t char_id) {
  if (char_id < 0 || static_cast<std::size_t>(char_id) >= tables.ai_params.size()) return 0;
  return read_u16_at(ByteView{tables.ai_params[static_cast<std::size_t>(char_id)]}, kHealPercentAt).value_or(0);
}

// With given false the slot argument is ignored and the member's own slot is tested. The percent
// is a float bit pattern, not an integer.
bool hp_below(const AiCtx& ctx, Slot member, bool given, Slot slot, std::uint32_t percent) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Slot asked = given ? slot : ai.slot;
  const Chara& c = ctx.scene.at(asked);
  // 1. Only the standing and the reviving count as hurt.
  if (!active_or_reviving(c)) return false;
  // 2. From the second volume on the percent of the maximum, in console floats.
  if (ctx.tables.volume != 0) {
    // Multiplying before dividing is part of the result, since another order can round to a
    // different threshold.
    const std::uint32_t t = ps2f::div(ps2f::mul(ps2f::from_i32(c.max_hp), percent), k100);
    return c.hp < float_to_int(t);
  }
  // 3. The first volume heals anything short of full unless asked with its own rule.
  const bool own = asked == ai.slot;
  // The row's own percentage applies only if the percent is zero, the call mode is 1, and the
  // member is not asking about itself under order 3.
  if (ps2f::order_key(percent) != 0 || ctx.area.call_mode != 1 || (own && ai.order_now == 3)) {
    return c.hp < c.max_hp;
  }
  // Integer arithmetic that drops the fraction: 30 percent of 250 is 75, so 74 hp counts as hurt
  // and 75 does not.
  const std::int32_t threshold = heal_percent(ctx.tables, c.head().char_id) * c.max_hp / 100;
  return c.hp < threshold;
}

// The strongest heal among skills 150 to 155 the member has the sp for, with a full heal valued at
// kFullHeal. No such skill gives 0.
std::int32_t best_heal(const AiCtx& ctx, Slot member) {
  const Slot own = own_slot(ctx, member);
  std::int32_t best = 0;
  for (const std::int16_t s : skill_list(ctx.save, char_of(ctx.scene, own))) {
    if (s < 150 || s > 155 || !can_afford(ctx.tables, ctx.scene, own, s)) continue;
    best = std::max(best, heal_amount(s, kFullHeal));
  }
  return best;
}

// Prefers the smallest heal that covers the missing hp and otherwise takes the largest that falls
// short; 0 means no affordable heal. With 300 missing of 900 and skills 150, 151 and 152 the
// amounts are 150, 400 and 900, so 151 is chosen.
std::int32_t heal_skill_for(const AiCtx& ctx, Slot member, std::optional<Slot> target) {
  const Slot own = own_slot(ctx, member);
  std::int32_t need = 0, max_hp = 0;
  if (target) {
    const Chara& t = ctx.scene.at(*target);
    need = t.max_hp - t.hp;
    max_hp = t.max_hp;
  }
  std::int32_t enough = 0, enough_amount = 0, short_skill = 0, short_amount = 0;
  for (const std::int16_t s : skill_list(ctx.save, char_of(ctx.scene, own))) {
    if (s < 150 || s > 155 || !can_afford(ctx.tables, ctx.scene, own, s)) continue;
    if (!target) {
      // Without a target nobody's maximum is known: the full heals are left out.
      if (s == 152 || s == 155) continue;
      const std::int32_t a = heal_amount(s, 0);
      if (enough == 0 || a < enough_amount) {
        enough = s;
        enough_amount = a;
      }
      continue;
    }
    const std::int32_t a = heal_amount(s, max_hp);
    if (a >= need) {
      // The equal sign lets the later of two equal heals win, so 154 listed after 151 replaces it.
      // The branch for heals that fall short, and the one without a target, keep the earlier.
      if (enough == 0 || a <= enough_amount) {
        enough = s;
        enough_amount = a;
      }
    } else if (short_skill == 0 || a > short_amount) {
      short_skill = s;
      short_amount = a;
    }
  }
  return enough != 0 ? enough : short_skill;
}

// Returns the first item suited to the amount missing, or else the last acceptable one in the
// list, or -1. The bands include their upper ends: 150 still asks for the small heal, 400 for the
// middle one and 800 for skill 295.
std::int32_t heal_item_for(const AiCtx& ctx, Slot member, std::int32_t missing) {
  const Slot own = own_slot(ctx, member);
  std::int32_t fallback = -1;
  for (const std::uint32_t code : inventory(ctx.save, char_of(ctx.scene, own))) {
    const std::int32_t s = item_skill(ctx.tables, code);
    const bool special = special_heal(code);
    if ((skill_flags(ctx.tables, s) & kHealFlag) == 0 && !special) continue;
    const auto item = static_cast<std::int32_t>(code);
    if (missing > 800) {
      if (special || s == 152 || s == 155) return item;
      // Above 800 only these skills may serve as the fallback, so a heal item casting some other
      // skill can leave the result at -1; in the lower bands each heal item qualifies.
      if (s == 150 || s == 151 || s == 153 || s == 154 || s == kBigItemHeal) fallback = item;
    } else if (missing > 400) {
      if (s == kBigItemHeal) return item;
      fallback = item;
    } else {
      const bool fits = missing <= 150 ? (s == 150 || s == 153) : (s == 151 || s == 154);
      if (fits) return item;
      fallback = item;
    }
  }
  return fallback;
}

// Finds a condition to cure and returns its code, 156 to 174, or 0 for none. The type is either
// one such code or a negative number naming a group to search.
std::int32_t cure_code(const AiCtx& ctx, Slot member, bool given, Slot slot, std::int32_t type) {
  const Slot asked = given ? slot : member_ai(ctx.party_ai, member).slot;
  const Chara& c = ctx.scene.at(asked);
  if (!active_or_reviving(c) || (c.flags() & 0xE4) == 0) return 0;
  const std::optional<Scene::StatBlocks> blocks = ctx.scene.stat_block(asked);
  // Without stat blocks the answer is 0 even for conditions that are kept as timers on the
  // character.
  if (!blocks || !blocks->mods) return 0;
  const ParamBlock& mods = *blocks->mods;
  const auto holds = [&](std::int32_t code) {
    switch (code) {
      case 156: return c.poison_timer != 0;
      case 157: return c.cond_d_timer != 0;
      // A speed that is no normal number below one counts as slowed too.
      case 158: {
        // The exponent bits are tested first, so a speed of zero counts as slowed and the
        // comparison sees normal numbers only.
        const std::uint32_t e = (c.speed >> 23) & 0xFF;
        return e == 0 || e == 0xFF || ps2f::lt(c.speed, ps2f::kOne);
      }
      case 159: return c.cond_c_timer != 0;
      case 160: return c.cond_a_timer != 0;
      case 161: return c.cond_b_timer != 0;
      case 162: return c.sp_drain_timer != 0;
      default: break;
    }
    // The lowered values sit in three groups of the block: codes 163 to 165 read entries 0 to 2,
    // 166 to 168 entries 4 to 6, and 169 to 174 entries 8 to 13. Code 167 therefore reads entry 5.
    if (code >= 163 && code <= 165) return mods[static_cast<std::size_t>(code - 163)] < 0;
    if (code >= 166 && code <= 168) return mods[static_cast<std::size_t>(code - 166 + 4)] < 0;
    if (code >= 169 && code <= 174) return mods[static_cast<std::size_t>(code - 169 + 8)] < 0;
    return false;
  };
  // The order in these lists is the priority, as the first condition that holds is returned. The A
  // and B lists share no code and together make up the third, so a new code belongs in one of them
  // and in kAny.
  static constexpr std::array<std::int16_t, 12> kCuredA = {157, 158, 156, 165, 164, 163, 174, 173, 172, 171, 170, 169};
  static constexpr std::array<std::int16_t, 7> kCuredB = {159, 161, 160, 162, 168, 167, 166};
  static constexpr std::array<std::int16_t, 19> kAny = {159, 161, 156, 160, 157, 162, 158, 168, 167, 166,
                                                        165, 164, 163, 174, 173, 172, 171, 170, 169};
  const auto first = [&](std::span<const std::int16_t> codes) -> std::int32_t {
    for (const std::int16_t code : codes) {
      if (holds(code)) return code;
    }
    return 0;
  };
  switch (type) {
    case -1: return first(kCuredA);
    case -2: return first(kCuredB);
    case -3: return first(kAny);
    default: return type >= 156 && type <= 174 && holds(type) ? type : 0;
  }
}

// Compares what the party needs with what the member can do. The result is -2 if nobody needs
// anything, 2 if each need is covered, 1 if some are, -1 if none is but a matching skill only
// lacks sp, and 0 otherwise.
std::int32_t party_needs(const AiCtx& ctx, Slot member, std::uint32_t percent) {
  std::uint32_t needs = 0;
  for (const std::optional<Slot>& m : ctx.party.members) {
    if (!m) continue;
    // The bits are 1 for a revival, 2 for healing, 4 for the A cures and 8 for the B cures. State
    // 5 sets the first bit too and may set the others, since hp_below and cure_code accept it.
    if (ctx.scene.at(*m).state != 0) needs |= 1;
    if (hp_below(ctx, member, true, *m, percent)) needs |= 2;
    if (cure_code(ctx, member, true, *m, -1) != 0) needs |= 4;
    if (cure_code(ctx, member, true, *m, -2) != 0) needs |= 8;
  }
  if (needs == 0) return -2;
  const Slot own = own_slot(ctx, member);
  std::uint32_t uncovered = needs, wanting = 0;
  for (const std::int16_t s : skill_list(ctx.save, char_of(ctx.scene, own))) {
    std::uint32_t need = 0;
    if (s >= 150 && s <= 155) need = 2;
    else if (s == kCureA) need = 4;
    else if (s == kCureB) need = 8;
    else if (s == kRevive) need = 1;
    if (need == 0) continue;
    // With needs 6 and an affordable skill 150, bit 2 is cleared and 4 remains, so the result
    // becomes 1 unless an item casts the A cure.
    if (can_afford(ctx.tables, ctx.scene, own, s)) uncovered &= ~need;
    else wanting |= need;
  }
  for (const std::uint32_t code : inventory(ctx.save, char_of(ctx.scene, own))) {
    const std::int32_t s = item_skill(ctx.tables, code);
    if (s == kRevive) uncovered &= ~1u;
    // In the first volume the two special items do not count as cover for healing, although
    // heal_item_for would pick them.
    if ((skill_flags(ctx.tables, s) & kHealFlag) != 0 || (ctx.tables.volume != 0 && special_heal(code))) uncovered &= ~2u;
    if (s == kCureB) uncovered &= ~8u;
    if (s == kCureA) uncovered &= ~4u;
  }
  if (uncovered == 0) return 2;
  if (uncovered != needs) return 1;
  return (wanting & needs) != 0 ? -1 : 0;
}

// Takes the first companion in party order who can supply the skill, by casting it or through an
// item. After a success, support_helper_item tells which: -1 for casting, otherwise the item code.
std::pair<bool, std::optional<Slot>> find_support_partner(AiCtx& ctx, Slot member, std::int32_t skill) {
  // Cleared before the early returns, so a failed search cannot leave an item from an earlier one.
  ctx.party_ai.support_helper_item = -1;
  if (ctx.party.count < 3) return {false, std::nullopt};
  const Slot own = own_slot(ctx, member);
  const std::optional<std::uint8_t> bit = permit_bit(skill_target_kind(ctx.tables.skills, skill));
  // Position 0, the leader, is never asked, and the member itself is passed over in the loop.
  for (std::size_t position = 1; position < 3; ++position) {
    const std::optional<Slot> cand = ctx.party.members[position];
    if (!cand || *cand == own) continue;
    const Chara& c = ctx.scene.at(*cand);
    if (!active_or_reviving(c) || !busy_free(c)) continue;
    const auto ai = ctx.party_ai.member_ais.find(*cand);
    if (ai == ctx.party_ai.member_ais.end() || !bit || ((ai->second.permits >> *bit) & 1) == 0) continue;
    if (request_for(ctx, *cand) != 0) continue;
    if (knows_skill(ctx, *cand, skill) && can_afford(ctx.tables, ctx.scene, *cand, skill)) return {true, cand};
    if (const std::int32_t item = item_for_skill(ctx, *cand, skill); item != -1) {
      ctx.party_ai.support_helper_item = item;
      return {true, cand};
    }
  }
  return {false, std::nullopt};
}

// Works like find_support_partner with its own result field, but accepts a candidate in state 0
// only, not one in state 5.
std::pair<bool, std::optional<Slot>> find_heal_partner(AiCtx& ctx, Slot member, std::int32_t missing) {
  ctx.party_ai.heal_helper_item = -1;
  if (ctx.party.count < 3) return {false, std::nullopt};
  const Slot own = own_slot(ctx, member);
  for (std::size_t position = 1; position < 3; ++position) {
    const std::optional<Slot> cand = ctx.party.members[position];
    if (!cand || *cand == own) continue;
    const Chara& c = ctx.scene.at(*cand);
    if (c.state != 0 || !busy_free(c)) continue;
    const auto ai = ctx.party_ai.member_ais.find(*cand);
    if (ai == ctx.party_ai.member_ais.end() || (ai->second.permits & 0x4) == 0) continue;
    if (request_for(ctx, *cand) != 0) continue;
    // The heal must exceed the missing hp: with 400 missing, a best heal of 400 is not enough and
    // the items are tried. An item from there may be a fallback that restores less than is
    // missing.
    if (missing < best_heal(ctx, *cand)) return {true, cand};
    if (const std::int32_t item = heal_item_for(ctx, *cand, missing); item != -1) {
      ctx.party_ai.heal_helper_item = item;
      return {true, cand};
    }
  }
  return {false, std::nullopt};
}

std::int32_t damage_estimate(const Tables& tables, const Scene& scene, Slot attacker, Slot defender,
                             std::int32_t skill) {
  // The lent views copy only a part whose values its owner keeps; the boss body stays
  // on the owner's slot, so its size never reaches the estimate.
  const Scene::LentView a = scene.lent_copy(attacker);
  const Scene::LentView d = scene.lent_copy(defender);
  const std::uint64_t hit =
      skill_hit(tables, a.get(), d.get(), skill, scene.contains(attacker), scene.contains(defender), HitOptions{});
  // Only the low 32 bits of the packed result are the estimate, read as a signed number.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(hit));
}

std::int32_t skill_element(const Tables& tables, std::int32_t skill) {
  const SkillRow* row = tables.skill(skill);
  return row ? highest_element(row->flags) : -1;
}

std::int32_t chara_level(const Scene& scene, std::optional<Slot> slot) {
  return slot ? scene.at(*slot).head().level : 0;
}

// An empty slot, a character without member data, a negative weapon number or a missing row all
// rate 0.
std::uint32_t weapon_rating(const Tables& tables, const Scene& scene, std::optional<Slot> slot) {
  if (!slot) return 0;
  const Param* p = scene.at(*slot).member();
  if (!p || p->weapon < 0) return 0;
  const EquipRow* row = nullptr;
  // Classes 6 to 9 have their rows in the equipment tables rather than among the weapons, so the
  // class picks the table before the number is looked up.
  switch (p->weapon_class) {
    case 6: row = tables.equip_row(tables.head, p->weapon); break;
    case 7: row = tables.equip_row(tables.body, p->weapon); break;
    case 8: row = tables.equip_row(tables.arm, p->weapon); break;
    case 9: row = tables.equip_row(tables.leg, p->weapon); break;
    default: row = tables.weapon_row(p->weapon_class, p->weapon); break;
  }
  return row ? row->rating : 0;
}

std::uint32_t world_request(AiCtx& ctx, const StageCommand& request) { return ctx.world.request(request, FrameInfo{}); }

}  // namespace tovel::battle::party_ai
