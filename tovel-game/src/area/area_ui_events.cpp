// The field UI's events carried out. The field UI never touches the world, the sound or
// the session itself: each frame it lists what it wants, and the area carries the list
// out in order on the world, on its own fields, on the field UI, or as a request. A code
// or slot that names nobody does nothing; nothing here reaches a slot the world has not
// resolved.
#include "tovel/game/area_ui_events.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "area_log.h"
#include "tovel/battle/item.h"
#include "tovel/battle/stat_boost.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_ride.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/item_use.h"
#include "tovel/world/combat/member_step.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using area_detail::kAreaLog;
using world::CharRef;

constexpr std::int32_t kPartyMessage = 0x10010;

// Event words arrive signed, but codes are decoded as unsigned bit patterns. The result is empty
// when the code decodes to no character.
std::optional<CharRef> ref_of(std::int32_t code) { return CharRef::from_event_code(static_cast<std::uint32_t>(code)); }
// The cast to unsigned comes before the shift, so a code with its top bit set yields 128 to 255
// and not a negative number. The code 0x01000012 gives 1, the kind the member events test for.
std::uint32_t top_byte(std::int32_t code) { return static_cast<std::uint32_t>(code) >> 24; }
// The low half is read as a signed 16-bit number: 0x01000003 gives 3, while 0x0100FFFF gives -1,
// which apply_menu_stat_boost turns away.
std::int32_t member_id(std::int32_t code) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(code) & 0xFFFFu); }

// A world operation no part of the world carries out yet: the event is traced and goes
// no further.
void not_ported(AreaScene& scene, std::string_view operation) {
  scene.host.push_trace(fmt::format("{}: not ported yet", operation));
}

// The opened stream goes into event_stream, not book_stream. stream_owns_picture marks it as the
// book's, so that step_book_streams steps it and event kind 0 may end it; the gate's stream shares
// the same field without that mark.
void start_book_stream(AreaScene& scene, const fieldui::FieldUiEvent& e) {
  const world::WorldSaveRecord save = world::save_record(*scene.world);
  // An event without text leaves the settings of an earlier book in force, and those are handed to
  // the new stream.
  if (e.text) scene.book_settings = e.text;
  StreamResult stream = std::unexpected(std::string());
  if (!scene.source_path || !scene.files) stream = std::unexpected(std::string("no disc for the book's stream"));
  else if (e.a < 0) stream = std::unexpected(fmt::format("stream {}", e.a));
  else stream = scene.stream_starts.book(*scene.source_path, scene.files, e.a, save, scene.book_settings, scene.requests);
  if (stream) {
    scene.event_stream = std::move(*stream);
    scene.stream_owns_picture = 1;
    return;
  }
  // No stream exists to report its own end here, so the book is told at once that it was played;
  // without that it would go on waiting.
  kAreaLog.warn("the book's stream: {}; counted as played", stream.error());
  release_book(scene);
}

// Unlike a book's stream this one goes into book_stream, and it leaves stream_owns_picture alone.
// The caller sets stream_done_flag beforehand.
void start_drain_movie(AreaScene& scene, std::int32_t number) {
  scene.book_list.clear();
  const world::WorldSaveRecord save = world::save_record(*scene.world);
  StreamResult stream = std::unexpected(fmt::format("stream {}: no DATA.BIN", number));
  // A negative number or missing files keeps the error preset above. A missing source path does
  // not stop the start: it is passed on as an empty path.
  if (number >= 0 && scene.files)
    stream = scene.stream_starts.drain(scene.files, scene.source_path.value_or(std::filesystem::path()), number, save,
                                       scene.requests);
  if (stream) {
    scene.host.push_trace(fmt::format("drain_movie {}", number));
    scene.book_stream = std::move(*stream);
    return;
  }
  kAreaLog.warn("the stream: {}; counted as played", stream.error());
  release_book(scene);
}

