#pragma once
// The volume's `voice` group as the driver's voice tables: the same archives, event
// sections, field voices, food call and skill words, with the clips as offset and size.
//
//   auto voice = store::instance().group_checked<Voice>(volume, store::Group::Voice, &Voice::read);
//   auto driver = SoundDriver::create(std::move(banks), voice ? voice_tables_of(**voice) : nullptr);
#include <memory>

#include "tovel/audio/driver_state.h"
#include "tovel/data/voice_tables.h"

namespace tovel::audio {

std::shared_ptr<const VoiceTables> voice_tables_of(const Voice& group);

}  // namespace tovel::audio
