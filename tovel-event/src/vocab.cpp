/*
 * Holds the vocabulary of the event scripts: for each instruction type, condition kind and setting
 * id, its keyword and the names of its fields. The rows are constexpr tables indexed directly by
 * number, and a compile-time check ties each row to its place. Three hash indexes built from the
 * same rows lead the other way, from a keyword to its number. Settings have no table of their own
 * but are a window onto the condition rows, shifted by one. The public functions at the end are
 * thin reads of these tables, so a change to a row reaches both directions of lookup at once.
 */
#include "tovel/event/vocab.h"

#include <algorithm>

#include "keyword_lookup.h"
#include "short_text.h"
#include "tovel/data/fatal.h"

namespace tovel::event {
namespace {

// The keys are written as the table reads, blank-separated, and split once at compile time.
consteval FieldKeys keys_of(std::string_view text) {
  // For "type code marker param" the blanks at 4, 9 and 16 give four keys. The last search finds
  // no blank, so end becomes the text size, 22, and at becomes 23, which ends the loop. An empty
  // text gives a count of 0. The keys are views into the literal, so nothing is copied. Two blanks
  // in a row would yield an empty key.
  FieldKeys keys;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    // In a consteval function a throw that is reached makes the build fail, so a row with too many
    // keys cannot compile. The test comes before the write because names has a fixed size.
    if (keys.count == keys.names.size()) throw "more keys than a record holds";
    keys.names[keys.count++] = text.substr(at, end - at);
    at = end + 1;
  }
  return keys;
}

consteval InstructionRow row(std::uint16_t type, std::string_view keyword, std::string_view keys) {
  return {type, keyword, keys_of(keys)};
}

// The word count is written by hand beside the keys, and rows_in_order compares the two.
// Instruction rows have no such column; their count is taken from the keys.
consteval ConditionRow row(std::uint16_t kind, std::string_view keyword, std::uint8_t words,
                           std::string_view keys) {
  return {kind, keyword, words, keys_of(keys)};
}

// A row's position must equal its type, because lookups index the array with the type and never
// search the type column. A new type also needs a family in kFamilies in exec.cpp, or the first
// family lookup calls fatal. The order of the keys is the order in which instruction_fields hands
// them out.
constexpr std::array<InstructionRow, kInstructionTypes> kInstructions = {{
    row(0, "end_event", "grp"),
    row(1, "set_block", "num"),
    row(2, "clear_block", "num"),
    row(3, "repeatable", ""),
    row(4, "wait", "count"),
    row(5, "message", "msg"),
    row(6, "clear_answer", ""),
    row(7, "info", "msg"),
    row(8, "info_now", "msg"),
    row(9, "stream", "num"),
    row(10, "entry", "type code marker param"),
    row(11, "entry_mc", "type code marker param"),
    row(12, "remove", "type code"),
    row(13, "add_operate", "num except"),
    row(14, "del_operate", "num except"),
    row(15, "add_target", "type code"),
    row(16, "del_target", "type code"),
    row(17, "menu_ban", ""),
    row(18, "menu_clear", ""),
    row(19, "add_area_code", "code except"),
    row(20, "del_area_code", "code except"),
    row(21, "cam_look_pos", "x y z"),
    row(22, "cam_look_char", "type code height"),
    row(23, "cam_follow_char", "type code height"),
    row(24, "cam_look_marker", "marker"),
    row(25, "cam_look_pos_half", "x y z"),
    row(26, "cam_look_char_half", "type code height"),
    row(27, "cam_look_marker_half", "marker"),
    row(28, "cam_pan_pos", "x y z rate"),
    row(29, "cam_pan_char", "type code height rate"),
    row(30, "cam_pan_follow", "type code height rate"),
    row(31, "cam_pan_marker", "marker rate"),
    row(32, "cam_orbit", "rotx roty dist"),
    row(33, "cam_orbit_move", "rotx roty dist rate"),
    row(34, "cam_orbit_turn", "rotx roty dist rate"),
    row(35, "cam_mode4", ""),
    row(36, "teach_camera1", ""),
    row(37, "teach_camera2", ""),
    row(38, "teach_camera3", ""),
    row(39, "camz_set", "vx vy vz cx cy cz"),
    row(40, "camz_move", "vx vy vz cx cy cz vprate cprate"),
    row(41, "camz_speed", "vstype cstype"),
    row(42, "camz_point", "num vx vy vz cx cy cz"),
    row(43, "camz_path", "num vprate cprate alpha"),
    row(44, "radiator", "rtype type code x y z roty rotz"),
    row(45, "boss_smoke", "floor block x y z"),
    row(46, "delete_gimmick19", ""),
    row(47, "camera", "type code height rotx roty dist"),
    row(48, "camera_end", ""),
    row(49, "camera_end_reset", ""),
    row(50, "npc_act", "npc param"),
    row(51, "npc_walk_pos", "npc x y z"),
    row(52, "npc_walk_dir", "npc rot dist"),
    row(53, "npc_walk_marker", "npc marker"),
    row(54, "npc_walk_char", "npc type code rot dist"),
    row(55, "npc_put_marker", "npc marker"),
    row(56, "npc_put", "npc x y z"),
    row(57, "npc_turn", "npc dirc chg"),
    row(58, "npc_face", "npc type code chg"),
    row(59, "pc_act", "pc act"),
    row(60, "pc_walk_pos", "pc x y z"),
    row(61, "pc_walk_dir", "pc rot dist"),
    row(62, "pc_walk_marker", "pc marker"),
    row(63, "pc_walk_char", "pc type code rot dist"),
    row(64, "pc_mode", "pc param"),
    row(65, "pc_command", "pc on"),
    row(66, "pc_put_marker", "pc marker"),
    row(67, "party_put_marker", "pc marker"),
    row(68, "party_put", "pc x y z"),
    row(69, "pc_put", "pc x y z"),
    row(70, "pc_turn", "pc dirc chg"),
    row(71, "pc_face", "pc type code chg"),
    row(72, "pc_use_skill", "pc skill"),
    row(73, "enemy_put", "enemy posnum"),
    row(74, "affect_on", "type code bit"),
    row(75, "affect_off", "type code bit"),
    row(76, "party_add", "pc"),
    row(77, "party_remove", "pc"),
    row(78, "member_add", "pc"),
    row(79, "member_add_msg", "pc"),
    row(80, "call_on", "pc"),
    row(81, "call_on_later", "pc"),
    row(82, "call_off", "pc"),
    row(83, "call_lock", ""),
    row(84, "call_unlock", ""),
    row(85, "exp_on", "pc"),
    row(86, "exp_off", "pc"),
    row(87, "save_party", ""),
    row(88, "gate_add", "area"),
    row(89, "gate_add_msg", "area"),
    row(90, "gate_mark", "area"),
    row(91, "gate_unmark", "area"),
    row(92, "item_add", "pc category id num"),
    row(93, "item_add_menu", "pc category id num"),
    row(94, "item_del", "pc category id num"),
    row(95, "gold_add", "pc num"),
    row(96, "noise2", ""),
    row(97, "noise1", ""),
    row(98, "noise3", ""),
    row(99, "noise", "level"),
    row(100, "scene", "area town field dungeon floor block"),
    row(101, "mode", "num"),
    row(102, "wallpaper_add", "num"),
    row(103, "bgm_add", "num"),
    row(104, "bbs_post", "thread post"),
    row(105, "bbs_remove", "thread post"),
    row(106, "bbs_post7", "thread post"),
    row(107, "mail", "mail"),
    row(108, "mail_vol", "mail"),
    row(109, "mail_member", "mail pc"),
    row(110, "mail_remove", "mail"),
    row(111, "news_add", "news"),
    row(112, "news_remove", "news"),
    row(113, "frame_rate", "rate"),
    row(114, "overlay", "num"),
    row(115, "crisis", "num"),
    row(116, "set_point", "floor block evnum"),
    row(117, "set_pos", "floor block posnum dirc x y z"),
    row(118, "area", "area"),
    row(119, "clear_operate", ""),
    row(120, "clear_area_code", ""),
    row(121, "map_on", ""),
    row(122, "show_map", ""),
    row(123, "remove_trap", ""),
    row(124, "virus_core", "area"),
    row(125, "town_move", "town"),
    row(126, "quell_drain", ""),
    row(127, "prev_room", ""),
    row(128, "area_ban", "field dungeon floor block"),
    row(129, "area_unban", "field dungeon floor block"),
    row(130, "room", "floor block"),
    row(131, "room_point", "num"),
    row(132, "hold", "type code"),
    row(133, "hold_end", ""),
    row(134, "pc_tint", "pc r g b rate"),
    row(135, "pc_tint_off", "pc"),
    row(136, "hodrin_colour", "code"),
    row(137, "status_set", "index num"),
    row(138, "status_add", "index num"),
    row(139, "status_sub", "index num"),
    row(140, "protect", "area"),
    row(141, "talk_num", "pc num"),
    row(142, "regist_npc16", ""),
    row(143, "marker_pos", "marker posnum"),
    row(144, "fade", "count alpha"),
    row(145, "fade_more", "count alpha"),
    row(146, "staff_roll", ""),
    row(147, "clear_count", ""),
    row(148, "friendship", "pc num"),
    row(149, "menu", "num"),
    row(150, "condition_fx_on", ""),
    row(151, "condition_fx_off", ""),
    row(152, "player_skill", ""),
    row(153, "target_forbid", "num"),
    row(154, "last_town", "town"),
    row(155, "name_entry", ""),
    row(156, "gate_murk_anim", ""),
    row(157, "open_door", ""),
    row(158, "close_door", ""),
    row(159, "sound", "cmd p0 p1 p2"),
    row(160, "trans_off", "type code"),
    row(161, "trans_on", "type code"),
    row(162, "battle_ready", ""),
    row(163, "pc_run_pos", "pc x y z"),
    row(164, "add_operate_sf", "num except"),
    row(165, "del_operate_sf", "num except"),
    row(166, "desktop_item", "type id"),
    row(167, "moggle_mail", ""),
    row(168, "ending_kanji", ""),
}};

// On the disc a condition's code is its kind + 1.
constexpr std::array<ConditionRow, kConditionKinds> kConditions = {{
    row(0, "event_done", 1, "event"),
    row(1, "block_done", 1, "num"),
    row(2, "phase", 2, "phase comp"),
    row(3, "game_status", 1, "status"),
    row(4, "in_point", 1, "num"),
    row(5, "scene", 6, "area town field dungeon floor block"),
    row(6, "in_town", 1, "town"),
    row(7, "in_field", 2, "town field"),
    row(8, "in_dungeon", 3, "town field dungeon"),
    row(9, "status", 3, "index num comp"),
    row(10, "status_range", 3, "index lo hi"),
    row(11, "gate_words", 2, "area except"),
    row(12, "talked_to", 2, "type code"),
    row(13, "operate", 2, "num except"),
    row(14, "near_marker", 3, "marker bounds comp"),
    row(15, "answer", 2, "msg select"),
    row(16, "bbs_read", 2, "thread post"),
    row(17, "mail_got", 1, "mail"),
    row(18, "mail_4", 1, "mail"),
    row(19, "mail_5", 1, "mail"),
    row(20, "mail_6", 1, "mail"),
    row(21, "news_read", 1, "news"),
    row(22, "in_party", 1, "pc"),
    row(23, "not_in_party", 1, "pc"),
    row(24, "in_party_of_2", 1, "pc"),
    row(25, "party_other", 1, "pc"),
    row(26, "callable", 1, "pc"),
    row(27, "present", 2, "type code"),
    row(28, "absent", 2, "type code"),
    row(29, "no_active", 0, ""),
    row(30, "no_entries", 0, ""),
    row(31, "no_menu", 0, ""),
    row(32, "has_item", 5, "pc category id num comp"),
    row(33, "friendship", 3, "pc num comp"),
    row(34, "pad", 1, "mask"),
    row(35, "enemy_pp", 2, "type enemy"),
    row(36, "member", 1, "pc"),
    row(37, "member_saved", 1, "pc"),
    row(38, "volume", 2, "num comp"),
    row(39, "in_room", 2, "floor block"),
}};

// Checks what the lookups rely on: row i carries number i, and a condition's word count matches
// its keys. For instance, the row "status" must stand at index 9 and give 3 for its keys index,
// num and comp. Swapping two rows or adding a key without raising the count stops the build at the
// assertion below.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kInstructions.size(); ++i)
    if (kInstructions[i].type != i) return false;
  for (std::size_t i = 0; i < kConditions.size(); ++i)
    if (kConditions[i].kind != i || kConditions[i].words != kConditions[i].keys.count) return false;
  return true;
}
static_assert(rows_in_order(), "a row stands out of its place or its word count is not its key count");

