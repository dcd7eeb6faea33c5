// The area's event host: the script commands carried out on riv everi, the field UI and
// the host core, each written to the area's event trace as the command's text.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "area_log.h"
#include "save_words.h"
#include "tovel/desktop/save_context.h"
#include "tovel/event/host_records.h"
#include "tovel/fieldui/messages.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_events.h"
#include "tovel/game/announcement_texts.h"
#include "tovel/game/area_streams.h"
#include "tovel/game/colour_task.h"
#include "tovel/game/host_core.h"
#include "tovel/game/mode_request.h"
#include "tovel/world/host_commands.h"
#include "tovel/world/pc_bridge.h"
#include "tovel/world/records.h"
#include "tovel/world/save_record.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

constexpr std::string_view kNotDone = " (not done)";
// The status byte the colour program takes its kind from.
constexpr std::size_t kColourKindByte = 25849;
// The play word at which the play pass's end brings the field's noise in.
constexpr std::uint32_t kNoisyPlayWord = 3;
// The status the player takes when a trap is taken away.
constexpr std::uint32_t kTrapDoneStatus = 12;
// The field UI's map and HUD states: hidden, opening, shown, closing.
constexpr std::int16_t kMapOpening = 1, kMapClosing = 3;

// The extra files of a script's stream: the first set (the second waits for the world
// flag that asks for it).
constexpr std::uint32_t kEventStreamKind = 0;

// The radiator's missing piece is said once a run.
bool said_radiator = false;

// Gives an empty suffix for a command that was carried out, so the trace text differs only when
// the world refused it.
std::string_view not_done(bool done) { return done ? std::string_view{} : kNotDone; }

// The fields of a script record as 16-bit values in declaration order; a camera point
// gives its three values, a flag its 0 or 1.
template <class Record>
std::vector<std::int16_t> event_host_fields(const Record& record) {
  std::vector<std::int16_t> out;
  // The order comes from the record's tie(), and the converters below read these values by
  // position. Reordering a record's tie() therefore moves values into other slots of the world's
  // command without a compile error.
  std::apply(
      [&](const auto&... field) {
        const auto put = [&](const auto& f) {
          using F = std::decay_t<decltype(f)>;
          if constexpr (std::is_same_v<F, event::Triple>) {
            out.insert(out.end(), f.begin(), f.end());
          } else {
            // A bool becomes 0 or 1 here, and a value wider than 16 bits keeps only its low half.
            out.push_back(static_cast<std::int16_t>(f));
          }
        };
        (put(field), ...);
      },
      record.tie());
  return out;
}

// The variant's index is cast straight to the world's kind, so both lists must keep the same
// order. The first value names the character and the rest move down one place: values 3, 10, 20
// give pc 3 with 10 and 20 in fields 0 and 1. Each variant needs at least one field, since front()
// is read unchecked.
world::PcCommand world_pc_of(const event::PcCommand& command) {
  world::PcCommand out;
  out.kind = static_cast<world::PcKind>(command.value.index());
  std::visit(
      [&](const auto& v) {
        const std::vector<std::int16_t> f = event_host_fields(v);
        out.pc = f.front();
        // WalkPos's last field is its run flag, kept apart.
        const bool walk = out.kind == world::PcKind::WalkPos;
        // For a walk the last value is held back from the array, because it goes to run instead.
        // Values beyond the array's size are dropped.
        const std::size_t n = walk ? f.size() - 1 : f.size();
        for (std::size_t i = 1; i < n && i <= out.fields.size(); ++i) out.fields[i - 1] = f[i];
        if (walk) out.run = static_cast<std::uint8_t>(f.back());
      },
      command.value);
  return out;
}

// The same shift as in world_pc_of, without a run flag: the first value is the npc and the others
// start at index 0. The kinds again have to match the variant's order.
world::NpcCommand world_npc_of(const event::NpcCommand& command) {
  world::NpcCommand out;
  out.kind = static_cast<world::NpcCommandKind>(command.value.index());
  std::visit(
      [&](const auto& v) {
        const std::vector<std::int16_t> f = event_host_fields(v);
        out.npc = f.front();
        for (std::size_t i = 1; i < f.size() && i <= out.values.size(); ++i) out.values[i - 1] = f[i];
      },
      command.value);
  return out;
}

