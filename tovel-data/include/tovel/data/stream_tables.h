#pragma once
// The stream group's record: what the cut-scene player reads (each stream's files and
// music, the gate movie's files, the subtitles, the stream effects' and the ending's
// tables), member for member in the order of the build's stream.bin. Floats keep their
// bit patterns, the denormal ones past `hitRot0120a` too.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/effect_tables.h"
#include "tovel/data/msg_records.h"
#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

using Floats14 = std::array<float, 14>;
using OptTexts4 = std::array<std::optional<std::string_view>, 4>;
using OptTexts6 = std::array<std::optional<std::string_view>, 6>;

// `STREAMDATA`: a stream's file (none ends a list) and its numbers.
#define TOVEL_STREAM_FILE_MEMBERS(X)                                                                         \
  X(std::optional<std::string_view>, file) X(std::uint32_t, w0) X(std::uint32_t, w1) X(std::uint16_t, h0) \
  X(std::uint16_t, h1) X(std::uint32_t, w2)
TOVEL_STORE_RECORD(StreamFile, TOVEL_STREAM_FILE_MEMBERS);

// `QRSND_STR_BGM`: one music change; `bgm1` below 0 with `param` 5 ends a stream's.
#define TOVEL_STREAM_BGM_ROW_MEMBERS(X) \
  X(std::int16_t, bgm1) X(std::int16_t, h1) X(std::int16_t, h2) X(std::int16_t, h3) X(std::int16_t, h4) X(std::int16_t, param)
TOVEL_STORE_RECORD(StreamBgmRow, TOVEL_STREAM_BGM_ROW_MEMBERS);

// `qrSndStrTbl`: a stream's music changes, none for a stream without.
#define TOVEL_STREAM_SOUND_ROW_MEMBERS(X) X(std::optional<std::vector<StreamBgmRow>>, strbgm)
TOVEL_STORE_RECORD(StreamSoundRow, TOVEL_STREAM_SOUND_ROW_MEMBERS);

// `qrGateMurkOut`: a field's arrival.
#define TOVEL_GATE_ARRIVAL_MEMBERS(X) X(std::int16_t, field) X(std::int16_t, h1)
TOVEL_STORE_RECORD(GateArrival, TOVEL_GATE_ARRIVAL_MEMBERS);

// `qrEffPartParam0580` and `qrObjPartParam0580`: what an event's effect and rock start.
#define TOVEL_EVENT_EFFECT_MEMBERS(X) \
  X(float, f0) X(float, f1) X(float, f2) X(float, f3) X(float, f4) X(float, f5) X(float, f6) X(float, f7) \
  X(float, f8) X(float, f9) X(float, f10) X(float, f11) X(float, f12) X(float, f13) X(float, f14) \
  X(float, f15) X(float, f16) X(float, f17) X(std::int32_t, w0) X(std::int32_t, w1) X(std::int32_t, w2)
TOVEL_STORE_RECORD(EventEffect, TOVEL_EVENT_EFFECT_MEMBERS);
#define TOVEL_EVENT_ROCK_MEMBERS(X) \
  X(float, f0) X(float, f1) X(float, f2) X(float, f3) X(float, f4) X(float, f5) X(float, f6) X(float, f7) \
  X(float, f8) X(float, f9) X(std::int32_t, w0) X(std::int32_t, w1) X(std::int32_t, w2)
TOVEL_STORE_RECORD(EventRock, TOVEL_EVENT_ROCK_MEMBERS);

// An ending or opening event entry: its cue, name and what it starts.
#define TOVEL_EVENT_OBJ_MEMBERS(X)                                                                      \
  X(std::uint32_t, cue) X(std::optional<std::string_view>, name) X(std::optional<EventEffect>, eff) \
  X(std::optional<EventRock>, rock)
TOVEL_STORE_RECORD(EventObj, TOVEL_EVENT_OBJ_MEMBERS);

// A `Func_str1070` part creator's block and a part's model.
#define TOVEL_PART_PARAM_1070_MEMBERS(X) \
  X(Floats14, values) X(std::int32_t, rate) X(std::int32_t, rate_rand) X(std::int32_t, life)
TOVEL_STORE_RECORD(PartParam1070, TOVEL_PART_PARAM_1070_MEMBERS);
#define TOVEL_PART_MODEL_1070_MEMBERS(X) X(std::int32_t, chunk) X(float, scale)
TOVEL_STORE_RECORD(PartModel1070, TOVEL_PART_MODEL_1070_MEMBERS);

using StreamFiles = std::vector<std::optional<std::vector<StreamFile>>>;
using StreamPairs = std::vector<std::array<StreamFile, 2>>;
using Subtitles = std::vector<std::optional<std::vector<qrEvMsgData>>>;
using Rotations = std::vector<Floats3>;

#define TOVEL_STREAM_MEMBERS(X)                                  \
  X(StreamFiles, lists)                                          \
  X(StreamFiles, lists_e)                                        \
  X(std::vector<StreamSoundRow>, bgm)                               \
  X(std::vector<StreamFile>, gate_pre)                           \
  X(StreamPairs, gate_town)                                      \
  X(StreamPairs, gate_town_crisis)                               \
  X(StreamPairs, gate_after)                                     \
  X(std::vector<StreamFile>, gate_pre_e)                         \
  X(StreamPairs, gate_town_e)                                    \
  X(StreamPairs, gate_town_crisis_e)                             \
  X(StreamPairs, gate_after_e)                                   \
  X(std::vector<GateArrival>, gate_out)                          \
  X(Subtitles, subtitles)                                        \
  X(Subtitles, subtitles_parody)                                 \
  X(Rotations, hit_rot_0120a)                                    \
  X(Rotations, hit_rot_0240)                                     \
  X(Floats3, hit_rot_0250)                          \
  X(Floats3, hit_rot_0301)                          \
  X(std::vector<EventObj>, event_objs)                           \
  X(Floats3, rock_scale)                            \
  X(std::vector<EventObj>, opening_events)                       \
  X(OptTexts4, opening_text) \
  X(std::vector<PartParam1070>, part_params_1070)                \
  X(std::vector<PartModel1070>, part_models_1070)                \
  X(OptTexts6, part_chunks_1070) \
  X(Rotations, hit_rot_0880)
TOVEL_STORE_RECORD(Stream, TOVEL_STREAM_MEMBERS);

namespace store {

const Stream& stream(Volume volume);
// The same, or the store's text when the volume's stream group cannot be read.
std::expected<const Stream*, std::string> stream_checked(Volume volume);

}  // namespace store
}  // namespace tovel
