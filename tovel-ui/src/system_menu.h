#pragma once
// The window system's window menu for a client-drawn frame, where the window system
// offers one to clients (X11 window managers that read _GTK_SHOW_WINDOW_MENU).
#include "tovel/ui/geometry.h"

struct SDL_Window;

namespace tovel::ui {

// True when the request went out.
bool show_system_menu(SDL_Window* window, Point at);

}  // namespace tovel::ui
