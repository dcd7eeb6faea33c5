/*
 * Folds menu codes into one permission value; the last permission code whose flag isn't 2 wins.
 */
#include "tovel/desktop/desktop.h"

namespace tovel::desktop {

std::uint8_t menu_permission_after(std::span<const MenuCode> codes, std::uint8_t current) {
  for (const MenuCode& c : codes)
    if (c.code == kCodeMenuPermission && c.flag != 2) current = c.flag;
  return current;
}

}  // namespace tovel::desktop
