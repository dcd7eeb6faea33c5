/*
 * Runs one SDL window with an OpenGL 3.3 context, feeding its events to an element host and
 * drawing the host's tree through the renderer. Each step() runs due executor work, waits for
 * events, hands them to handle() and draws at most one frame. Handlers do not draw; they set the
 * dirty flag, which draw() clears. SDL, GL and ImGui objects belong to Impl, whose destructor
 * releases them in dependency order, also after an open() that failed halfway. GL calls need this
 * window's context to be current, which draw() arranges.
 */
#include "tovel/ui/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "tovel/data/log.h"
#include "tovel/ui/frame.h"
#include "renderer.h"
#include "system_menu.h"

namespace tovel::ui {
namespace {

const tovel::log::Target kLog{"tovel_ui::window"};

// SDL's key names made the launcher's: lower case, with its names for the keys it binds.
std::string key_name(SDL_Keycode key) {
  // The keypad's Enter shares a name with the main one, so bindings need not tell them apart.
  switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return "enter";
    case SDLK_SPACE: return "space";
    case SDLK_ESCAPE: return "escape";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_PAGEUP: return "pageup";
    case SDLK_PAGEDOWN: return "pagedown";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_TAB: return "tab";
    case SDLK_DELETE: return "delete";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    default: break;
  }
  // Other keys take SDL's own name in lower case, so "F5" becomes "f5". The unsigned char
  // parameter matters: tolower is undefined for negative values.
  std::string name = SDL_GetKeyName(key);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name;
}

SDL_SystemCursor system_cursor(Cursor c) {
  switch (c) {
    case Cursor::Default: return SDL_SYSTEM_CURSOR_ARROW;
    case Cursor::Pointer: return SDL_SYSTEM_CURSOR_HAND;
    case Cursor::Text: return SDL_SYSTEM_CURSOR_IBEAM;
    case Cursor::ResizeUpDown: return SDL_SYSTEM_CURSOR_SIZENS;
    case Cursor::ResizeLeftRight: return SDL_SYSTEM_CURSOR_SIZEWE;
    case Cursor::ResizeUpLeftDownRight: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case Cursor::ResizeUpRightDownLeft: return SDL_SYSTEM_CURSOR_SIZENESW;
    case Cursor::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
  }
  // Reached only by a value outside the enumeration.
  return SDL_SYSTEM_CURSOR_ARROW;
}

SDL_HitTestResult edge_hit(ResizeEdge e) {
  switch (e) {
    case ResizeEdge::Top: return SDL_HITTEST_RESIZE_TOP;
    case ResizeEdge::TopRight: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case ResizeEdge::Right: return SDL_HITTEST_RESIZE_RIGHT;
    case ResizeEdge::BottomRight: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case ResizeEdge::Bottom: return SDL_HITTEST_RESIZE_BOTTOM;
    case ResizeEdge::BottomLeft: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case ResizeEdge::Left: return SDL_HITTEST_RESIZE_LEFT;
    case ResizeEdge::TopLeft: return SDL_HITTEST_RESIZE_TOPLEFT;
  }
  return SDL_HITTEST_NORMAL;
}

// Buttons other than right and middle are reported as left.
MouseButton mouse_button(Uint8 b) {
  return b == SDL_BUTTON_RIGHT ? MouseButton::Right : b == SDL_BUTTON_MIDDLE ? MouseButton::Middle : MouseButton::Left;
}

// The type is registered on the first call and reused afterwards; registering on each call would
// use up SDL's limited range of user events.
Uint32 wake_event_type() {
  static Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// One note per process, however many windows ask for the menu.
std::once_flag g_menu_note;

}  // namespace

// The window's whole state. The two _up flags and the null handles record how far open() got, so
// the destructor undoes just that much.
struct Window::Impl {
  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool video_up = false;
  bool gl_backend_up = false;
  FontBook fonts;
  std::unique_ptr<Renderer> renderer;
  ElementHost host;
  Executor executor;
  RenderFn render;
  EdgeTest edge_test;
  std::function<void(Window&)> close_handler;
  // Starts true so that the first step draws without waiting for an event.
  bool dirty = true;
  bool removed = false;
  std::optional<std::chrono::steady_clock::time_point> first_swap;
  // Filled by step() only when the keep_frames option is set.
  std::optional<Image> last_frame;
  // Made on first use. An entry can be null when SDL could not create that shape.
  std::map<Cursor, SDL_Cursor*> cursors;
  Cursor current_cursor = Cursor::Default;
  std::vector<SDL_GameController*> pads;
  // Paths gathered between the begin and complete events of one drop, so that they are delivered
  // together.
  std::vector<std::string> dropping;
  // The cache does not keep a picture alive. The weak pointer also shows when an address used as a
  // key has been freed and may now belong to another picture.
  struct Texture {
    std::weak_ptr<const Image> image;
    GLuint id = 0;
  };
  std::map<const Image*, Texture> textures;
  // SDL ticks of the last press on a drag area; 0 means there is none to pair with.
  Uint32 last_drag_press = 0;
  Point last_drag_point;