// Carries out one step of the list that take_item_use returned, when the field UI sends it back as
// event kind 54. Each kind handled returns early, so whatever reaches the end is only traced.
void item_step(AreaScene& scene, const battle::item::ItemStep& step) {
  namespace s = battle::item::step;
  world::WorldState& w = *scene.world;
  if (std::holds_alternative<s::WaitMap>(step.kind)) {
    // The item's message waits until the map is ready; the frame asks again while not.
    scene.map_wait = w.map_ready() ? 0 : 1;
    return;
  }
  if (std::holds_alternative<s::ClearConditionAllEnemy>(step.kind)) {
    world::combat_ops(w.combat).refresh_party_entries(w);
    return;
  }
  if (const auto* m = std::get_if<s::Mogglesu>(&step.kind)) {
    (void)mount_moggle(scene, m->creature);
    return;
  }
  // The item's skill: its start, prepared for the user on the item's target, runs as the
  // user's action, whose hits land as the skill's do.
  if (const auto* skill = std::get_if<s::Skill>(&step.kind)) {
    world::CombatState& c = w.combat;
    // The pair was recorded when the item was used, and the scene may have changed since, so both
    // slots are checked again. A user out of range drops the step, whereas a target out of range
    // only leaves the action without an aim.
    if (!scene.use_item || !c.shared || scene.use_item->first >= c.scene.slot_count()) return;
    const auto [user, target] = *scene.use_item;
    const std::optional<battle::Slot> aimed = target < c.scene.slot_count() ? std::optional(target) : std::nullopt;
    (void)world::start_prepared_action(c, user, aimed, skill->request);
    return;
  }
  // No other item step is carried out by the world yet.
  scene.host.push_trace(fmt::format("item step not carried out: {}", item_step_text(step)));
}

}  // namespace

// Works on the save image, not on a slot of the fight: the record is loaded, boosted and stored
// whole. Ids run from 0 to kLastPc inclusive, and the negative test has to come first because the
// cast would turn -1 into a huge index.
void apply_menu_stat_boost(world::WorldState& world, std::int32_t character, std::uint32_t item) {
  if (character < 0 || static_cast<std::size_t>(character) > battle::Param::kLastPc) return;
  const auto pc = static_cast<std::size_t>(character);
  battle::Param record = battle::Param::load(world.save_record.save, pc);
  (void)battle::stat_boost_item(record, item, world.volume > 0);
  // The record is written back whatever the boost answered.
  record.store(world.save_record.save, pc);
}

// Event word a is the target's character code and b the item code. With a resolved target and a
// player slot the item becomes a list of steps for the field UI to run; otherwise the commands
// come back empty, and at most the save image changes.
fieldui::ControlCommands take_item_use(AreaScene& scene, const fieldui::FieldUiEvent& use) {
  world::WorldState& w = *scene.world;
  const auto code = static_cast<std::uint32_t>(use.b);
  const std::optional<std::uint64_t> target = char_code_slot(w, static_cast<std::uint32_t>(use.a));
  if (target && w.combat.player_slot) {
    scene.host.push_trace(fmt::format("use_item {:#x} ", code));
    // Must be set before the steps run: a later Skill step carries no slots of its own and reads
    // its user and target from here. The user is the player's slot.
    scene.use_item = std::pair<std::uint64_t, std::uint64_t>{*w.combat.player_slot, *target};
    // Word c counts as a choice for a key item only; other uses pass 0.
    const std::int32_t choice = use.kind == fieldui::event_kind::kKeyItemUse ? static_cast<std::int32_t>(use.c) : 0;
    return world::item_steps(w, static_cast<battle::Slot>(*target), code, choice);
  }
  // Outside a fight a stat-boost item changes the member's record in the save image.
  if (code >> 16 == 12 && top_byte(static_cast<std::int32_t>(use.a)) == 1) {
    // The upper half of the code is the item's class and the lower half its number: 0xC0005 has 12
    // above and passes item 5.
    apply_menu_stat_boost(w, member_id(static_cast<std::int32_t>(use.a)), code & 0xFFFFu);
  }
  return {};
}

// Empty in two cases: the code decodes to no character, or the world has no slot for that
// character now. Callers that index the slots still compare the result with slot_count.
std::optional<std::uint64_t> char_code_slot(const world::WorldState& world, std::uint32_t code) {
  const auto ref = CharRef::from_event_code(code);
  if (!ref) return std::nullopt;
  return world.resolve_char(*ref);
}

