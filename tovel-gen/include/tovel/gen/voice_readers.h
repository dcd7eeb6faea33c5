#pragma once
// The voice group (`voice`): the event voices' files and tables, the field's voice cases,
// a Moggle food's call and the skill words, and the readers that find them. The voice
// files are read from their tables; the code shapes of the request functions are seams
// that answer what the code holds (table addresses, counts, the `voiceFile` values), and
// the rows are read at those addresses.
#include <cstdint>
#include <string_view>

#include "tovel/gen/group.h"

namespace tovel::manifest {

// The group record with its 7 fields in declaration order.
Group voice_group();

// `evVoiceFile` and `evVoiceFileE` (main) on volume 1.
inline constexpr std::uint32_t kEvVoiceFile = 0x00307330;
inline constexpr std::uint32_t kEvVoiceFileE = 0x00307380;
// A voice file table holds at most this many when no symbol follows it.
inline constexpr std::uint32_t kVoiceFilesWithoutEnd = 64;
// `skillVoicePlay`'s rows by `charTbl` row.
constexpr std::uint32_t skill_voice_rows(std::uint8_t volume) { return volume == 0 ? 18 : 21; }

// The seams and their answers, each a run of words:
// per branch of the four hundreds (main, side, parody): the Japanese table (0 for no
// branch), the `voiceFile`, the English table (0 for none), the event count n, then n row
// counts by event;
inline constexpr std::string_view kEventVoiceSeam = "event_voices";
// per case, 14 words: group, file, Japanese rows and count, English rows and count, then
// whether an alternative exists and its first, end, talk, add, file, rows and count;
inline constexpr std::string_view kFieldVoiceSeam = "field_voices";
inline constexpr std::uint32_t kFieldVoiceWords = 14;
// the food's table: file, Japanese rows and count, English rows and count;
inline constexpr std::string_view kFoodVoiceSeam = "food_voice";
// per `charTbl` row: the Japanese file's text (0 for NULL), its table, the English file's
// text and its table;
inline constexpr std::string_view kSkillVoiceSeam = "skill_voices";
// where the memory `skillVoicePlay` reads from starts, and its rows.
inline constexpr std::string_view kSkillMemorySeam = "skill_memory";

// The voice file table at a volume-1 main address: its text pointers up to a NULL, the
// next symbol, or kVoiceFilesWithoutEnd, each as a path on the disc.
CustomReader read_voice_files(std::uint32_t address);
// `qrEvVoiceRequest`'s four sections of three optional branches.
CustomReader read_event_voices();
// `qrVoiceRequest`'s cases, or (food) `qrVoicePgFood`'s one table.
CustomReader read_field_voices(bool food);
CustomReader read_skill_voices();
CustomReader read_skill_memory();

}  // namespace tovel::manifest
