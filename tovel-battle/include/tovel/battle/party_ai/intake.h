#pragma once
// How a member takes up the command it is given: once a frame the wanted command is taken
// into force when the member can take it, refused aloud when it cannot, and the command in
// force is watched until it ends.
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/battle/party_ai/member_cx.h"

namespace tovel::battle::party_ai {

// The command states besides 1 (carry it out) and 254 (waiting): 2 taken, 255 closed.
inline constexpr std::uint8_t kCommandRun = 1, kCommandTaken = 2, kCommandClosed = 255;
// The moves: a command was taken (its value the command), and the quiet turn's.
inline constexpr std::uint64_t kMoveTaken = 11, kMoveQuietTurn = 12;

// The checks that refuse a wanted command, each with the move it says (none where the
// refusal's words are not known) and how it closes.
enum class Refusal : std::uint8_t {
  NotStanding,
  Blocked,
  NeedsModeFlag,
  NoCastSkill,
  NoItemChoice,
  NoItemLeft,
  NothingChosen,
  NoCureTarget,
  NothingToBuff,
  PartyItemBarred,
  NoPartyItem,
  PartyItemBusy,
};
struct RefusalRow {
  Refusal check;
  // The move said, none where it is not known yet.
  std::optional<std::uint64_t> move;
  // Closed through the refused close; else only the command goes (-1, state 0).
  bool refused_close;
};
std::span<const RefusalRow> refusal_rows();

// Takes the member's wanted command into force or refuses it, watches the command in
// force, counts its frames and acts on the orders' order word.
void take_orders(MemberCx& cx, Slot key);
// 1 when the wanted command can be taken now, 0 when it was refused (said and closed).
std::int32_t check_command(MemberCx& cx, Slot key);
// Closes the command: refused, the member's control state falls back (held back for
// tactic 3) and the state is 0; otherwise a wanted held-back tactic is put in force and
// the state is 255.
void end_command(const Tables& tables, PartyAi& party_ai, Slot key, bool refused);
void set_cure_now(PartyAi& party_ai, Slot key);

}  // namespace tovel::battle::party_ai
