#pragma once
// What world combat reported during the world's step, turned into what a player hears,
// sees and feels. The area takes the frame's list after the step and walks it four
// times: sounds, voices, skill words and the members' lines; then the screen's writes;
// then the marks and the pad's rumble; then the markers. Each notice is one record of
// world combat's event list; its tag is the notice's kind, its value the sub-kind.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tovel/audio/payloads.h"
#include "tovel/audio/seword.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/game/mode_request.h"

namespace tovel::world {
struct CombatEvent;
}

namespace tovel {

struct AreaScene;

// The four sound look-ups the notices read, by the world's volume byte; each answers
// nothing or a sound row with its key.
struct NoticeSounds {
  // (volume, voice kind, character id, the member's voice word)
  std::function<std::optional<audio::SeChoice>(std::uint8_t, std::uint32_t, std::int32_t, std::uint32_t)>
      member_voice;
  // (volume, two values): a hit's sound, and a battle note's.
  std::function<std::optional<audio::SeChoice>(std::uint8_t, std::uint32_t, std::int32_t)> battle, note;
  // (volume, a kind and two values)
  std::function<std::optional<audio::SeChoice>(std::uint8_t, std::uint32_t, std::int32_t, std::uint32_t)> variant;

  // The volume's `setbl` group; a volume whose disc has none answers nothing.
  static NoticeSounds tables();
};

// The notices' kinds, as world combat tags them.
namespace notice {
inline constexpr std::uint8_t kEar = 0, kPlayerNote = 1, kMemberNote = 2, kEntry = 3, kCommand = 4, kLine = 7,
                              kActionExtra = 14, kModeByte = 15, kSkillWords = 19, kBattleNote = 6, kBossCommand = 20,
                              kTypedNote = 21, kFlagged = 22;
// A posted command's kinds: the note it carries, a hit's sound from the battle table and
// a cue where it happened.
inline constexpr std::uint16_t kCommandNote = 0, kCommandSound = 11, kCommandCue = 18;
// A flagged notice's flag bytes: a note-table sound where the companion stands, a line
// the ride says (at most 81 bytes).
inline constexpr std::uint8_t kFlaggedSound = 4, kFlaggedLine = 8;
inline constexpr std::size_t kFlaggedLineBytes = 81;
// A typed note's variants that post a line (the first from UTF-8 text) and, under
// variant 9, the sub-code that clears the field UI's slot words.
inline constexpr std::uint32_t kVariantTextLine = 2, kVariantLine = 10, kVariantVoices = 9, kClearSlotWords = 8;
// The kind bytes of the character codes the lines name: a party member, the ride and a
// townsperson.
inline constexpr std::uint32_t kCodeMember = 1, kCodeRide = 3, kCodeNpc = 5;
constexpr std::uint32_t char_code(std::uint32_t kind, std::uint32_t id) { return kind << 24 | (id & 0xFFFFFFu); }
// What an entry routine reported, by its kind: a cue played where it happened (an
// object's drop, a magic circle's ring), a plain sound, a cue with its note, a voice
// heard outside a battle and a flash.
inline constexpr std::uint8_t kEntryCue = 3, kEntrySound = 18, kEntryNoteCue = 19, kEntryVoice = 20,
                              kEntryFlash = 41;
// The event that speaks an entry's voice.
inline constexpr std::int32_t kEntryVoiceEvent = -100;
// The sub-kinds of the player's and the members' notes.
inline constexpr std::uint32_t kPlayerVoice = 43, kPlayerRumble = 54, kMemberVoice = 49;
// The sound an action's flagged extra list plays where its actor stands, and the one a
// battle note's flag bit plays.
inline constexpr std::int32_t kExtraSound = 75, kFlagBitSound = 167;
}  // namespace notice

// A slot's position in the battle scene; (0, 0, 0, 1.0) for a slot past the list.
ps2f::Vec4 slot_position(const AreaScene& scene, std::uint64_t slot);
// The rumble table's entry for a value: by its number of decimal digits, below 10 entry
// 0, below 100 entry 1, else entry 2.
std::size_t rumble_entry(std::int32_t value);

// The four passes, in the frame's order; the sound pass starts from the scene's ear and
// changes it only for the notices after a kind-0 notice in that pass.
void notice_sound_pass(AreaScene& scene, std::span<const world::CombatEvent> notices, const NoticeSounds& sounds);
void notice_screen_pass(AreaScene& scene, std::span<const world::CombatEvent> notices);
void notice_mark_pass(AreaScene& scene, std::span<const world::CombatEvent> notices);
void notice_marker_pass(AreaScene& scene, std::span<const world::CombatEvent> notices);

}  // namespace tovel
