/*
 * Builds a session, starts it directly in a scene, and serves the calls made around each frame.
 * The state lives in s_, whose scene may be empty, so the accessors have an answer for that case.
 * step runs tick inside an event collection and then feeds the journal; recycle takes the used
 * frame back, guided by what tick noted in s_.lent. A change of place is only recorded here:
 * run_place_change carries it out over later ticks.
 */
#include "tovel/game/session.h"
#include "tovel/game/session_console.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "session_log.h"
#include "tovel/codex/codex.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/draw_room.h"
#include "tovel/fieldui/newgame.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

constexpr std::size_t kVibrationByte = 0x8426 + 2;
constexpr std::size_t kCodeGFlagByte = 23495;

// Returns 0 both for a source that does not open and for one whose volume cannot be read, so a
// caller cannot tell either from a real index 0.
std::uint8_t volume_of(const std::filesystem::path& path) {
  auto source = open_disc_source(path);
  if (!source) return 0;
  auto volume = source->volume();
  return volume ? volume->index() : 0;
}

// A value below -1 in a place record keeps the current one, so it never differs.
bool differs(std::int32_t asked, std::int32_t current) { return asked >= -1 && asked != current; }

// Used in the log: kind 0 with place 7 and zeros after it reads ChangeScene([0, 7, 0, 0, 0, 0]).
std::string place_key_text(const std::array<std::int32_t, 6>& key) {
  return fmt::format("ChangeScene([{}])", fmt::join(key, ", "));
}

}  // namespace

// --- The scene maker -------------------------------------------------------------------

void SceneMaker::prepare_gate_place(Session& session, SceneRecord& desktop, desktop::SaveContext& save) {
  // switch_scene calls this after the desktop's leave(), so gate_place must still answer then.
  // Without a place, session and save stay untouched.
  if (auto place = desktop.gate_place()) prepare_place(session, *place, save);
}

// --- Places ---------------------------------------------------------------------------

world::TownState town_state_of(const Scene& s) {
  // The two types use one word for different levels: Scene's field goes to dungeon here, and
  // Scene's dungeon goes to section. A field added here needs its counterpart in scene_of, or it
  // is lost on the way back.
  world::TownState t;
  t.kind = s.area, t.previous_kind = s.area_prev, t.row = s.server, t.place = s.town, t.dungeon = s.field;
  t.section = s.dungeon, t.floor = s.floor, t.room = s.block;
  t.previous_row = s.server_prev, t.previous_place = s.town_prev, t.previous_dungeon = s.field_prev;
  t.previous_section = s.dungeon_prev, t.previous_floor = s.floor_prev, t.previous_room = s.block_prev;
  t.counters = s.game_cnt;
  return t;
}

// The exact inverse of town_state_of, field by field, current and previous values alike.
Scene scene_of(const world::TownState& t) {
  Scene s;
  s.area = t.kind, s.area_prev = t.previous_kind, s.server = t.row, s.town = t.place, s.field = t.dungeon;
  s.dungeon = t.section, s.floor = t.floor, s.block = t.room;
  s.server_prev = t.previous_row, s.town_prev = t.previous_place, s.field_prev = t.previous_dungeon;
  s.dungeon_prev = t.previous_section, s.floor_prev = t.previous_floor, s.block_prev = t.previous_room;
  s.game_cnt = t.counters;
  return s;
}

// --- New game -------------------------------------------------------------------------

std::int32_t new_game_server(const SaveData& save) {
  static constexpr std::array<std::int32_t, 8> kServers{0, 1, 2, 3, 4, 0, 1, 2};
  // The town byte is clamped to the last index, so byte 6 gives server 1, and byte 200 gives
  // server 2 just as byte 7 does.
  return kServers[std::min<std::size_t>(save.u8_at(world::TownState::kSaveTown), 7)];
}

std::uint32_t new_game_seed(const AreaTable& table, std::uint32_t frame, const SaveData& save) {
  // Tests bit 6 alone: a byte of 0x40 sets the flag and 0xBF does not.
  const bool code_g = (save.u8_at(kCodeGFlagByte) >> 6) & 1;
  return table.random_area(frame + 3, new_game_server(save), code_g);
}

