/*
 * Renders a plan by visiting its actions in order and printing each with its arguments, and builds
 * by hand the tables the planning tests run on. The music table is assembled from two local
 * helpers: one makes a sequence row, the other pairs rows with fixed volumes. Bank and clip
 * offsets mostly differ from row to row, so an offset in the printed text tells which row a
 * request reached.
 */
#include "plan_text.h"

#include <fmt/format.h>

#include "audio_fixture.h"
#include "tovel/data/ps2f.h"

namespace tovel::test {

std::string plan_text(const audio::Plan& plan) {
  std::string out;
  for (const audio::SoundAction& a : plan) {
    if (!out.empty()) out += ' ';
    out += std::visit(
        [](const auto& x) -> std::string {
          using A = std::decay_t<decltype(x)>;
          namespace act = audio::action;
          // The branches are resolved at compile time on the action's type. Bytes print as two hex
          // digits, so 0x90 and 0x3C give "Queue(90 3C)". The last else takes whatever type no
          // earlier branch names, so a new action needs its own branch above it.
          if constexpr (std::is_same_v<A, act::QueueBytes>) return fmt::format("Queue({:02X})", fmt::join(x.bytes, " "));
          else if constexpr (std::is_same_v<A, act::SetPortVolume>) return fmt::format("Port({}={})", x.port, x.volume);
          else if constexpr (std::is_same_v<A, act::SetMasterVolume>) return fmt::format("Master({})", x.level);
          else if constexpr (std::is_same_v<A, act::LoadBank>) return fmt::format("Load({})", x.offset);
          else if constexpr (std::is_same_v<A, act::SilenceAll>) return "Silence";
          else if constexpr (std::is_same_v<A, act::SetOutput>) return fmt::format("Output({})", x.output);
          else if constexpr (std::is_same_v<A, act::SetEffect>) return fmt::format("Effect({})", x.flags);
          else if constexpr (std::is_same_v<A, act::BindSequence>) return fmt::format("Bind({})", x.k);
          else if constexpr (std::is_same_v<A, act::StartSlot>) return fmt::format("Start({})", x.k);
          else if constexpr (std::is_same_v<A, act::StopSlot>) return fmt::format("Stop({})", x.k);
          else if constexpr (std::is_same_v<A, act::PlayVoice>)
            return fmt::format("Voice({} {} {} {:08X})", x.path, x.offset, x.size, x.volume);
          else if constexpr (std::is_same_v<A, act::StopVoice>) return "StopVoice";
          else if constexpr (std::is_same_v<A, act::SetSyncMode>) return fmt::format("Sync({})", x.mode);
          else return "SyncSlots";
        },
        a);
  }
  return out;
}

ps2f::Vec4 point(std::int32_t x, std::int32_t y) { return {ps2f::from_i32(x), ps2f::from_i32(y), 0, 0}; }

namespace {

// Pushes one volume row per sequence row, which keeps the two lists the same length and one index
// valid in both.
SoundSet one_set(std::vector<SequenceRow> rows, std::vector<std::uint8_t> play_types = {}) {
  SoundSet s;
  for (const SequenceRow& r : rows) {
    s.sequences.push_back(r);
    s.volumes.push_back(VolumeRow{{VolumeEntry{0, 1, 100}, VolumeEntry{1, 2, 90}, VolumeEntry{2, 3, 80}}});
  }
  s.play_types = std::move(play_types);
  return s;
}

// The first of the three entries is 64 whatever the count; the second and third depend on it.
// bank(0x1000, 2) gives {64, 64, 0}.
SequenceRow bank(std::int32_t offset, int sequences) {
  return SequenceRow{offset, 0x100, {64, sequences > 1 ? 64 : 0, sequences > 2 ? 64 : 0}, 0x800};
}

}  // namespace

SoundTable music_table() {
  SoundTable t;
  t.desktop = one_set({bank(0x1000, 2), bank(0x2000, 3)});
  t.field[3] = one_set({bank(0x3000, 2)}, {0});
  t.field[11] = one_set({bank(0x4000, 2)}, {0});
  // Sixteen rows make index 15 exist. Rows 0 to 14 keep offset -1 and no sequences, so the one
  // real event set is the last.
  std::vector<SequenceRow> events(16, SequenceRow{-1, 0, {}, 0});
  events[15] = bank(0x5000, 2);
  t.event = one_set(events, std::vector<std::uint8_t>(16, 0));
  t.town = one_set({bank(0x6000, 2), bank(0x7000, 2)});
  t.wave = {WaveRow{{1, 0, 0, 0}}, WaveRow{{1, 0, 1, 0}}, WaveRow{{1, 0, 1, 7}}};
  t.se.assign(45, se_row(1, 2, 60, 100));
  return t;
}

std::shared_ptr<const audio::VoiceTables> voice_tables() {
  auto t = std::make_shared<audio::VoiceTables>();
  t->files = {"VOICE/A.BIN"};
  t->files_e = {"VOICE/E.BIN"};
  // Offset -1 with size 0 stands for a clip that does not exist.
  const audio::VoiceTables::Clips event0{{0x1000, 0x8000}, {0x2000, 0x8000}, {0x3000, 0x8000}, {-1, 0}};
  audio::VoiceTables::Section section;
  section.main = audio::VoiceTables::Branch{0, {event0}, {}};
  section.side = audio::VoiceTables::Branch{0, {audio::VoiceTables::Clips{{0x5000, 16}}}, {}};
  section.parody = audio::VoiceTables::Branch{0, {audio::VoiceTables::Clips{{0x6000, 16}}}, {}};
  t->events = {section};
  t->field = {{-5, {0, {{0x7000, 4}}, {{0x7100, 4}}}, audio::VoiceTables::Alt{2, 4, 3, 1, 0, {{0, 0}, {0, 0}, {0x7200, 4}, {0x7300, 4}}}}};
  t->food = {0, {{0x8000, 2}}, {{0x8100, 2}}};
  for (int c = 0; c < 22; ++c) t->skill.push_back({{"VOICE/S.BIN", 10}, {"VOICE/SE.BIN", 20}});
  // The offset follows from the index, so a planned offset shows which clip was picked: index 5
  // gives 0x500.
  for (int i = 0; i < 400; ++i) t->skill_memory.push_back({0x100 * i, 0x40});
  return t;
}

}  // namespace tovel::test
