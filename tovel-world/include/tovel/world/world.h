#pragma once
// The running world of one area in a single record: world combat's state, the area, the
// cast, the effect hooks, the party, the talk state, the camera, the event queue for the
// area host and the save record with the save image. There is no entity store: every
// part is a field here, and the world's code, world combat and the game reach the parts
// through the record. Its fields keep the order and names the rest of the world uses.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/volume.h"
#include "tovel/world/area.h"
#include "tovel/world/camera.h"
#include "tovel/world/cast.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/fx.h"
#include "tovel/world/host_ops.h"
#include "tovel/world/host_views.h"
#include "tovel/world/lights.h"
#include "tovel/world/member_commands.h"
#include "tovel/world/pc_bridge.h"
#include "tovel/world/records.h"
#include "tovel/world/ride.h"
#include "tovel/world/save_record.h"
#include "tovel/world/scene_link.h"
#include "tovel/world/screen/letterbox.h"
#include "tovel/world/talk.h"
#include "tovel/world/host_commands.h"
#include "tovel/world/town.h"
#include "tovel/world/world_parts.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel {
struct World;
}
namespace tovel::world {

struct LoadArgs;
struct LoadFailure;
class WorldNeighbours;
struct CombatContext;
struct CombatInputs;

struct PlayerModel {
  std::shared_ptr<const combat::ModelRecord> record;
  EntryAnchor entry_anchor;
};

struct PlacementRecord {
  ps2f::Vec4 position;
  std::int32_t id = 0;
  std::int32_t angle = 0;
  std::int32_t word = 0;
};

// The one-shot and held flag bytes of the world.
struct WorldFlags {
  std::uint8_t skip_entry_step = 0;
  std::array<std::uint8_t, 2> halt{};
  std::uint8_t talk_done = 0;
  std::uint8_t party_free = 1;
  std::uint8_t talk_prompt = 0;
  std::uint8_t setup_hold = 0;
  std::uint8_t setup_done = 0;
  std::uint8_t dismount_wait = 0;
  // 1 at the start of any area but a town: the area entry step runs once.
  std::uint8_t combat_entry_flag = 0;
  std::uint8_t area_once = 0;
  std::uint8_t entry_camera_flag = 0;
  std::uint8_t host_wait = 0;
  std::uint8_t cast_signal = 0;
};

// An untextured list of triangles clipped to the 512 x 448 frame, drawn through the
// camera's view projection.
struct PolygonItem {
  static constexpr std::array<std::int32_t, 4> kClip = {0, 0, 511, 447};
  std::vector<PolygonPoint> vertices;
  ps2f::Mat4 view_projection;
};

// The area host's input record of one frame: the pad, the target-cycling byte and what
// the pad gives the follow camera.
struct FrameInput {
  PadFrame pad;
  std::uint8_t cycle = 0;
  FollowPad follow;
};

// What the town constructor is given; the other areas are assembled by the load.
struct TownParts {
  WorldSaveRecord save_record;
  std::uint8_t volume = 0;
  TownState place;
  std::unique_ptr<Area> town;
  PlayerModel model;
  FollowCamera camera;
  CombatState combat;
  ArchiveRef assets;
  std::vector<std::string> texts;
  std::vector<std::string> chara_files;
  EntryPlace entry_place;
  std::vector<WorldEvent> events;
  // The empty NPC cast the world starts with.
  std::unique_ptr<Cast> cast;
};

class WorldState {
 public:
  CombatState combat;
  PlayerModel player_model;
  std::vector<WorldEvent> events;
  TalkState talk;
  std::vector<HostRequest> host_requests;
  std::vector<FileEntry> entry_list_a;
  std::vector<FileEntry> entry_list_b;
  std::vector<PlacementRecord> placement_records;
  std::vector<EffectNote> effect_notes;
  std::vector<std::uint16_t> host_values;
  // The hosts' flag bytes, registered list and gate states (host_ops.h).
  HostFields host;
  // The characters' display records by character id, which the field UI copies
  // (host_views.h).
  std::vector<MemberDisplay> member_displays;
  // The ride on the Moggle and what it asks of its neighbours (ride.h).
  MountState ride;
  std::unique_ptr<MountServices> mount_services = std::make_unique<MountServices>();
  // The event-party routines and the party motion the `pc` command reaches (pc_bridge.h).
  std::unique_ptr<EventParty> event_party = std::make_unique<EventParty>();
  // The neighbours the hosts' party, camera and file-list operations reach (host_services.h).
  std::unique_ptr<HostServices> host_services = std::make_unique<HostServices>();
  // Shift-JIS names, by character row.
  std::vector<std::string> texts;
  std::vector<std::string> chara_files;
  std::vector<std::uint64_t> party_orders;
  // The frame's snapshot of the light sources, for the effect host and the light sets.
  std::optional<LightSnapshot> effect_snapshot;
  WorldSaveRecord save_record;
  PartyBlock party;
  // 0 darken, 1 set-up, 2 run.
  std::uint32_t step_phase = 0;
  std::uint32_t step_count = 0;
  AreaRecord area_record;
  EventCamera event_camera;
  // The boss fight's letterbox (world combat writes its state) and what its last step
  // showed, which the frame draws.
  Letterbox letterbox;
  LetterboxFrame letterbox_frame;
  std::unique_ptr<Area> area;
  ArchiveRef assets;
  std::unique_ptr<WorldFx> fx = std::make_unique<EmptyWorldFx>();
  CastHolder cast;
  TownState place;
  ParkedFloors parked_floors;
  std::array<std::uint8_t, 24> arena_values{};
  std::unique_ptr<FileList> file_list;
  // Enabled, menu-only, menu-only mode, prompt shown.
  std::array<std::uint8_t, 4> talk_gates{1, 0, 0, 0};
  FollowCamera camera;
  std::int32_t event_id = -1;
  std::uint32_t event_flags = 0;
  EntryPlace entry_place;
  std::uint32_t entry_object_count = 0;
  std::uint32_t loaded_kind = 0;
  std::optional<EntryObject> entry_object;
  WorldFlags flags;
  std::uint8_t volume = 0;
  // 0 idle, 1 asked, 2 host working, 3 host done.
  std::uint8_t host_handshake = 0;
  // The characters' operations the frame calls (frame_ops.h); world combat's are the
  // combat state's (combat_ops).
  std::unique_ptr<CharaServices> chara = make_chara_services();
  // The one combat grid every combat context of a frame refills, so no context allocates.
  std::vector<std::uint8_t> combat_grid;
  // What the hosts' commands on the characters ask of world combat, the characters and
  // the ambient systems (host_commands.h).
  std::unique_ptr<HostCommandServices> command_services = std::make_unique<HostCommandServices>();
  // The value byte of the last area event 0, and the option byte whose bit 0 areas read.
  std::uint8_t last_hold = 0;
  std::uint8_t option_byte = 0;
  // The walking PCs of this town visit when the world keeps a list of them (16
  // character numbers, -1 none), and the town's own PC count the pick leaves room for
  // beside the party; the town's cast set-up reads both.
  std::optional<std::array<std::int16_t, 16>> stored_walkers;
  std::uint32_t town_pc_count = 0;