  // GL objects go first, while the context still exists; the window and the video subsystem go
  // last.
  ~Impl() {
    for (auto& [_, t] : textures) glDeleteTextures(1, &t.id);
    if (gl_backend_up) {
      // The back-end keeps its data in the current ImGui context, so the right one must be
      // selected before shutdown.
      ImGui::SetCurrentContext(renderer->context());
      ImGui_ImplOpenGL3_Shutdown();
    }
    // The renderer's ImGui context uses the atlas owned by fonts, so it must be gone before that
    // member is destroyed.
    renderer.reset();
    for (auto* p : pads) SDL_GameControllerClose(p);
    for (auto& [_, c] : cursors) SDL_FreeCursor(c);
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO | (options.gamepads ? SDL_INIT_GAMECONTROLLER : 0));
  }

  // Returns the cached texture of a picture, uploading it on first use, or 0 when the picture
  // cannot be drawn. The buffer must hold four bytes per pixel: 2 by 3 pixels need 24. Sizes are
  // widened before multiplying so that the product does not overflow an int.
  std::uint64_t texture_of(const std::shared_ptr<const Image>& img) {
    if (!img || img->width <= 0 || img->height <= 0 ||
        img->rgba.size() < std::size_t(img->width) * std::size_t(img->height) * 4)
      return 0;
    auto it = textures.find(img.get());
    if (it != textures.end() && !it->second.image.expired()) return it->second.id;
    // An expired entry under this address belonged to an earlier picture, so its texture must not
    // be reused.
    if (it != textures.end()) {
      glDeleteTextures(1, &it->second.id);
      textures.erase(it);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // GL's default minifying filter expects mipmaps; with only level 0 uploaded the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows lie tightly packed. A row length left over from another upload would skew the picture.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    textures[img.get()] = {img, id};
    return id;
  }

  void drop_stale_textures() {
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.image.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The drawn frame's pixels (RGBA, top row first), before it is swapped.
  std::expected<Image, std::string> read_back() {
    // Must run between drawing and swapping, since the back buffer's contents are undefined after
    // a swap.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    Image img{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    std::vector<std::uint8_t> raw(img.rgba.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (GLenum err = glGetError(); err != GL_NO_ERROR)
      return std::unexpected("the window's pixels could not be read (GL error " + std::to_string(err) + ")");
    // GL returns the bottom row first. With three rows, output row 0 comes from raw row 2.
    for (int y = 0; y < h; ++y)
      std::memcpy(&img.rgba[std::size_t(y) * w * 4], &raw[std::size_t(h - 1 - y) * w * 4], std::size_t(w) * 4);
    return img;
  }

  // Frames from step() and capture() both pass through here, so first_swap marks the first one
  // presented by either.
  void swap() {
    SDL_GL_SwapWindow(window);
    if (!first_swap) first_swap = std::chrono::steady_clock::now();
  }

  void set_cursor(Cursor c) {
    if (c == current_cursor) return;
    current_cursor = c;
    auto it = cursors.find(c);
    // A failed creation is stored as null, so it is not tried again and the pointer keeps its
    // previous shape.
    if (it == cursors.end()) it = cursors.emplace(c, SDL_CreateSystemCursor(system_cursor(c))).first;
    if (it->second) SDL_SetCursor(it->second);
  }
};

// Every early return destroys what has been built so far through the owning pointer, so no failure
// path needs its own cleanup.
std::expected<std::unique_ptr<Window>, std::string> Window::open(const WindowOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  if (!options.video_driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.video_driver.c_str());
  // The launcher is a desktop window: it must not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // With "0" SDL turns SIGINT and SIGTERM into SDL_QUIT, which handle() passes to close().
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, options.close_on_signals ? "0" : "1");
  // SDL reads the window class when its video starts, from these variables alone.
  if (!options.app_id.empty()) {
    ::setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.app_id.c_str(), 0);
  }
  Uint32 systems = SDL_INIT_VIDEO | (options.gamepads ? SDL_INIT_GAMECONTROLLER : 0);
  if (SDL_InitSubSystem(systems) != 0) {
    // Copied at once, because later SDL calls may replace the message.
    std::string err = SDL_GetError();
    if (!options.video_driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
    return std::unexpected("the window system could not be opened (" + err + ")");
  }
  impl->video_up = true;
  // The attributes must be set before the window is created, as SDL picks its pixel format from
  // them. Drawing is flat and needs neither depth nor stencil.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (options.client_decorations) flags |= SDL_WINDOW_BORDERLESS;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
  if (!impl->window) return std::unexpected(std::string("the window could not be created (") + SDL_GetError() + ")");
  SDL_SetWindowMinimumSize(impl->window, options.min_width, options.min_height);
  impl->gl = SDL_GL_CreateContext(impl->window);
  if (!impl->gl) return std::unexpected(std::string("no OpenGL 3.3 context for the window (") + SDL_GetError() + ")");
  SDL_GL_MakeCurrent(impl->window, impl->gl);
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  // Impl stays at the same heap address when its pointer moves, so the reference m and the
  // callbacks below remain valid after the return.
  auto w = std::unique_ptr<Window>(new Window(std::move(impl)));
  Impl& m = *w->impl_;
  // The host gets the Window's own address, which is why this waits until the object exists.
  m.host = ElementHost(w.get());
  m.renderer = std::make_unique<Renderer>(m.fonts);
  m.renderer->set_texture_lookup([&m](const std::shared_ptr<const Image>& img) { return m.texture_of(img); });
  ImGui::SetCurrentContext(m.renderer->context());
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return std::unexpected(std::string("the OpenGL renderer could not start"));
  m.gl_backend_up = true;

  // The pushed event has no handling of its own. It only ends the wait in step(), which then runs
  // the executor again.
  m.executor.set_waker([] {
    SDL_Event ev{};
    ev.type = wake_event_type();
    SDL_PushEvent(&ev);
  });
  // A borderless window has no system frame, so this callback tells the window system which points
  // resize or move it.
  if (options.client_decorations) {
    SDL_SetWindowHitTest(
        m.window,
        [](SDL_Window*, const SDL_Point* p, void* data) -> SDL_HitTestResult {
          auto* self = static_cast<Window*>(data);
          Impl& im = *self->impl_;
          Point pt{float(p->x), float(p->y)};
          // Edges are tested before the drag area, so the rim of a title bar resizes instead of
          // moving. A maximized or fullscreen window has no resize edges.
          if (im.edge_test && !self->is_maximized() && !self->is_fullscreen())
            if (auto e = im.edge_test(pt, self->size())) return edge_hit(*e);
          // Only drag areas are claimed. Other points stay normal, so their clicks reach the
          // element tree.
          return im.host.control_at(pt) == WindowControl::Drag ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
        },
        w.get());
  }
  kLog.debug("window open on {}", SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
  return w;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

FontBook& Window::fonts() { return impl_->fonts; }
Executor& Window::executor() { return impl_->executor; }
ElementHost& Window::host() { return impl_->host; }
float Window::rem() const { return impl_->options.rem; }
void Window::set_render(RenderFn render) { impl_->render = std::move(render); impl_->dirty = true; }
void Window::set_edge_test(EdgeTest test) { impl_->edge_test = std::move(test); }
void Window::set_close_handler(std::function<void(Window&)> handler) { impl_->close_handler = std::move(handler); }
// Only marks the window; the frame is drawn by the next step().
void Window::request_redraw() { impl_->dirty = true; }
// Ends run() without asking the close handler.
void Window::remove() { impl_->removed = true; }
bool Window::removed() const { return impl_->removed; }
std::optional<std::chrono::steady_clock::time_point> Window::first_swap() const { return impl_->first_swap; }
const std::optional<Image>& Window::last_frame() const { return impl_->last_frame; }
std::string Window::video_driver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

// In window coordinates, like the mouse events; draw() lays out with the drawable size instead.
Size Window::size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  return {float(w), float(h)};
}
bool Window::is_maximized() const { return SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MAXIMIZED; }
// SDL's desktop fullscreen flag includes this bit, so the mode set by open() is recognised too.
bool Window::is_fullscreen() const { return SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN; }
bool Window::is_active() const { return SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS; }
bool Window::client_decorated() const { return impl_->options.client_decorations; }
void Window::minimize() { SDL_MinimizeWindow(impl_->window); }
void Window::toggle_maximize() {
  if (is_maximized()) SDL_RestoreWindow(impl_->window); else SDL_MaximizeWindow(impl_->window);
  impl_->dirty = true;
}
void Window::titlebar_double_click() { toggle_maximize(); }
// A close handler takes over the decision: the window then stays until something calls remove().
void Window::close() {
  if (impl_->close_handler) impl_->close_handler(*this); else impl_->removed = true;
}

void Window::show_window_menu(Point at) {
  if (show_system_menu(impl_->window, at)) return;
  std::call_once(g_menu_note, [this] {
    kLog.info("the window menu is not available on {}", video_driver());
  });
}

std::optional<std::string> Window::clipboard_text() const {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  if (!t) return std::nullopt;
  // SDL allocated the text, so it is copied and then released with SDL_free.
  std::string s = t;
  SDL_free(t);
  return s;
}

void Window::set_clipboard_text(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) kLog.warn("the clipboard could not be written: {}", SDL_GetError());
}

// Builds, lays out and paints one frame into the back buffer. Swapping is left to the caller, so
// that the pixels can be read first.
void Window::draw() {
  Impl& m = *impl_;
  SDL_GL_MakeCurrent(m.window, m.gl);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m.window, &w, &h);
  // Without a render function the tree is an empty element and the window shows the black clear
  // colour.
  Element root = m.render ? m.render(*this) : div();
  m.host.render(std::move(root), {float(w), float(h)}, m.options.rem, &m.fonts);
  // Cleared after the tree is built, so a redraw requested by the render function itself counts as
  // served by this frame.
  m.dirty = false;
  std::optional<ResizeEdge> edge;
  if (m.edge_test && m.host.pointer() && !is_maximized() && !is_fullscreen())
    edge = m.edge_test(*m.host.pointer(), size());
  // A resize edge under the pointer overrides the cursor the elements ask for.
  m.set_cursor(edge ? frame::resize_cursor(*edge) : m.host.cursor());

