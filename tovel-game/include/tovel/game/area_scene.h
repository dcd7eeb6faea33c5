#pragma once
// The session's scene for a town, field or dungeon: the running world and its field UI,
// the event machine the area's scripts run on, the host core its event host writes into,
// and what the scene keeps from one frame to the next. The entry builds it around a
// freshly loaded world (`AreaScene::assemble`), the session steps it once a game frame,
// and leaving takes it apart again.
//
// The parts of a frame that belong to other hosts (the event block, the ride, the cards,
// the streams, the field UI's events, orders, sounds and notices, the game-over screen)
// are reached through `AreaHosts`, whose defaults do nothing until those hosts exist.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/area.h"
#include "tovel/game/area_streams.h"
#include "tovel/game/game_over.h"
#include "tovel/game/host_core.h"
#include "tovel/game/mode.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"
#include "tovel/world/area.h"
#include "tovel/world/town.h"
#include "tovel/world/host_views.h"
#include "tovel/world/member_commands.h"
#include "tovel/world/world_parts.h"

namespace tovel::world {
class WorldState;
class WorldFx;
class WorldNeighbours;
}  // namespace tovel::world
namespace tovel::fieldui {
struct FieldUiState;
struct FieldUiEvent;
}
namespace tovel::event {
class EventVm;
}
namespace tovel::desktop {
class Layers;
}

namespace tovel {

struct AreaScene;

// The thirty stages of one area frame, in the order they run.
enum class AreaStage : std::uint8_t {
  Count, GameOver, Events, TakeOutput, WorldFlags, Ride, MessageAnswer, InputHook, MapButton, GameOverStart,
  MenuOrders, FieldUiReset, FieldUi, StreamPicture, WorldStep, EffectMusic, GateStream, MemberCommands, Notices,
  EffectSounds, MerchantSound, NoticeScreens, MapHud, FlashFade, Fades, Markers, Overlay, PlaceCode, EntryScreen,
  Output,
};
// The stages the field UI's block (stage 13) runs, in order.
enum class FieldUiStage : std::uint8_t { Streams, Mount, MapWait, PartyCards, OtherCards, Run, Drain, CloseAfterMenu };

std::string_view stage_name(AreaStage stage);
std::string_view stage_name(FieldUiStage stage);

// The other hosts' parts of a frame. Each stage of the frame first calls `stage` with its
// name, then does its own part; the hosts built later act there.
class AreaHosts {
 public:
  virtual ~AreaHosts() = default;
  virtual void stage(AreaStage, AreaScene&) {}
  virtual void field_ui_stage(FieldUiStage, AreaScene&) {}
  // The game-over screen's frame once it has taken the frame over (its state 4 or more):
  // the screen's own step.
  virtual gs::GsFrame game_over_frame(AreaScene& scene);
};

// The area map's display: its labels, the map mode of each place kind (town, field,
// dungeon), a map word its host sets and the HUD scale.
struct MapDisplay {
  std::vector<std::uint32_t> labels;
  std::array<std::int32_t, 3> modes{};
  std::int32_t word = 0;
  float hud_scale = 1.0f;
};

// What the assembly builds from the disc; the game's own parts by default, fakes in tests.
struct AreaParts {
  using FieldUiBuild =
      std::function<std::expected<std::unique_ptr<fieldui::FieldUiState>, std::string>(const DiscSource&, const Archive&)>;
  // The effect host of the world it is made for, from the file source and the volume.
  using FxBuild = std::function<std::expected<std::unique_ptr<world::WorldFx>, std::string>(
      const ArchiveRef&, std::uint8_t, world::WorldState&)>;
  FieldUiBuild field_ui;
  FxBuild fx;
  std::function<std::unique_ptr<AreaHosts>()> hosts;

  // `FieldUiState::make`, no effect host yet ("the effect host is not built yet"), and
  // hosts that do nothing.
  static AreaParts game();
};

// The most item uses one frame runs; the rest wait for the next frame.
inline constexpr std::uint32_t kItemUsesPerFrame = 16;

struct AreaScene {
  // World and UI.
  std::unique_ptr<world::WorldState> world;
  std::unique_ptr<fieldui::FieldUiState> field_ui;
  std::uint64_t frame_count = 0;
  std::optional<std::uint64_t> character_card;
  std::optional<std::uint16_t> unported_menu;
  // The place's own name from the volume's tables: a town's name, a field's three words.
  std::optional<std::string> place_name;
  std::int32_t ui_frame_word = 0;
  // The field UI's three party-row settings and the two words its save menus read.
  std::array<std::int32_t, 3> party_rows{-1, -1, -1};
  std::pair<std::uint32_t, std::uint32_t> field_ui_words{0, 0};

  // Events.
  std::unique_ptr<event::EventVm> events;
  std::int32_t phase = 0, phase_step = 0;
  HostCore host;
  std::optional<std::string> leaving_text;
  std::optional<desktop::KanjiFont> font;

  // Streams: a book's cut-scene or the gate's in the event slot, a drain movie in the book
  // slot, the records a drain movie's page draws, and how streams are started.
  AreaStreamBox event_stream, book_stream;
  BookSettings book_settings;
  std::vector<world::MemberModel> book_list;
  std::optional<world::MemberDisplay> drain_enemy;
  AreaStreamStarts stream_starts = AreaStreamStarts::make();
  std::optional<std::filesystem::path> source_path;
  std::optional<gs::GsFrame> pending_output;
  ArchiveRef files;
  std::uint8_t stream_owns_picture = 0, stream_done_flag = 0;

