#pragma once
// The words the status, equipment and party-window menus keep between frames: the member
// the equipment menu dresses with its list mode, whether a help text is due, and the
// party window's call candidate with the face it shows.
#include <cstdint>

namespace tovel::fieldui {

struct StatusMenuWords {
  std::int16_t member = 0;     // the equipment menu's member, clamped to 0-17 when used
  std::int16_t mode = 0;       // the equipment menu: 0 the page line, 1 the list, 2 the cells
  bool help_due = false;       // a status page's help is rebuilt this frame
  std::int16_t candidate = 0;  // the member the party window shows
  std::int32_t candidate_face = 0;
  bool operator==(const StatusMenuWords&) const = default;
};

}  // namespace tovel::fieldui