// The camera's values in the script's order; its one flag (half, follow or degrees)
// apart.
world::CameraCommand world_camera_of(const event::CameraCommand& command) {
  world::CameraCommand out;
  out.kind = static_cast<std::int32_t>(command.value.index());
  std::visit(
      [&](const auto& v) {
        // The index lives outside put so that it runs on across fields. A triple, a flag and a
        // number fill values 0 to 2, then the flag, then value 3: the flag takes no place in the
        // array. Values past the end are dropped.
        std::size_t i = 0;
        std::apply(
            [&](const auto&... field) {
              const auto put = [&](const auto& f) {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, bool>) {
                  out.flag = f ? 1 : 0;
                } else if constexpr (std::is_same_v<F, event::Triple>) {
                  for (std::int16_t x : f)
                    if (i < out.values.size()) out.values[i++] = x;
                } else if (i < out.values.size()) {
                  out.values[i++] = f;
                }
              };
              (void)put;  // a variant without fields has nothing to put
              (put(field), ...);
            },
            v.tie());
      },
      command.value);
  return out;
}

// The player's names are the world's save image's: the field UI's context holds that
// image only while it is lent for a field-UI call.
desktop::PlayerNames names_in(const AreaScene& scene) {
  return area_detail::player_names(scene.world->save_record.save);
}

// The field UI's window request for a script message: its lines, its speaker's name and
// word, the window kind of the message kind, and the event and message numbers the voice
// is found by.
fieldui::MessageRequest field_message_of(const event::MessageRequest& request) {
  fieldui::MessageRequest out;
  switch (request.kind.tag) {
    case event::MessageKind::Tag::Speech: out.mode = 0; break;
    case event::MessageKind::Tag::Info: out.mode = 1; break;
    case event::MessageKind::Tag::InfoNow: out.mode = 2; break;
    case event::MessageKind::Tag::Teach: out.mode = 3; break;
  }
  out.event_a = request.event;
  out.event_b = request.msg;
  // Without a message the request still carries its mode and its two numbers, but no lines, name
  // or word. Lines beyond the request's pieces are left out.
  if (const event::ScriptMessage* m = request.message) {
    for (std::size_t i = 0; i < m->lines.size() && i < out.pieces.size(); ++i)
      out.pieces[i] = fieldui::Bytes(m->lines[i].begin(), m->lines[i].end());
    if (m->name) out.text = fieldui::Bytes(m->name->begin(), m->name->end());
    out.word = m->mode;
  }
  return out;
}

}  // namespace

namespace area_events {

// Runs one alpha fade per slot, four slots in all, with fade_current naming the slot a later call
// may continue. With more set, the current fade is carried on to a new alpha; otherwise a new fade
// starts from 0 in a free slot, or in slot 0 after a reset.
void fade_slots(HostCore& core, std::uint16_t count, std::uint16_t alpha, bool more, bool reset) {
  // Only the low byte of alpha counts, and it becomes the colour's top byte: 0x80 gives
  // 0x80000000.
  const std::uint32_t to = static_cast<std::uint32_t>(alpha & 0xFFu) << 24;
  const bool current = core.fade_current >= 0 && core.fade_current <= 3;
  if (more) {
    // A reset with no current fade stops slots 1 to 3 and runs slot 0 from the given alpha down to
    // 0. If a fade is current the reset is ignored and that fade continues. With neither, the call
    // changes nothing.
    if (reset && !current) {
      for (std::size_t i = 1; i < 4; ++i) core.fades[i].running = 0;
      core.fades[0] = {to, 0, 1, count};
      core.fade_current = 0;
    } else if (current) {
      FadeSlot& slot = core.fades[static_cast<std::size_t>(core.fade_current)];
      // The new values are built before the assignment, so the old end is read before it is
      // overwritten. A fade that ended at 0x80000000 and is continued with alpha 0 runs from there
      // to 0, with no jump.
      slot = {slot.to, to, 1, count};
    }
    return;
  }
  std::size_t slot = 0;
  if (reset) {
    for (FadeSlot& s : core.fades) s.running = 0;
  } else {
    const auto free = std::find_if(core.fades.begin(), core.fades.end(), [](const FadeSlot& s) { return s.running == 0; });
    if (free == core.fades.end()) {
      // With all four slots running the new fade is dropped. The -1 also makes a following call
      // with more but no reset do nothing, instead of bending an unrelated fade.
      core.fade_current = -1;
      return;
    }
    slot = static_cast<std::size_t>(free - core.fades.begin());
  }
  core.fades[slot] = {0, to, 1, count};
  core.fade_current = static_cast<std::int32_t>(slot);
}

// Turns a script's sound command into a request for the host's queue. Commands it does not list,
// and negative ids where an unsigned one is needed, give no request.
std::optional<ModeRequest> sound_request(std::int16_t cmd, std::int16_t p0, std::int16_t p1, std::int16_t p2) {
  switch (cmd) {
    case 0: return request::SqPlay{p0};
    // The script's last two values change places here: p2 is passed second and p1 third.
    case 2: return request::SqFade{p0, static_cast<std::uint16_t>(p2), p1, 3};
    case 4: {
      // A p1 of -1 asks for the plain effect, and this is tested before the sign of p0, so a
      // negative id still passes on this path.
      if (static_cast<std::uint16_t>(p1) == 0xFFFF) return request::Se{p0};
      if (p0 < 0) return std::nullopt;
      // The note is the low byte read as signed, with negatives raised to 0: 60 stays 60, while
      // 0x90 reads as -112 and becomes 0.
      const auto note = static_cast<std::int8_t>(static_cast<std::uint8_t>(p1 & 0xFF));
      return request::SeNote{static_cast<std::uint64_t>(p0), std::max<std::int8_t>(note, 0)};
    }
    case 7: return request::VoiceStop{};
    case 8:
      // A negative port would turn into a huge unsigned number in the cast below, so it is refused
      // first.
      if (p0 < 0) return std::nullopt;
      return request::PortVolume{static_cast<std::uint64_t>(p0), static_cast<std::uint16_t>(p1)};
    case 10: return request::HoldBgm{};
    default: return std::nullopt;
  }
}

// Character 0 is shown under id 18 until the save's party row flag is set; other ids pass through
// unchanged.
std::int32_t party_display_id(const SaveData& save, std::int16_t pc) {
  if (pc == 0 && !fieldui::party_row_flag(save)) return 18;
  return pc;
}

}  // namespace area_events