// Settings are condition kinds 1 to 10 under their own ids.
constexpr std::size_t kFirstSettingKind = 1;

// An open-addressed hash of the keywords, built at compile time: the line reader looks one
// up for every line of a script file, and a word is compared whole with at most the few
// keywords of its slot run.
template <std::size_t N>
class KeywordIndex {
 public:
  // Inserts the rows in order with linear probing: a keyword whose slot is taken moves to the next
  // free one, wrapping past 511 to 0. The id stored is the position within the rows passed in, not
  // the number written in the row. Keywords should be unique within one table, since find would
  // return the earlier of two equal ones.
  template <typename Rows>
  constexpr explicit KeywordIndex(const Rows& rows) {
    // Value-initialised slots would hold 0, which is the id of the first row, so each slot must be
    // marked empty before the first insert.
    slots_.fill(kEmpty);
    std::uint16_t id = 0;
    for (const auto& r : rows) {
      std::size_t slot = hash(r.keyword) & kMask;
      while (slots_[slot] != kEmpty) slot = (slot + 1) & kMask;
      slots_[slot] = id;
      keywords_[id++] = r.keyword;
    }
  }

  // The row of the word, or -1.
  int find(std::string_view word) const {
    // Follows the same path as the insert: start at the hashed slot and step on until the word or
    // an empty slot turns up. An empty slot proves the word absent, because the insert would have
    // used it. Changing the step or the mask in only one of the two places would lose keywords.
    for (std::size_t slot = hash(word) & kMask;; slot = (slot + 1) & kMask) {
      const std::uint16_t id = slots_[slot];
      if (id == kEmpty) return -1;
      // Different words can share a slot or a run, so the hash only picks where to look and this
      // comparison decides.
      if (detail::same_bytes(keywords_[id], word)) return id;
    }
  }

