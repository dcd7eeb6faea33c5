#pragma once
// What a test of one desktop application needs around it: the frame's layers, the
// desktop's files (a blank font, "xddesk01" with the cursor sheet, an archive of further
// members), a save context with known confirm and cancel buttons, the code list and the
// three viewports, handed to the application as its DesktopContext.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tovel/desktop/desktop.h"

namespace tovel::desktop::testing {

inline constexpr std::uint32_t kAppConfirm = 0x0040, kAppCancel = 0x0020;

// "xddesk01": TEX_xddcurs1 (64 x 64) with CLT_xddcurs1, and whatever the caller adds.
std::vector<std::uint8_t> desk_file_bytes();
// A QRS file holding one picture TEX_<stem> of 2^w_log2 x 2^h_log2 texels.
std::vector<std::uint8_t> picture_file_bytes(const std::string& stem, std::uint8_t w_log2, std::uint8_t h_log2);

struct AppRig {
  Layers layers;
  DesktopAssets files;
  SaveContext ctx = SaveContext::make_default();
  std::vector<MenuCode> codes;
  std::array<Viewport, 3> viewports;
  std::int32_t frame = 0, rate = 1;

  // The archive holds "xddesk01" and the members given.
  explicit AppRig(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members = {});
  DesktopContext context();
  // The sound numbers of the code list, and the bytes of its code-4 records.
  std::vector<std::uint32_t> sounds() const;
  std::vector<std::uint8_t> permissions() const;

  // One frame of an application as the desktop runs it: its step, and its draw unless the
  // step closed it; the frame counter then advances.
  template <class App>
  std::int32_t frame_of(App& app, const PadState& pad = {}) {
    DesktopContext c = context();
    const std::int32_t r = app.step(c, pad);
    if (r != -1) app.draw(c);
    ++frame;
    return r;
  }
};

inline PadState pressed(std::uint32_t bits) { return PadState{.held = bits, .pressed = bits}; }
inline PadState repeating(std::uint32_t bits) { return PadState{.held = bits, .repeat = bits}; }
inline PadState released(std::uint32_t bits) { return PadState{.released = bits}; }
inline PadState held(std::uint32_t bits) { return PadState{.held = bits}; }

// Counts per layer: "127: 3 batches, 9 items", one line a layer, for golden dumps that
// survive small layout changes.
std::string layer_summary(const Layers& layers);

// Writes the picture (RGBA rows, top first) as NAME.png into the folder, for a person to
// look at; a failure to write is reported on standard error only.
void keep_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
              const std::string& folder, const std::string& name);

// One line per item of the frame's layers: layer, batch and the item's kind, position
// and colour, for small golden dumps.
std::string dump_layers(const Layers& layers);

}  // namespace tovel::desktop::testing
