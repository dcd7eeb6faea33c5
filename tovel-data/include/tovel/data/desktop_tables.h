#pragma once
// The records of the desktop's and the text drawer's groups and their store accessors:
// the system menu, the drawer's trims, colours and blends, the name entry, qrGame's, the
// desktop's content tables, its staff roll and the top page's board.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// A menu list's data: where it shows, its width and its items (at most 16).
#define TOVEL_MENU_DATA_MEMBERS(X) X(std::int16_t, disp) X(std::int16_t, width) X(std::vector<std::int16_t>, items)
TOVEL_STORE_RECORD(MenuData, TOVEL_MENU_DATA_MEMBERS);

// One of `dtMenuElementData`'s lists: its name, its title and its data, each absent
// where the console holds NULL.
#define TOVEL_MENU_ELEMENT_MEMBERS(X)           \
  X(std::optional<std::string_view>, name)      \
  X(std::optional<std::string_view>, title)     \
  X(std::optional<MenuData>, data)
TOVEL_STORE_RECORD(MenuElement, TOVEL_MENU_ELEMENT_MEMBERS);

// The system menu of the desktop and the title: the 13 lists, the option screens'
// texts (the two-line explanations as lists of two), the volume's own question and the
// save menu's words.
#define TOVEL_DTMENU_MEMBERS(X)                                  \
  X(std::vector<MenuElement>, elements)                          \
  X(std::vector<std::string_view>, dialog)                       \
  X(std::string_view, reset_info)                                \
  X(std::vector<std::string_view>, reset_info2)                  \
  X(std::vector<std::string_view>, on_off)                       \
  X(std::vector<std::string_view>, voice)                        \
  X(std::vector<std::string_view>, sound)                        \
  X(std::vector<std::string_view>, ctrl)                         \
  X(std::vector<std::string_view>, ctrl_btn)                     \
  X(std::vector<std::string_view>, ctrl_cam)                     \
  X(std::vector<std::string_view>, ctrl_mov)                     \
  X(std::vector<std::vector<std::string_view>>, vibration_info)  \
  X(std::vector<std::vector<std::string_view>>, voice_info)      \
  X(std::vector<std::vector<std::string_view>>, strwin_info)     \
  X(std::vector<std::vector<std::string_view>>, help)            \
  X(std::string_view, screen_x)                                  \
  X(std::string_view, screen_y)                                  \
  X(std::vector<std::string_view>, clear_flag)                   \
  X(std::vector<std::string_view>, record)                       \
  X(std::string_view, colon)                                     \
  X(std::string_view, lv)                                        \
  X(std::string_view, time_max)
TOVEL_STORE_RECORD(DtMenu, TOVEL_DTMENU_MEMBERS);

// A sprite colour's four bytes in memory order.
using Rgba = std::array<std::uint8_t, 4>;
inline constexpr std::size_t kSpriteColours = 24;

// What the text drawer and the sprites draw with: the ASCII glyphs' trims for text kinds
// 0 and 1 and for 2 and 3, each with the three halfwords past its end, the 24 sprite
// colours (RGBA, 0x80 = 1.0) and the nine alpha-blend register values.
#define TOVEL_KANJI_MEMBERS(X)                                     \
  X(std::vector<std::int16_t>, english_font_ofs_s)                 \
  X(std::vector<std::int16_t>, english_font_ofs_s_past)            \
  X(std::vector<std::int16_t>, english_font_ofs_l)                 \
  X(std::vector<std::int16_t>, english_font_ofs_l_past)            \
  X(std::vector<Rgba>, sprite_color_table)                         \
  X(std::vector<std::uint64_t>, alpha_blend_tbl)
TOVEL_STORE_RECORD_WITH(Kanji, TOVEL_KANJI_MEMBERS,
                        // read, and a table of other than 24 colours refused: screens
                        // index it up to entry 23 in the middle of a game.
                        static Kanji read_checked(::tovel::store::TableReader& r););

// The name entry's texts (the three names' prompts and resets, the question, the help
// pages), the names it refuses, its menu, the kana and English grids with the three rows
// before and after the English one, the default character name and the face panel's.
#define TOVEL_NAMEENTRY_MEMBERS(X)                          \
  X(std::string_view, yes)                                  \
  X(std::string_view, no)                                   \
  X(std::vector<std::vector<std::string_view>>, str_msg)    \
  X(std::vector<std::string_view>, reset)                   \
  X(std::string_view, enter)                                \
  X(std::string_view, all_reset)                            \
  X(std::vector<std::string_view>, err_name)                \
  X(std::vector<std::string_view>, affirmation)             \
  X(std::string_view, entry_name)                           \
  X(std::string_view, entry_game_name)                      \
  X(std::vector<std::vector<std::string_view>>, info)       \
  X(std::vector<std::vector<std::string_view>>, name_info)  \
  X(std::vector<std::string_view>, menu)                    \
  X(std::vector<std::string_view>, forbidden)               \
  X(std::vector<std::string_view>, hira_block)              \
  X(std::vector<std::string_view>, eigo_block)              \
  X(std::vector<std::string_view>, eigo_before)             \
  X(std::vector<std::string_view>, eigo_past)               \
  X(std::string_view, default_game_name)                    \
  X(std::string_view, face_dashes)                          \
  X(std::string_view, face_tex)