 private:
  // Three times the largest table, so runs stay short and an empty slot always ends one;
  // small enough to stay in the first-level cache beside the line being read.
  static constexpr std::size_t kSize = 512, kMask = kSize - 1;
  // With 169 instruction types this asks for 507 slots out of 512. It still holds for 170 types
  // (510) but fails for 171 (513), and the size must then grow to another power of two, because
  // kMask replaces a modulo.
  static_assert(kSize >= 3 * N);
  // Cannot clash with a row id, since the size check above keeps ids far below it.
  static constexpr std::uint16_t kEmpty = 0xFFFF;
  // The length and five of its bytes tell the keywords apart well enough, and cost no
  // walk over the word.
  static constexpr std::size_t hash(std::string_view w) {
    // Returning early keeps at(0) and at(n - 1) from reading outside an empty word. The lookup
    // then starts at slot 0 and ends in -1, as no keyword is empty.
    if (w.empty()) return 0;
    // The cast through uint8_t gives bytes from 0x80 up the same value whether or not char is
    // signed, so the slot of a word does not depend on the platform.
    const auto at = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<std::uint8_t>(w[i])); };
    const std::size_t n = w.size();
    // The bytes are the first, middle, last, second and last but one, and in short words they
    // coincide: in "pad" the middle, second and last but one are all the "a" at index 1. The two
    // conditions fall back to index 0 where the word is too short. The arithmetic is unsigned, so
    // it wraps harmlessly, and the caller masks the result down to a slot.
    return n * 0x9E37u ^ at(0) * 0x2F1u ^ at(n / 2) * 0x1B3u ^ at(n - 1) * 0x65u ^ at(n > 1 ? 1 : 0) * 0x3Bu ^
           at(n > 2 ? n - 2 : 0) * 0xBu;
  }
  std::array<std::uint16_t, kSize> slots_{};
  std::array<std::string_view, N> keywords_{};
};