  // Riding and fades.
  std::int32_t ride_state = -1, ride_counter = 0;
  std::uint32_t mount_state = 2, mount_layer = 0, mount_target = 0;
  std::uint8_t riding_byte = 0;
  FadeRecord flash_fade;
  std::int32_t flash_layer = -1;

  // Requests and output.
  std::vector<ModeRequest> requests;
  // The three ears positional sounds carry: selectors 0 and 1 hear with the first, 2 and
  // 3 with the second and third.
  std::array<Listener, 3> listeners{};
  std::uint8_t listener_selector = 0;
  // The party members' command queues the world handed over, played out over the frames.
  std::vector<world::MemberCommandQueue> command_queues;
  MapDisplay map_display;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> use_item;
  std::optional<GameOverScreen> game_over;
  std::uint8_t leaving = 0, message_wait = 0, no_drawing = 0, map_wait = 0;
  // The field UI's pause answer: from the third volume on, its drain keeps the pause
  // screen shut while it runs and lets it open again at its end. A raised flag and the
  // answer (0 allow, 1 block, 2 no change), which goes before the event host's.
  std::uint8_t ui_pause_flag = 0, ui_pause_value = 2;
  // The place word of the frame the area gave last (the frame carries it too): the area's
  // place code with bit 31 set, 0 where it has none.
  std::uint32_t place_word = 0;

  // The field UI's save record: the world's save image and generators are lent into it
  // around every field-UI call and taken back after.
  std::optional<desktop::SaveContext> ui_context;
  std::unique_ptr<AreaHosts> hosts;
  // The first item-use overflow of a frame is told once.
  bool told_item_overflow = false;

  AreaScene();
  ~AreaScene();
  AreaScene(AreaScene&&) noexcept;
  AreaScene& operator=(AreaScene&&) noexcept;

  // Builds the scene around a loaded world: the field UI, the host core, the effect host,
  // the font and the first requests. The errors: "{path}: {error}" for the disc, the
  // volume's own text, "the field's menus: {error}". The event machine is taken only when
  // the scene is built, so a failure can give it back.
  static std::expected<AreaScene, std::string> assemble(const std::filesystem::path& source_path, ArchiveRef files,
                                                        world::WorldState world,
                                                        std::unique_ptr<event::EventVm>& events, const AreaParts& parts);

  // One frame in its fixed order; the frame's picture.
  gs::GsFrame step(const PadFrame& pad);
  // The world's events turned into requests, then the step's, then InBattle while the
  // world plays.
  std::vector<ModeRequest> take_requests();
  std::uint32_t frame_divisor() const;
  ArchiveRef file_source() const;
  std::string status_text() const;
  // The area's own console slot has no commands: the console's lines are the session's,
  // which answers them itself and hands none on to its scenes.
  std::string console_command(std::string_view) const { return std::string(kNoConsoleCommands); }
  // The pause answer, taken once: the field UI's when it raised one, else the event host's
  // (its `pause_block`, or the game-over start); the host's is spent either way.
  std::optional<bool> pause_block();
  bool press_action(std::string_view name);
  // Whether the area stands settled for the loading display: the world plays past its
  // tenth step, the events are past their entry and not over.
  bool entry_settled() const;

  // One event of the field UI's list, carried out on the world, the scene, the field UI or
  // as a request (kinds 15 and 59 are the frame's own).
  void handle_ui_event(const fieldui::FieldUiEvent& e);

  // The generators lent to the field UI for one call and taken back after.
  void lend_generators();
  void take_back_generators();
  // The ear the selector picks.
  const Listener& listener() const;
};

// The field UI's three party-row settings from the world's: a negative world value keeps
// the field UI's word (the first becomes 18, or 0 when the save's row flag is set), and
// while that flag is clear a row of 0 reads as 18.
std::array<std::int32_t, 3> party_rows_of(std::array<std::int32_t, 3> world_values, std::array<std::int32_t, 3> current,
                                          const SaveData& save);

// What leaving an area hands back, in this order: what the world keeps for the next
// area, the event machine, the save record as the world has it now, the world's gate
// area and place, and the party's member memory.
struct LeftArea {
  world::KeptArea kept_area;
  std::unique_ptr<event::EventVm> events;
  desktop::SaveContext save;
  std::optional<world::AreaRecord> gate_area;
  world::TownState place;
  world::PartyBlock member_memory;
};

// A failed entry: its text, and the save record and event machine given back whenever
// the entry still held them, so the session loses no game state.
struct AreaEntryFailure {
  std::string error;
  std::optional<desktop::SaveContext> save;
  std::unique_ptr<event::EventVm> events;
};
using AreaEntry = std::expected<std::unique_ptr<AreaScene>, AreaEntryFailure>;

struct SessionState;

// Enters the area of the session's place: the restock, the world's load through the
// neighbours, the world's fix-up from the session's carried values, the assembly, the
// card access and the journal's report. `flag` is 1 after a change of place.
AreaEntry enter_area(SessionState& session, desktop::SaveContext save, std::unique_ptr<event::EventVm> events,
                     std::uint32_t flag, world::WorldNeighbours& neighbours, const AreaParts& parts);
// The same with the loading card and, when the disc is timed, its hold for the archive
// members the entry read that were not read since the last scene switch.
AreaEntry enter_area_with_loading(SessionState& session, desktop::SaveContext save,
                                  std::unique_ptr<event::EventVm> events, std::uint32_t flag,
                                  world::WorldNeighbours& neighbours, const AreaParts& parts);
LeftArea leave_area(std::unique_ptr<AreaScene> scene);
// The memory card folder (none: no card) and the two words the field UI's save menus read.
void give_card_access(AreaScene& scene, const std::optional<std::filesystem::path>& card_folder,
                      std::pair<std::uint32_t, std::uint32_t> words);

}  // namespace tovel
