/*
 * Opens the desktop portal's file chooser over the user's session bus and blocks the calling
 * thread until the player answers. portal_dialog works out the request's object path, subscribes
 * to its Response signal and only then sends OpenFile. The bus loop at the end runs on_response on
 * this same thread; it fills the Response that portal_dialog turns into paths, a cancel or an
 * error text. The small structs release the sd-bus objects on every way out.
 */
#include "dialog_portal.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tovel {

namespace {

struct Bus {
  sd_bus* bus = nullptr;
  ~Bus() { sd_bus_flush_close_unref(bus); }
};
struct Slot {
  sd_bus_slot* slot = nullptr;
  ~Slot() { sd_bus_slot_unref(slot); }
};
struct Message {
  sd_bus_message* m = nullptr;
  ~Message() { sd_bus_message_unref(m); }
};
struct Error {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~Error() { sd_bus_error_free(&e); }
};

// sd-bus reports failure as a negative errno, so the sign is turned before strerror: -2 gives the
// text of ENOENT.
std::string why(int r) { return std::strerror(-r); }

// Starts out as a failure: code stays 2 until a signal has been read, so only an answer that says
// 0 can yield paths.
struct Response {
  bool arrived = false;
  std::uint32_t code = 2;
  std::vector<std::filesystem::path> paths;
  std::string problem;
};

// Reads "uris" out of the results dictionary of a Response signal.
int on_response(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* r = static_cast<Response*>(userdata);
  r->arrived = true;
  if (sd_bus_message_read(m, "u", &r->code) < 0) {
    r->code = 2;
    r->problem = "its answer could not be read";
    return 0;
  }
  // Without a readable dictionary the code stands and paths stays empty, which portal_dialog
  // treats as a cancel when the code is 0.
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) break;
    if (std::strcmp(key, "uris") == 0 && sd_bus_message_enter_container(m, 'v', "as") > 0) {
      if (sd_bus_message_enter_container(m, 'a', "s") > 0) {
        const char* uri = nullptr;
        while (sd_bus_message_read(m, "s", &uri) > 0) {
          if (auto p = path_of_file_uri(uri)) r->paths.push_back(*p);
        }
        sd_bus_message_exit_container(m);
      }
      sd_bus_message_exit_container(m);
    } else {
      // A value that is not wanted must still be stepped over, or the entry could not be closed
      // and the next one read.
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  return 0;
}

int add_bool(sd_bus_message* m, const char* key, bool value) {
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", key);
  if (r >= 0) r = sd_bus_message_append(m, "v", "b", value ? 1 : 0);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

int add_string(sd_bus_message* m, const char* key, const char* value) {
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", key);
  if (r >= 0) r = sd_bus_message_append(m, "v", "s", value);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

}  // namespace

std::expected<std::optional<std::vector<std::filesystem::path>>, std::string> portal_dialog(ChooserKind kind) {
  Bus bus;
  int r = sd_bus_open_user(&bus.bus);
  if (r < 0) return std::unexpected("no session bus (" + why(r) + ")");
  const char* unique = nullptr;
  r = sd_bus_get_unique_name(bus.bus, &unique);
  if (r < 0) return std::unexpected("no name on the session bus (" + why(r) + ")");

  // The request's object path is known before the call, so the answer cannot slip by
  // between the call's return and the subscription.
  std::string sender = unique[0] == ':' ? unique + 1 : unique;
  for (char& c : sender)
    if (c == '.') c = '_';
  const std::string token = "tovel" + std::to_string(::getpid());
  const std::string request = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
  Response response;
  // Declared after bus and response so that it is destroyed before them: the subscription ends
  // while both things it refers to still exist.
  Slot slot;
  r = sd_bus_match_signal(bus.bus, &slot.slot, "org.freedesktop.portal.Desktop", request.c_str(),
                          "org.freedesktop.portal.Request", "Response", on_response, &response);
  if (r < 0) return std::unexpected("the portal's answer cannot be awaited (" + why(r) + ")");

  Message call;
  r = sd_bus_message_new_method_call(bus.bus, &call.m, "org.freedesktop.portal.Desktop",
                                     "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
                                     "OpenFile");
  const char* title = kind == ChooserKind::Add ? "Add disc images" : kind == ChooserKind::Scan ? "Scan a folder"
                                                                                                : "Use for saves";
  const char* label = kind == ChooserKind::Add ? "Add" : kind == ChooserKind::Scan ? "Scan" : "Use for saves";
  // Each step runs only if the ones before it succeeded, so r holds the first failure when it is
  // tested after the last.
  if (r >= 0) r = sd_bus_message_append(call.m, "ss", "", title);
  if (r >= 0) r = sd_bus_message_open_container(call.m, 'a', "{sv}");
  if (r >= 0) r = add_string(call.m, "handle_token", token.c_str());
  if (r >= 0) r = add_string(call.m, "accept_label", label);
  if (r >= 0) r = add_bool(call.m, "multiple", kind == ChooserKind::Add);
  if (r >= 0) r = add_bool(call.m, "directory", kind != ChooserKind::Add);
  if (r >= 0) r = sd_bus_message_close_container(call.m);
  if (r < 0) return std::unexpected("the portal's request could not be made (" + why(r) + ")");

  Error error;
  Message reply;
  // A timeout of 0 means sd-bus's default, and it covers only the reply to the call, not the time
  // the dialog is open.
  r = sd_bus_call(bus.bus, call.m, 0, &error.e, &reply.m);
  if (r < 0) return std::unexpected(error.e.message ? std::string(error.e.message) : why(r));

  // The dialog stays up as long as the player likes; this thread waits with it.
  while (!response.arrived) {
    r = sd_bus_process(bus.bus, nullptr);
    if (r < 0) return std::unexpected("the session bus went away (" + why(r) + ")");
    // More messages may be queued already, so waiting is right only once sd_bus_process returns 0.
    if (r > 0) continue;
    r = sd_bus_wait(bus.bus, UINT64_MAX);
    if (r < 0 && r != -EINTR) return std::unexpected("the session bus went away (" + why(r) + ")");
  }
  if (response.code == 1) return std::optional<std::vector<std::filesystem::path>>();
  if (response.code != 0)
    return std::unexpected(response.problem.empty() ? std::string("the portal ended the dialog") : response.problem);
  if (response.paths.empty()) return std::optional<std::vector<std::filesystem::path>>();
  return std::optional(std::move(response.paths));
}

}  // namespace tovel