  // The talk lookup's rules and lists: the field-UI menus banned (ids below 64, by bit),
  // the first menu the talk step asked this frame, the talk blocks, the npcTbl numbers,
  // and the per-frame lists kept so a running world allocates nothing.
  std::uint64_t menu_ban = 0;
  std::int32_t first_menu = -1;
  // What the area scene and the world tell each other between frames (scene_link.h).
  SceneLink link;
  // The members' new command queues and the frame's looping object sounds, which the area
  // takes each frame (member_commands.h); nothing in the world lists them yet.
  std::vector<MemberCommandQueue> member_commands;
  std::vector<LoopSound> loop_sounds;
  std::vector<MemberCommandQueue> take_member_commands() { return std::exchange(member_commands, {}); }
  std::vector<LoopSound> take_loop_sounds() { return std::exchange(loop_sounds, {}); }
  // The area's sound word the merchant's scene sound names as its town, heard unless the
  // override word is set.
  std::int32_t sound_word = 0, sound_override = 0;
  // The event scripts' words, entry arrays and placements, as the area scene hands them
  // over (scene_link.h).
  void set_event_words(const std::array<std::int32_t, 16>& words) { link.events.words = words; }
  void take_entry_arrays(const std::array<std::uint8_t, 256>& bytes) { link.events.entry_arrays = bytes; }
  void place_entries(std::vector<EventEntryWords> main, std::vector<EventEntryWords> cast,
                     std::vector<EventPlacement> placements) {
    link.events.placed.push_back({std::move(main), std::move(cast), std::move(placements)});
  }
  void place_more_entries(std::vector<EventEntryWords> cast) { link.events.placed.push_back({{}, std::move(cast), {}}); }
  std::vector<TalkBlock> talk_blocks;
  NpcNumberLookup npc_number;
  TalkScratch talk_scratch;