// The trace line is written even when there is no field UI, so the event trace does not depend on
// whether a window can be shown.
void AreaEventHost::info_lines(std::span<const std::string> lines) {
  trace(fmt::format(FMT_COMPILE("info_lines {}"), lines.size()));
  if (!scene.field_ui) return;
  std::vector<fieldui::Bytes> pieces;
  for (const std::string& line : lines) pieces.emplace_back(line.begin(), line.end());
  scene.field_ui->announce(pieces, pieces.size(), names_in(scene));
}

void AreaEventHost::change_area(std::int32_t area, std::int32_t town) {
  trace(fmt::format(FMT_COMPILE("change_area {} {}"), area, town));
  scene.world->change_town(area, town);
}

void AreaEventHost::battle_ready() {
  trace("battle_ready");
  scene.world->link.events.host.battle_ready_timer = -1.0f;
}

void AreaEventHost::change_scene(i16 area, i16 town, i16 field, i16 dungeon, i16 floor, i16 block) {
  trace(fmt::format(FMT_COMPILE("change_scene {} {} {} {} {} {}"), area, town, field, dungeon, floor, block));
  // The pending change carries the named area as the desktop's gate pick does: the
  // area's first word as the kind (never -1, so the change is always pending), its code
  // and words as the pick.
  const CurrentArea& named = scene.host.current_area;
  // Needs an earlier area command, since it sends the host to whatever area was named last. The
  // request queued at the end holds only two mode numbers; the destination is kept in this one
  // record, so a later change_scene replaces it.
  GatePick& change = scene.host.change_scene;
  // Clearing the top bit keeps the kind from going negative: 0xFFFFFFFF becomes 0x7FFFFFFF.
  change.kind = static_cast<std::int32_t>(named.record[0] & 0x7FFFFFFFu);
  // The pick is emptied first so that nothing from an earlier gate pick remains in the fields not
  // set here.
  change.pick = StoryPick{};
  change.pick.area = named.code;
  change.pick.present = named.record;
  change.place = {area, town, field, dungeon, floor, block};
  scene.host.requests.push_back(request::ChangeMode{6, 7});
}

void AreaEventHost::load_overlay(event::OverlayId id) { trace(fmt::format("load_overlay {}", event::name_of(id))); }

