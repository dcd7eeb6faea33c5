#pragma once
// A field UI to test: small table groups built in code (every list the personal set-up
// needs, a few menu rows and texts a person can follow), the archive of the field UI's
// files, a converted disc with events 2 to 4, and the process's store serving the
// second volume (index 1) from these groups and, when asked, the first from the
// synthetic programs' files.
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/volume.h"
#include "tovel/event/script.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::testing {

// The volume index the code-built groups are served as.
inline constexpr std::uint8_t kSmallVolume = 1;

const FieldUi& small_fieldui();
const DtMenu& small_dtmenu();
const Title& small_title();
const Battle& small_battle();
const NewGame& small_newgame();
PersonalSources small_sources();
// The personal data of the small groups for a volume index (0 has no race texts).
PersonalData small_personal(std::int32_t volume = kSmallVolume);
// A state from the small personal data with the font made in code and no textures.
std::unique_ptr<FieldUiState> small_state(std::int32_t volume = kSmallVolume);

// The colours of the window sheet: its body, the highlight bar's cells and the scroll
// bar's; the other files are the body's colour.
inline constexpr std::array<std::uint8_t, 3> kWindowColour{200, 180, 40}, kHighlightColour{40, 200, 240},
    kScrollBarColour{230, 40, 220};

// "xasc00", "xwindow", "xwin_bg", "xwin_vir", "str8800e", the face "xface01" and
// "xdhmurk"; the options leave out or break the murk screen and leave out the font.
struct ArchiveOptions {
  bool murk = true;
  bool broken_murk = false;
  bool font = true;
  // The window background as letters in the count pen's cells (12 x 16, 16 a row), so
  // the figures drawn from it show, in place of the plain body colour.
  bool figure_cells = false;
};
ArchiveRef field_archive(ArchiveOptions options = {});

// Events with those numbers, each with a message and a parody record naming it.
std::vector<event::ScriptEvent> help_events(std::initializer_list<std::uint16_t> numbers);

// Serves the store's groups for these tests, once per process; the first volume's
// synthetic files are made on its first read.
void use_field_store();
// A converted container in the folder of the volume holding the scripts file of the
// events; the volume identifies only after use_field_store.
std::filesystem::path field_disc(const std::filesystem::path& folder, Volume volume,
                                 std::span<const event::ScriptEvent> events);

// A book whose step marks the control sequence as waiting for an item use's commands,
// as an item menu does after the update driver ran.
std::unique_ptr<RecordBook> marking_book();

// The host's record of a town with the player in party row 0.
HostInput town_input();

// A small field UI stepped frame after frame over a town's host record, its events
// dropped after each frame: the benchmarks' and the frame tests' driver.
struct UiRunner {
  std::unique_ptr<FieldUiState> ui = small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = town_input();
  PadFrame pad;
  std::int32_t counter = 0;
  void run() {
    ui->run(pad, input, context, value, counter++);
    ui->events.clear();
  }
};

// A hash of the controller's words, the queue, the lists' cursors, the drain results
// and the banner: what the steps program prints a frame.
std::uint64_t controller_hash(const FieldUiState& state);
// The list window's row pen (strips of 128 x 16, page 1), then strip n pushed at (x, y)
// for each (y, n): how a menu places its rows on a text layer.
void push_strips(SprList& layer, float x, std::initializer_list<std::pair<float, std::uint8_t>> rows);
// What is wrong with a save block's change against the regions, (offset, length) each, it
// may touch: every byte changed outside them and every region left unchanged, one line
// each; empty when the change is exactly theirs.
std::vector<std::string> save_diff_faults(const SaveData& before, const SaveData& after,
                                          const std::vector<std::pair<std::size_t, std::size_t>>& regions);
// The events' kinds without the dim level every display pass hands on.
std::vector<std::uint64_t> kinds_but_dim(const std::vector<FieldUiEvent>& events);
// The sound numbers among the events, in order.
std::vector<std::int32_t> sounds_of(const std::vector<FieldUiEvent>& events);

}  // namespace tovel::fieldui::testing
