// The party chat group: the chat-message entries of gcmn, the remarks on weapons and
// levels, the walking talk, the six lines found through the code from Gleamrot on, and
// the elements' names.
#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/party_book.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

// Must equal the address of the first entry of `kChatEntries`, because `chat_offset` counts from
// that entry and `read_chat_lines` adds its result to this.
constexpr std::uint32_t kChatStart = 0x00651ae0;

// The entries' field names, in table order beside kChatEntries.
constexpr const char* kChatNames[] = {
    "standby_accept", "accept", "use_all_attack_skill_accept", "use_physical_skill_accept", "use_magic_skill_accept",
    "not_use_skill_accept", "buff_accept", "debuff_accept", "heal_start", "cure_start", "resurrect_start",
    "short_of_sp", "nothing_deny", "no_battle_mode_deny", "ghost_deny", "condition_red", "thx_heal",
    "thx_resurrect", "thx_buff", "use_ocarina", "no_ocarina_deny", "disable_ocarina_deny", "entered_field",
    "victory", "neutral", "heal_plz", "treatment_plz", "resurrect_plz", "bull", "dash_for_enemy", "timid",
    "small_damaged", "damaged", "fatal_damaged", "attack_small_hit", "attack_hit", "attack_fatal_hit",
    "reencounter", "goto_weapon_shop", "goto_goods_shop", "goto_fairy_shop", "goto_magic_shop", "goto_etc",
    "byebye", "arrive_delta", "arrive_lambda", "arrive_sigma", "arrive_omega", "arrive_theta",
    "goto_record_shop", "change_equip_ok", "change_equip_not_skill", "change_equip_not_etc", "attribute_follow",
    "attribute_guard", "attribute_critical", "heal_plz_accept", "skill_accept", "assign_accept", "poison_curse",
    "paralysis_sleep", "charm_confusion", "wait_plz", "ghost_condition", "level_down", "level_up",
    "present_other_fellow", "dead_other_fellow", "open_trap_box", "quit_mogglesu", "grats_level_up",
    "condition_modify_enemy", "open_treasure_box", "a_lot_of_enemy"};
// The two tables are joined by index, so their lengths must agree. This check catches a missing
// name but not two names that have changed places.
static_assert(std::size(kChatNames) == 74);

// Size in bytes of one table: a 4-byte pointer per text, rounded up to the next multiple of 16 as
// the tables are aligned. If a block had 18 texts, one block would be 72 bytes and take 80, and
// three would be 216 and take 224.
std::uint32_t padded(std::uint32_t blocks, std::uint8_t volume) { return (blocks * 4 * chat_block_texts(volume) + 15) & ~15u; }

}  // namespace

// The entries must stay in memory order with the right block counts, since `chat_offset` adds up
// the sizes of those before the one it wants. The spacing shows the counts: a table of one block
// is followed 0x50 bytes later by the next, a table of three 0xf0 bytes later.
const std::array<ChatEntry, 74> kChatEntries = {{
    {0x00651ae0, 1}, {0x00651b30, 3}, {0x00651c20, 3}, {0x00651d10, 1}, {0x00651d60, 1}, {0x00651db0, 1},
    {0x00651e00, 1}, {0x00651e50, 1}, {0x00651ea0, 1}, {0x00651ef0, 1}, {0x00651f40, 1}, {0x00651f90, 1},
    {0x00651fe0, 1}, {0x00652030, 1}, {0x00652080, 1}, {0x006520d0, 1}, {0x00652120, 1}, {0x00652170, 1},
    {0x006521c0, 1}, {0x00652210, 1}, {0x00652260, 1}, {0x006522b0, 1}, {0x00652300, 3}, {0x006523f0, 3},
    {0x006524e0, 3}, {0x006525d0, 1}, {0x00652620, 1}, {0x00652670, 1}, {0x006526c0, 3}, {0x006527b0, 3},
    {0x006528a0, 3}, {0x00652990, 3}, {0x00652a80, 3}, {0x00652b70, 3}, {0x00652c60, 3}, {0x00652d50, 3},
    {0x00652e40, 3}, {0x00652f30, 3}, {0x00653020, 1}, {0x00653070, 1}, {0x006530c0, 1}, {0x00653110, 1},
    {0x00653160, 1}, {0x006531b0, 1}, {0x00653200, 1}, {0x00653250, 1}, {0x006532a0, 1}, {0x006532f0, 1},
    {0x00653340, 1}, {0x00653390, 1}, {0x006533e0, 1}, {0x00653430, 1}, {0x00653480, 1}, {0x006534d0, 1},
    {0x00653520, 1}, {0x00653570, 1}, {0x006535c0, 1}, {0x00653610, 1}, {0x00653660, 1}, {0x006536b0, 1},
    {0x00653700, 1}, {0x00653750, 1}, {0x006537a0, 1}, {0x006537f0, 1}, {0x00653840, 1}, {0x00653890, 1},
    {0x006538e0, 1}, {0x00653930, 1}, {0x00653980, 1}, {0x006539d0, 1}, {0x00653a20, 1}, {0x00653a70, 1},
    {0x00653ac0, 1}, {0x00653b10, 1},
}};

// An address that is not in the table counts as one block.
std::uint32_t chat_blocks(std::uint32_t address) {
  for (const ChatEntry& e : kChatEntries)
    if (e.address == address) return e.blocks;
  return 1;
}