// Failures are logged and not returned, so callers carry on with whatever was done by then. The
// clearing comes before the disc is opened and therefore happens even when the source cannot be
// read.
void setup_new_game(const std::filesystem::path& source_path, desktop::SaveContext& save, std::uint32_t frame) {
  // 1. The new game's blocks start clean: the 48 bytes and the word after the seed pair,
  //    and each character record's first word.
  save.block_a.fill(0);
  for (auto& record : save.characters) std::fill_n(record.begin(), 4, std::uint8_t{0});
  // 2. The volume names the keyword table.
  auto source = open_disc_source(source_path);
  if (!source) return kSessionLog.warn("qrSetupNewGame: {}", source.error());
  auto volume = source->volume();
  if (!volume) return kSessionLog.warn("qrSetupNewGame: {}", volume.error());
  auto table = store::area_checked(*volume);
  if (!table) return kSessionLog.warn("qrSetupNewGame: {}", table.error());
  // 3, 4. The first area's words, picked from the frame; the step counter starts again.
  if (save.save) save.words[2] = new_game_seed(**table, frame, *save.save);
  // 5. The party of a new game: its equipment skills, starting items and line tables.
  if (!save.save) return;
  // The party is read from the same opened source, which must stay alive until here. A failure
  // only warns; the area words written above remain.
  if (auto party = fieldui::new_game_party(save, *source); !party)
    kSessionLog.warn("qrSetupNewGame: {}", party.error());
}

// --- The session ----------------------------------------------------------------------

Session::Session(SessionInputs inputs, std::unique_ptr<SceneMaker> maker)
    : maker_(maker ? std::move(maker) : std::make_unique<SceneMaker>()) {
  // Has to run before source_path is moved into s_ below, since it opens the disc by that path.
  s_.volume = volume_of(inputs.source_path);
  s_.journal.pending.emplace_back(events::VolumeStarted{Volume::from_index(s_.volume)});
  s_.source_path = std::move(inputs.source_path);
  s_.archive = std::move(inputs.archive);
  s_.events_on = inputs.events_on;
  s_.card_folder = std::move(inputs.card_folder);
  s_.desktop_option = inputs.desktop_option;
  // A new game stands in town kind 0 with every other value none.
  s_.place.previous_kind = -1;
}

std::expected<std::unique_ptr<Session>, std::string> Session::start_in_scene(
    SessionInputs inputs, desktop::SaveContext save, EventMachineBox events, std::uint64_t start_kind,
    std::optional<AreaStart> start, std::unique_ptr<SceneMaker> maker) {
  // Overrides the caller's values before construction, because the constructor copies both into
  // s_.
  inputs.events_on = true, inputs.desktop_option = 0;
  auto session = std::make_unique<Session>(std::move(inputs), std::move(maker));
  // On failure the half-started session is destroyed and only the error text reaches the caller.
  if (auto r = session->enter_first_scene(std::move(save), std::move(events), start_kind, std::move(start)); !r)
    return std::unexpected(std::move(r.error()));
  return session;
}

std::expected<std::unique_ptr<Session>, std::string> Session::start_in_area(
    SessionInputs inputs, desktop::SaveContext save, EventMachineBox events, std::optional<GateArea> gate_area,
    world::TownState place, std::unique_ptr<SceneMaker> maker) {
  inputs.events_on = false, inputs.desktop_option = 0;
  auto session = std::make_unique<Session>(std::move(inputs), std::move(maker));
  // The null first member means the area starts with no member memory; the start kind 2 passed
  // below selects the area branch.
  AreaStart start{nullptr, std::move(gate_area), place};
  if (auto r = session->enter_first_scene(std::move(save), std::move(events), 2, std::move(start)); !r)
    return std::unexpected(std::move(r.error()));
  return session;
}

