#pragma once
// Short makers of the launcher's actions, for the tests' tables of expected actions.
#include <cstdint>

#include "tovel/data/volume.h"
#include "tovel/launcher/actions.h"

namespace tovel::test {

inline LauncherAction plain(LauncherAction::Tag t) { return LauncherAction::plain(t); }
inline LauncherAction vol(std::uint8_t v) { return LauncherAction::volume(Volume::from_index(v)); }

}  // namespace tovel::test
