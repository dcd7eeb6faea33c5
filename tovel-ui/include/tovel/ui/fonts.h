#pragma once
// The two faces the launcher's text is set in, carried inside the program as read-only
// bytes (Fira Sans Regular, then SemiBold).
#include <cstdint>
#include <span>

namespace tovel::ui {

std::span<const std::uint8_t> font_regular();
std::span<const std::uint8_t> font_semibold();

}  // namespace tovel::ui