  // Made, moved and destroyed in world.cpp: the record holds every part of the world, and
  // their code is generated once there instead of in every unit that holds a world.
  WorldState();
  ~WorldState();
  WorldState(WorldState&&);
  WorldState& operator=(WorldState&&);

  // The town constructor: the battle generator warmed from the record's counter with no
  // steps, the given cast, and every list and flag at its start.
  static WorldState make(TownParts parts);

  // Builds the world of the area the place names (load.h).
  static std::expected<WorldState, LoadFailure> load(WorldNeighbours& neighbours, LoadArgs args);

  // Text n of the new-game tables; an empty text past the list.
  std::string_view text(std::size_t n) const;

  // The town state takes the record (the full form or a change by kind), then the host
  // hears of it as world event 5.
  void apply_town_change(const TownRecord& record);

  // What the area host, the event host, the debug console and the session ask of the
  // world between two steps (host_ops.cpp). References, indices and slots out of range
  // answer none, false or an empty value; none of these reports an error.
  // The scene slot of a member (by the (id, slot) list) or of a scene slot in range.
  std::optional<std::uint64_t> resolve_char(const CharRef& ref) const;
  // The reference becomes the pending arrival unless it names the pending one already;
  // the one it replaces becomes the previous.
  void set_pending_arrival(const CharRef& ref);
  std::optional<std::uint64_t> pending_slot() const;
  bool is_listed(std::int32_t id) const;
  // The area's place code, with bit 31 set, into the query's place; unchanged without one.
  void place_code(RequestQuery& query) const;
  void change_town(std::int32_t kind, std::int32_t town);
  // Back to kind 0 in the current town (town 0 when there is none).
  void refresh_town();
  // Applies the town change the area answers, if any; whether it answered one.
  bool ask_town_change(std::int32_t value = 0);
  // The session's and the field UI's way to the field of the current town: the area's
  // answer to a town request without a value; whether the world moves.
  bool go_to_field() { return ask_town_change(); }
  // Whether the map the area shows for an item or an event is ready: a dungeon reveals
  // one more room of its floor each time it is asked and answers true once none is left.
  bool map_ready();
  // Whether the area accepted the room; the town state then takes it (and the host hears
  // of it).
  bool enter_room(std::int32_t row, std::int32_t column, const RoomCheck& room_free);
  // The scripts' room change: the room entered as the party's fights allow, and the
  // place kind it aims at noted for the scripts' file-list reload; whether it was done.
  bool change_room(std::int32_t floor, std::int32_t block);
  // The scripts' position table, kept for the foes they put at one of its points.
  void set_positions(const std::array<EventPlacement, 16>& positions) { link.events.host.positions = positions; }
  // The scripts' door gimmicks: the area's gimmick room of the current floor and room
  // opened again, and its close step; an area without such rooms does nothing.
  void open_door();
  void close_door();
  // Whether the gate of the town state's second value shows its murk (states 8 and 9);
  // clears the entry camera flag unless the gate was entered from a town.
  bool clear_gate_murk();
  void set_area_mark(std::int32_t value);
  void add_play_frames(std::int32_t frames);
  EntryPlace entry_place_now() const;
  bool town_change_pending() const;
  void set_points(std::span<const PlacementRecord> points);
  // Kept as 16-bit values.
  void set_host_values(std::span<const std::int32_t> values);
  void push_host_flag(std::uint8_t flag);
  // Registers each entry's id and value while fewer than five are registered; the list
  // is kept.
  void register_cast(std::span<const CastListEntry> entries);
  void set_fx(std::unique_ptr<WorldFx> hooks);
  bool fx_query(std::int32_t value) const;
  std::int32_t area_requests(RequestQuery& query);
  // The cast's slots 12 to 15, each with the cast taken out.
  bool cast_host_command(std::uint64_t packed);
  std::int32_t cast_script_signal(std::uint64_t packed);
  bool cast_racing();
  NpcIds cast_npc_ids();
  // Ends the world at area leave: a dungeon's leave records go back to it, then the area
  // parks itself with the parked floors, and every owned part is released. Answers what
  // the next load takes over.
  KeptArea finish(const FinishLeave& leave = {});
  // Before a change of place: a party on the Moggle gets off, so the next area starts
  // with the party on foot and keeps nothing of this area's ride.
  void prepare_leave();

