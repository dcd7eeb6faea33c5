#pragma once
// The session: the mode that plays a volume as a game. It owns one scene at a time (the
// title, the desktop, the top page or an area of The Quarl), steps it once a game frame,
// acts on the changes of scene and of place the scene asks for, counts play time, shows
// the loading display over the picture and hands the frame's play events to the journal.
//
// Scenes are records behind one interface, built by a scene maker.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/area.h"
#include "tovel/data/savedata.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/desktop/save_context.h"
#include "tovel/events/journal.h"
#include "tovel/game/loaddisp.h"
#include "tovel/game/mode.h"
#include "tovel/game/mode_request.h"
#include "tovel/game/place_lookups.h"
#include "tovel/game/settings.h"
#include "tovel/gs/frame.h"
#include "tovel/world/area.h"
#include "tovel/world/town.h"

namespace tovel::world {
struct PartyBlock;
class WorldNeighbours;
}  // namespace tovel::world
namespace tovel::codex {
class Codex;
}
namespace tovel::demo {
class Pause;
struct SystemFont;
}  // namespace tovel::demo

namespace tovel {

enum class SceneKind : std::uint8_t { Title = 0, Desktop = 1, TopPage = 2, Area = 3, None = 4 };

// The running event machine a scene hands on to the next; the event scripts' host fills
// it in.
class EventMachine {
 public:
  virtual ~EventMachine() = default;
};
using EventMachineBox = std::unique_ptr<EventMachine>;

// What an area left by a change of place remembers for the next: the name of its map and
// its named points. An area of the same map takes the points back, so what the scripts
// named there stays named; any other area drops them.
struct AreaMemo {
  std::string name;
  std::vector<world::NamedPoint> entries;
};
// The party members' states an area remembers for the next.
using MemberMemory = std::shared_ptr<const world::PartyBlock>;

// What leaving a scene gives: the save record and the event machine, and from an area
// what it keeps for the next.
struct LeftScene {
  std::optional<desktop::SaveContext> save;
  EventMachineBox events;
  world::KeptArea kept_area;
  std::optional<GateArea> gate_area;
  MemberMemory member_memory;
};

// A place asked for by an area or a jump by words: a kind word (-2 none, -1 three keyword
// ids in the first values), then area kind, town, field, dungeon, floor and block.
struct PlaceRequest {
  static constexpr std::int32_t kNone = -2, kWords = -1;
  std::int32_t kind = kNone;
  std::array<std::int32_t, 6> values{};
  bool operator==(const PlaceRequest&) const = default;
};

// One scene record. The session forwards the mode operations to it and asks it the few
// things the frame's order needs; a scene kind answers only what concerns it.
struct AreaScene;

class SceneRecord {
 public:
  virtual ~SceneRecord() = default;
  virtual SceneKind kind() const = 0;

  virtual gs::GsFrame step(const PadFrame& pad) = 0;
  // What is left of a frame the scene's step made once the session's own drawing is cut
  // off it, handed back once drawn (as Mode::recycle).
  virtual void recycle(gs::GsFrame&&) {}
  virtual std::vector<ModeRequest> take_requests() { return {}; }
  virtual std::uint32_t frame_divisor() const = 0;
  virtual ArchiveRef file_source() const { return nullptr; }
  virtual std::string status_text() const = 0;
  virtual std::optional<bool> pause_block() { return std::nullopt; }
  virtual bool press_action(std::string_view) { return false; }
  // The scene's own console slot, as its mode table answers it (the session answers the
  // console's lines itself and does not hand them on).
  virtual std::string console_command(std::string_view) { return std::string(kNoConsoleCommands); }

  // The save image the journal, the rumble option and play time read: the title's demo
  // image, the desktop's or top page's, the world's; none when the scene holds none.
  virtual SaveData* scene_save() { return nullptr; }
  // Whether the pause screen may open over the scene now.
  virtual bool pausable() const { return false; }