// Each table needs its own index because keywords repeat between them: "scene" is instruction 100,
// condition 5 and setting 4, and "friendship" is instruction 148 and condition 33.
constexpr KeywordIndex<kInstructionTypes> kInstructionIndex(kInstructions);
constexpr KeywordIndex<kConditionKinds> kConditionIndex(kConditions);
// Built from the shifted window, so the ids found are setting ids without further arithmetic:
// "phase" gives 1 here and 2 in the condition index. "event_done", condition 0, lies before the
// window and is not found as a setting.
constexpr KeywordIndex<kSettingIds> kSettingIndex{std::span(kConditions).subspan(kFirstSettingKind, kSettingIds)};

}  // namespace

std::span<const InstructionRow> instruction_rows() { return kInstructions; }
std::span<const ConditionRow> condition_rows() { return kConditions; }
// Index the result by setting id, but do not read a row's kind as that id: element 8 is the row
// "status", whose kind is 9. The span points into a static table and stays valid for the whole
// run.
std::span<const ConditionRow> setting_rows() {
  return std::span(kConditions).subspan(kFirstSettingKind, kSettingIds);
}

// An empty span has two meanings here: a type without fields, such as 3, or a type past the table.
// instruction_word_count tells them apart, with 0 for the first and nullopt for the second.
std::span<const std::string_view> instruction_fields(std::uint16_t type) {
  return type < kInstructions.size() ? kInstructions[type].keys.view() : std::span<const std::string_view>();
}
std::span<const std::string_view> condition_fields(std::uint16_t kind) {
  return kind < kConditions.size() ? kConditions[kind].keys.view() : std::span<const std::string_view>();
}
std::span<const std::string_view> setting_fields(std::uint16_t id) {
  return id < kSettingIds ? setting_rows()[id].keys.view() : std::span<const std::string_view>();
}

