#pragma once
// What the title asks of the world outside it: sounds, movies, the attract stream, the
// start of a game, a change of scene and the system menu's own requests. Everything of
// the title appends to one list in the order things happen; the session empties the list
// after every tick and carries each request out.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/desktop/message.h"

namespace tovel::demo {

namespace request {
struct Se {
  std::uint32_t sound = 0;
  bool operator==(const Se&) const = default;
};
struct SqPlay {
  std::uint32_t seq = 0;
  bool operator==(const SqPlay&) const = default;
};
struct SqStop {
  std::uint32_t seq = 0;
  bool operator==(const SqStop&) const = default;
};
struct SqFade {
  std::uint32_t seq = 0;
  std::int16_t volume = 0;
  std::uint32_t time = 0;
  std::uint8_t mode = 0;
  bool operator==(const SqFade&) const = default;
};
// The session widens the volume with its sign: -1 reaches the audio engine as -1.
struct MainVolume {
  std::int16_t volume = 0;
  std::int32_t widened() const { return volume; }
  bool operator==(const MainVolume&) const = default;
};
struct Movie {
  std::string_view path;  // a text of the program's own, never freed
  bool audio = false;
  bool operator==(const Movie&) const = default;
};
struct Stream {
  std::uint32_t num = 0, frames = 0;
  bool operator==(const Stream&) const = default;
};
struct MenuDisplay {
  bool shown = false;
  bool operator==(const MenuDisplay&) const = default;
};
struct NewGame {
  bool parody = false;
  bool operator==(const NewGame&) const = default;
};
struct LoadGame {
  bool operator==(const LoadGame&) const = default;
};
struct ConvGame {
  bool operator==(const ConvGame&) const = default;
};
struct ChangeMode {
  std::uint32_t num = 0, sf = 0;
  bool operator==(const ChangeMode&) const = default;
};
// One request of the system menu, as the menu made it.
struct Menu {
  desktop::MenuCode code;
  bool operator==(const Menu&) const = default;
};
}  // namespace request

// The variant's index is the request's tag (0 Se ... 12 Menu).
using DemoRequest = std::variant<request::Se, request::SqPlay, request::SqStop, request::SqFade, request::MainVolume,
                                 request::Movie, request::Stream, request::MenuDisplay, request::NewGame,
                                 request::LoadGame, request::ConvGame, request::ChangeMode, request::Menu>;
using DemoRequests = std::vector<DemoRequest>;

// The tag's debug name: "Se", "SqPlay", ... "Menu".
std::string_view debug_name(const DemoRequest& request);
// The request as the session's log prints it ("title asks: {}"): the name, with one value
// in parentheses ("Se(4)") or the fields in braces ("ChangeMode { num: 3, sf: 7 }"); a
// menu request shows the menu's record it carries.
std::string debug_text(const DemoRequest& request);

}  // namespace tovel::demo
