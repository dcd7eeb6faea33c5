// The synthetic desktop on its 600-frame script, one hash line a frame: the script's
// pads, the parts hashed and the line's form.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <span>
#include <string_view>

#include "desktop_kit.h"
#include "fnv_hash.h"
#include "recording_card.h"

namespace tovel::desktop::testing {
namespace {

constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000;

using test::Fnv;

// The item's variant index goes in first and each vertex list is preceded by its length, so items
// of different kinds or lengths don't run together into the same bytes. A kind that is neither a
// batch nor a model draw adds its index alone.
void hash_item(Fnv& h, const gs::GsItem& item) {
  h.u32(std::uint32_t(item.index()));
  if (const auto* batch = std::get_if<gs::GsBatch>(&item)) {
    h.u64(batch->vertices.size());
    for (const gs::GsVertex& v : batch->vertices) {
      h.f32(v.x), h.f32(v.y), h.u32(v.z), h.f32(v.u), h.f32(v.v);
      for (std::uint8_t c : v.rgba) h.byte(c);
    }
    h.byte(batch->prim);
    // Only the presence of a texture counts here: exchanging one texture for another leaves the
    // hash as it was.
    h.byte(batch->texture.has_value());
  } else if (const auto* model = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) {
    h.u32((*model)->model);
    for (float m : (*model)->matrix) h.f32(m);
    if ((*model)->colour)
      for (std::uint8_t c : *(*model)->colour) h.byte(c);
  }
}

// The order here has to follow the slots hash_frame fills, as line_of pairs name i with part i.
constexpr std::array<std::string_view, 5> kParts = {"state", "shell", "codes", "save", "items"};

// The 16-digit number hashes all five parts, so it shows that a frame changed, and the short ones
// show where.
std::string line_of(std::uint32_t n, const std::array<std::uint64_t, 5>& parts) {
  Fnv whole;
  for (std::uint64_t p : parts) whole.u64(p);
  std::string line = fmt::format("frame {} {:016x}", n, whole.take());
  for (std::size_t i = 0; i < parts.size(); ++i)
    line += fmt::format(" {}={:08x}", kParts[i], std::uint32_t(parts[i] ^ (parts[i] >> 32)));
  return line;
}

std::array<std::uint64_t, 5> hash_frame(const DesktopState& d, const RecordingCard& card,
                                        const std::vector<MenuCode>& codes, const gs::GsFrame& frame) {
  Fnv h;
  std::array<std::uint64_t, 5> parts{};
  h.byte(d.state), h.byte(d.app), h.i32(d.leave_counter), h.byte(d.menu_permission);
  // The casts fix the width before widening: -1 goes in as 65535, not as 0xFFFFFFFF.
  h.u32(std::uint16_t(d.menu.current)), h.u32(std::uint16_t(d.menu.target)), h.byte(d.menu.freeze);
  h.i32(d.mail.state), h.i32(d.news.state), h.i32(d.access.state), h.u32(d.audio.state), h.i32(d.data.state);
  h.u32(d.data.sys.step);
  parts[0] = h.take();
  const DesktopShell& s = d.shell;
  for (std::int32_t v : {s.cursor, s.picked, s.input_enabled, s.notice_kind, s.notice_counter, s.plain,
                         s.notice_alpha, s.marker_countdown, s.marker_phase})
    h.i32(v);
  h.u32(s.marker_a), h.u32(s.marker_b);
  for (std::uint8_t v : {s.direction, s.confirm_ready, s.opening_sound, s.moved}) h.byte(v);
  // A player's file enters as loaded or not, since its address would differ from run to run.
  for (const AnimPlayer& p : s.players) h.u32(p.time), h.u64(p.anim), h.byte(p.file != nullptr);
  parts[1] = h.take();
  for (const MenuCode& c : codes) h.byte(c.code), h.byte(c.flag), h.u32(c.a), h.u64(c.b), h.u32(c.c);
  parts[2] = h.take();
  h.bytes(d.ctx.save->bytes());
  // The keys are hashed with the bytes, so the same data written to another slot changes the
  // "save" part.
  for (const auto& [key, bytes] : card.slots) h.u32(key.first), h.u32(key.second), h.bytes(bytes);
  for (const auto& [volume, bytes] : card.directories) h.u32(volume), h.bytes(bytes);
  parts[3] = h.take();
  h.u64(frame.file_textures.size());
  for (const gs::GsItem& item : frame.items) hash_item(h, item);
  parts[4] = h.take();
  return parts;
}

}  // namespace

// Depends on n alone, so every run sees the same input. A press lasts one frame: frame 20 returns
// 0x4000 as held, pressed and repeat, and frame 21 returns an empty pad.
PadState script_pad(std::uint32_t n) {
  struct Press {
    std::uint32_t frame, buttons;
  };
  // The opening skipped; down and back up; mail read and closed; down to data, a save
  // into slot 1; up to access, the meadow chosen; the menu opened and closed; up to the
  // way out.
  static constexpr Press kScript[] = {
      {5, kKitConfirm},   {20, kDown},         {35, kUp},         {50, kKitConfirm},  {65, kKitConfirm},
      {85, kKitCancel},   {100, kKitCancel},   {130, kDown},      {145, kDown},       {160, kDown},
      {175, kDown},       {190, kKitConfirm},  {200, kKitConfirm}, {220, kKitConfirm}, {235, kUp},
      {245, kKitConfirm}, {270, kKitConfirm},  {290, kKitCancel}, {305, kKitCancel},  {330, kUp},
      {345, kUp},         {360, kKitConfirm},  {380, kDown},      {390, kKitConfirm}, {420, kKitCancel},
      {450, kKitStart},   {480, kKitCancel},   {510, kUp},        {525, kUp},         {540, kUp},
      {555, kKitConfirm},
  };
  for (const Press& p : kScript)
    if (p.frame == n) return PadState{.held = p.buttons, .pressed = p.buttons, .repeat = p.buttons};
  return {};
}

std::vector<std::string> desktop_steps(std::uint32_t frames, const std::vector<std::uint32_t>& keep,
                                       const std::function<void(std::uint32_t, gs::GsFrame, const ArchiveRef&)>& kept) {
  DesktopRig rig;
  auto card = std::make_unique<RecordingCard>();
  // The card's number is one above the kit's volume index, here 2, and the directory below is
  // filed under that same number.
  card->volume_number = kKitVolume + 1u;
  card->directories[kKitVolume + 1u] = RecordingCard::Bytes(kDirectoryBytes, 0);
  // Taken before the move: ownership passes to the desktop but the card stays at its address, so
  // the reference holds while the desktop keeps the card.
  const RecordingCard& seen = *card;
  rig.desk->set_card_access(std::move(card));
  std::vector<std::string> lines;
  lines.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    gs::GsFrame frame = rig.frame(script_pad(n));
    // Hashing has to come before the next line, which may move the frame away.
    lines.push_back(line_of(n, hash_frame(*rig.desk, seen, rig.codes, frame)));
    // An empty `kept` is allowed and skips the search. A number listed twice in `keep` is handed
    // over once, and one at or past `frames` is not reached.
    if (kept && std::find(keep.begin(), keep.end(), n) != keep.end()) kept(n, std::move(frame), rig.archive);
  }
  return lines;
}

