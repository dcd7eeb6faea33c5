#pragma once
// Recording stand-ins for everything the world's frame calls: world combat, the
// characters, the area, the cast and the effect hooks. Each call appends its name (and
// what tells calls apart) to one shared log, so a test reads the frame's order of calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/world/chara/body.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world::testing {

// A body of an empty model file of that name, and the weapon a fake hangs on it: an
// attachment from a file named after the weapon file, its object the weapon class.
std::shared_ptr<chara::Prop> fake_prop(const std::string& file);
void hang_fake_hands(chara::Prop& prop, const std::string& file, std::uint32_t weapon_class);
std::optional<std::pair<std::string, std::uint32_t>> fake_hands(const chara::Prop& prop);


using CallLog = std::vector<std::string>;

// Warnings go to the console log from here on; the filter is installed once a process,
// since every install keeps its filter for good.
void capture_warnings();

class RecordingCombat : public CombatOps {
 public:
  explicit RecordingCombat(CallLog& log) : log_(log) {}
  void combat_step_events(WorldState&, AreaCommon&, const Bounds&) override;
  SyncRecord chara_sync_record(WorldState& world, std::uint64_t slot, std::uint8_t flag) override;
  std::uint8_t sync_chara_to_scene(WorldState& world, const SyncRecord& record) override;
  void follow_find(WorldState&, std::uint64_t slot) override;
  void town_combat_step(WorldState&, std::uint64_t slot, AreaCommon&) override;
  FrameResult combat_step_characters(WorldState& world, const CombatContext& context) override;
  void combat_step_actions(WorldState&, const CombatContext&, EffectHostView&, const FrameResult&) override;
  void combat_step_late(WorldState&, const CombatContext&, EffectHostView&) override;
  bool all_down(const WorldState&) const override { return down; }
  void apply_party_status(WorldState&, const StatusCall& call, AreaCommon&) override;
  void enter_player_chara(WorldState& world, const PlayerEntry& entry) override;
  void enter_member_chara(WorldState& world, const MemberEntry& entry) override;
  std::vector<ActionNote> party_order(WorldState&, const PartyOrder& order) override;
  std::optional<battle::Slot> remove_encounter(WorldState&, std::int16_t kind, std::int16_t value) override;
  std::optional<std::int32_t> flow_request(WorldState&, std::uint64_t actor, std::uint64_t target,
                                           const BattleCommand&) override;
  void sync_member(WorldState&, std::uint64_t slot, AreaCommon&, std::int32_t value, bool all_down) override;
  std::int32_t post_party_message(WorldState&, std::int32_t message, std::uint16_t sender, std::int16_t receiver,
                                  std::int16_t value, std::uint16_t delay, std::int32_t value2, std::uint64_t a,
                                  std::uint64_t b) override;
  void hold_member(WorldState&, std::uint64_t slot) override;
  void refresh_party_entries(WorldState&) override;
  void set_party_params(WorldState&, bool restore) override;
  void write_room_bounds(WorldState&, std::uint64_t slot, const RoomRect& rect) override;

  std::vector<StatusCall> statuses;
  std::vector<PlayerEntry> players;
  std::vector<MemberEntry> members;
  std::vector<PartyOrder> orders;
  // What the characters' step does to the world before it answers.
  std::function<void(WorldState&)> on_characters;
  FrameResult result{1};
  std::vector<ActionNote> order_notes;
  std::optional<std::uint64_t> removed;
  bool down = false;
  // Each player or member entry takes the next scene slot.
  bool place_entries = true;

 private:
  void place(WorldState& world, std::int32_t id, const ps2f::Vec4& position);
  CallLog& log_;
};

// A battle camera that leaves its record alone; its effect view raises the eye by
// `lift` (a console float; 0 leaves the view as it is).
class LiftingBattleCamera final : public BattleCameraStep {
 public:
  explicit LiftingBattleCamera(std::uint32_t lift = 0) : lift_(lift) {}
  void update(FollowCamera&) override {}
  std::pair<std::uint32_t, std::uint32_t> angles(const battle::Camera&, std::uint8_t) override { return {0, 0}; }
  EyeTarget camera_effect_view(const battle::CameraShake& control, std::uint8_t precision,
                               const EyeTarget& view) override;

 private:
  std::uint32_t lift_;
};

class RecordingChara : public CharaServices {
 public:
  explicit RecordingChara(CallLog& log) : log_(log) {}
  void event_camera_step(WorldState&, const FollowPad&, std::array<std::uint16_t, 2> options) override;
  void release_cast_entry(WorldState&, std::size_t index, std::int32_t mode) override;
  void mark_party_present(WorldState&) override;
  std::vector<std::uint64_t> party_motion(WorldState& world, PartyMotion op, std::int32_t arg,
                                          std::int32_t& answer) override;
  std::expected<std::shared_ptr<chara::Prop>, std::string> load_prop(const ArchiveRef&, const std::string& file,
                                                                     const std::string& object) override;
  bool attach_hands(chara::Prop& model, const ArchiveRef&, const std::string& file,
                    std::uint32_t weapon_class) override;
  std::optional<std::pair<std::string, std::uint32_t>> member_model_name(const WorldState&,
                                                                         std::int32_t id) override;
  void draw(WorldState&, const BodyDraw& draw, desktop::Layers&) override;

