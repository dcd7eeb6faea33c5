/*
 * Asks an X11 window manager to open its window menu by sending a client message to the root
 * window; other video back-ends get false.
 */
#include "system_menu.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace tovel::ui {

bool show_system_menu(SDL_Window* window, Point at) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* dpy = info.info.x11.display;
  // True means look up only: None comes back when no client has registered the name.
  Atom menu = XInternAtom(dpy, "_GTK_SHOW_WINDOW_MENU", True);
  if (menu == None) return false;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = info.info.x11.window;
  ev.xclient.message_type = menu;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 0;  // the core pointer
  // Root coordinates: the window's position plus the point inside it.
  ev.xclient.data.l[1] = wx + static_cast<long>(at.x);
  ev.xclient.data.l[2] = wy + static_cast<long>(at.y);
  // The window manager must be able to grab the pointer for its menu.
  XUngrabPointer(dpy, CurrentTime);
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(dpy);
  return true;
}

}  // namespace tovel::ui