  // The frame's values: the frame number (desktops and areas) and the HUD scale (areas).
  virtual void take_frame_values(std::uint32_t, float) {}
  // An area whose event phase lets the loading display run (0, 3 or 4).
  virtual bool settled() const { return true; }
  // An area's world value, copied every frame and given to the next world.
  virtual std::optional<std::array<std::uint8_t, 16>> world_value() const { return std::nullopt; }
  // An area counts play frames in its world's own place; false when the scene has none.
  virtual bool add_play_frames(std::uint32_t) { return false; }
  // A place the area itself asks to move to.
  virtual std::optional<PlaceRequest> take_place_request() { return std::nullopt; }
  // The console's god mode: the active party back at full health.
  virtual void keep_party_alive() {}
  // The area scene behind an area's record, which the console's world commands act on.
  virtual AreaScene* area_scene() { return nullptr; }

  // The title's save record (the record kept from the scene before is copied into it).
  virtual desktop::SaveContext* save_context() { return nullptr; }
  // The title's two start words, from the options its demo was made with.
  virtual std::pair<std::uint32_t, std::uint32_t> start_words() const { return {0, 0}; }
  // The desktop's: applied to its screens when they run (at once when they already do).
  virtual void set_start_words(std::uint32_t, std::uint32_t) {}
  // A desktop still setting up its screens runs at the pace of the scene left.
  virtual bool in_setup() const { return false; }
  virtual void set_frame_rate_override(std::uint32_t) {}
  // A desktop whose scripts picked a gate area.
  virtual bool has_gate_pick() const { return false; }
  // The place that pick asks for, with its area number and place values.
  virtual std::optional<PlaceRecord> gate_place() const { return std::nullopt; }

  // Gives up the save record and event machine (an area's leaving also its kept parts).
  virtual LeftScene leave() = 0;
};
using SceneBox = std::unique_ptr<SceneRecord>;

// A set-up that failed gives back the save record and event machine it was handed, so
// the session can build another scene from them.
struct SetupFailure {
  std::string error;
  std::optional<desktop::SaveContext> save;
  EventMachineBox events;
};
using SetupResult = std::expected<SceneBox, SetupFailure>;

class Session;
struct AreaParts;

// Builds the scenes.
class SceneMaker {
 public:
  virtual ~SceneMaker() = default;
  virtual SetupResult title(Session& session, bool first);
  virtual SetupResult desktop(Session& session, desktop::SaveContext save, EventMachineBox events);
  virtual SetupResult top_page(Session& session, desktop::SaveContext save, EventMachineBox events);
  // The area entry (flag 0 from a switch, 1 after a change of place); with_loading also
  // builds the loading display and its hold.
  virtual SetupResult enter_area(Session& session, desktop::SaveContext save, EventMachineBox events,
                                 std::uint32_t flag, bool with_loading);
  // The end of a change of place: the area's leave, the place lookups and the entry.
  virtual SetupResult change_place(Session& session, SceneBox area, PlaceRequest request);
  // What an area entry builds its world and scene with: the game's neighbours over the
  // session's disc and the game's own parts.
  virtual std::unique_ptr<world::WorldNeighbours> world_neighbours(Session& session);
  virtual AreaParts area_parts();
  // The desktop's gate pick made into the session's place (`prepare_place`).
  virtual void prepare_gate_place(Session& session, SceneRecord& desktop, desktop::SaveContext& save);
};

// Conversions between the request's place record and the world's, field by field.
world::TownState town_state_of(const Scene& scene);
Scene scene_of(const world::TownState& place);

// The server of a new game: the save's town through [0, 1, 2, 3, 4, 0, 1, 2].
std::int32_t new_game_server(const SaveData& save);
// The first keyword-seed word of a new game.
std::uint32_t new_game_seed(const AreaTable& table, std::uint32_t frame, const SaveData& save);
// Prepares a save record for a new game before its first area; failures are warnings.
void setup_new_game(const std::filesystem::path& source_path, desktop::SaveContext& save, std::uint32_t frame);

// The settings' mirrored options written into a save image.
void apply_settings_to_image(const Settings& settings, SaveData& image);

struct SessionInputs {
  std::filesystem::path source_path;
  ArchiveRef archive;
  bool events_on = true;
  std::optional<std::filesystem::path> card_folder;
  std::uint8_t desktop_option = 0;
};

// What a direct start into an area begins from.
struct AreaStart {
  MemberMemory member_memory;
  std::optional<GateArea> gate_area;
  world::TownState place;
};

struct PlaceChange {
  bool active = false;
  std::uint32_t counter = 0;
};

struct PendingSwitch {
  std::uint32_t target = 0, delay = 0;
};

// The frame the session last returned: where its own drawing (the loading display) begins
// among the items and pictures, and the scene whose step made what lies before, if one
// did. A frame handed back goes back the same way, its end to the session's parts.
struct LentFrame {
  static constexpr std::size_t kNothing = SIZE_MAX;
  std::size_t items = kNothing, pictures = kNothing;
  const SceneRecord* scene = nullptr;
};

// Everything the session keeps; the scene maker and the scene records read and fill it.
struct SessionState {
  // Identity and sources.
  std::filesystem::path source_path;
  ArchiveRef archive;
  std::uint8_t volume = 0;
  std::optional<std::filesystem::path> card_folder;
  std::optional<std::filesystem::path> settings_path;
  // The option values last agreed between the settings file and the scene's save, and
  // the scene kind they were read in (4: none yet).
  std::optional<Settings> settings;
  SceneKind settings_scene = SceneKind::None;
  std::uint32_t logos_shown = 0;
  bool events_on = true;
  std::uint8_t desktop_option = 0;
  bool past_title = false;

