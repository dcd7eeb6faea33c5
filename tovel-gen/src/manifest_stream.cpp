// The stream group: what the in-engine cut scenes read from main, in 26 fields.
#include "manifest_groups.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/stream_readers.h"

namespace tovel::manifest {

namespace {

// Volume indexes count from 0 at Saltwhirl, so Gleamrot is 1 and these two are the third and
// fourth volumes.
constexpr std::uint8_t kFernhold = 2, kBrackmoore = 3;

// Fernhold's and Brackmoore's `qrStreamInit` takes the English tables whatever the voice.
GroupField english_only(GroupField f) {
  // The field keeps its address for the other volumes; on these two its value is the empty list.
  // The matching `_e` field is declared without this wrapper and carries the tables there.
  f.fixed_values.emplace_back(kFernhold, Value::list({}));
  f.fixed_values.emplace_back(kBrackmoore, Value::list({}));
  return f;
}

// Makes a field with neither address nor anchor, so finding the table is left to the custom reader
// in its layout.
GroupField found(std::string name, Layout layout, std::string doc) {
  return GroupField{.layout = std::move(layout), .name = std::move(name), .doc = std::move(doc)};
}

Layout three_floats() { return Layout::array(3, form::Float{}); }

}  // namespace

Group stream_group() {
  // Left empty on purpose: at() takes no module to mean the main executable.
  const std::optional<std::string> main;
  // rows_through keeps the end record in the list, which a user of the table needs to see;
  // gate_out below uses rows_until, which stops before its end row.
  const Layout bgm_list = Layout::rows_through(dwarf_row("QRSND_STR_BGM"), strbgm_end());
  // The row's own pointers are overridden: strse is left out, and strbgm is followed to its list
  // or is none where the pointer is null.
  const Layout bgm = dwarf_row("qrSndStrTbl", {{"strse", form::Omit{}}, {"strbgm", Layout::opt_ptr(bgm_list)}});
  // A list of one rather than a bare row, so that gate_pre has the same shape on volumes where
  // english_only makes it an empty list.
  const Layout pre = Layout::rows_fixed(dwarf_row("STREAMDATA"), 1);
  // Two nested lists whose lengths the reader supplies: the outer has an entry a stream, the inner
  // a stream's message records. The optional pointer between them lets a stream have no subtitles.
  const Layout subtitles = Layout::rows_fixed(Layout::opt_ptr(Layout::rows_fixed(ev_msg_data_rows(), 0)), 0);
  std::vector<GroupField> f;
  f.push_back(english_only(at("lists", stream_file_lists(), main, 0x0030ef90,
                              "`streamTbl`: each stream's header record, then its files; none on Fernhold and "
                              "Brackmoore, whose `qrStreamInit` takes `streamTblE` whatever the voice.")));
  f.push_back(at("lists_e", stream_file_lists(), main, 0x003102f0,
                 "`streamTblE`: the same with English voices (`saveData.voice`)."));
  // The number of streams differs between volumes, so the count is computed when the table is read
  // instead of being written into the layout.
  f.push_back(at("bgm",
                 form::Rows{bgm, std::nullopt, form::Computed{count_by_volume(134, 140)}, std::nullopt, 4096, false},
                 main, 0x0030b950,
                 "`strSndTbl`: per stream its BGM table (`strbgm`), up to and with its end record (`bgm1` below 0, "
                 "`param` 5)."));
  f.push_back(english_only(at("gate_pre", pre, main, 0x0030e1a0, "`str7000TblPre`: the Tumult Gate movie's setup file.")));
  f.push_back(english_only(at("gate_town", stream_pairs(5), main, 0x0030e1d0,
                              "`str7000TblTown`: per town its setup file and departure scene.")));
  f.push_back(english_only(at("gate_town_crisis", stream_pairs(5), main, 0x0030e2b0,
                              "`str7000TblTownC`: the same in the crisis.")));
  f.push_back(english_only(at("gate_after", stream_pairs(27), main, 0x0030e390,
                              "`str7000TblAfter`: per arrival its setup file and scene.")));
  // The four `_e` tables mirror the four above at a constant distance of 0x1110 on volume 1:
  // 0x0030e1a0 becomes 0x0030f2b0, and 0x0030e390 becomes 0x0030f4a0. Their row counts must stay
  // the same as their twins'.
  f.push_back(at("gate_pre_e", pre, main, 0x0030f2b0, "`str7000TblPreE`."));
  f.push_back(at("gate_town_e", stream_pairs(5), main, 0x0030f2e0, "`str7000TblTownE`."));
  f.push_back(at("gate_town_crisis_e", stream_pairs(5), main, 0x0030f3c0, "`str7000TblTownCE`."));
  f.push_back(at("gate_after_e", stream_pairs(27), main, 0x0030f4a0, "`str7000TblAfterE`."));
  f.push_back(at("gate_out", Layout::rows_until(dwarf_row("qrGateMurkOut"), gate_arrival_end()), main, 0x0030f1b0,
                 "`str7000Out`: a field's arrival row, up to a negative field."));
  // The address is given twice, to the reader and to the field, and the two must agree.
  f.push_back(at("subtitles", form::Custom{read_stream_subtitles(0x003112f0), subtitles}, main, 0x003112f0,
                 "`evStrMsgTbl`: each stream's subtitles, read on past its own records as the game's pointer walks (none "
                 "for a stream without)."));
  f.push_back(at("subtitles_parody", form::Custom{read_stream_subtitles(0x00311510), subtitles}, main, 0x00311510,
                 "`evStrMsgTblp`: Parody Mode's."));
  // Rows are 16 bytes apart with 12 used, so the three real ones end at 0x0034f350 and the eight
  // read here run on to 0x0034f3a0.
  f.push_back(at("hit_rot_0120a", rotations(8), main, 0x0034f320,
                 "`hitRot0120a` (x, y, z degrees; three), read on to eight as the cues 610-614 do (the next data, the "
                 "jump table's denormal floats, which the EE takes as 0)."));
  // Applies to the field just added, so it has to stay directly after that push_back; a field
  // inserted between them would take the mark instead.
  f.back().reads_on = true;
  // The eighth row starts at 0x0034e3d0 + 7 * 16 = 0x0034e440 and ends at 0x0034e450, where
  // hit_rot_0250 begins.
  f.push_back(at("hit_rot_0240", rotations(8), main, 0x0034e3d0,
                 "`hitRot0240` (seven), its eighth mark reading on into the next data."));
  f.back().reads_on = true;
  f.push_back(at("hit_rot_0250", three_floats(), main, 0x0034e450, "`hitRot0250`: `Func_str0250`'s rotation."));
  f.push_back(at("hit_rot_0301", three_floats(), main, 0x0034f310, "`hitRot0301`: `Func_str0301`'s rotation."));
  // One row layout serves both the ending's and the opening's cues; the readers decide how many
  // rows there are.
  const Layout events = Layout::rows_fixed(event_obj_row(), 0);
  f.push_back(at("event_objs", form::Custom{read_ending_events(), events}, main, 0x0034eb60,
                 "`eventObjTbl_0580` read on through `eventObjTbl_0581`: the ending's cues."));
  f.push_back(at("rock_scale", three_floats(), main, 0x0034e490, "`rockScaleTbl`: a rock's scale by its model."));
  f.push_back(found("opening_events", form::Custom{read_opening_events(), events},
                    "`eventObjTbl_0710` (GLE main 0x00366e30): the opening's (`Func_str0710`) cues, up to its end row; "
                    "none on Saltwhirl."));
  // The four entries are two cues by two modes: 0 and 1 are cue 700's normal and Parody Mode
  // texts, 2 and 3 are cue 710's.
  f.push_back(found("opening_text",
                    form::Custom{read_opening_texts(), Layout::array(4, Layout::opt_ptr(Layout::text()))},
                    "The opening's texts (`Func_str0710`'s cues 700 and 710), each normal then Parody Mode's; none on "
                    "Saltwhirl."));
  f.push_back(found("part_params_1070", form::Custom{read_part_params_1070(), Layout::rows_fixed(part_param_1070(), 0)},
                    "`Func_str1070`'s part creators' blocks (GLE main 0x00321c00); none on Saltwhirl."));
  f.push_back(found("part_models_1070", form::Custom{read_part_models_1070(), Layout::rows_fixed(part_model_1070(), 0)},
                    "`Func_str1070`'s part models (GLE main 0x00366f70, ten); none on Saltwhirl."));
  f.push_back(found("part_chunks_1070",
                    form::Custom{read_part_chunks_1070(), Layout::array(6, Layout::opt_ptr(Layout::text()))},
                    "The `str1070e` chunks `Func_str1070`'s parts draw (GLE main 0x00321e30); none on Saltwhirl."));
  // The count of 0 is a placeholder for the reader's own, but the 16-byte row spacing matches that
  // of the other rotation tables.
  f.push_back(found("hit_rot_0880", form::Custom{read_hit_rot_0880(), rotations(0)},
                    "`Func_str0880`'s hit marks' rotations (GLE main 0x00366ed0: x, y, z degrees); none on Saltwhirl."));
  return Group{"stream", "Stream",
               "What the in-engine streams read (main): each stream's files, its music changes, the gate murk's files, "
               "the subtitles, the stream effects' and the ending's tables.",
               std::move(f)};
}

}  // namespace tovel::manifest