void AreaEventHost::message_open(const event::MessageRequest& request) {
  // The event number fills the high half and the message the low half: event 2, message 5 is
  // 0x00020005. The cast to 16 bits matters for a negative message, whose sign would otherwise
  // spread over the event number.
  scene.host.opened_messages.push_back(std::uint32_t{request.event} << 16 | static_cast<std::uint16_t>(request.msg));
  trace(fmt::format("message_open {} {} {}", request.event, request.msg, request.kind));
  if (scene.field_ui) scene.field_ui->message_open(field_message_of(request), scene.world->save_record.save);
  // Lessons 1 and 2 are the ones the world shows beside their message.
  if (request.kind.tag == event::MessageKind::Tag::Teach && (request.kind.lesson == 1 || request.kind.lesson == 2)) {
    world::EventHostWords& words = scene.world->link.events.host;
    // Lesson 1 is stored as 5 and lesson 2 as 6, because bit 2 is set along with the number.
    words.lesson_word = static_cast<std::uint8_t>(request.kind.lesson | 4);
    words.lesson_flag = 1;
  }
}

void AreaEventHost::party_remove(i16 pc) {
  trace(fmt::format(FMT_COMPILE("party_remove {}"), pc));
  scene.world->remove_party_member(pc);
}

void AreaEventHost::sound_effect(std::int32_t id) {
  trace(fmt::format(FMT_COMPILE("sound_effect {}"), id));
  scene.host.requests.push_back(request::Se{id});
}

// Category 2 with id 5 makes the key 0x00020005. The id is sign-extended before the halves are
// joined, so an id of -1 covers the category too and the key becomes -1.
void AreaEventHost::item_get_menu(i16 pc, i16 category, i16 id, i16 num) {
  trace(fmt::format(FMT_COMPILE("item_get_menu {} {} {} {}"), pc, category, id, num));
  if (!scene.field_ui) return;
  // The get-item menu shows the item of its key; a negative id marks the whole key as
  // no item.
  scene.field_ui->ctrl.item_words.item_code = static_cast<std::int32_t>(
      std::uint32_t{static_cast<std::uint16_t>(category)} << 16 | static_cast<std::uint32_t>(std::int32_t{id}));
  // The key has to be in place before this call, which takes no item of its own.
  scene.field_ui->item_get_menu();
}

void AreaEventHost::message_close() {
  trace("message_close");
  if (scene.field_ui) scene.field_ui->message_close();
}

void AreaEventHost::target_forbid(bool on) {
  trace(fmt::format(FMT_COMPILE("target_forbid {}"), on));
  if (scene.field_ui) scene.field_ui->target_forbid(on ? 1 : 0);
}

void AreaEventHost::change_request(std::int32_t num, std::int32_t sf) {
  trace(fmt::format(FMT_COMPILE("change_request {} {}"), num, sf));
  scene.host.requests.push_back(request::ChangeMode{num, sf});
}

// The noise is passed to the field UI only at play word 3; at other words the end of the pass is
// just traced.
void AreaEventHost::play_pass_done() {
  if (scene.world->link.events.host.play_word != kNoisyPlayWord) {
    trace("play_pass_done");
    return;
  }
  trace("play_pass_done noise 1");
  if (scene.field_ui) scene.field_ui->play_pass_done();
}

void AreaEventHost::set_frame_rate(i16 rate) {
  trace(fmt::format(FMT_COMPILE("set_frame_rate {}"), rate));
  // A rate of zero or below removes the override, so a script can give back the normal rate by
  // passing 0.
  if (rate > 0) scene.host.frame_rate_override = static_cast<std::uint32_t>(rate);
  else scene.host.frame_rate_override.reset();
}

void AreaEventHost::clear_gate_murk() {
  // The world acts before the trace here because the line reports the flag that the call returns.
  const bool shown = scene.world->clear_gate_murk();
  trace(fmt::format(FMT_COMPILE("clear_gate_murk (gtMurkFlag {})"), shown ? 1 : 0));
}

void AreaEventHost::condition_effect(bool on) {
  trace(fmt::format(FMT_COMPILE("condition_effect {}"), on));
  scene.world->link.events.host.condition_effect = on ? 1 : 0;
}

void AreaEventHost::pc(const event::PcCommand& command) {
  // The command runs first so that its trace line can end in the "not done" mark if the world did
  // not carry it out. npc, trans, remove, enemy_put and party_add follow the same order.
  const bool done = scene.world->run_pc_command(world_pc_of(command));
  trace(fmt::format("pc {}{}", command, not_done(done)));
}

void AreaEventHost::npc(const event::NpcCommand& command) {
  const bool done = scene.world->run_npc_command(world_npc_of(command), area_events::area_markers());
  trace(fmt::format("npc {}{}", command, not_done(done)));
}