  // Scene and output.
  SceneBox scene;
  std::vector<ModeRequest> requests;
  events::SinkHolder journal;
  std::uint32_t frame = 0;
  float hud_scale = 1.0f;

  // Carried between scenes.
  world::TownState place;
  std::optional<GateArea> gate_area;
  world::KeptArea kept_area;
  MemberMemory member_memory;
  std::optional<AreaMemo> area_memo;
  std::array<std::uint8_t, 16> world_value{};
  std::array<std::uint8_t, 2> world_bytes{};
  std::array<std::uint8_t, 32> world_record{};
  std::pair<std::uint32_t, std::uint32_t> field_ui_words{0, 0};
  PlaceRequest place_request;
  std::optional<std::pair<std::int32_t, std::int32_t>> pending_area;
  std::optional<std::array<std::int32_t, 6>> last_place_key;
  std::set<std::string> text_cache;

  // Frame presentation.
  demo::ScreenFade fade;
  std::optional<LoadingDisplay> loading;
  std::uint32_t loading_hold = 0;
  bool settled = false;
  bool game_started = false;
  std::optional<gs::GsFrame> held_frame;
  PlaceChange place_change;
  std::optional<PendingSwitch> pending_switch;
  std::optional<gs::GsFrame> frozen_frame;
  LentFrame lent;
  gs::FrameParts frame_parts;
  bool pause_blocked = false;
  // The open pause screen, and its font and two texts, loaded at the first opening.
  std::shared_ptr<demo::Pause> pause;
  std::shared_ptr<const demo::SystemFont> pause_font;
  std::optional<std::array<std::vector<std::uint8_t>, 2>> pause_texts;
  bool god_mode = false;
};

class Session final : public Mode {
 public:
  static constexpr std::uint32_t kPlaceChangeFrames = 10, kDesktopDelay = 8;

  // A session with no scene; `maker` builds its scenes (the default one answers that none
  // is built yet).
  explicit Session(SessionInputs inputs, std::unique_ptr<SceneMaker> maker = nullptr);