// Word a packs four bytes, lowest first: 0x00020104 unpacks to 4, 1, 2, 0, and the first of them
// is the command type. The unsigned cast keeps the shifts free of sign bits.
BreederCommand breeder_command_of(const fieldui::FieldUiEvent& e) {
  const auto a = static_cast<std::uint32_t>(e.a);
  return {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a >> 16),
          static_cast<std::uint8_t>(a >> 24), static_cast<std::uint32_t>(e.b), static_cast<std::uint32_t>(e.c), e.d};
}

// The top byte of the code tells what kind of character it names. Types 2 and 3 act on kind 1
// alone, types 5 and 6 on kind 5 alone, and a command with another kind is dropped silently.
void breeder_command(AreaScene& scene, const BreederCommand& c) {
  world::WorldState& w = *scene.world;
  const auto code = static_cast<std::int32_t>(c.code);
  const std::uint32_t kind = c.code >> 24;
  switch (c.type) {
    case 0: w.link.breeder = c.a; return;
    case 1:
      // The camera turns to the breeder the player speaks to, from where the place's
      // table puts it.
      if (!w.talk.current.is_none()) (void)w.camera_toward_npc(w.talk.current, w.place.row);
      return;
    case 2:
      // The same item class test as in take_item_use, made on the value: 0xC0005 boosts with item
      // 5, while 0xB0005 does nothing.
      if (kind == 1 && (c.value & 0xFFFF0000u) == 0xC0000u) apply_menu_stat_boost(w, member_id(code), c.value & 0xFFFFu);
      return;
    case 3:
      // The breeder's order becomes the member's wanted command, which its AI takes up in
      // its own frame (no target, no skill).
      if (kind == 1) {
        if (const auto slot = char_code_slot(w, c.code)) w.party_order_request(*slot, c.a, {0, 0, -1});
      }
      return;
    case 4:
      // The status argument carries two halves, extra above and the low 16 bits of the value
      // below: extra 2 with value 0x30005 gives 0x20005.
      if (const auto ref = ref_of(code))
        w.apply_status_at(*ref, 19, (static_cast<std::uint32_t>(c.extra) << 16) | (c.value & 0xFFFFu));
      return;
    case 5:
      // The host command is one 64-bit word: the operation in the lowest byte, a in the next, and
      // the code without its kind byte from bit 32 up. With a = 2 and code 0x05000010 it is
      // 0x1000000203. The parts are widened before shifting, since a 32-bit value cannot be
      // shifted by 32.
      if (kind == 5) (void)w.cast_host_command(3 | std::uint64_t{c.a} << 8 | std::uint64_t{c.code & 0xFFFFFFu} << 32);
      return;
    case 6:
      if (kind == 5)
        (void)w.cast_host_command(4 | std::uint64_t{c.a} << 8 | std::uint64_t{c.b} << 16 | std::uint64_t{c.c} << 24 |
                                  std::uint64_t{c.code & 0xFFFFFFu} << 32);
      return;
    // The camera looks from the player to the one spoken to before.
    case 7: (void)w.camera_toward_arrival(); return;
    case 8: world::reload_member(w, c.a); return;
    default: return;
  }
}

// Only in mode 1 is the value a character code to look up; in other modes it is already the movie
// number. The table depends on whether the field UI's drain is done: kind 5 plays 96 if it is and
// 111 if not. A code without a valid slot takes entry 8.
std::int32_t drain_movie_number(const AreaScene& scene, std::int32_t mode, std::int32_t value) {
  static constexpr std::array<std::int32_t, 12> kWithDrain{18, 37, 44, 67, 69, 96, 100, 106, 115, 116, 117, 117};
  static constexpr std::array<std::int32_t, 12> kWithout{18, 37, 44, 67, 69, 111, 111, 100, 109, 110, 111, 111};
  if (mode != 1) return value;
  const bool drained = scene.field_ui && scene.field_ui->ctrl.drain.done;
  const auto& table = drained ? kWithDrain : kWithout;
  const auto slot = char_code_slot(*scene.world, static_cast<std::uint32_t>(value));
  const battle::Scene& s = scene.world->combat.scene;
  if (!slot || *slot >= s.slot_count()) return table[8];
  // Kinds 0 to 7 have their own entry and the rest share entry 11. The unsigned cast sends a
  // negative kind there too: -1 becomes 65535, so the index cannot fall below zero.
  const auto k = static_cast<std::uint16_t>(s.slots[*slot].head().kind_source);
  return table[k < 8 ? k : 11];
}

