#pragma once
// Scenes and a scene maker that write down what the session asks of them, for frame
// scripts of the session: each scene steps through a script of requests and answers the
// session's questions from plain fields a test sets.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tovel/game/session.h"

namespace tovel::testing {

using CallLog = std::vector<std::string>;

class RecordingScene : public SceneRecord {
 public:
  RecordingScene(SceneKind kind, std::shared_ptr<CallLog> log, desktop::SaveContext save, EventMachineBox events);

  SceneKind kind() const override { return kind_; }
  gs::GsFrame step(const PadFrame& pad) override;
  void recycle(gs::GsFrame&& used) override { handed_back.push_back(used.items.size()); }
  std::vector<ModeRequest> take_requests() override { return std::exchange(pending_, {}); }
  std::uint32_t frame_divisor() const override { return divisor; }
  std::string status_text() const override { return name(); }
  std::optional<bool> pause_block() override { return blocks; }
  bool press_action(std::string_view name) override;
  SaveData* scene_save() override { return save && save->save ? save->save.get() : nullptr; }
  bool pausable() const override { return can_pause; }
  void take_frame_values(std::uint32_t frame, float hud_scale) override { last_frame = frame, last_hud = hud_scale; }
  bool settled() const override { return is_settled; }
  std::optional<std::array<std::uint8_t, 16>> world_value() const override { return value; }
  bool add_play_frames(std::uint32_t frames) override;
  std::optional<PlaceRequest> take_place_request() override { return std::exchange(place_request, std::nullopt); }
  desktop::SaveContext* save_context() override { return save ? &*save : nullptr; }
  std::pair<std::uint32_t, std::uint32_t> start_words() const override { return words; }
  void set_start_words(std::uint32_t a, std::uint32_t b) override { given_words = {a, b}; }
  bool in_setup() const override { return setting_up; }
  void set_frame_rate_override(std::uint32_t d) override { override_divisor = d; }
  bool has_gate_pick() const override { return gate_pick; }
  std::optional<PlaceRecord> gate_place() const override { return gate; }
  LeftScene leave() override;

  std::string name() const;

  // The requests the scene raises at its n-th step (counted from 1), and play events.
  std::map<std::uint32_t, std::vector<ModeRequest>> script;
  std::map<std::uint32_t, std::vector<events::Event>> emits;
  std::uint32_t steps = 0;
  std::uint32_t divisor = 1;
  std::size_t frame_items = 1;  // batches in each frame, their first vertex's x the step
  std::vector<std::size_t> handed_back;  // the items of each frame the session gave back
  std::optional<bool> blocks;
  bool can_pause = false, is_settled = true, setting_up = false, gate_pick = false;
  std::optional<std::array<std::uint8_t, 16>> value;
  std::optional<world::TownState> world_place;  // an area's own place counters
  std::optional<PlaceRequest> place_request;
  std::optional<PlaceRecord> gate;  // the place a desktop's gate pick names
  std::pair<std::uint32_t, std::uint32_t> words{0, 0};
  std::optional<std::pair<std::uint32_t, std::uint32_t>> given_words;
  std::optional<std::uint32_t> override_divisor;
  std::uint32_t last_frame = 0;
  float last_hud = 0;
  std::optional<desktop::SaveContext> save;
  EventMachineBox events;

 private:
  SceneKind kind_;
  std::shared_ptr<CallLog> log_;
  std::vector<ModeRequest> pending_;
};

// An event machine a test can tell apart from another.
struct MarkedMachine : EventMachine {
  explicit MarkedMachine(int mark) : mark(mark) {}
  int mark;
};

class RecordingMaker : public SceneMaker {
 public:
  explicit RecordingMaker(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  SetupResult title(Session& session, bool first) override;
  SetupResult desktop(Session& session, desktop::SaveContext save, EventMachineBox events) override;
  SetupResult top_page(Session& session, desktop::SaveContext save, EventMachineBox events) override;
  SetupResult enter_area(Session& session, desktop::SaveContext save, EventMachineBox events, std::uint32_t flag,
                         bool with_loading) override;
  SetupResult change_place(Session& session, SceneBox area, PlaceRequest request) override;
  void prepare_gate_place(Session& session, SceneRecord& desktop, desktop::SaveContext& save) override;

  // Set-ups that fail ("title", "desktop", "top page", "area"), each with "{} failed".
  std::set<std::string> failing;
  // Called on every scene made, to give it its script.
  std::function<void(RecordingScene&)> on_make;
  // What the area entry set up: a loading display and its hold.
  std::optional<LoadingDisplay> loading;
  std::uint32_t loading_hold = 0;

 private:
  SetupResult make(SceneKind kind, const std::string& what, desktop::SaveContext save, EventMachineBox events);
  std::shared_ptr<CallLog> log_;
};

// A session with no disc source (volume 0) over the recording maker.
struct RecordedSession {
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  RecordingMaker* maker = nullptr;
  std::unique_ptr<Session> session;

  RecordedSession();
  // Puts a new recording scene of that kind in the session, with a fresh save record.
  RecordingScene& put(SceneKind kind);
  RecordingScene* scene() const;
};

// A save record whose state word is `mark`, its image filled with defaults.
desktop::SaveContext marked_save(std::uint32_t mark);

}  // namespace tovel::testing
