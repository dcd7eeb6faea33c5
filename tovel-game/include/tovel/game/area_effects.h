#pragma once
// What the area's effects leave behind each frame, heard and seen: the effect music
// records after the world's step, then the effect sounds and the screen fades. The
// effect host keeps them in the order the effects raised them; the area takes each list
// whole, so nothing is heard twice.
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/audio/payloads.h"
#include "tovel/game/mode_request.h"

namespace tovel::world {
struct EffectResult;
struct LoopSound;
}
namespace tovel::fx {
struct EffectSound;
}
namespace tovel::fieldui {
struct FieldUiState;
}

namespace tovel {

struct AreaScene;

// The effect sounds as requests, in order: a positional one with its place, note and the
// ear; one with a note as that note; the rest plain. A negative sound id gives nothing.
std::vector<ModeRequest> effect_sound_requests(std::span<const fx::EffectSound> sounds, const Listener& ear);

// Effect music (step 16): the records in order up to the first of kind -1. Kind 0 makes
// the third ear the one heard, placed where the record says; 1 starts a music stream (a
// negative track starts nothing); 2 stops it.
void effect_music_pass(AreaScene& scene, std::span<const world::EffectResult> music);
// Step 16 over what the world's effect hooks hand back.
void effect_music_pass(AreaScene& scene);
// The effects' pulses in order on the field UI's pulse record: 1 or more starts the
// pulse for that many frames, 0 stops it, a negative value does nothing.
void effect_pulses(fieldui::FieldUiState& ui, std::span<const std::int32_t> pulses);
// Step 20: the effect host's sounds, then its fades on the first free layer of the near
// fade (none free: the fade is lost), then the world's loop sounds; the requests are
// appended in one piece.
void effect_list_pass(AreaScene& scene);
// The world's loop sounds up to the first of kind -1, heard with the ear; a kind-6
// record's fade goes on the first free near-fade layer (none free: lost).
std::vector<ModeRequest> loop_sound_requests(AreaScene& scene, std::span<const world::LoopSound> sounds,
                                             const Listener& ear);

// Step 18: the world's new member command queues join the scene's, and each queue that
// does not rest plays its commands up to its next wait or its end. Queues that neither
// hold commands nor rest are dropped.
void member_command_pass(AreaScene& scene);

// Step 21: in an area whose object set names "DMY_merchant6", the audio engine hears where
// the ear, the player and the merchant stand, and which town's sound the area has.
void merchant_sound_pass(AreaScene& scene);

}  // namespace tovel