// Kind 0 enters the desktop, 1 the top page, and any other value an area, which requires start.
// The save and event machine are consumed either way, and s_.scene is set only on success.
std::expected<void, std::string> Session::enter_first_scene(desktop::SaveContext save, EventMachineBox events,
                                                            std::uint64_t start_kind,
                                                            std::optional<AreaStart> start) {
  s_.past_title = true;
  SetupResult r;
  if (start_kind == 0) {
    r = enter_desktop(std::move(save), std::move(events), 1);
  } else if (start_kind == 1) {
    r = maker_->top_page(*this, std::move(save), std::move(events));
  } else {
    if (!start) return std::unexpected(std::string("an area start needs its place"));
    setup_new_game(s_.source_path, save, s_.frame);
    // The maker receives just the session, save and events, so the place, gate area and member
    // memory must be in s_ before the entry call below.
    s_.pending_area = std::pair{start->place.kind, start->place.place};
    s_.place = start->place;
    s_.gate_area = std::move(start->gate_area);
    s_.member_memory = std::move(start->member_memory);
    r = enter_area_with_loading(std::move(save), std::move(events), 0);
  }
  // Only the text is kept: the save handed back in the failure is dropped, with no fallback to a
  // desktop as in switch_scene.
  if (!r) return std::unexpected(std::move(r.error().error));
  s_.scene = std::move(*r);
  return {};
}

gs::GsFrame Session::step(const PadFrame& pad) {
  auto collection = events::begin_collection(s_.journal.sinks);
  gs::GsFrame frame = tick(pad);
  std::vector<events::Event> collected = events::finish_collection(std::move(collection));
  // Looked up after tick, which may have replaced the scene; a pointer taken earlier could belong
  // to the one that was left.
  const SaveData* save = s_.scene ? s_.scene->scene_save() : nullptr;
  events::feed_journal(s_.journal, s_.frame, std::move(collected), Volume::from_index(s_.volume), save);
  return frame;
}

void Session::recycle(gs::GsFrame&& used) {
  // The loading display is drawn last, so everything past these two counts is its own. That tail
  // must be taken off before the scene gets the rest.
  s_.frame_parts.keep_tail(used, s_.lent.items, s_.lent.pictures);
  // The scene may have changed since it drew the frame, and a place change clears lent.scene
  // because its frame is a copy. Only the scene that drew the frame gets it back.
  if (s_.scene && s_.scene.get() == s_.lent.scene) s_.scene->recycle(std::move(used));
  // What the scene left of the frame goes back to the thread's draws: the model draws and
  // the item list of the next frame are built in it.
  desktop::keep_frame_room(used);
}

// Leaves an empty list behind, so each request is handed out once.
std::vector<ModeRequest> Session::take_requests() { return std::exchange(s_.requests, {}); }

std::uint32_t Session::frame_divisor() const { return s_.scene ? s_.scene->frame_divisor() : 1; }

ArchiveRef Session::file_source() const { return s_.scene ? s_.scene->file_source() : nullptr; }

std::string Session::status_text() const { return s_.scene ? s_.scene->status_text() : std::string(); }

// Both names have seven letters, so the length test drops other lengths early; the scene itself
// decides on any seven-letter name.
bool Session::press_action(std::string_view name) {
  // Only an area knows the press schedule's place actions, "gateout" and "gofield".
  if (scene_kind() != SceneKind::Area || name.size() != 7) return false;
  return s_.scene->press_action(name);
}

std::string Session::console_command(std::string_view line) {
  // The title's demo image is not the player's game: the console finds no save there.
  const SceneKind kind = scene_kind();
  SaveData* save = s_.scene && kind != SceneKind::Title ? s_.scene->scene_save() : nullptr;
  AreaScene* area = s_.scene && kind == SceneKind::Area ? s_.scene->area_scene() : nullptr;
  ConsoleTarget target{save, area, status_text(), s_.god_mode};
  // A callback, so the codex is opened only if the console asks for it. It captures this and must
  // not outlive the session.
  target.codex = [this] { return codex(); };
  if (s_.place.row >= 0 && s_.place.row <= 4) target.server = static_cast<std::uint8_t>(s_.place.row);
  // The gate's jump is a change of area by three keyword ids, with no town.
  target.go_to_area = [this](const std::array<std::int32_t, 3>& words) {
    // The kWords kind skips the town check and the comparison with the current place, so this
    // always fades the sound, unless a change is already running and the jump is ignored.
    begin_place_change({PlaceRequest::kWords, {words[0], words[1], words[2], 0, 0, 0}});
  };
  return session_console(std::move(target), line);
}