  ImGui::SetCurrentContext(m.renderer->context());
  // Fonts are baked before the frame starts, because the atlas must not change while a frame is
  // being built.
  m.renderer->prepare_fonts(m.host.layout());
  bool fresh = m.renderer->take_atlas_change();
  ImGui_ImplOpenGL3_NewFrame();  // makes the device objects, with the font texture, once
  // The texture on the GPU still holds the old atlas, and glyph coordinates now refer to the new
  // one.
  if (fresh) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  m.renderer->paint(m.host);
  glViewport(0, 0, w, h);
  // glClear honours the scissor box, so one left enabled would keep part of the old frame.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(m.renderer->draw_data());
  // Done after rendering, since the draw data refers to textures by id.
  m.drop_stale_textures();
}

// Draws whether or not the window is dirty, and swaps even when the read fails.
std::expected<Image, std::string> Window::capture() {
  draw();
  auto img = impl_->read_back();
  impl_->swap();
  return img;
}

// raw must point to an SDL_Event. Drop events hand over a string that is freed here, so an event
// may be handled only once.
void Window::handle(const void* raw) {
  Impl& m = *impl_;
  const SDL_Event& ev = *static_cast<const SDL_Event*>(raw);
  // The host's input methods return whether the event calls for a new frame.
  auto redraw_if = [&](bool r) { if (r) m.dirty = true; };
  auto window_point = [](int x, int y) { return Point{float(x), float(y)}; };
  switch (ev.type) {
    case SDL_QUIT:
      close();
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: close(); break;
        case SDL_WINDOWEVENT_LEAVE: redraw_if(m.host.pointer_left()); break;
        case SDL_WINDOWEVENT_HIT_TEST: {
          // The window system took the press for a move, so the second press of a
          // double click on the bar never reaches the tree: tell it apart here.
          int x = 0, y = 0;
          // The hit-test event is a window event without a pointer position, so the position is
          // asked for separately.
          SDL_GetMouseState(&x, &y);
          Point p = window_point(x, y);
          Uint32 t = SDL_GetTicks();
          bool drag = m.host.control_at(p) == WindowControl::Drag;
          // Presses at ticks 1000 and 1300, three pixels apart, make a double click: 300 is under
          // 500 and 3 under 5. The unsigned difference stays right when the tick counter wraps.
          if (drag && m.last_drag_press && t - m.last_drag_press < 500 &&
              std::abs(p.x - m.last_drag_point.x) < 5 && std::abs(p.y - m.last_drag_point.y) < 5) {
            // Forgotten after a pair, so a third quick press starts a new one instead of toggling
            // back.
            m.last_drag_press = 0;
            titlebar_double_click();
          } else {
            m.last_drag_press = drag ? t : 0;
            m.last_drag_point = p;
          }
          break;
        }
        // Resizes, exposure, focus changes and the like may alter what is shown, so they ask for a
        // frame.
        default: m.dirty = true; break;
      }
      break;
    case SDL_MOUSEMOTION:
      redraw_if(m.host.pointer_moved(window_point(ev.motion.x, ev.motion.y)));
      if (m.edge_test) m.dirty = true;  // the resize pointer follows the pointer
      break;
    case SDL_MOUSEBUTTONDOWN: {
      Point p = window_point(ev.button.x, ev.button.y);
      redraw_if(m.host.pointer_pressed(p, mouse_button(ev.button.button), ev.button.clicks));
      break;
    }
    case SDL_MOUSEBUTTONUP:
      redraw_if(m.host.pointer_released(window_point(ev.button.x, ev.button.y), mouse_button(ev.button.button)));
      break;
    case SDL_MOUSEWHEEL:
      // SDL counts scrolling away from the user as positive and the host gets the opposite sign:
      // one notch towards the user, -1, becomes 48.
      if (auto p = m.host.pointer()) redraw_if(m.host.wheel(*p, -ev.wheel.preciseY * 48.0f));
      break;
    case SDL_KEYDOWN: {
      KeyEvent k;
      k.key = key_name(ev.key.keysym.sym);
      k.repeat = ev.key.repeat != 0;
      Uint16 mod = ev.key.keysym.mod;
      k.modifiers = {(mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0, (mod & KMOD_GUI) != 0,
                     (mod & KMOD_MODE) != 0};
      // The text a key types arrives as the next event; the key carries it.
      SDL_Event next;
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
        // Taken off the queue so that the text is not delivered a second time by the case below.
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        k.text = next.text.text;
      }
      redraw_if(m.host.key_down(k));
      break;
    }
    // Text that did not directly follow its key press, as from an input method, arrives with an
    // empty key name.
    case SDL_TEXTINPUT: {
      KeyEvent k;
      k.text = ev.text.text;
      redraw_if(m.host.key_down(k));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device, which is a device index; the removal event below carries an instance
      // id, hence the comparison through the joystick.
      if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) m.pads.push_back(pad);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(m.pads, [&](SDL_GameController* pad) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != ev.cdevice.which) return false;
        SDL_GameControllerClose(pad);
        return true;
      });
      break;
    case SDL_CONTROLLERBUTTONDOWN: {
      const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(ev.cbutton.button));
      redraw_if(m.host.pad_down({name ? name : "", static_cast<int>(ev.cbutton.which)}));
      break;
    }
    case SDL_DROPBEGIN:
      m.dropping.clear();
      break;
    case SDL_DROPFILE:
      if (ev.drop.file) {
        m.dropping.emplace_back(ev.drop.file);
        // SDL passes ownership of the path to the receiver.
        SDL_free(ev.drop.file);
      }
      break;
    case SDL_DROPCOMPLETE: {
      std::vector<std::string> paths = std::move(m.dropping);
      m.dropping.clear();
      // With no known pointer position the drop is reported at (-1, -1), outside the window.
      if (!paths.empty()) redraw_if(m.host.files_dropped(m.host.pointer().value_or(Point{-1, -1}), paths));
      break;
    }
    default:
      break;
  }
}

