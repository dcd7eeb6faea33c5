#pragma once
// The machinery under every party member's spoken line: choosing a line of the volume's
// chat tables by table, speaker and variant, filling in the names, keeping it on the
// speaker's AI record until the world shows it, the chances that gate a line, the
// partner a remark is addressed to and the turn towards it, and the heal and cure
// requests some remarks post to the board. Lines stay Shift-JIS bytes throughout.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tovel/battle/chat.h"
#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_chat {

// The key of a chat table by its name; a name not in the list does not compile.
consteval std::uint32_t key(std::string_view name) {
  for (const ChatKey& k : kChatKeys) {
    if (std::string_view{k.name} == name) return k.key;
  }
  throw "not a chat table";
}

// Board kinds of the requests party chat posts.
inline constexpr std::uint32_t kHealRequest = 0x10016;
inline constexpr std::uint32_t kCureRequest = 0x10012;

// Where the member stands: its AI record's slot, else the key itself.
Slot speaker_slot(const AiCtx& ctx, Slot member);
// Only a member placed in the party as a speaker (mode 1) says anything.
bool may_speak(const AiCtx& ctx, Slot member);
// The speaker's row in the chat tables: its character id, but the first companion speaks
// from another row once the story has changed him (save byte 8717).
std::int32_t chat_character(const AiCtx& ctx, Slot member);
// Variant 0 six times in ten, 1 three times, 2 once, from one draw.
std::int32_t weighted_variant(std::uint32_t draw);

// The speaker's line of the table; none for a missing table, row or entry. The member
// must have an AI record.
std::optional<ByteView> chat_line(const AiCtx& ctx, Slot member, std::uint32_t table, bool with_variant,
                                  std::int32_t variant);
// Expands the line with the leader's name for "#0" and stores it as the member's line
// to be shown; nothing for no line, no record or a member kept out of chat.
void say(AiCtx& ctx, Slot member, std::optional<ByteView> line, std::optional<ByteView> one = std::nullopt,
         std::optional<ByteView> a = std::nullopt, std::optional<ByteView> b = std::nullopt);
void say_line(AiCtx& ctx, Slot member, std::uint32_t table);
void say_if_free(AiCtx& ctx, Slot member, std::uint32_t table);
// One draw; the line when any of bits mask x 8 are set.
void say_by_chance(AiCtx& ctx, Slot member, std::uint32_t mask, std::uint32_t table);
// With the gate a draw must carry bits 0x38; a second draw picks the variant.
void say_weighted(AiCtx& ctx, Slot member, bool gate, std::uint32_t table);
// A table of three lines one character alone says, chosen by a draw.
void say_as(AiCtx& ctx, Slot member, std::uint32_t table, std::int16_t character, std::optional<ByteView> one);
void thank(AiCtx& ctx, Slot member, std::uint32_t table, std::optional<Slot> supporter);
// Rows 0 to 5: physical and magic tolerance, an item used, the last one used, only
// buffs, only debuffs; the item rows name the item (its code in `argument`).
void special_line(AiCtx& ctx, Slot member, std::uint32_t row, std::uint32_t argument);

// The party position a remark is made to; a party of two always talks to the leader.
std::optional<Slot> pick_partner(AiCtx& ctx, Slot member);
void face_partner(AiCtx& ctx, Slot member, std::optional<Slot> partner);
// A greeting: the member looks at the one who greeted it and stops.
void look_at(AiCtx& ctx, Slot member, std::optional<Slot> target);

void request_heal(AiCtx& ctx, Slot member);
void withdraw_heal(AiCtx& ctx, Slot member);
// Replaces the member's cure request with one due 150 frames from now.
void request_cure(AiCtx& ctx, Slot member);

// The member's line not yet shown, handed out once; the arrival remark is raised when
// its clock runs out and comes out on a later call.
std::optional<Bytes> take_line(AiCtx& ctx, Slot member);

}  // namespace tovel::battle::party_chat
