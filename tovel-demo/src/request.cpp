// The debug names and texts of the title's requests, as the session's log shows them.
#include "tovel/demo/request.h"

#include <array>

#include <fmt/format.h>

namespace tovel::demo {
namespace {

// One visitor per kind; the menu's small integers print as numbers, not characters.
struct Text {
  // The number goes in bare parentheses when a request prints one value, as in Se(2); several
  // values are printed with their field names.
  std::string operator()(const request::Se& r) const { return fmt::format("Se({})", r.sound); }
  std::string operator()(const request::SqPlay& r) const { return fmt::format("SqPlay({})", r.seq); }
  std::string operator()(const request::SqStop& r) const { return fmt::format("SqStop({})", r.seq); }
  std::string operator()(const request::SqFade& r) const {
    // Doubled braces print as single ones, so the text reads SqFade { seq: 1, volume: 0, time: 30,
    // mode: 0 } for those values.
    return fmt::format("SqFade {{ seq: {}, volume: {}, time: {}, mode: {} }}", r.seq, r.volume, r.time,
                       unsigned{r.mode});
  }
  std::string operator()(const request::MainVolume& r) const { return fmt::format("MainVolume({})", r.volume); }
  std::string operator()(const request::Movie& r) const {
    // The {:?} form puts the path in quotes and escapes special characters, so an empty path still
    // shows as "".
    return fmt::format("Movie {{ path: {:?}, audio: {} }}", r.path, r.audio);
  }
  std::string operator()(const request::Stream& r) const {
    return fmt::format("Stream {{ num: {}, frames: {} }}", r.num, r.frames);
  }
  std::string operator()(const request::MenuDisplay& r) const { return fmt::format("MenuDisplay({})", r.shown); }
  std::string operator()(const request::NewGame& r) const { return fmt::format("NewGame {{ parody: {} }}", r.parody); }
  std::string operator()(const request::LoadGame&) const { return "LoadGame"; }
  std::string operator()(const request::ConvGame&) const { return "ConvGame"; }
  std::string operator()(const request::ChangeMode& r) const {
    return fmt::format("ChangeMode {{ num: {}, sf: {} }}", r.num, r.sf);
  }
  std::string operator()(const request::Menu& r) const {
    const desktop::MenuCode& m = r.code;
    return fmt::format("Menu(MenuCode {{ code: {}, flag: {}, a: {}, b: {}, c: {} }})", unsigned{m.code},
                       unsigned{m.flag}, m.a, m.b, m.c);
  }
};

}  // namespace

// The names stand in the order of the variant's alternatives, as index() picks them: index 3 is
// SqFade. A kind added to the variant without a name here still compiles and gives an empty name;
// one inserted in the middle shifts the names after it.
std::string_view debug_name(const DemoRequest& request) {
  static constexpr std::array<std::string_view, std::variant_size_v<DemoRequest>> kNames{
      "Se",          "SqPlay",  "SqStop",   "SqFade",   "MainVolume", "Movie", "Stream",
      "MenuDisplay", "NewGame", "LoadGame", "ConvGame", "ChangeMode", "Menu"};
  return kNames[request.index()];
}

// A new kind needs its own overload in Text, or this visit does not compile.
std::string debug_text(const DemoRequest& request) { return std::visit(Text{}, request); }

}  // namespace tovel::demo
