// The voice group: the event voices (sndlib, main) and the field's, every value computed
// by a reader of the console's voice code and tables.
#include <utility>

#include "manifest_groups.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/voice_readers.h"

namespace tovel::manifest {

namespace {

Layout row(std::string type, std::vector<RowMember> members, std::string doc) {
  return form::RowStruct::make(std::move(type), 0, std::move(members), std::move(doc));
}

GroupField voice_field(std::string name, CustomReader reader, Layout result, std::optional<std::string> module,
                  std::string doc) {
  // The order of the initialisers matters: `naming` needs `name` while it is still intact, and
  // `.name` moves it away afterwards. Braced initialisers run left to right, so the layout is
  // finished first.
  return GroupField{.layout = form::Custom{naming("voice", name, std::move(reader)), std::move(result)},
                    .module = std::move(module),
                    .name = std::move(name),
                    .doc = std::move(doc)};
}

}  // namespace

// Builds the layouts from the inside out, since each one is used by the ones after it, then lists
// the fields with the reader that fills each. A reader and the layout beside it have to describe
// the same shape. Fields taken from the `gcmn` module name it; the others pass `nullopt`.
Group voice_group() {
  const Layout rows = listed(dwarf_row("VOICE_DATA"));
  // The outer list goes by event and its entries are optional, so an event without rows keeps its
  // place and the later ones do not shift.
  const Layout by_event = listed(Layout::opt_ptr(rows));
  // `en` can be missing at two levels: the whole table, when no other table is taken for English,
  // or a single event inside a table that exists. `jp` has just the second level, so a branch
  // needs a Japanese table.
  const Layout branch = row(
      "VoiceBranch", {{"file", 0, i32()}, {"jp", 4, by_event}, {"en", 8, Layout::opt_ptr(by_event)}},
      "A table `qrEvVoiceRequest` picks: its `voiceFile`, then per event (from its first) the rows by message; `en` "
      "where the code takes another table when `saveData.voice` is set.");
  const Layout section = row("VoiceSection",
                             {{"main", 0, Layout::opt_ptr(branch)},
                              {"side", 4, Layout::opt_ptr(branch)},
                              {"parody", 8, Layout::opt_ptr(branch)}},
                             "A hundred of events in `qrEvVoiceRequest`: the main events' table, the side events', "
                             "Parody Mode's for the main events.");
  const Layout table = row("VoiceTable", {{"file", 0, i32()}, {"jp", 4, rows}, {"en", 8, rows}},
                           "A field voice table: the file it sets (`voiceFile`), its rows by message, and the English "
                           "rows (`saveData.voice`).");
  const Layout alt = row("VoiceAlt",
                         {{"first", 0, i32()}, {"end", 4, i32()}, {"talk", 8, i32()}, {"add", 12, i32()},
                          {"file", 16, i32()}, {"rows", 20, rows}},
                         "English messages `first..end` another file plays while `talkNum[talk]` is set: row `msg + "
                         "add` of `rows` from file `file` (Gleamrot's `YSOLDEE.BIN`).");
  const Layout field = row("FieldVoice", {{"group", 0, i32()}, {"table", 4, table}, {"alt", 8, Layout::opt_ptr(alt)}},
                           "One of `qrVoiceRequest`'s cases: its group (the event number below -1), its table, and an "
                           "alternative for some English rows.");
  // The rows themselves are not stored per character. `row0` points into the shared `skill_memory`
  // list, so with `row0` at 40, row 3 of this table is element 43 there.
  const Layout words = row("SkillWords", {{"file", 0, Layout::opt_ptr(Layout::text())}, {"row0", 4, i32()}},
                           "One language's skill words for a character: the file (None for a NULL, where "
                           "`skillVoicePlay` returns and the queue holds), and where its table's row 0 is in "
                           "`skill_memory`.");
  const Layout skill = row("SkillVoice", {{"jp", 0, words}, {"en", 8, words}},
                           "A character's skill words, Japanese (`spcVoiceData`, `voiceData`) and English "
                           "(`spcVoiceDataE`, `voiceDataE`).");
  std::vector<GroupField> f;
  f.push_back(voice_field("files", read_voice_files(kEvVoiceFile), listed(text_ptr()), std::nullopt,
                     "`evVoiceFile`: the voice files by `voiceFile`, as paths on the disc (`VOICE/EVVOL1.BIN`; the IOP "
                     "opens `cdrom0:\\VOICE\\EVVOL1.BIN`)."));
  // Same reader and layout as `files`, given the other table's constant, so one `voiceFile` number
  // indexes both lists.
  f.push_back(voice_field("files_e", read_voice_files(kEvVoiceFileE), listed(text_ptr()), std::nullopt,
                     "`evVoiceFileE`: the same in `VOICE_E`; from Gleamrot on one more, `YSOLDEE.BIN` (20)."));
  // Four sections cover the events 0 to 399: event 250 gives 250 / 100 = 2, the third section. The
  // count is fixed in the layout, so the reader has to supply exactly four.
  f.push_back(voice_field("events", read_event_voices(), Layout::rows_fixed(section, 4), std::nullopt,
                     "`qrEvVoiceRequest`'s tables by `event / 100`, as the volume's code picks them."));
  f.push_back(voice_field("field", read_field_voices(false), listed(field), "gcmn",
                     "`qrVoiceRequest`'s groups, the field's voices (the Moggles, the fountain, party members joining "
                     "and leaving, their talk and presents, the dogs, Brannoch), as the volume's code builds them."));
  // The flag given to `read_field_voices` decides the shape of its result: false goes with a list
  // of `field`, true with one bare `table`. Flag and layout have to change together.
  f.push_back(voice_field("food", read_field_voices(true), table, "gcmn", "`qrVoicePgFood`'s table: a Moggle food calling out."));
  f.push_back(voice_field("skill", read_skill_voices(), listed(skill), "gcmn",
                     "`skillVoicePlay`'s tables by `charTbl` row (18 on Saltwhirl, 21 from Gleamrot on)."));
  // `skill` depends on this field, as its `row0` values are positions in this list. Dropping or
  // reordering rows here would make them point at the wrong words.
  f.push_back(voice_field("skill_memory", read_skill_memory(), rows, "gcmn",
                     "The memory `skillVoicePlay` reads its rows from: every table and the rows within reach of them "
                     "(ids 0-303), as `VOICE_DATA`."));
  // The key "voice" is the same one `voice_field` hands to `naming`, so the two strings have to
  // stay equal.
  return Group{"voice", "Voice", "The event voices (sndlib, main): the voice files and `qrEvVoiceRequest`'s tables.",
               std::move(f)};
}

}  // namespace tovel::manifest