  // A session entered directly into a desktop (kind 0), a top page (1) or an area (2 and
  // above, with its start).
  static std::expected<std::unique_ptr<Session>, std::string> start_in_scene(
      SessionInputs inputs, desktop::SaveContext save, EventMachineBox events, std::uint64_t start_kind,
      std::optional<AreaStart> start, std::unique_ptr<SceneMaker> maker = nullptr);
  // A session that begins at the title, with `logos_shown` boot logos already seen and the
  // settings file at `settings_path`.
  static std::expected<std::unique_ptr<Session>, std::string> start_title(
      SessionInputs inputs, std::uint32_t logos_shown, std::optional<std::filesystem::path> settings_path,
      std::unique_ptr<SceneMaker> maker = nullptr);
  static std::expected<std::unique_ptr<Session>, std::string> start_in_area(
      SessionInputs inputs, desktop::SaveContext save, EventMachineBox events, std::optional<GateArea> gate_area,
      world::TownState place, std::unique_ptr<SceneMaker> maker = nullptr);
  std::expected<void, std::string> enter_first_scene(desktop::SaveContext save, EventMachineBox events,
                                                     std::uint64_t start_kind, std::optional<AreaStart> start);

  // Mode.
  gs::GsFrame step(const PadFrame& pad) override;
  void recycle(gs::GsFrame&& used) override;
  std::vector<ModeRequest> take_requests() override;
  std::uint32_t frame_divisor() const override;
  ArchiveRef file_source() const override;
  std::string status_text() const override;
  void set_hud_scale(float scale) override { s_.hud_scale = scale; }
  bool press_action(std::string_view name) override;
  std::string console_command(std::string_view line) override;
  events::JournalSinks* journal_sinks() override { return &s_.journal.sinks; }
  std::optional<bool> vibration() const override;
  std::optional<SaveData> snapshot() const override;
  const SaveData* save_in_place() const override;

  // Replaces the scene by one of the kind the target names (1, 2 title; 3 desktop; 4 top
  // page; 5, 6 area).
  std::expected<void, std::string> switch_scene(std::uint32_t target);
  // Once a game frame: the save's play time and the place counters.
  void count_play_time();
  // The desktop built from a save record, at the pace `divisor` while it sets up.
  SetupResult enter_desktop(desktop::SaveContext save, EventMachineBox events, std::uint32_t divisor);
  // Starts a change of place to the record, unless one runs or the town is not one the
  // game can enter.
  void begin_place_change(const PlaceRequest& place);
  // The volume's game database, built on first use and kept; none when the volume's
  // tables cannot be read (said once in the log).
  const codex::Codex* codex();

  SessionState& state() { return s_; }
  const SessionState& state() const { return s_; }
  SceneKind scene_kind() const { return s_.scene ? s_.scene->kind() : SceneKind::None; }

 private:
  gs::GsFrame tick(const PadFrame& pad);
  void take_scene_requests(SceneKind kind, std::optional<std::uint32_t>& mode_change);
  void start_scene_change(const Scene& scene);
  void run_place_change(gs::GsFrame& frame);
  void advance_loading(bool holding, gs::GsFrame& frame);
  std::expected<void, SetupFailure> enter_title(std::optional<desktop::SaveContext> kept);
  SetupResult enter_area_with_loading(desktop::SaveContext save, EventMachineBox events, std::uint32_t flag);
  // After a failed entry: the desktop from the record given back, else a new title.
  std::expected<void, std::string> fall_back(SetupFailure failure, bool try_desktop);
  // The pause screen while the controller is gone: its picture over the frozen one, or
  // none when the scene steps as usual.
  std::optional<gs::GsFrame> pause_gate(const PadFrame& pad);
  bool load_pause();
  // Keeps the settings file and the scene's save in step at the end of a tick.
  void sync_settings();

  SessionState s_;
  std::unique_ptr<SceneMaker> maker_;
  std::shared_ptr<const codex::Codex> codex_;
  bool codex_tried_ = false;
};

}  // namespace tovel