const codex::Codex* Session::codex() {
  if (!codex_tried_) {
    // Set before the attempt, so a failed open is remembered too: it warns once, and later calls
    // return null without touching the disc again.
    codex_tried_ = true;
    auto built = codex::Codex::open(Volume::from_index(s_.volume), s_.source_path);
    if (built) codex_ = std::make_shared<const codex::Codex>(std::move(*built));
    else kSessionLog.warn("the console's codex: {}", built.error());
  }
  return codex_.get();
}

// An empty result means there is no save to ask, which differs from a stored false.
std::optional<bool> Session::vibration() const {
  const SaveData* save = s_.scene ? s_.scene->scene_save() : nullptr;
  if (!save) return std::nullopt;
  return save->u8_at(kVibrationByte) != 0;
}

// A full copy, which stays valid when the scene is later replaced, unlike the pointer from
// save_in_place.
std::optional<SaveData> Session::snapshot() const {
  const SaveData* save = save_in_place();
  if (!save) return std::nullopt;
  return *save;
}

const SaveData* Session::save_in_place() const { return s_.scene ? s_.scene->scene_save() : nullptr; }

void Session::count_play_time() {
  const SceneKind kind = scene_kind();
  // Time is counted in divisor units: one step at divisor 2 adds two frames.
  const std::uint32_t c = s_.scene ? s_.scene->frame_divisor() : 1;
  // The title's demo image is not the player's game: it does not count.
  SaveData* save = s_.scene && kind != SceneKind::Title ? s_.scene->scene_save() : nullptr;
  if (save) {
    const std::uint32_t sum = save->play_time() + c;
    const auto cap = static_cast<std::uint32_t>(world::TownState::kCounterCap);
    // The count stops at the cap: one below it, plus a divisor of 2, stores the cap itself.
    save->set_u32(SaveData::kPlayTime, static_cast<std::int32_t>(sum) > world::TownState::kCounterCap ? cap : sum);
  }
  // During a change of place the area's world is on its way out; the session's place
  // counts.
  if (kind == SceneKind::Area && !s_.place_change.active && s_.scene->add_play_frames(c)) return;
  s_.place.add_frames(c);
}

SetupResult Session::enter_desktop(desktop::SaveContext save, EventMachineBox events, std::uint32_t divisor) {
  SetupResult r = maker_->desktop(*this, std::move(save), std::move(events));
  // The divisor is the pace of the scene being left, raised to at least 1, and applies only while
  // the new desktop is in setup. A failed entry passes through as it is.
  if (r && (*r)->in_setup()) (*r)->set_frame_rate_override(std::max<std::uint32_t>(divisor, 1));
  return r;
}

void Session::begin_place_change(const PlaceRequest& place) {
  // While a change is running, further requests are dropped, not queued.
  if (s_.place_change.active) return;
  bool different = true;
  if (place.kind != PlaceRequest::kWords) {
    const auto& v = place.values;
    // The unsigned cast makes negative places fail as well: -1 becomes 4294967295, so only 0 to 5
    // pass.
    if (v[0] == 0 && static_cast<std::uint32_t>(v[1]) >= 6) {
      // The port has the root towns 0 to 5 only; say so once for each place asked.
      if (s_.last_place_key == v) return;
      kSessionLog.warn("{}: not a Root Town the port has", place_key_text(v));
      // Remembered so that a scene repeating the same refused place every frame logs it a single
      // time.
      s_.last_place_key = v;
      return;
    }
    // Only the first four values count. At kind 0, place 2, a request starting 0, 2, -5, -5 is no
    // difference: the change still runs, but the sound is not faded.
    different = differs(v[0], s_.place.kind) || differs(v[1], s_.place.place) || differs(v[2], s_.place.dungeon) ||
                differs(v[3], s_.place.section);
  }
  // Held until the fade's last frame, when run_place_change takes it out and passes it to the
  // maker.
  s_.place_request = place;
  s_.place_change = {true, 0};
  s_.requests.emplace_back(request::GameInterrupt{});
  if (different) s_.requests.emplace_back(request::SoundFadeOut{});
}

}  // namespace tovel
