// The debug names of the title's requests, as the session's log shows them.
#include "tovel/demo/request.h"

#include <array>

namespace tovel::demo {

std::string_view debug_name(const DemoRequest& request) {
  static constexpr std::array<std::string_view, std::variant_size_v<DemoRequest>> kNames{
      "Se",          "SqPlay",  "SqStop",   "SqFade",   "MainVolume", "Movie", "Stream",
      "MenuDisplay", "NewGame", "LoadGame", "ConvGame", "ChangeMode", "Menu"};
  return kNames[request.index()];
}

}  // namespace tovel::demo