// Looks the code up as an unsigned 16-bit key, so -1 searches for 65535. A code not in the table
// still becomes the current area, with three zero words, and replaces the area named before. The
// return value is 1 only if the record's first word is not zero.
std::uint32_t AreaEventHost::area(i16 code) {
  const auto key = static_cast<std::uint16_t>(code);
  const auto found = scene.host.area_table.find(key);
  scene.host.current_area = {key, found == scene.host.area_table.end() ? std::array<std::uint32_t, 3>{} : found->second};
  trace(fmt::format("area {} [{}]", code, fmt::join(scene.host.current_area.record, ", ")));
  return scene.host.current_area.record[0] != 0 ? 1 : 0;
}

void AreaEventHost::fade(i16 count, i16 alpha, bool more, bool reset) {
  trace(fmt::format(FMT_COMPILE("fade {} {} more={}"), count, alpha, more));
  area_events::fade_slots(scene.host, static_cast<std::uint16_t>(count), static_cast<std::uint16_t>(alpha), more,
                          reset);
}

void AreaEventHost::hold(const event::HoldTarget& target) {
  trace(fmt::format("hold {}", event::debug_text(target)));
  // A held character stays held until the scripts free the record: a second hold waits.
  auto& held = scene.world->link.events.host.hold;
  if (!target) held.reset();
  else if (!held) held = *target;
}

void AreaEventHost::room(i16 floor, i16 block) {
  trace(fmt::format(FMT_COMPILE("room {} {}"), floor, block));
  // The map is closed only after the world has accepted the room change; a refused change leaves
  // the display as it was.
  if (scene.world->change_room(floor, block) && scene.field_ui) scene.field_ui->ctrl.dim_state = kMapClosing;
}

// Starts the tasks that need something set up before the script waits on them. Streams and the
// colour program have their own starting calls and fall to the default.
void AreaEventHost::begin(event::HostTask task) {
  fieldui::FieldUiState* ui = scene.field_ui.get();
  switch (task) {
    case event::HostTask::GateMurkAnim:
      trace("gate_murk_anim");
      // Sets both bans and puts both display states to closing. end() undoes exactly these four
      // words, so the two lists must stay in step.
      if (ui) {
        ui->ctrl.menu_ban = 1;
        ui->ctrl.target_ban = 1;
        ui->ctrl.allow_state = 3;
        ui->ctrl.dim_state = 3;
      }
      return;
    case event::HostTask::PlayerSkill: trace("player_skill"); return;
    case event::HostTask::EndingKanji:
      // The ending's names go to the effect host, whose roll the scripts then wait on.
      scene.world->begin_ending_names();
      trace("ending_kanji");
      return;
    default: return;
  }
}

void AreaEventHost::end(event::HostTask task) {
  fieldui::FieldUiState* ui = scene.field_ui.get();
  switch (task) {
    case event::HostTask::GateMurkAnim:
      trace("gate_murk_anim done");
      if (ui) {
        ui->ctrl.menu_ban = 0;
        ui->ctrl.target_ban = 0;
        ui->ctrl.allow_state = 1;
        ui->ctrl.dim_state = 1;
      }
      return;
    case event::HostTask::PlayerSkill:
      trace("player_skill done");
      // This word is cleared whether or not there is a field UI; only the display states depend on
      // one.
      scene.world->link.events.host.player_skill = 0;
      if (ui) {
        ui->ctrl.allow_state = 3;
        ui->ctrl.dim_state = 3;
      }
      return;
    default: return;
  }
}

void AreaEventHost::noise(std::int32_t level) {
  trace(fmt::format(FMT_COMPILE("noise {}"), level));
  if (scene.field_ui) scene.field_ui->noise(static_cast<std::int16_t>(level));
}

void AreaEventHost::sound(i16 cmd, i16 p0, i16 p1, i16 p2) {
  trace(fmt::format(FMT_COMPILE("sound {} {} {} {}"), cmd, p0, p1, p2));
  // A command that sound_request turns down has already been traced but adds nothing to the queue.
  if (auto r = area_events::sound_request(cmd, p0, p1, p2)) scene.host.requests.push_back(std::move(*r));
}

void AreaEventHost::trans(i16 ty, i16 code, bool on) {
  const bool done = scene.world->trans(ty, code, on ? 1 : 0);
  trace(fmt::format(FMT_COMPILE("trans {} {} {}{}"), ty, code, on, not_done(done)));
}

void AreaEventHost::camera(const event::CameraCommand& command) {
  // The camera call gives no result to report, so its trace line has no "not done" form.
  scene.world->camera_command(world_camera_of(command), area_events::area_markers());
  trace(fmt::format("camera {}", command));
}