TOVEL_STORE_RECORD(NameEntry, TOVEL_NAMEENTRY_MEMBERS);

// qrGame's own tables: each town's server (a town's own index from Gleamrot on) and the
// two pause texts shown with no controller.
#define TOVEL_GAME_MEMBERS(X) X(std::vector<std::int32_t>, town_server) X(std::vector<std::string_view>, pause_texts)
TOVEL_STORE_RECORD(Game, TOVEL_GAME_MEMBERS);

// A wallpaper: its title, category, file, thumbnail and two-line comment.
#define TOVEL_WALL_ROW_MEMBERS(X)                          \
  X(std::optional<std::string_view>, title)                \
  X(std::int32_t, category)                                \
  X(std::optional<std::string_view>, file)                 \
  X(std::optional<std::string_view>, thumb)                \
  X(std::optional<std::vector<std::string_view>>, comment)
TOVEL_STORE_RECORD(WallRow, TOVEL_WALL_ROW_MEMBERS);

// A piece of the jukebox's music: its title, category, track and length, comment and flag.
#define TOVEL_JUKEBOX_ROW_MEMBERS(X)                          \
  X(std::optional<std::string_view>, title)                \
  X(std::int32_t, category)                                \
  X(std::int32_t, track)                                   \
  X(std::int32_t, length)                                  \
  X(std::optional<std::vector<std::string_view>>, comment) \
  X(std::int32_t, flag)
TOVEL_STORE_RECORD(JukeboxRow, TOVEL_JUKEBOX_ROW_MEMBERS);

// A movie of the Audio screen: its name, comment and number.
#define TOVEL_STREAM_ROW_MEMBERS(X)                        \
  X(std::optional<std::string_view>, name)                 \
  X(std::optional<std::vector<std::string_view>>, comment) \
  X(std::int32_t, number)
TOVEL_STORE_RECORD(StreamRow, TOVEL_STREAM_ROW_MEMBERS);

// A news headline: two numbers, its title, head and page, and its kind.
#define TOVEL_NEWS_ROW_MEMBERS(X)           \
  X(std::int32_t, id)                       \
  X(std::int32_t, date)                     \
  X(std::optional<std::string_view>, title) \
  X(std::optional<std::string_view>, head)  \
  X(std::optional<std::string_view>, page)  \
  X(std::int32_t, kind)
TOVEL_STORE_RECORD(NewsRow, TOVEL_NEWS_ROW_MEMBERS);

// The desktop's content tables (the `desktop` group's record): the wallpapers, music,
// movies (with the bounds that give each its volume), the news, the mailer's and the
// Audio screen's words. Not `Desktop`: that is the launcher's system desktop, and two
// types of one name in one program share one destructor, so this record's lists would
// never be freed.
#define TOVEL_DESKTOP_MEMBERS(X)                       \
  X(std::vector<WallRow>, walls)                       \
  X(std::vector<JukeboxRow>, waves)                       \
  X(std::vector<StreamRow>, streams)                   \
  X(std::vector<std::int32_t>, stream_volumes)         \
  X(std::vector<NewsRow>, news)                        \
  X(std::string_view, mail_yes)                        \
  X(std::string_view, mail_no)                         \
  X(std::string_view, mail_nores)                      \
  X(std::string_view, mail_send_comp)                  \
  X(std::string_view, mail_sel_remail)                 \
  X(std::string_view, mail_send_mail)                  \
  X(std::string_view, mail_newmail)                    \
  X(std::vector<std::string_view>, mail_count)         \
  X(std::string_view, audio_str_mode)                  \
  X(std::string_view, audio_snd_mode)                  \
  X(std::vector<std::string_view>, audio_lock)
TOVEL_STORE_RECORD(DesktopTables, TOVEL_DESKTOP_MEMBERS);

// A credit of a staff roll page: where it shows and its text.
#define TOVEL_STAFF_CREDIT_MEMBERS(X) X(std::int32_t, x) X(std::int32_t, y) X(std::optional<std::string_view>, text)
TOVEL_STORE_RECORD(StaffCredit, TOVEL_STAFF_CREDIT_MEMBERS);