// The tables' sizes depend on the volume, so their distance from the start is summed anew for it;
// the listed address serves just to recognise the entry. For the third entry the sum is one block
// plus three, in the listed spacing 0x50 + 0xf0 = 0x140, which is 0x00651c20 - 0x00651ae0. An
// address that is not listed gives the size of all the tables together.
std::uint32_t chat_offset(std::uint32_t address, std::uint8_t volume) {
  std::uint32_t offset = 0;
  for (const ChatEntry& e : kChatEntries) {
    if (e.address == address) break;
    offset += padded(e.blocks, volume);
  }
  return offset;
}

// The number of blocks is fixed but the texts in a block vary by volume, so the row count is
// computed on reading. A null pointer is accepted as a row without text.
Layout gcmn_text_rows(std::uint32_t n) {
  CountFn count([n](const ProgramHandle& h) -> std::expected<std::uint32_t, std::string> {
    return n * chat_block_texts(h.volume);
  });
  return form::Rows{Layout::opt_ptr(Layout::text()), std::nullopt, form::Computed{std::move(count)}, std::nullopt, 4096,
                    false};
}

CustomReader read_chat_lines(std::uint32_t n, std::uint32_t entry) {
  return CustomReader([n, entry](const ProgramHandle& h) -> std::expected<Value, std::string> {
    // Just the start of the first table is carried to the volume; the rest is reached by offset
    // from it, so a single failed lookup here fails the field.
    auto start = codescan::carry(h, kChatStart);
    if (!start) return std::unexpected(start.error());
    return layout::read(gcmn_text_rows(n), h, *start + chat_offset(entry, h.volume));
  });
}

GroupField gcmn_text_table(std::string name, std::uint32_t entry) {
  const std::uint32_t n = chat_blocks(entry);
  // `name` is used for the reader before it is moved into the field. Braced initialisers are
  // evaluated in order, so `.layout` has to stay ahead of `.name`.
  return GroupField{.layout = form::Custom{naming("party_chat", name, read_chat_lines(n, entry)), gcmn_text_rows(n)},
                    .module = kGcmn,
                    .name = std::move(name)};
}

GroupField gcmn_code_table(std::string name, std::uint32_t function, std::uint32_t call, std::string doc) {
  const Layout rows = gcmn_text_rows(1);
  // The reader takes the call's number before the function's address, the reverse of this
  // function's own parameters. Both are plain integers, so the compiler would not notice a swap.
  GroupField f{.layout = form::Custom{naming("party_chat", name, read_code_lines(rows, call, function)), rows},
               .module = kGcmn,
               .name = std::move(name),
               .doc = std::move(doc)};
  // These lines are found through the code from volume 1 on; volume 0 is given an empty list.
  f.fixed_values.emplace_back(0, Value::list({}));
  return f;
}

Group party_chat_group() {
  std::vector<GroupField> f;
  for (std::size_t i = 0; i < kChatEntries.size(); ++i) f.push_back(gcmn_text_table(kChatNames[i], kChatEntries[i].address));
  // Three pointers take 12 bytes, and the tables start 16 apart, so each of the three is a field
  // of its own.
  const Layout remarks = Layout::rows_fixed(Layout::opt_ptr(Layout::text()), 3);
  f.push_back(at("better_weapon", remarks, kGcmn, 0x00653b60, ""));
  f.push_back(at("worse_weapon", remarks, kGcmn, 0x00653b70, ""));
  f.push_back(at("fellow_is_high_level", remarks, kGcmn, 0x00653b80, ""));
  // This table is not among `kChatEntries`, so it has an address of its own instead of an offset
  // from the first table.
  f.push_back(at("walking_talk", gcmn_text_rows(3), kGcmn, 0x00653b90, ""));
  // This line and the next field's come from the same function and differ only in the call's
  // number, 1 for physical and 2 for magic.
  f.push_back(gcmn_code_table("physical_tolerance", 0x00590790, 1,
                              "From Gleamrot on, `ChatMessageAttack`'s line for a foe immune to physical attacks."));
  f.push_back(gcmn_code_table("magic_tolerance", 0x00590790, 2, "The same for magic."));
  // Here the second call is the ordinary line and the first the one for the last item, so the
  // numbers do not follow the order of the fields.
  f.push_back(gcmn_code_table("use_item", 0x00589410, 2,
                              "From Gleamrot on, `qrAI::UseItem`'s line as a member uses an item (`#a` its name)."));
  f.push_back(gcmn_code_table("use_last_item", 0x00589410, 1, "The same when it was the member's last."));
  f.push_back(gcmn_code_table("only_buff", 0x00585c70, 2,
                              "From Gleamrot on, `ChatCommandBuffPlz`'s line from a member with no other buff to cast."));
  f.push_back(gcmn_code_table("only_debuff", 0x005857c0, 1, "The same for `ChatCommandDeBuffPlz` and debuffs."));
  // Eight pointers are 32 bytes, so the first table ends at 0x00654050, where the second begins.
  const Layout names = Layout::rows_fixed(text_ptr(), 8);
  f.push_back(at("attribute_str", names, kGcmn, 0x00654030, "`attributeStrTbl`: the elements' names."));
  f.push_back(at("attribute_str2", names, kGcmn, 0x00654050, "`attributeStrTbl2`"));
  return Group{"party_chat", "PartyChat", "The party members' chat lines (`qrAI::ChatMessage*`'s tables, gcmn).",
               std::move(f)};
}

}  // namespace tovel::manifest