std::optional<std::size_t> instruction_word_count(std::uint16_t type) {
  if (type >= kInstructions.size()) return std::nullopt;
  return kInstructions[type].keys.count;
}
std::optional<std::size_t> condition_word_count(std::uint16_t kind) {
  if (kind >= kConditions.size()) return std::nullopt;
  return kConditions[kind].words;
}
// The bound is kSettingIds and not the size of the condition table, since the window ends well
// before that table does. Id 4, "scene", gives 6 words.
std::optional<std::size_t> setting_word_count(std::uint16_t id) {
  if (id >= kSettingIds) return std::nullopt;
  return setting_rows()[id].words;
}

namespace detail {
// These three return the row as a plain int with -1 for an unknown word; the public versions below
// turn that into an optional.
int instruction_type_of(std::string_view word) { return kInstructionIndex.find(word); }
int condition_kind_of(std::string_view word) { return kConditionIndex.find(word); }
int setting_id_of(std::string_view word) { return kSettingIndex.find(word); }
}  // namespace detail

namespace {
// The sign must be tested before the cast, because -1 as a uint16_t would become 65535 and look
// like a number. Real rows fit without loss.
std::optional<std::uint16_t> row_number(int row) {
  if (row < 0) return std::nullopt;
  return static_cast<std::uint16_t>(row);
}
}  // namespace

std::optional<std::uint16_t> instruction_type_by_keyword(std::string_view word) {
  return row_number(detail::instruction_type_of(word));
}
std::optional<std::uint16_t> condition_kind_by_keyword(std::string_view word) {
  return row_number(detail::condition_kind_of(word));
}
std::optional<std::uint16_t> setting_id_by_keyword(std::string_view word) {
  return row_number(detail::setting_id_of(word));
}

// The three keyword getters call fatal on a number outside their table, unlike the field and count
// getters, which answer with an empty span or nullopt. A number read from data should therefore be
// checked first, for example through the word count.
std::string_view instruction_keyword(std::uint16_t type) {
  if (type >= kInstructions.size()) fatal("an instruction type past the table");
  return kInstructions[type].keyword;
}
std::string_view condition_keyword(std::uint16_t kind) {
  if (kind >= kConditions.size()) fatal("a condition kind past the table");
  return kConditions[kind].keyword;
}
std::string_view setting_keyword(std::uint16_t id) {
  if (id >= kSettingIds) fatal("a setting id past the table");
  return setting_rows()[id].keyword;
}

}  // namespace tovel::event