  // The characters and the player (host_player.cpp). Members and slots are there when
  // the scene lists them; NPCs and objects when the cast's record says so; the ride
  // while its record is.
  bool chara_present(const CharRef& ref);
  bool code_present(std::uint32_t code);
  // Whether the pending character's slot stands idle (state word 0).
  bool pending_idle() const;
  // A member's or slot's character id, an NPC's number in the cast's NPC part, an
  // object's number; none for the ride and what cannot be resolved.
  std::optional<std::uint16_t> chara_number(const CharRef& ref) const;
  ps2f::Vec4 player_reference() const;
  PlayerView player_view() const;
  // The player's scene position and its follow record's rotation (made when missing).
  void move_player_to(const ps2f::Vec4& position, const ps2f::Vec4& rotation);
  // The AI id of the player's member; 0xFFFF without one.
  std::uint16_t player_member_id() const;
  // A party AI message from the player to every member, after 30 frames.
  void post_player_message(std::int32_t message);
  // A world action of the player against a scene slot (none when out of range).
  void start_player_action(std::int32_t target, std::int32_t skill);
  // Once the player's last action has ended: its next one against the pending character
  // when the save image's action word shares a bit with the mask.
  void player_skill_step(std::uint32_t mask, SkillProgress& progress);
  // Whether a member of the party chain of group 2 x group has the character id and
  // shares a bit with the flags in its parameter flags.
  bool group_has(std::int32_t group, std::uint32_t flag_bits, std::int16_t id) const;
  // Toggles the pending character's fighter: the toggle byte becomes 1 and, when the
  // character is in the scene, its fighter record's word (live, else boxed) is cleared.
  void toggle_entry_object();

  // The characters on screen and the pending arrival (host_views.cpp). A member, slot or
  // the ride stands wrapped next to the player; none without a view.
  std::optional<CharView> view_of(const CharRef& ref);
  // The label's point, 0.9 of the height up.
  std::optional<ScreenPoint> screen_point(const CharRef& ref);
  // The point `factor` (a console float) of the height up, through the window mode; a
  // zero record without a view.
  systems::GsProjection screen_point_at(const CharRef& ref, std::uint32_t factor, std::uint32_t window_mode);
  // The target marker of the slot's character; none past the slot count.
  std::optional<HudPlacement> hud_placement(std::uint64_t slot) const;
  std::optional<NameLabel> name_label(const CharRef& ref);
  std::optional<ArrivalInfo> arrival_info();
  // A reference's position (reference_position) with the effect host's objects.
  std::optional<ps2f::Vec4> reference_point(std::int32_t kind, std::int16_t value, const ObjectSource& objects = {}) const;
  // The planar distance from the player's reference point to the point brought next to it.
  std::uint32_t player_distance(const ps2f::Vec4& point) const;
  // The members' models and display records (host_members.cpp). A member's model for its
  // equipment: the player's props are made again first; a member whose weapon loads gets
  // a copy of its model with the weapon on its hands (and on its pose's).
  void redress_member(std::int32_t id, std::int32_t slot);
  // The party's members' models; the first place's only with bit 0 of the flags.
  std::vector<MemberModel> member_models(std::uint32_t flags) const;
  // A copy of the display record of the slot's character, playing its seventh clip; none
  // unless the slot has a party-AI record.
  std::optional<MemberDisplay> member_record(std::uint64_t slot) const;
  void set_member_fields(std::int32_t id, std::int16_t first, std::int16_t second, std::int32_t value);

