/*
 * Turns one numbered menu code into the typed request the session understands, or into nothing
 * when the code has none. DesktopScene::take_requests() passes it codes up to 13 except 6, for
 * which it starts a stream itself.
 */
#include <fmt/format.h>

#include "tovel/game/desktop_scene.h"

namespace tovel {

std::optional<ModeRequest> desktop_request_to_mode(const desktop::MenuCode& r) {
  const auto a = static_cast<std::int32_t>(r.a);
  // The b word packs two 32-bit values: 0x0000000200000005 gives b_low 5 and b_high 2.
  const auto b_low = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.b & 0xFFFFFFFFu));
  const auto b_high = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.b >> 32));
  switch (r.code) {
    case 0: return request::Se{a};
    case 1: return request::DesktopBgm{r.b};
    case 2: return request::SoundFadeOut{};
    case 3: return request::ChangeMode{a, b_low};
    case 5: return request::Bgm{r.b};
    case 6: return request::Movie{a};
    case 7: return request::DisplayOffset{a, b_low};
    case 8: return request::Volumes{a, b_high, b_low, static_cast<std::int32_t>(r.c)};
    case 9:
      if (r.flag == 0) return std::nullopt;
      return request::Actuate{true, 160, 200};
    case 11: return request::VoiceStop{};
    case 12:
      // Tested before the cast, which would turn -1 into a huge stream number.
      if (a < 0) return std::nullopt;
      return request::BgmStream{static_cast<std::uint64_t>(a)};
    case 13: return request::BgmStreamStop{};
    default: return std::nullopt;  // 4, 10 and above 13
  }
}

}  // namespace tovel
