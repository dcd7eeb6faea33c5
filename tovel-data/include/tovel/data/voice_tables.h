#pragma once
// The voice group's record: the event voices' files and `qrEvVoiceRequest`'s tables, the
// field's voice cases, a Moggle food's call and the characters' skill words with the
// memory their rows are read from, member for member in the order of voice.bin.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// `VOICE_DATA`: one message's voice, two words the sound library hands the IOP.
#define TOVEL_VOICE_DATA_MEMBERS(X) X(std::int32_t, e0) X(std::int32_t, e1)
TOVEL_STORE_RECORD(VOICE_DATA, TOVEL_VOICE_DATA_MEMBERS);

using VoiceRows = std::vector<VOICE_DATA>;
// Per event (from the table's first), its rows by message; none for an event without.
using EventVoiceRows = std::vector<std::optional<VoiceRows>>;

// A table `qrEvVoiceRequest` picks: the file it sets, the Japanese rows and, where the
// code takes another table when `saveData.voice` is set, the English ones.
#define TOVEL_VOICE_BRANCH_MEMBERS(X) \
  X(std::int32_t, file) X(EventVoiceRows, jp) X(std::optional<EventVoiceRows>, en)
TOVEL_STORE_RECORD(VoiceBranch, TOVEL_VOICE_BRANCH_MEMBERS);

// A hundred of events: the main events' table, the side events', Parody Mode's.
#define TOVEL_VOICE_SECTION_MEMBERS(X) \
  X(std::optional<VoiceBranch>, main) X(std::optional<VoiceBranch>, side) X(std::optional<VoiceBranch>, parody)
TOVEL_STORE_RECORD(VoiceSection, TOVEL_VOICE_SECTION_MEMBERS);

// A field voice table: its file and its rows by message, Japanese and English.
#define TOVEL_VOICE_TABLE_MEMBERS(X) X(std::int32_t, file) X(VoiceRows, jp) X(VoiceRows, en)
TOVEL_STORE_RECORD(VoiceTable, TOVEL_VOICE_TABLE_MEMBERS);

// English messages `first..end` that file `file` plays while `talkNum[talk]` is set: row
// `msg + add` of `rows`.
#define TOVEL_VOICE_ALT_MEMBERS(X)                                                                          \
  X(std::int32_t, first) X(std::int32_t, end) X(std::int32_t, talk) X(std::int32_t, add) X(std::int32_t, file) \
  X(VoiceRows, rows)
TOVEL_STORE_RECORD(VoiceAlt, TOVEL_VOICE_ALT_MEMBERS);

// One of `qrVoiceRequest`'s cases: its group (the event number below -1), its table and
// the alternative some English rows take.
#define TOVEL_FIELD_VOICE_MEMBERS(X) X(std::int32_t, group) X(VoiceTable, table) X(std::optional<VoiceAlt>, alt)
TOVEL_STORE_RECORD(FieldVoice, TOVEL_FIELD_VOICE_MEMBERS);

// One language's skill words for a character: the file (none where the console's pointer
// is NULL, and the words are not played) and where its table's row 0 is in `skill_memory`.
#define TOVEL_SKILL_WORDS_MEMBERS(X) X(std::optional<std::string_view>, file) X(std::int32_t, row0)
TOVEL_STORE_RECORD(SkillWords, TOVEL_SKILL_WORDS_MEMBERS);

#define TOVEL_SKILL_VOICE_MEMBERS(X) X(SkillWords, jp) X(SkillWords, en)
TOVEL_STORE_RECORD(SkillVoice, TOVEL_SKILL_VOICE_MEMBERS);

#define TOVEL_VOICE_MEMBERS(X)                                                                       \
  X(std::vector<std::string_view>, files) X(std::vector<std::string_view>, files_e)                 \
  X(std::vector<VoiceSection>, events) X(std::vector<FieldVoice>, field) X(VoiceTable, food)        \
  X(std::vector<SkillVoice>, skill) X(VoiceRows, skill_memory)
TOVEL_STORE_RECORD(Voice, TOVEL_VOICE_MEMBERS);

namespace store {

const Voice& voice(Volume volume);
// The voice group of the store's current volume, chosen on first use and kept.
const Voice& voice_current();

}  // namespace store
}  // namespace tovel