  // Riding (ride.cpp). The Moggle model of the kind, or "{file}: {error}" with the last
  // Moggle kept.
  std::expected<void, std::string> load_moggle(std::int32_t kind);
  // Takes the registered characters out of the area for a ride.
  void stow_party();
  // The flag race's mount; whether the player now rides.
  bool race_mount(std::int32_t kind);
  // Takes the Moggle's collision entry out of the area.
  void begin_dismount();
  // Puts the party back around the player once a ride ends.
  void restore_party();
  // Drops the ride record and the Moggle, and clears the ride's flags.
  void end_ride();
  // The current town's three Moggle slots from the save image.
  std::array<std::optional<std::int32_t>, 3> moggle_slots() const;

  // The hosts' file lists and the pending characters (host_lists.cpp). Where the
  // character stands: its scene slot's position, the cast's answer for an NPC or object,
  // the ride's Moggle; none when unresolved.
  std::optional<ps2f::Vec4> position_of(const CharRef& ref);
  // A cue of kind 23 for world combat's effects where the pending character stands.
  void remove_trap();
  std::vector<WorldChara> take_pending_characters();
  // Keeps the list and rebuilds the area's gimmicks and entry objects from it.
  void reload_file_list(const FileList& list);
  // Keeps the list and rebuilds the town's gimmick set: the characters it registers and
  // the entry objects picked for the town.
  void set_file_list(const FileList& list);
  // Rebuilds the gimmicks from the kept list outside towns; the host's lists are dropped.
  void rebuild_gimmicks(std::vector<FileEntry> list_a, std::vector<FileEntry> list_b,
                        std::vector<PlacementRecord> points);
  // The hosts' party and camera requests (host_party.cpp). Whether the party is idle and
  // no active, unheld member of chain 2 carries the parameter flag 0x10.
  bool chain_unflagged() const;
  // A timed shake of the battle camera, with the world's generator for its phase.
  void start_timed_action(std::int32_t priority, std::int32_t strength, std::int32_t time, std::int32_t mode);
  // The drain skill of the player against a scene slot; a taken target leaves the scene's
  // lists. Empty without a player or a slot in range.
  DrainAnswer player_drain(std::int32_t target, std::int32_t value);
  // The erosion the player's drain leaves behind, through world combat's drain step (the
  // stored request taken, a tag-17 event for each slot it touched). Without a player or
  // a fight the effect is one that does nothing, so the drain menu tells of no change.
  battle::SideEffect drain_side_effect();
  // One tick of the erosion on the player, which world combat tells the effect host of
  // (tag 18); nothing without a player.
  void player_erosion_tick();
  std::vector<std::int32_t> player_actions(std::int32_t first, std::int32_t second);
  PartyDisplay party_display();
  // Value i into the AI record of member i of chain 1, where it has one.
  void set_member_values(std::span<const std::int32_t> values);
  // The talk lookup ahead of the update, once the world runs past its first frame and
  // the entry step is not held; the update then leaves it out.
  void host_talk_step(const FrameInput& input);
  // The area's per-frame input hook: the talk lookup over the frame's pad.
  void input_hook(const PadFrame& pad);

  // The event command `pc` (pc_bridge.cpp); whether it is done.
  bool run_pc_command(const PcCommand& command);
  // The ending's names: the player put at the origin, then the save image's names handed
  // to the effect hooks as the pending set-up.
  void begin_ending_names();

  // The hosts' commands on the characters (host_commands.cpp, host_command_party.cpp).
  // An event script's NPC command; whether it is done. `markers` finds a town's markers.
  bool run_npc_command(const NpcCommand& command, const MarkerLookup& markers);
  // The event camera's command with the player's records, the place and the volume.
  bool camera_command(const CameraCommand& command, const MarkerLookup& markers);
  // A stored shot of the NPC, from its look point or, for an NPC of flag 8, from the
  // server's camera points (index 1 to 4); whether the NPC was found.
  bool camera_toward_npc(const CharRef& ref, std::int32_t index);
  // A stored shot from the player to the previous pending character; whether it stands.
  bool camera_toward_arrival();
  // The placements of the listed characters 0 to 17 with a member record, kept in the
  // party's saved states.
  void keep_placements();
  // The hold cleared, and every listed character with a kept placement put back at it.
  void release_party_hold();
  // The character's hit view struck, then written back; whether the id was listed.
  bool strike_character(std::int32_t id);
  // Field-UI requests 49 (world combat's member sync with the value) and 50 (the
  // member's mode).
  void sync_member_now(std::int32_t kind, std::uint64_t slot, std::int32_t value);
  // Field-UI request 20: the member's chat line on the fight (value 0) or on an
  // equipment change (1 to 10) through the AI bridge; 0 unless the slot is a party-AI
  // member with a character id and the value is in range (combat/bridges.cpp).
  std::uint32_t party_chat_request(battle::Slot slot, std::int32_t value);
  // Field-UI requests 18 and 47: an order of the field menu to a party-AI member through
  // the AI bridge; nothing for any other slot.
  void party_order_request(battle::Slot slot, std::int32_t order, const std::array<std::int32_t, 3>& values);
  // Every foe of the id put at the position; mode 1 also resets its AI with the value.
  // Whether a foe of the id was there to be put.
  bool enemy_put(std::int16_t id, const ps2f::Vec4& position, std::int32_t mode, std::int32_t value);
  // The display value of a registered character (kind 2), an NPC (3, 4) or a foe (5,
  // 6); whether one was found.
  bool trans(std::int32_t kind, std::int32_t code, std::int32_t value);
  // Steps 3 to 5 of the party's refresh: the records written back into their slots, the
  // follow records and the party's slots.
  void write_back_party(std::span<const WorldChara> records);