void AreaEventHost::map_on() {
  trace("map_on");
  if (scene.field_ui) scene.field_ui->ctrl.dim_state = kMapOpening;
}

void AreaEventHost::remove(i16 ty, i16 code) {
  const bool done = scene.world->remove_character(ty, code);
  trace(fmt::format(FMT_COMPILE("remove {} {}{}"), ty, code, not_done(done)));
}

void AreaEventHost::gimmick(const event::GimmickCommand& command) {
  trace(fmt::format("gimmick {}", command));
  using G = event::GimmickCommand;
  // The flag for the radiator is exchanged only once the command is known to be a radiator, so
  // doors and other gimmicks do not use up its single warning. Gimmicks other than these three are
  // only traced.
  if (std::holds_alternative<G::OpenDoor>(command.value)) scene.world->open_door();
  else if (std::holds_alternative<G::CloseDoor>(command.value)) scene.world->close_door();
  else if (std::holds_alternative<G::Radiator>(command.value) && !std::exchange(said_radiator, true))
    // No area of the world builds a radiator, so the script's one is not placed.
    area_detail::kAreaLog.warn("the radiator gimmick is not ported yet");
}

void AreaEventHost::announce(const event::DesktopTarget& target) {
  trace(fmt::format("announce {}", target));
  if (!scene.field_ui) return;
  if (const auto* m = std::get_if<event::DesktopTarget::Member>(&target.value)) {
    // A member's announcement is the world's text of that member; past the list, none.
    const world::WorldState& w = *scene.world;
    // The sign is tested before the cast, because a negative number would turn into a very large
    // index.
    if (m->pc < 0 || static_cast<std::size_t>(m->pc) >= w.texts.size()) return;
    const std::string_view text = w.text(static_cast<std::size_t>(m->pc));
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    scene.field_ui->announce_text(static_cast<std::uint32_t>(m->pc), bytes, w.save_record.save);
    return;
  }
  if (!scene.host.story) return;
  // A gate address packs as type 1 with its area, a desktop item as type 2 with its type and id.
  // Any other target leaves 0, and the story's lines for 0 then decide whether something is shown.
  std::uint64_t packed = 0;
  if (const auto* g = std::get_if<event::DesktopTarget::GateAddress>(&target.value)) packed = announcement(1, g->area);
  else if (const auto* item = std::get_if<event::DesktopTarget::DesktopItem>(&target.value))
    packed = announcement(2, item->ty, item->id);
  const std::vector<AnnouncementTexts::Bytes> lines = scene.host.story->lines(packed, save);
  // No lines means no window, so an unknown announcement passes without an empty box.
  if (lines.empty()) return;
  scene.field_ui->announce(lines, lines.size(), names_in(scene));
}

void AreaEventHost::menu_ban(bool on) {
  trace(fmt::format(FMT_COMPILE("menu_ban {}"), on));
  if (scene.field_ui) scene.field_ui->menu_ban(on);
  // The world keeps the menu word the ban found, so lifting it can go back to it.
  world::EventHostWords& words = scene.world->link.events.host;
  // The world's words are kept up even without a field UI.
  words.menu_ban = on ? 1 : 0;
  // The menu word is saved when the ban is set and not when it is lifted, so the lifting call
  // still finds the saved word untouched.
  if (on) words.saved_menu_word = words.menu_word;
}

void AreaEventHost::enemy_put(i16 enemy, const event::EnemyPlace& at) {
  // Without a place the foe is not put anywhere; the trace says so and the world is not called.
  if (!at) {
    trace(fmt::format(FMT_COMPILE("enemy_put {} (no position)"), enemy));
    return;
  }
  // A foe put at one of the scripts' positions also takes that position's angle.
  const std::optional<std::uint32_t> angle = area_events::position_angle(scene.world->link.events.host.positions, *at);
  // The angle travels as its raw 32 bits next to a flag. The flag is what tells a real angle of
  // zero from no angle, since both pass 0 as the value.
  const bool done = scene.world->enemy_put(enemy, ps2f::Vec4{(*at)[0], (*at)[1], (*at)[2], (*at)[3]}, angle ? 1 : 0,
                                           std::bit_cast<std::int32_t>(angle.value_or(0)));
  trace(fmt::format("enemy_put {} [{}]{}", enemy, fmt::join(*at, ", "), not_done(done)));
}