// Indexed directly by the step's tag with no range check, so the names must stay in tag order, and
// a new step kind needs its name added at the matching place.
std::string_view item_step_name(const battle::item::ItemStep& step) {
  static constexpr std::array<std::string_view, 39> kNames{
      "Affect",       "Skill",         "Se",         "SeNote",      "EffHeal",        "CloseMenuDisp",
      "VoicesOff",    "WarpFlagOff",   "UseItemRemark", "Frames",   "OpenInfo",       "PanelStatus",
      "BgStatus",     "WaitMessage",   "CloseMessage", "CloseMessageInstant", "ClearCmndTarget", "RemoveTrap",
      "BoxEnt",       "SleepAllThread", "WakeAllThread", "StillOn",  "StillOff",       "DisableThEvent",
      "ManualModeAI", "SysMsg",        "ChangeMenu", "WaitMap",     "NoDeath",        "WaitParty",
      "ClearConditionAllEnemy", "Mogglesu", "PlwPause", "WaitRide", "Epitaph",        "BookStart",
      "CloseChat",    "WaitBook",      "Pause",
  };
  return kNames[step.tag()];
}

// The meaning of words a to d changes with the kind. Several kinds depend on state that an earlier
// event in the list left behind, such as leaving_text or book_list, so events must be handled in
// the order listed.
void AreaScene::handle_ui_event(const fieldui::FieldUiEvent& e) {
  world::WorldState& w = *world;
  const auto slot_of = [&](std::int32_t code) { return char_code_slot(w, static_cast<std::uint32_t>(code)); };
  switch (e.kind) {
    case 0:
      // event_stream may hold the gate's stream, which does not set this flag; without the test,
      // this event would cut that one off.
      if (!stream_owns_picture) return;
      stream_owns_picture = 0;
      // The state must be read before the reset destroys the stream, or the world would go on from
      // its own older random state.
      if (event_stream) w.combat.world_random.state = event_stream->random_state();
      event_stream.reset();
      return;
    case 1: start_book_stream(*this, e); return;
    case 2: requests.emplace_back(request::Se{e.a}); return;
    case 3:
      // A negative note is raised to 0 first, because the cast to an unsigned 64-bit number would
      // make it enormous.
      requests.emplace_back(
          request::SeNote{static_cast<std::uint64_t>(std::max(e.a, 0)), static_cast<std::int8_t>(e.b)});
      return;
    case 4: w.start_timed_action(e.a, e.b, e.c, e.d); return;
    // The scene and the world's link each keep a leaving flag, and the two are changed together.
    // Kind 6 takes both back but does not clear leaving_text, so kinds 29 and 61 stay blocked if a
    // leave was already named.
    case 5: leaving = 1, w.link.leaving = 1; return;
    case 6: leaving = 0, w.link.leaving = 0; return;
    // The flag says that an answer is present, since 0 is itself a valid value. pause_block clears
    // the flag when it reads the value, and takes 1 as true, 2 as no answer and the rest as false.
    case 7: ui_pause_flag = 1, ui_pause_value = static_cast<std::uint8_t>(e.a); return;
    case 9: requests.emplace_back(request::VoiceStop{}); return;
    case 10:
      // The options go ahead of the voice because requests are handed over in list order.
      requests.push_back(voice_options_request(w.save_record.save));
      requests.emplace_back(request::Voice{e.a, e.b});
      return;
    case 11: w.link.entered_menu = static_cast<std::uint8_t>(e.a); return;
    case 12: w.set_pending_arrival(CharRef::none()); return;
    case 13: w.set_pending_arrival(ref_of(e.a).value_or(CharRef::none())); return;
    case 14:
      if (w.combat.player_slot) {
        // A code that names nobody does not cancel the action: it starts with target -1.
        const auto s = slot_of(e.a);
        w.start_player_action(s ? static_cast<std::int32_t>(*s) : -1, static_cast<std::int16_t>(e.b));
      }
      return;
    case 16:
      if (const auto s = slot_of(e.a)) w.apply_status_to_player(*s, 13);
      return;
    case 17:
      if (const auto p = w.combat.player_slot; p && *p < w.combat.scene.slot_count())
        w.combat.scene.slots[*p].sp = static_cast<std::int16_t>(e.a);
      return;
    case 18:
      if (const auto s = slot_of(e.a)) w.party_order_request(*s, e.b, {-1, 0, 0});
      return;
    case 20:
      if (const auto s = slot_of(e.a)) (void)w.party_chat_request(*s, static_cast<std::uint16_t>(e.b));
      return;
    case 21:
      if (const auto ref = ref_of(e.a)) w.apply_status_at(*ref, static_cast<std::uint16_t>(e.b), 0);
      return;
    case 22:
      if (field_ui) field_ui->flash();
      return;
    case 24:
      if (events) events->state.answer = event::Answer{e.a, static_cast<std::uint16_t>(e.b)};
      return;
    case 25:
      if (top_byte(e.a) == 1) (void)w.strike_character(member_id(e.a));
      return;
    case 27:
      // Naming the leave also guards it: from here take_requests skips the world's own leave
      // event, and kinds 29 and 61 no longer move the place.
      leaving_text = fmt::format("to the area of words {} {} {}", e.a, e.b, e.c);
      if (events) events->state.phase = -1;
      requests.emplace_back(request::GoToArea{{e.a, e.b, e.c}});
      return;
    case 28: w.set_area_mark(e.a); return;
    case 29:
      if (!leaving_text) w.change_town(e.a, e.b);
      return;
    case 30: ui_frame_word = e.a; return;
    case 31:
      // Word a fills the upper 32 bits and the operation byte stays 0: a = 5 gives 0x500000000.
      if (!w.cast_host_command(std::uint64_t{static_cast<std::uint32_t>(e.a)} << 32)) kAreaLog.warn("the flag race did not start");
      return;
    case 32: (void)w.cast_host_command(1); return;
    case 33: (void)w.cast_host_command(2); return;
    case 34: requests.emplace_back(request::GateMurkSound{e.a}); return;
    case 35: no_drawing = static_cast<std::uint8_t>(e.a); return;
    case 36: {
      const auto s = slot_of(e.a);
      if (!s) return;
      const world::DrainAnswer drained = w.player_drain(static_cast<std::int32_t>(*s), e.b);
      // The count may exceed the results kept, so it is clipped for the trace, while the field UI
      // gets the full count with all 17 words. The loop reads 17 results and the span takes n of
      // them, so results has to hold exactly 17.
      const std::size_t n = std::min<std::uint64_t>(drained.count, drained.results.size());
      std::array<std::int32_t, 17> words{};
      for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int32_t>(drained.results[i]);
      host.push_trace(fmt::format("quell_drain {}: [{}]", e.b, fmt::join(std::span(words).first(n), ", ")));
      if (field_ui) field_ui->set_drain_results(words, static_cast<std::int64_t>(drained.count));
      return;
    }
    case 37:
      // Kinds 37 and 38 differ in this flag and in the number: 37 derives it from the mode and
      // value, 38 takes word a as it is. The end of the movie clears the flag again.
      stream_done_flag = 0;
      start_drain_movie(*this, drain_movie_number(*this, e.a, e.b));
      return;
    case 38:
      stream_done_flag = 1;
      start_drain_movie(*this, e.a);
      return;
    case 40:
      // The list lasts until the next drain movie is started or the running one ends, as both
      // clear it.
      book_list = w.member_models(static_cast<std::uint16_t>(e.a));
      host.push_trace(fmt::format("str_party {:#x}", static_cast<std::uint16_t>(e.a)));
      return;
    case 41: {
      const auto s = slot_of(e.a);
      // A code that names nobody empties the record, so an earlier enemy is not left in its place.
      drain_enemy = s ? w.member_record(*s) : std::nullopt;
      host.push_trace(fmt::format("drain_enemy {:#x} {}", static_cast<std::uint32_t>(e.a), drain_enemy.has_value()));
      return;
    }
    case 42: {
      // The list of what each slot went through is the battle's to show; the menu tells
      // only the kind of erosion and the item lost with it.
      const battle::SideEffect effect = w.drain_side_effect();
      host.push_trace(fmt::format("drain_side_effect {}", effect.effect));
      if (field_ui)
        field_ui->set_drain_side_effect(effect.effect, effect.lost_item,
                                        static_cast<std::uint8_t>(effect.exp.level_lost));
      return;
    }
    case 43: w.player_erosion_tick(); return;
    case 44: w.talk.current = CharRef::none(), w.talk.previous = CharRef::none(); return;
    case 45: w.link.hold = 1; return;
    case 46: w.link.carried_bytes = {1, 1}; return;
    case 47: {
      const auto a = slot_of(e.a);
      if (!a) return;
      // The first character is required, the second optional: when it does not resolve, the order
      // goes out with -1 as its target.
      const auto b = slot_of(e.c);
      w.party_order_request(*a, e.b, {b ? static_cast<std::int32_t>(*b) : -1, e.d, 0});
      return;
    }
    case 48:
      if (slot_of(e.a)) not_ported(*this, "reset_member_state");
      return;
    case 49:
    case 50:
      // Both kinds share the call, and the kind itself is passed along to tell 49 from 50.
      if (const auto s = slot_of(e.a)) w.sync_member_now(static_cast<std::int32_t>(e.kind), *s, e.b);
      return;
    case 51: (void)w.add_party_member(static_cast<std::uint16_t>(e.a)); return;
    case 52: map_display.word = e.a; return;
    // Nothing opens here; status_text shows the number while the field UI has no open menu.
    case 53: unported_menu = static_cast<std::uint16_t>(e.a); return;
    case 54:
      if (e.step) item_step(*this, *e.step);
      return;
    case 55: w.post_player_message(kPartyMessage); return;
    case 56: w.push_host_flag(0); return;
    case 57: w.push_host_flag(1); return;
    case 58: breeder_command(*this, breeder_command_of(e)); return;
    case 60: requests.emplace_back(request::ChangeMode{e.a, e.b}); return;
    case 61:
      if (!leaving_text) (void)w.go_to_field();
      return;
    case 63:
      if (top_byte(e.a) == 1) w.redress_member(member_id(e.a), e.b);
      return;
    // Negated with wrapping: the lowest word stays itself rather than overflowing.
    case 64: w.remove_party_member(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(e.a))); return;
    case 65: requests.emplace_back(request::DisplayOffset{e.a, e.b}); return;
    case 66: requests.emplace_back(request::Volumes{e.a, e.c, e.b, e.d}); return;
    case 67:
      // Only the low byte decides, so 0x100 counts as off.
      if (static_cast<std::uint8_t>(e.a) != 0) requests.emplace_back(request::Actuate{true, 160, 200});
      return;
    case 68: {
      struct Words {
        std::uint32_t swap, type;
        std::uint8_t flag;
      };
      // Settings 1 to 3 have fixed words. Another value becomes the controller type itself, with
      // swap and flag both 1: 0 gives swap 1, type 0, flag 1.
      const Words c = e.a == 1   ? Words{1, 1, 0}
                      : e.a == 2 ? Words{0, 2, 1}
                      : e.a == 3 ? Words{0, 3, 0}
                                 : Words{1, static_cast<std::uint32_t>(e.a), 1};
      w.link.events.button_swap = c.swap, w.link.controller_type = c.type, w.link.controller_flag = c.flag;
      w.link.controller_extra = 0;
      return;
    }
    default: return;  // 8, 15, 19, 23, 26, 39, 59, 62 and past 68
  }
}

}  // namespace tovel
