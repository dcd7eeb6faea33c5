#pragma once
// The launcher's one palette of 24-bit colours.
#include "tovel/ui/geometry.h"

namespace tovel::ui::palette {

inline constexpr Color kWindow = Color::rgb(0x101B2B);
inline constexpr Color kSidebar = Color::rgb(0x0B1421);  // sidebar and title bar
inline constexpr Color kCard = Color::rgb(0x16253A);
inline constexpr Color kLine = Color::rgb(0x263852);     // lines, card borders, dividers
inline constexpr Color kDim = Color::rgb(0x1F2D42);      // dim fill of controls and chips
inline constexpr Color kQuietBorder = Color::rgb(0x5A7496);
inline constexpr Color kText = Color::rgb(0xE6EDF5);
inline constexpr Color kTextDim = Color::rgb(0x93A4BA);
inline constexpr Color kAccent = Color::rgb(0x2F7BE6);
inline constexpr Color kAccentHover = Color::rgb(0x4089EE);  // also link text
inline constexpr Color kSubtleHover = Color::rgb(0x1E304A);
inline constexpr Color kFocus = Color::rgb(0xFFE07A);        // keyboard and pad focus border
inline constexpr Color kDone = Color::rgb(0x3FB97A);
inline constexpr Color kWarning = Color::rgb(0xE09A36);
inline constexpr Color kFailure = Color::rgb(0xD85158);      // also the close button's hover
inline constexpr Color kBackdrop = Color::rgba(0x050A12D0);
inline constexpr Color kVolume[4] = {Color::rgb(0x3CC8DC), Color::rgb(0xA88AF5), Color::rgb(0xE8A848),
                                     Color::rgb(0xE06478)};

}  // namespace tovel::ui::palette
