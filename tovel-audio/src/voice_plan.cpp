// Which voice clip a request asks for (event voices, the field's voices, the food call)
// and the characters' skill words; the clips are queued as commands and become PlayVoice
// actions at the frame's step, so a stop and a play of one frame keep their order.
#include <algorithm>

#include "tovel/audio/driver_state.h"

namespace tovel::audio {
namespace {

constexpr std::uint32_t kVoiceVolume = 0x6FFF6FFF;

template <class T>
const T* at(const std::vector<T>& list, std::int64_t i) {
  return i >= 0 && std::uint64_t(i) < list.size() ? &list[std::size_t(i)] : nullptr;
}

// The skill words' window g of a character: skills from g on have words, found at
// base + s - g.
std::int32_t skill_window(std::int32_t c, bool t, std::uint8_t volume_index) {
  switch (c) {
    case 0: case 7: case 11: return t ? 6 : 123;
    case 4: case 15: return t ? 60 : 114;
    case 5: case 13: return 123;
    case 8: case 14: return t ? 96 : 123;
    case 1: case 2: case 3: case 6: case 12: return t ? 33 : 123;
    case 19: return volume_index != 3 ? 6 : (t ? 96 : 123);
    case 20: return volume_index == 3 && !t ? 123 : 6;
    default: return 6;
  }
}

}  // namespace

void DriverState::pick_clip(const VoiceTables::Clips& clips, std::int32_t msg, std::int32_t file) {
  const VoiceClip* clip = at(clips, msg);
  if (!clip) {
    voice_found = 0;
    return;
  }
  voice_found = 1;
  voice_clip = *clip;
  if (clip->offset == -1) return;
  voice_file = file;
  voice_dirty = true;
  if (voice_cmd[0] == 0) voice_cmd[0] = 1;
  else if (voice_cmd[1] == 0) voice_cmd[1] = 1;
}

void DriverState::voice(std::int32_t event, std::int32_t msg) {
  if (!voice_tables || event == -1) return;
  const VoiceTables& t = *voice_tables;
  if (event == -100) {
    pick_clip(english ? t.food.en : t.food.jp, msg, t.food.file);
    return;
  }
  if (event < -1) {
    const auto row = std::ranges::find(t.field, event, &VoiceTables::FieldVoice::group);
    if (row == t.field.end()) return;
    // Some English lines play from another archive while a talk flag is set.
    if (english && row->alt) {
      const VoiceTables::Alt& alt = *row->alt;
      if (msg >= alt.first && msg < alt.end && alt.talk >= 0 && alt.talk < 21 && talk_num[std::size_t(alt.talk)] != 0) {
        pick_clip(alt.rows, std::int32_t(std::uint32_t(msg) + std::uint32_t(alt.add)), alt.file);
        return;
      }
    }
    pick_clip(english ? row->table.en : row->table.jp, msg, row->table.file);
    return;
  }
  const VoiceTables::Section* section = at(t.events, event / 100);
  if (!section) return;
  const std::int32_t r = event % 100;
  const std::optional<VoiceTables::Branch>& branch = r >= 50 ? section->side : parody ? section->parody : section->main;
  if (!branch) return;
  voice_file = branch->file;
  const VoiceTables::ClipsByEvent& list = english && branch->en ? *branch->en : branch->jp;
  const auto* clips = at(list, r < 50 ? r : r - 50);
  if (!clips || msg < 0 || !*clips) {
    voice_found = 0;
    return;
  }
  pick_clip(**clips, msg, branch->file);
}

void DriverState::voice_stop() {
  if (town_init && volume_index != 0) return;
  voice_dirty = true;
  if (voice_cmd[0] == 0) voice_cmd[0] = 2;
  else if (voice_cmd[1] == 0) voice_cmd[1] = 2;
}

void DriverState::voice_options(bool english_, bool parody_, const std::array<std::int8_t, 21>& talk) {
  english = english_;
  parody = parody_;
  talk_num = talk;
}

void DriverState::voice_commands(Plan& plan) {
  const std::vector<std::string>* files = voice_tables ? &(english ? voice_tables->files_e : voice_tables->files) : nullptr;
  for (std::uint8_t& cmd : voice_cmd) {
    if (cmd == 1 && voice_found && files) {
      if (const std::string* path = at(*files, voice_file))
        plan.push_back(action::PlayVoice{*path, voice_clip.offset, voice_clip.size, kVoiceVolume});
    } else if (cmd == 2) {
      plan.push_back(action::StopVoice{});
    }
    cmd = 0;
  }
  voice_dirty = false;
}

void DriverState::skill_words(bool event_running, std::uint32_t char_type, std::int16_t char_id, std::int32_t sid,
                              bool type_bit) {
  if (event_running || sid >= 304 || (char_type & 5) == 0) return;
  skill_words_queue[std::size_t(std::min(skill_word_count, 3))] = {char_id, std::int16_t(sid), std::uint8_t(type_bit)};
  // The queue holds the first three and then the latest.
  skill_word_count = skill_word_count >= 2 ? 3 : skill_word_count + 1;
}

void DriverState::skill_trigger(Plan& plan) {
  if (skill_word_count <= 0 || !voice_tables) return;
  const auto word = std::ranges::find_if(skill_words_queue, [](const SkillWord& w) { return w.char_id != -1; });
  if (word == skill_words_queue.end()) return;
  const std::int32_t c = word->char_id, s = word->skill_id;
  const bool t = word->type_bit != 0;
  const VoiceTables::SkillVoice* row = at(voice_tables->skill, c);
  if (!row) return;
  const VoiceTables::Words& words = english ? row->en : row->jp;
  if (!words.file) return;
  const std::int32_t base = words.row0;
  std::int32_t f = 0;
  if (c == 9 || c == 10 || c == 16 || c == 17) {
    f = (t ? 0 : s - 150) + base;
  } else if (c >= 18 && c <= 20 && !english && volume_index == 3) {
    f = (t ? 0 : 1) + base;
  } else if (c == 18 && volume_index == 3) {
    f = (t ? 0 : s - 150) + base;
  } else {
    const std::int32_t g = skill_window(c, t, volume_index);
    if (s + base < g) return;
    f = base + s - g;
  }
  const VoiceClip* clip = at(voice_tables->skill_memory, f);
  // A word with no clip stays queued, tried again next frame.
  if (!clip || clip->offset == -1) return;
  plan.push_back(action::PlayVoice{*words.file, clip->offset, clip->size, kVoiceVolume});
  skill_words_queue.fill(SkillWord{});
  skill_word_count = 0;
}

}  // namespace tovel::audio