  // The set-up of the area entry step: the file lists, the town index, the encounter
  // kind and, outside towns, the level.
  static EntryParams entry_params(std::uint8_t volume, const AreaRecord& record, const TownState& place,
                                  const FileList* files);

  // Appends the notes of kind 2 and above, consuming the list.
  void store_notes(std::vector<EffectNote> notes);

  // The (id, slot) pairs of characters other than the player whose slot is leaving.
  std::vector<SceneEntry> leaving_characters() const;

  // The triangles of the point strip, or none when no triangle is left.
  std::optional<PolygonItem> polygon_item(std::span<const PolygonPoint> points) const;

  // What every caller of the combat context collects (combat_ops.h).
  CombatInputs combat_inputs() const;
  // World combat's record of the frame: the area's grid, point and room, the camera,
  // the save image, the caller's 32 bytes and the inputs.
  // `grid` is the buffer the area's grid is written over (the world keeps one, so a
  // frame's contexts allocate no grid); it moves into the context.
  static CombatContext combat_context(Area& area, const FollowCamera& camera, SaveData& save,
                                      const std::array<std::uint8_t, 32>& caller, const CombatInputs& inputs,
                                      std::vector<std::uint8_t> grid = {});
  // Whether no member of the party's first two chains is busy.
  bool party_idle() const;

  // The area host's one call a frame: the darkening, the set-up behind the black screen,
  // the brightening, and from then on the update (step.cpp). `host` is handed to the
  // cast's update untouched.
  void step(const FrameInput& input, desktop::Layers& layers, FadeHost* host);
  // The frame's update in its fixed order (update.cpp); `area_pass` false leaves the
  // area's update, effect requests and area events out.
  void update(const FrameInput& input, desktop::Layers& layers, bool area_pass, FadeHost* host);
  // The drawing half of the update (update_draw.cpp).
  void draw_frame(desktop::Layers& layers);
  // The same with the frame's screen matrix (the view projection with the screen origin
  // taken out) already made, as the update hands it on to the area too.
  void draw_frame(desktop::Layers& layers, const ps2f::Mat4& screen);
  // The entry set-up behind the black screen (step_setup.cpp).
  void run_setup();

