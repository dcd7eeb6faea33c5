// The option pages' texts, converted once when the field UI is set up.
#include <mutex>
#include <set>
#include <string>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/data/tables.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/fieldui/menus/option.h"

namespace tovel::fieldui {

namespace {

constexpr log::Target kOptionLog{"tovel_fieldui::option"};

// A short table is told once a process for each table name.
void check_entries(std::string_view table, std::size_t have, std::size_t want) {
  // Longer tables pass unnoticed, as the surplus is simply not read.
  if (have >= want) return;
  // The lock guards the set of names already told, which lasts for the whole process; building the
  // texts again does not repeat a warning.
  static std::mutex mutex;
  static std::set<std::string, std::less<>> told;
  const std::lock_guard lock(mutex);
  if (!told.insert(std::string(table)).second) return;
  kOptionLog.warn("options: {} has {} entries, {} expected", table, have, want);
}

// A missing entry or line gives an empty text, so short tables need no care from the callers.
Bytes line_of(std::span<const std::vector<std::string_view>> entries, std::size_t entry, std::size_t line) {
  if (entry >= entries.size() || line >= entries[entry].size()) return {};
  return sjis::encode(entries[entry][line]);
}

// The check only warns; the lines are built in any case, with blanks for what is absent.
ChoiceInfo checked_choices(std::string_view table, std::span<const std::vector<std::string_view>> entries) {
  check_entries(table, entries.size(), 2);
  return choice_info_lines(entries);
}

}  // namespace

// Takes the first two lines of the first two entries; the switch pages use entry 0 for on and
// entry 1 for off.
ChoiceInfo choice_info_lines(std::span<const std::vector<std::string_view>> entries) {
  ChoiceInfo out;
  for (std::size_t e = 0; e < 2; ++e)
    for (std::size_t l = 0; l < 2; ++l) out[e][l] = line_of(entries, e, l);
  return out;
}

OptionTexts build_option_texts(const DtMenu& d, const FieldUi& f) {
  OptionTexts t;
  t.ctrl_names = desktop::names_padded16(d.ctrl);
  t.ctrl_btn_names = desktop::names_padded16(d.ctrl_btn);
  t.ctrl_mov_names = desktop::names_padded16(d.ctrl_mov);
  t.ctrl_cam_names = desktop::names_padded16(d.ctrl_cam);
  check_entries("help", d.help.size(), t.ctrl_help.size());
  // Runs over the size of the target, not of the table, so each help entry is filled or left
  // blank.
  for (std::size_t e = 0; e < t.ctrl_help.size(); ++e)
    for (std::size_t l = 0; l < 2; ++l) t.ctrl_help[e][l] = line_of(d.help, e, l);
  t.sound_names = desktop::names_padded16(d.sound);
  t.on_off_names = desktop::names_padded16(d.on_off);
  t.voice_names = desktop::names_padded16(d.voice);
  t.vibration_lines = checked_choices("vibration_info", d.vibration_info);
  // This table comes from the field UI data, unlike the other three, which come from the desktop
  // menu data.
  t.drain_movie_lines = checked_choices("drain_demo_info", f.drain_demo_info);
  t.voice_lines = checked_choices("voice_info", d.voice_info);
  t.window_lines = checked_choices("strwin_info", d.strwin_info);
  t.reset_line = sjis::encode(d.reset_info);
  // Bounded by both sizes: lines beyond the target are dropped, and targets without a line stay
  // empty.
  for (std::size_t l = 0; l < t.reset_lines.size() && l < d.reset_info2.size(); ++l)
    t.reset_lines[l] = sjis::encode(d.reset_info2[l]);
  t.screen_x_label = sjis::encode(d.screen_x);
  t.screen_y_label = sjis::encode(d.screen_y);
  t.control_file = std::string(f.control_file);
  t.control_tex = std::string(f.control_tex);
  return t;
}

// Both tables are taken from the same volume.
OptionTexts build_option_texts(std::int32_t volume) {
  const Volume v = Volume::from_index(static_cast<unsigned>(volume));
  return build_option_texts(store::dtmenu(v), store::fieldui(v));
}

}  // namespace tovel::fieldui