// A staff roll page: its credits (none for a picture alone) and its picture.
#define TOVEL_STAFF_PAGE_MEMBERS(X) \
  X(std::optional<std::vector<StaffCredit>>, credits) X(std::optional<std::string_view>, picture)
TOVEL_STORE_RECORD(StaffPage, TOVEL_STAFF_PAGE_MEMBERS);

// The desktop's staff roll: its pages, its scene file and its timings; all empty and 0
// on Brackmoore, whose desktop has none.
#define TOVEL_STAFFROLL_MEMBERS(X)  \
  X(std::vector<StaffPage>, pages)  \
  X(std::string_view, qrs)          \
  X(std::int32_t, rnd_fadein)       \
  X(std::int32_t, rnd_fadeout)      \
  X(std::int32_t, bg_fix)           \
  X(std::int32_t, bg_fadein)        \
  X(std::int32_t, bg_fadeout)       \
  X(std::int32_t, onlybg_fadein)    \
  X(std::int32_t, onlybg_fadeout)   \
  X(std::int32_t, onlybg_fix)
TOVEL_STORE_RECORD(StaffRoll, TOVEL_STAFFROLL_MEMBERS);

// A post of the top page's board, and a reply of the mailer, which the console lays out
// alike: a number, two texts and the lines.
#define TOVEL_BOARD_POST_MEMBERS(X)          \
  X(std::int32_t, no)                        \
  X(std::optional<std::string_view>, author) \
  X(std::optional<std::string_view>, time)   \
  X(std::vector<std::string_view>, lines)
TOVEL_STORE_RECORD(BoardPost, TOVEL_BOARD_POST_MEMBERS);

// A thread of the board: its title and its posts (none where the console has no list).
#define TOVEL_BOARD_THREAD_MEMBERS(X) \
  X(std::optional<std::string_view>, title) X(std::optional<std::vector<BoardPost>>, posts)
TOVEL_STORE_RECORD(BoardThread, TOVEL_BOARD_THREAD_MEMBERS);

// The top page's board, normal and parody, the idle animation by volume and its labels.
#define TOVEL_TOPPAGE_MEMBERS(X)                \
  X(std::vector<BoardThread>, threads)          \
  X(std::vector<BoardThread>, threads_parody)   \
  X(std::vector<std::string_view>, neutral)     \
  X(std::string_view, new_msg)                  \
  X(std::string_view, no_msg)                   \
  X(std::string_view, author)                   \
  X(std::string_view, time)                     \
  X(std::string_view, player)
TOVEL_STORE_RECORD(TopPage, TOVEL_TOPPAGE_MEMBERS);

// A mail: three numbers, its sender and subject, a number and its lines.
#define TOVEL_MAIL_ROW_MEMBERS(X)             \
  X(std::int32_t, id)                         \
  X(std::int32_t, date)                       \
  X(std::int32_t, flag)                       \
  X(std::optional<std::string_view>, from)    \
  X(std::optional<std::string_view>, subject) \
  X(std::int32_t, kind)                       \
  X(std::vector<std::string_view>, sentence)
TOVEL_STORE_RECORD(MailRow, TOVEL_MAIL_ROW_MEMBERS);

// A mail's two replies: rows of the same mode's replies, absent where it has none.
#define TOVEL_MAIL_REPLIES_MEMBERS(X) X(std::optional<std::int16_t>, first) X(std::optional<std::int16_t>, second)
TOVEL_STORE_RECORD(MailReplies, TOVEL_MAIL_REPLIES_MEMBERS);

// The mailer's tables: the mails, each mail's replies and the replies' texts (laid out
// as a board post), and their Parody Mode twins.
#define TOVEL_MAIL_MEMBERS(X)                       \
  X(std::vector<MailRow>, mails)                    \
  X(std::vector<MailReplies>, replies)              \
  X(std::vector<BoardPost>, remails)                \
  X(std::vector<MailRow>, mails_parody)             \
  X(std::vector<MailReplies>, replies_parody)       \
  X(std::vector<BoardPost>, remails_parody)
TOVEL_STORE_RECORD(Mail, TOVEL_MAIL_MEMBERS);

namespace store {

const DtMenu& dtmenu(Volume volume);
const DtMenu& dtmenu_current();
// The same, or why the group does not load, for owners that fall back without it.
std::expected<const DtMenu*, std::string> dtmenu_checked(Volume volume);
const Kanji& kanji(Volume volume);
const Kanji& kanji_current();
const NameEntry& nameentry(Volume volume);
const NameEntry& nameentry_current();
const Game& game(Volume volume);
const DesktopTables& desktop(Volume volume);
const DesktopTables& desktop_current();
const StaffRoll& staffroll(Volume volume);
const TopPage& toppage(Volume volume);
const TopPage& toppage_current();
const Mail& mail(Volume volume);

}  // namespace store
}  // namespace tovel