// With no wallpaper file loaded the "wall" field is left blank rather than reading a name through
// a null pointer.
std::string describe(const DesktopState& d) {
  return fmt::format("state {} app {} cursor {} picked {} input {} mail {} data {} step {:x} access {} wall {} menu {}/{}",
                     d.state, d.app, d.shell.cursor, d.shell.picked, d.shell.input_enabled, d.mail.state, d.data.state,
                     d.data.sys.step, d.access.state,
                     d.shell.players[shell_player::kWallpaper].file ? d.shell.players[shell_player::kWallpaper].file->name : "",
                     d.menu.current, d.menu.target);
}

// The rig, card and pads are set up as in desktop_steps, so line n here explains hash line n
// there. A change to one setup belongs in the other too.
std::vector<std::string> desktop_trace(std::uint32_t frames) {
  DesktopRig rig;
  auto card = std::make_unique<RecordingCard>();
  card->volume_number = kKitVolume + 1u;
  card->directories[kKitVolume + 1u] = RecordingCard::Bytes(kDirectoryBytes, 0);
  rig.desk->set_card_access(std::move(card));
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) {
    const PadState pad = script_pad(n);
    rig.frame(pad);
    lines.push_back(fmt::format("{} pad {:x}: {}", n, pad.pressed, describe(*rig.desk)));
  }
  return lines;
}

}  // namespace tovel::desktop::testing