void AreaEventHost::open_menu(i16 num) {
  trace(fmt::format(FMT_COMPILE("open_menu {}"), num));
  if (scene.field_ui) scene.field_ui->open_menu(static_cast<std::uint16_t>(num));
}

void AreaEventHost::party_add(i16 pc) {
  // A negative slot means the member was not added. The display row is then left alone, and it is
  // also skipped when the slot lies beyond the display list.
  const std::int32_t slot = scene.world->add_party_member(static_cast<std::uint16_t>(pc));
  trace(fmt::format(FMT_COMPILE("party_add {}{}"), pc, not_done(slot >= 0)));
  if (slot >= 0 && scene.field_ui && static_cast<std::size_t>(slot) < scene.field_ui->ctrl.menu_words.party_display.size())
    scene.field_ui->ctrl.menu_words.party_display[static_cast<std::size_t>(slot)] = area_events::party_display_id(save, pc);
}

void AreaEventHost::remove_trap() {
  trace("remove_trap");
  scene.world->remove_trap();
}

void AreaEventHost::remove_trap_done() {
  world::WorldState& w = *scene.world;
  // Without a player slot there is nobody to take the status, so the call does nothing.
  if (w.combat.player_slot) w.apply_status_to_player(*w.combat.player_slot, kTrapDoneStatus);
}

void AreaEventHost::reload_file_list(event::EventState& state) {
  // Only a town, field or dungeon that the last room change aimed at reloads its files;
  // elsewhere the stream ends without it.
  const world::WorldState& w = *scene.world;
  if (w.place.kind < 0 || w.place.kind > 2 || w.place.kind != w.link.events.host.target_place_kind) return;
  trace("reload_file_list");
  // Counts entries of type 3 or 4 and adds them to the running total. The second list, mc_entries,
  // is copied below but does not count here.
  state.npc_registration += static_cast<std::uint32_t>(std::ranges::count_if(
      state.entries, [](const event::EntrySlot& e) { return e.type == 3 || e.type == 4; }));
  world::FileList list;
  const auto copy = [](const auto& from, world::FileHalf& to) {
    // Stops at the shorter of the two lists, so surplus entries are dropped and unfilled places
    // keep what the new list started with.
    for (std::size_t i = 0; i < to.size() && i < from.size(); ++i)
      to[i] = {from[i].type, static_cast<std::uint16_t>(from[i].code), from[i].marker, from[i].param};
  };
  // The order matters to the world: the first half comes from entries and the second from
  // mc_entries.
  copy(state.entries, list.halves[0]);
  copy(state.mc_entries, list.halves[1]);
  scene.world->reload_file_list(list);
}

void AreaEventHost::set_positions(const std::array<event::PositionSlot, event::kListSlots>& positions) {
  std::array<world::EventPlacement, 16> copy{};
  // The world takes 16 placements and reads the script's list by the same index, so kListSlots
  // must not fall below 16.
  for (std::size_t i = 0; i < copy.size(); ++i) {
    const event::PositionSlot& p = positions[i];
    copy[i] = {p.x, p.y, p.z, p.w, p.posnum, p.angle, p.floor, p.block};
  }
  scene.world->set_positions(copy);
}

bool AreaEventHost::show_map() {
  // Nothing is traced until the map is ready, so repeated asking leaves a single kind of line,
  // written on success.
  if (!scene.world->map_ready()) return false;
  trace("show_map");
  return true;
}

void AreaEventHost::item_get_menu_end() {
  trace("item_get_menu_end");
  if (scene.field_ui) scene.field_ui->ctrl.allow_state = 3;
}

std::int32_t AreaEventHost::message_check() {
  // Without a window the answer is 1, not 0, so the script is not told that the message is still
  // open.
  if (!scene.field_ui || !scene.ui_context) return 1;
  // The window reads the player's confirm button from the save image, which the field UI's
  // context holds only while it is lent.
  scene.lend_generators();
  // The call must stay between lending and taking back: before the loan the context lacks the save
  // image, and an exit without the return would leave the world without what it lent.
  const std::uint32_t answer = scene.field_ui->message_check(scene.host.pad, *scene.ui_context);
  scene.take_back_generators();
  // An answer of 0 is not traced, which keeps repeated checks from filling the trace.
  if (answer != 0) trace(fmt::format(FMT_COMPILE("message_check {}"), answer));
  return static_cast<std::int32_t>(answer);
}