  std::vector<std::array<std::uint16_t, 2>> camera_options;
  std::vector<BodyDraw> draws;
  // Files whose load fails, with the error.
  std::vector<std::pair<std::string, std::string>> failing;
  // What the party motion answers and the slots it hands back.
  std::int32_t motion_answer = 0;
  std::vector<std::uint64_t> motion_slots;

 private:
  CallLog& log_;
};

// A town with bounds that logs its slots; `events` are handed out on the frames named.
class RecordingFrameArea : public Area {
 public:
  explicit RecordingFrameArea(CallLog& log) : log_(log) {}
  AreaType type_id() const override { return AreaType::Town; }
  const AreaCommon& base() const override { return common; }
  AreaCommon& base_edit() override { return common; }
  EntryPlace entry_place(const EntryContext&) override { return {}; }
  void note_entry_xy(std::uint32_t, std::uint32_t) override {}
  std::optional<std::uint32_t> place_code() const override { return std::nullopt; }
  void save(WorldSaveRecord&) override {}
  void update(AreaFrame& frame) override;
  std::shared_ptr<const QrsFile> scene_file() const override { return nullptr; }
  std::optional<TownRecord> combat_request(RoomContext& context) override;
  // Accepts every room, noting what it was handed as a request.
  bool enter_room(std::int32_t row, std::int32_t column, RoomContext& context) override;
  void combat_grid(std::vector<std::uint8_t>& grid) const override;
  std::optional<RoomRect> room_bounds(std::int32_t room) const override;
  void boss_notice(const BossNotice& notice) override;
  BossArena boss_arena() const override;

  // What the last frame of the area was handed beside the world's record.
  struct SeenFrame {
    Rand* random = nullptr;
    desktop::Layers* layers = nullptr;
    ps2f::Mat4 screen;
    const battle::EntryChains* chains = nullptr;
    const std::vector<battle::EnemyState>* fighters = nullptr;
    std::optional<bool> value_of_cell;
    bool step = false;
    bool party_idle = false;
  };
  // What the last area request was handed: its generator, and the room check's answer
  // for `asked_cell`.
  struct SeenRequest {
    Rand* random = nullptr;
    bool room_free = false;
    std::uint32_t draw = 0;
  };

  AreaCommon common;
  // Area events by the update call (0 the first) they come with.
  std::vector<std::pair<int, WorldEvent>> events;
  std::optional<TownRecord> request;
  // The cell the update and the request ask the party's lookup about; the request also
  // draws once from its generator when `request_draws` is set.
  std::array<std::int32_t, 2> asked_cell{};
  bool request_draws = false;
  std::optional<SeenFrame> seen_frame;
  std::optional<SeenRequest> seen_request;
  std::vector<BossNotice> notices;
  std::optional<RoomRect> room;
  std::uint8_t output_flag = 0;
  int updates = 0;
  mutable int grids = 0;

 private:
  CallLog& log_;
};

// A cast that logs its slots and offers a few talk candidates.
class RecordingFrameCast : public Cast {
 public:
  RecordingFrameCast(CallLog& log, int candidates) : log_(log), candidates_(candidates) {}
  CastType type_id() const override { return CastType::Npc; }
  void talk_targets(TalkTargets& targets) override;
  void on_entry(WorldState*) override { log_.push_back("cast.on_entry"); }
  void update(CastUpdate&) override { log_.push_back("cast.update"); }
  std::optional<RideParams> focus_point() const override;
  void draw(CastDraw& draw) override;
  bool add_party_member(WorldState*, std::int32_t id) override;
  void actor_command(WorldState*, const CharRef& ref, std::int32_t command, std::int32_t value) override;

  bool consent = true;
  int consent_asked = 0;
  // The last drawing's collector, and whether the world held the stand-in meanwhile.
  desktop::Layers* drawn_into = nullptr;
  bool taken_out_while_drawing = false;

 private:
  CallLog& log_;
  int candidates_;
};

class RecordingFx : public WorldFx {
 public:
  explicit RecordingFx(CallLog& log) : log_(log) {}
  void set_fog(const FogBlock&) override { log_.push_back("fx.set_fog"); }
  void draw_effect_layer(const FxDraw& draw) override {
    log_.push_back("fx.draw_effect_layer");
    effect_layer = draw;
  }
  void draw_particles(const FxDraw& draw) override {
    log_.push_back("fx.draw_particles");
    particles = draw;
  }
  void start_effects(const FxStart& start) override;
  void queue_effect_notes(std::vector<EffectNote> notes) override;

  std::vector<EffectRequest> started;
  std::vector<EffectNote> queued;
  desktop::Layers* start_layers = nullptr;
  std::optional<FxDraw> effect_layer;
  std::optional<FxDraw> particles;

 private:
  CallLog& log_;
};

// A world in a town with the recording neighbours installed, the player alone.
struct FrameWorld {
  CallLog log;
  WorldState world;
  RecordingCombat* combat = nullptr;
  RecordingChara* chara = nullptr;
  RecordingFrameArea* area = nullptr;
  RecordingFrameCast* cast = nullptr;
  RecordingFx* fx = nullptr;

  explicit FrameWorld(int candidates = 3);
  // Puts a character into the scene at the next slot with its member record.
  std::uint64_t add_chara(std::int32_t id, std::uint32_t kind = 0);
};

}  // namespace tovel::world::testing
