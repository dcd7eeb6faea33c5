#pragma once
// The file chooser of the desktop portal, asked over the session bus.
#include "tovel/launcher/desktop.h"

namespace tovel {

// The portal's answer (paths, or none when the player cancelled); an error when the
// portal is not there or did not answer, so that another dialog can be tried.
std::expected<std::optional<std::vector<std::filesystem::path>>, std::string> portal_dialog(ChooserKind kind);

}  // namespace tovel