  // Party membership, status effects and battle commands (party.cpp).
  // The area's bounds by the one rule (combat_bounds); the default window without an area.
  Bounds wrap_bounds() const;
  // The party's scene slots from `party_ids` and the (id, slot) list.
  void recompute_party_record();
  // The party motion's operation, the write-back of what it handed back, the follow
  // records and the party's slots; answers the operation's answer.
  std::int32_t refresh_party(PartyMotion op, std::int32_t arg);
  // The place taken (0 to 2), or -1.
  std::int32_t add_party_member(std::uint16_t id);
  // A character id, -1 or -2 for the second or third place, -3 for both.
  void remove_party_member(std::int32_t code);
  void drop_lost_members();
  // -1 when no place or no registered entry is free, else 0.
  std::int32_t invite_member(std::uint16_t id);
  // Books the member for the next area, which sets the party up from the party block:
  // the place it takes (0 to 2), -2 when it is in the party already, -1 with no room.
  std::int32_t add_party_member_later(std::uint16_t id);
  // Whether a member (kind 2) or an encounter's foe (5, 6) of the value was taken out.
  bool remove_character(std::int16_t kind, std::int16_t value);
  void set_party_hold(bool hold);
  void apply_status(std::uint64_t target, std::optional<std::uint64_t> source, std::uint32_t kind,
                    std::uint32_t value);
  void apply_status_to_player(std::uint64_t target, std::uint32_t kind);
  void apply_status_at(const CharRef& ref, std::uint32_t kind, std::uint32_t value);
  void apply_status_all();
  // (handled, value).
  std::pair<bool, std::int32_t> perform_battle_command(const BattleCommand& command, std::uint64_t actor,
                                                       std::uint64_t target);
  // Once a frame: gathers the player, the candidates and the party, runs the talk step
  // and turns its outcome into the engaged flag, the halt bytes and host requests. The
  // cast is the world's, taken out by the caller.
  void talk_lookup(std::uint32_t buttons, std::uint8_t cycle, Cast& cast);

  // Once per world: world combat places the area's entry objects and encounters, the
  // cast hears of the entry, a boss is set up, and the room events run. The input is
  // the frame's 32 bytes the combat context carries; the cast is taken out by the caller.
  void area_entry_step(const std::array<std::uint8_t, 32>& input, Cast& cast);

  // The frame's light set: none when the snapshot adds nothing, so the area's own set
  // is drawn unchanged; otherwise the area's lights with the snapshot's in front.
  static std::optional<chara::LightSet> lights_for(const LightSnapshot& snapshot, const AreaLights& area);
  // The sets of a member of kind 2 and of kinds 3 to 5, by the member's key (its own
  // light entry is the focus; a key the member map lacks is a broken invariant), and the
  // cast's, with the default entry.
  static std::optional<chara::LightSet> lights_kind2(const WorldLights& lights, std::uint64_t key,
                                                     const AreaLights& area);
  static std::optional<chara::LightSet> lights_kind3to5(const WorldLights& lights, std::uint64_t key,
                                                        const AreaLights& area);
  static std::optional<chara::LightSet> cast_lights(const WorldLights& lights, const AreaLights& area);
};

// The save record that outlives the world: a copy of the embedded one with the live
// generator states, the area's own mark when it has one, and the area's own part. (The
// record's field holds the name `save_record` inside the world, so the operation is
// this function.)
WorldSaveRecord save_record(const WorldState& world);

// The world's classes of a field type t at rank a: 2 below 4 or above 10; 4 gives 3
// (a < 6) or 4; 5 and 6 give 1; 7 gives 0; 8 gives 5 (a < 6) or 4; 9 gives 3 (a < 4),
// 1 (a < 6) or 4; 10 gives 3 (a < 4), 5 (a < 6) or 4.
std::int32_t world_display_class(std::uint32_t kind, std::int32_t level);

// The entries whose kind is set and whose low five bits are 3 or 4.
std::uint32_t count_kind_three_four(const FileHalf& entries);

// The ambient systems' pick of entry objects for a request, with the battle generator
// and the running entry count.
using EntryPicker = std::function<EntryObject(const EntryRequest&, Mt19937&, std::uint32_t)>;

// Registers the characters the file list's entries of kinds 0 to 2 name (while fewer
// than five are registered) and stores each one's value; `counter` grows by the number
// registered. With a request, answers the picker's entry objects.
std::optional<EntryObject> merge_cast_entries(CastEntries& cast, const FileHalf& entries, Mt19937& rng,
                                              std::uint32_t& counter, const EntryRequest* request,
                                              const EntryPicker& pick);

// Marker n of the area's scene file; a named point of the area with the marker's name
// (from `names`) gives its value instead.
std::optional<Marker> find_marker(const Area& area, std::uint8_t volume, std::uint32_t n,
                                  std::span<const std::string_view> names, const MarkerLookup& lookup);
// The same with the volume's marker names of the world tables; none when they cannot be
// read.
std::optional<Marker> find_marker(const Area& area, std::uint8_t volume, std::uint32_t n, const MarkerLookup& lookup);
// The volume's world tables; none, said once in the log, when they cannot be read.
const tovel::World* readable_world_tables(std::uint8_t volume);

}  // namespace tovel::world