// The 500 ms are only an upper limit: events, due work and a pending redraw end the wait sooner.
void Window::run() {
  while (!impl_->removed) step(std::chrono::milliseconds(500));
}

void Window::step(std::chrono::milliseconds wait) {
  Impl& m = *impl_;
  auto now = std::chrono::steady_clock::now();
  auto next = m.executor.run_due(now);
  // A pending frame must not wait for input, so events are only collected, not awaited.
  if (m.dirty) wait = std::chrono::milliseconds(0);
  if (next) {
    auto until = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now);
    // The cast cuts off fractions, so one millisecond is added to avoid waking just before the
    // deadline: 12.7 ms becomes 12, then 13. A deadline already passed gives 0.
    wait = std::max(std::chrono::milliseconds(0), std::min(wait, until + std::chrono::milliseconds(1)));
  }
  SDL_Event ev;
  bool got = SDL_WaitEventTimeout(&ev, static_cast<int>(wait.count())) == 1;
  // The queue is emptied before drawing, so a burst of pointer moves costs one frame.
  while (got) {
    handle(&ev);
    got = SDL_PollEvent(&ev) == 1;
  }
  // Work that came due during the wait, or was announced by the waker, runs now so that its
  // changes appear in this frame.
  m.executor.run_due(std::chrono::steady_clock::now());
  // An event or task may have removed the window, and then nothing more is drawn.
  if (m.dirty && !m.removed) {
    draw();
    // Read before the swap; a failed read leaves the previous picture in last_frame.
    if (m.options.keep_frames)
      if (auto img = m.read_back()) m.last_frame = std::move(*img);
    m.swap();
  }
}

}  // namespace tovel::ui
