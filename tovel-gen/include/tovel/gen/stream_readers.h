#pragma once
// The readers, end tests and hand-declared rows of the stream group: the streams' file
// lists and music, the subtitles, the ending's and the opening's event objects, and the
// tables three cut-scene part creators' code names.
#include <cstdint>

#include "tovel/gen/layout.h"

namespace tovel::manifest {

// Per stream (134 on Saltwhirl, 140 later) its `STREAMDATA` records up to the one
// without a file, or none for a NULL pointer.
Layout stream_file_lists();
// `Rows` n × a pair of `STREAMDATA` records: the setup file, then the scene.
Layout stream_pairs(std::uint32_t n);
// `PartParam1070` (80 bytes): fourteen floats, the rate, its random part and the life.
Layout part_param_1070();
// `PartModel1070` (8 bytes): the chunk and its scale.
Layout part_model_1070();
// `EventObj` (16 bytes): its cue, name and the effect's and the rock's parameters, which
// share the word at 12; only the event readers make it.
Layout event_obj_row();

// A `STREAMDATA` row without a file ends its list (dropped).
RowEnd streamdata_end();
// A `QRSND_STR_BGM` row whose first member is below 0 and whose sixth is 5 (kept).
RowEnd strbgm_end();
// A `qrGateMurkOut` row whose first member is below 0 (dropped).
RowEnd gate_arrival_end();

// The subtitles of each stream: the `qrEvMsgData` records at its pointer (table at the
// volume-1 main address, carried), 12 bytes apart, before the first without lines, at
// most 64; a record that fails to read ends the stream's list.
CustomReader read_stream_subtitles(std::uint32_t table);
// The ending's cues: `eventObjTbl_0580` (0x0034eb60) up to `eventObjTbl_0581`
// (0x0034f1f0), then six of the latter.
CustomReader read_ending_events();
// One `EventObj` at the address: cue, name, kind and parameter pointer read, the kind
// choosing which parameter rows it has.
std::expected<Value, std::string> read_event_obj(const ProgramHandle& h, std::uint32_t address);
// `Func_str0710`'s cues and its four texts; empty (four Nones) without the creator.
CustomReader read_opening_events();
CustomReader read_opening_texts();
// `Func_str1070`'s part blocks, its control function's models and its chunks, on
// Gleamrot only.
CustomReader read_part_params_1070();
CustomReader read_part_models_1070();
CustomReader read_part_chunks_1070();
// `Func_str0880`'s four rotations, found beside the constant pi.
CustomReader read_hit_rot_0880();

}  // namespace tovel::manifest
