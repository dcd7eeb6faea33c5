#pragma once
// The readers, count functions and end tests of the desktop's and the text drawer's
// groups: the name check's bound, the pause texts, the staff rolls' ends and the board's
// thread rows.
#include <cstdint>
#include <string_view>

#include "tovel/gen/group.h"
#include "tovel/gen/layout.h"

namespace tovel::manifest {

// The number of names `CheckName` (desktop 0x00418db0, carried) refuses: the 16-bit
// immediate of the first slti among its first 256 words that a backward bne of v0
// against zero follows. "CheckName at 0x{:08x}: no loop bound" without one.
CountFn check_name_bound();

// `qrThMother`'s two pause texts: in the function holding main 0x00167940 (carried), for
// each call of `MakePacketStr__8qrSpriteFPci`, the text loaded into a1 (lui, then addiu
// of a1 to itself) within the eight words before the call. Fails with "no function
// starts at 0x{:08x}", "no MakePacketStr" or "qrThMother: {n} texts for its pause".
CustomReader read_pause_texts();

}  // namespace tovel::manifest

namespace tovel::manifest {

// A staff roll page ends the pages when its credits and its picture are both NULL.
RowEnd page_end();

// `qrBBSThreadList`'s row: its posts (`msgList`, counted by the word after the pointer)
// as `qrBBSMsgList` rows, each post's lines counted by the word before them; `msgNum`
// and `maxLines` are not written.
Layout bbs_thread_row();

// The empty trade slot of a `qrTradeList` row: an item entry of id -1, count -1 and 0
// (each number the all-ones pattern of its width) and the value 0.
Value empty_trade(const Layout& trade_row);

}  // namespace tovel::manifest

namespace tovel::manifest {

// The mails of `MailTbl` (desktop 0x0041dfd0), or `MailTblp` (0x00425280) in Parody
// Mode, carried to the volume: as many rows as the mail initialiser left reply slots.
CustomReader read_mail_table(bool parody, Layout row);
// The initialiser's reply slots, one pair of Ints per mail.
CustomReader read_reply_slots(bool parody);
// The reply table's rows where the initialiser left it, as many as it says.
CustomReader read_reply_table(bool parody, Layout row);

}  // namespace tovel::manifest

namespace tovel::manifest {

// The seam that names Brackmoore's field staff roll: the marker text the staff roll's
// thread loads, its bytes four to a word (little-endian, up to the first zero byte). Its
// default fails "{VOL}: the staff roll's marker text is not ported yet".
inline constexpr std::string_view kStfRollMarkerSeam = "stfroll_marker";

// X at the staff roll's tables + `offset`: the tables' base is the first address that the
// seventh call of the third call of the function naming the marker text builds in its
// first 256 words. Fails with "no code names {text}", "the staff roll's thread makes
// fewer than 3 calls", "the staff roll's main makes fewer than 7 calls" or
// "0x{:08x} builds no table".
CustomReader read_stfroll(Layout x, std::uint32_t offset);
// A `stfroll` field: X read by `read_stfroll` at the offset, written as X.
Layout stfroll_field(std::uint32_t offset, Layout x);
// A staff roll line ends its list when it has no text; the end row is kept.
RowEnd line_end();
// `lines` and `end_lines`: `StfRollLine` rows through the one without a text.
Layout stfroll_lines();
// The field with a fixed value on volumes 1 to 3: Int 0, or an empty List.
GroupField before_brackmoore_zero(GroupField field);
GroupField before_brackmoore_empty(GroupField field);

}  // namespace tovel::manifest