// Starts from an error that each later branch may replace, so a negative number fails with the
// plain text. On failure no stream is stored, and busy_stream then reports that nothing is
// playing.
void AreaEventHost::stream(i16 num) {
  trace(fmt::format(FMT_COMPILE("stream {}"), num));
  // A stream that cannot start counts as played: the script goes on.
  StreamResult started = std::unexpected(fmt::format("stream {}", num));
  if (num >= 0 && !scene.files) started = std::unexpected(fmt::format("stream {}: no DATA.BIN", num));
  else if (num >= 0)
    started = scene.stream_starts.event(scene.source_path.value_or(std::filesystem::path()), scene.files, num,
                                        world::save_record(*scene.world), kEventStreamKind, scene.host.requests);
  if (!started) {
    area_detail::kAreaLog.warn("events: {}; counted as played", started.error());
    return;
  }
  // The state is copied after the start, so draws made while starting the stream are kept.
  // busy_stream compares with this copy and restores it at the end.
  scene.host.stream_random = scene.world->combat.world_random.state;
  scene.event_stream = std::move(*started);
}

bool AreaEventHost::busy_stream() {
  if (!scene.event_stream) return false;
  // Each call plays one frame and leaves it as the scene's pending output. When step_stream has no
  // frame to give, the stream is over and the code below closes it.
  if (auto frame = step_stream(*scene.event_stream, scene.host.pad, scene.host.requests)) {
    scene.pending_output = std::move(*frame);
    return true;
  }
  world::WorldState& w = *scene.world;
  if (w.combat.world_random.state != scene.host.stream_random)
    area_detail::kAreaLog.warn("a task drew rand() while the stream played");
  // Puts the generator back to its state from the stream's start, so the world's later draws do
  // not depend on how long the stream ran. The comparison above has to come first, or it could not
  // see a difference.
  w.combat.world_random.state = scene.host.stream_random;
  scene.event_stream.reset();
  trace("stream done");
  return false;
}

// Only builds the program, replacing one still running; its steps are played by busy_colour. The
// kind comes from the save, the value from the script, and member 8 must be present for the
// program to do more than end at once.
bool AreaEventHost::hodrin_colour(i16 code) {
  trace(fmt::format(FMT_COMPILE("hodrin_colour {}"), code));
  const bool present = scene.world->chara_present(world::CharRef::member(8));
  scene.host.colour_task = ColourTask::make(save.u8_at(kColourKindByte), static_cast<std::uint16_t>(code), present);
  return scene.host.colour_task->result() != 0;
}

bool AreaEventHost::busy_colour() {
  if (!scene.host.colour_task) return false;
  // The task is taken out of the host before it is stepped and put back only if steps remain, so a
  // finished program leaves nothing behind and the next call returns false.
  ColourTask task = std::move(*scene.host.colour_task);
  scene.host.colour_task.reset();
  // One call is one take. A kind 1 program, whose second paint waits 5, returns true on five calls
  // and false on the sixth, where that paint is due.
  const ColourTake take = task.step();
  for (const ColourCommand& c : take.commands) {
    // A stop drops the rest of this take's commands, but the program itself still goes on if more
    // is set.
    if (c.kind == ColourCommand::kStop) break;
    if (c.kind == ColourCommand::kFlash) {
      const auto free =
          std::find_if(scene.host.tints.begin(), scene.host.tints.end(), [](const FadeSlot& t) { return t.running == 0; });
      // The tint runs from the flash's full colour to the same colour with its top byte cleared,
      // as from 0x602080FF to 0x002080FF, so it fades out without changing hue. With no free slot
      // the flash is dropped and the program keeps its timing.
      if (free != scene.host.tints.end()) *free = {c.colour, c.colour & 0xFFFFFFu, 3, c.frames};
    } else {
      // The character's body colour has no world operation yet: the paint is noted once.
      event::report_not_ported("hodrin_colour paint");
    }
  }
  if (!take.more) return false;
  scene.host.colour_task = std::move(task);
  return true;
}

// Asks whether a task still runs, and for streams and colours the asking also moves it on by one
// frame or one take. It should therefore be called once per frame for those two. Tasks without a
// case here are never busy, so a script waiting on one continues at once.
bool AreaEventHost::busy(event::HostTask task) {
  switch (task) {
    case event::HostTask::Stream: return busy_stream();
    case event::HostTask::HodrinColour: return busy_colour();
    case event::HostTask::GateMurkAnim: return scene.world->link.events.host.gate_murk_anim != 0;
    case event::HostTask::EndingKanji: return scene.world->fx_query(0);
    default: return false;
  }
}

}  // namespace tovel
