/*
 * Supplies the title desktop's tests with synthetic files, texts, save images and a rig that runs
 * the desktop tick by tick. The file builders write bytes with QrsBuilder and parse them back, so
 * the desktop reads them through the ordinary parser. In the rig, begin() prepares a tick's input
 * and frame, then step() or boot() runs the desktop on it. The rig's request list, pad and save
 * are shared by these stages, and the requests last only until the next begin().
 */
#include "title_kit.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "desktop_kit.h"
#include "kanji_fixture.h"
#include "posed_scene.h"
#include "qrs_builder.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::demo::testing {
namespace {

// The part after "ANM_xdt_". The first two letters decide whether an animation poses the path
// objects, and "ou00" alone gets a length of its own.
constexpr std::string_view kShortNames[] = {
    "ne00", "ne01", "ne02", "ne03", "ne04", "ne05", "ne06", "ne09", "ne10", "ne11", "ne15", "ne20", "ne21", "ne30",
    "ne31", "ch00", "ch01", "ch02", "ch03", "ch04", "ch13", "ic00", "ic01", "ic02", "ic03", "ic04", "dn00", "dn01",
    "dn02", "dn03", "dn04", "dn13", "do00", "do01", "do02", "do03", "do04", "do05", "do06", "do07", "do08", "do09",
    "do12", "do16", "dc00", "dc01", "dc02", "dc03", "dc04", "dc05", "dc06", "dc07", "dc08", "dc09", "dc12", "dc16",
    "op00", "op01", "op02", "op03", "op10", "op20", "op30", "cl00", "cl01", "cl02", "cl03", "cl10", "cl20", "cl30",
    "de00", "de01", "de02", "de03", "de04", "de05", "de06", "de11", "de12", "de13", "de14", "ou00"};

desktop::QrsFileRef parsed(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  auto file = desktop::QrsFile::parse(name, bytes);
  if (!file) fatal(fmt::format("the test file {} does not parse: {}", name, file.error().display()));
  return std::move(*file);
}

}  // namespace

namespace {

// The cursor sheet of the title pictures: 512 x 16 texels of palette entry 1.
test::QrsTextureSpec cursor_sheet(bool with_palette) {
  test::QrsTextureSpec cursor;
  cursor.stem = "xgtcur00";
  cursor.psm = 0x14;  // four-bit indices
  cursor.width_log2 = 9, cursor.height_log2 = 4;
  // Two four-bit indices share a byte, so the sheet takes 512 * 16 / 2 = 4096 bytes, and 0x11
  // selects entry 1 for both texels.
  cursor.levels = {std::vector<std::uint8_t>(512 * 16 / 2, 0x11)};
  cursor.palette = {{0, 0, 0, 0}, {255, 255, 255, 0x80}};
  // Four-bit indices reach 16 entries; those after the first two are filled with zeros.
  cursor.palette.resize(16, {0, 0, 0, 0});
  if (!with_palette) cursor.palette_id = 0;
  if (!with_palette) cursor.palette.clear();
  return cursor;
}

}  // namespace

namespace {

// A part's faces textured with the material, the texture spanning each face once (widths
// in 8.8 fixed point), its top row up, in the colour given.
test::QrsModelPart with_material(test::QrsModelPart p, std::int32_t material, std::array<std::uint8_t, 4> colour) {
  p.b = std::uint32_t(material);
  p.colours.assign(p.positions.size(), colour);
  // Relies on cube_part's vertex order, four to a face: bit 0 of the index is the right side, bit
  // 1 the upper one. Vertices 0 to 3 get 0x01000000, 0x01000100, 0 and 0x100, and the second face
  // repeats them.
  for (std::size_t i = 0; i < p.uvs.size(); ++i) p.uvs[i] = (i & 1 ? 0x100u : 0u) | (i & 2 ? 0u : 0x100u << 16);
  return p;
}

// Products must fit 16 bits: a cube of half size 40 scaled 40 times reaches 1600.
test::QrsModelPart scaled(test::QrsModelPart p, int times) {
  for (auto& v : p.positions)
    for (auto& c : v) c = std::int16_t(c * times);
  return p;
}

// A placed object with its own model; returns the object.
std::int32_t placed_model(test::QrsBuilder& q, const std::string& stem, const test::QrsModelPart& part) {
  const std::int32_t object = q.object("OBJ_" + stem);
  const std::int32_t model = q.model({"MDL_" + stem, 4096.0f, 0, 0, 0, {part}});
  q.chunk(0x0100, test::words({std::uint32_t(object), 0, std::uint32_t(model), 0}));
  return object;
}

}  // namespace

// Registers the objects first, since the models' chunks and the animations refer to them by id,
// then writes the models, the animations and last the cursor sheet. The textured option has an
// effect only together with models.
std::vector<std::uint8_t> desktop_file_bytes(std::string_view name, const std::set<std::string>& without, bool models,
                                             bool cursor, bool textured) {
  test::QrsBuilder q{std::string(name)};
  q.object("ANM_none");
  std::vector<std::int32_t> icon_objects, menu_objects;
  for (int i = 0; i < 5; ++i) icon_objects.push_back(q.object(fmt::format("OBJ_dam_ico_{}0_", i)));
  for (int i = 0; i < 5; ++i) menu_objects.push_back(q.object(fmt::format("OBJ_dam_men_{}0_", i)));
  // One cube that every animation poses, so a drawn player leaves a model item.
  const std::int32_t box = q.object("OBJ_cube");
  // What the textured file adds: a sky behind everything and a row of icons.
  std::vector<std::pair<std::int32_t, std::array<float, 3>>> shown;
  if (models) {
    const std::int32_t tiles = textured ? desktop::testing::add_tile_material(q, "xdttile0") : 0;
    const test::QrsModelPart cube =
        textured ? with_material(scaled(cube_part(0x80), 2), tiles, {230, 170, 60, 0x80}) : cube_part(0x80);
    const std::int32_t model = q.model({"MDL_cube", 4096.0f, 0, 0, 0, {cube}});
    q.chunk(0x0100, test::words({std::uint32_t(box), 0, std::uint32_t(model), 0}));
    if (textured) {
      const std::int32_t sky = desktop::testing::add_sky_material(q, "xdtsky0", {30, 40, 120, 0x80});
      // The sky cube's half size is 40 * 40 = 1600, so its nearer face stands at z = -3000 + 1600
      // = -1400, still behind the icons at -780 and the cube at -600.
      shown.push_back({placed_model(q, "backdrop", with_material(scaled(cube_part(0x80), 40), sky, {128, 128, 128, 0x80})),
                       {0, 0, -3000}});
      for (int i = 0; i < 5; ++i) {
        // Red rises from 90 to 210 over the five icons while green falls from 160 to 40, which
        // gives each icon a colour of its own.
        const auto v = std::uint8_t(90 + 30 * i);
        shown.push_back({placed_model(q, fmt::format("icon{}", i),
                                      with_material(cube_part(0x80), tiles, {v, std::uint8_t(250 - v), 200, 0x80})),
                         {-220.0f + 110.0f * float(i), -165, -780}});
      }
    }
  }
  // The camera animation is added outside the filter, so naming it in the set of names to leave
  // out has no effect.
  std::vector<std::string> names{"ANM_xdtcam00"};
  for (const std::string_view s : kShortNames)
    if (!without.contains(std::string(s))) names.push_back(fmt::format("ANM_xdt_{}", s));
  for (const std::string& name : names) {
    const std::int32_t id = q.object(name);
    test::AnimBuilder a(id, name == "ANM_xdt_ou00" ? kBack3Frames : 3);
    // Only the path animations pose the path objects: the other players draw one object,
    // as most of the disc's do.
    const std::string_view group = std::string_view(name).substr(8, 2);
    const bool path = group == "dn" || group == "do" || group == "dc";
    for (int i = 0; i < 5 && path; ++i) {
      const float x = float(100 * i);
      a.controller(icon_objects[std::size_t(i)], 1, {test::ctl::vec3({x, 10, 0})});
      a.controller(menu_objects[std::size_t(i)], 1, {test::ctl::vec3({x, -10, 0})});
    }
    if (models) a.controller(box, 1, {test::ctl::vec3({0, 0, -600})});
    for (const auto& [object, at] : shown) a.controller(object, 1, {test::ctl::vec3(at)});
    q.anim(a);
  }
  if (cursor) q.texture(cursor_sheet(true));
  return q.build();
}

desktop::QrsFileRef desktop_file(const std::set<std::string>& without, bool models) {
  return parsed("xdesktop", desktop_file_bytes("xdesktop", without, models, false));
}

// The two flags give four files: a sheet with its palette, a sheet without one, a palette of a
// single entry without a sheet, and neither. The file and the archive come from the same bytes.
TitlePictures title_pictures(bool with_texture, bool with_palette) {
  test::QrsBuilder q("xgtcur00");
  q.object("ANM_none");
  if (with_texture) {
    q.texture(cursor_sheet(with_palette));
  } else if (with_palette) {
    q.palette("xgtcur00", {{255, 255, 255, 0x80}});
  }
  const auto bytes = q.build();
  TitlePictures out;
  out.file = parsed("xgtcur00", bytes);
  auto archive = Archive::open(test::ArchiveBuilder().add("xgtcur00.qrs", bytes).build());
  if (!archive) fatal("the title pictures' archive does not open");
  out.archive = std::move(*archive);
  return out;
}

const Title& title_record() {
  // Built on the first call and shared by all later ones. The messages are views of string
  // literals, which live as long as the program.
  static const Title kTitle = [] {
    Title t;
    t.yes = "YES", t.no = "NO", t.highlight = ">", t.lv = "LV", t.alltime = "TIME", t.nodeta = "NO DATA";
    t.noflg_deta = "NOT CLEARED", t.memorycard = "CARD", t.slot1 = "SLOT 1", t.slot2 = "SLOT 2";
    t.data = "DATA", t.clear = " CLEAR", t.parody = "PARODY", t.vol = "VOL.";
    // The highest code filled in below is 63, so 64 entries are needed. Codes that are not listed
    // keep an empty message.
    t.save_sys_msg.resize(64);
    for (const std::uint32_t code : {4u, 13u, 16u, 17u, 18u, 23u, 24u, 40u, 41u, 5u, 6u, 58u, 63u})
      t.save_sys_msg[code] = std::vector<std::string_view>{"MESSAGE", "LINE TWO"};
    return t;
  }();
  return kTitle;
}

TitleTexts title_texts() {
  auto texts = TitleTexts::make(title_record(), *title_pictures().file, desktop::testing::blank_font());
  if (!texts) fatal(fmt::format("the title texts do not build: {}", texts.error().display()));
  return std::move(*texts);
}

// Makes at most one change of state per call. After set_mode(1) the first update enters
// kBetweenStates and the second reaches state 1; cancel goes back to -1 through the same two
// steps. A new request comes before a pending change, and cancel counts only in state 1.
void ScriptedMenu::update(TitleMenuInput& input) {
  ++updates;
  if (asked >= 0) {
    state = kBetweenStates, target = std::int16_t(asked), asked = -1;
  } else if (state == kBetweenStates) {
    state = target;
  } else if (state == 1 && (input.pad.pressed & kCancel)) {
    state = kBetweenStates, target = -1;
    input.requests.push_back(request::Se{7});
  }
}

std::vector<std::uint8_t> slot_image(std::uint8_t volume, std::uint8_t seed, std::uint8_t level,
                                     std::uint8_t saved_in, std::uint8_t parody, std::uint32_t play_time) {
  std::vector<std::uint8_t> b(desktop::slot_bytes(volume));
  // The pattern covers the whole image first, so the fields below must be written after it. The
  // cast wraps at 256: with seed 0, byte 37 is 259 - 256 = 3.
  for (std::size_t k = 0; k < b.size(); ++k) b[k] = std::uint8_t(seed + k * 7);
  const char name[] = "Coryl";
  std::copy(std::begin(name), std::end(name), b.begin());
  b[desktop::kLevelByte] = level;
  b[desktop::kVolumeCounterByte] = saved_in;
  b[desktop::kParodyByte] = parody;
  // Lowest byte first: a play time of 0x00012345 is stored as 45 23 01 00.
  for (int k = 0; k < 4; ++k) b[SaveData::kPlayTime + std::size_t(k)] = std::uint8_t(play_time >> (8 * k));
  // Clears what the pattern left here, which would otherwise read as arbitrary button masks.
  for (std::size_t k = SaveData::kConfirmMask; k < SaveData::kConfirmMask + 4; ++k) b[k] = 0;
  return b;
}

// Writes the slot and its directory record together, so that level, volume, Parody Mode byte, play
// time and checksum agree with the image. Finish the image before the call: a byte changed in the
// slot afterwards no longer matches the recorded checksum.
void put_save(RamCard& card, std::size_t slot, const std::vector<std::uint8_t>& image) {
  card.formatted = 1;
  card.slots[slot] = image;
  std::uint8_t* r = card.header.data() + slot * desktop::kRecordBytes;
  r[0] = 1, r[1] = image[desktop::kLevelByte], r[2] = image[desktop::kVolumeCounterByte];
  r[3] = image[desktop::kParodyByte];
  // The name fills 16 bytes, five letters and then zeros. It comes from the literal that
  // slot_image also uses, not from the image.
  for (std::size_t k = 0; k < 16; ++k) r[4 + k] = k < 5 ? std::uint8_t("Coryl"[k]) : 0;
  const std::uint16_t sum = desktop::slot_checksum(image);
  r[22] = std::uint8_t(sum), r[23] = std::uint8_t(sum >> 8);
  std::uint32_t time = 0;
  for (int k = 0; k < 4; ++k) time |= std::uint32_t(image[SaveData::kPlayTime + std::size_t(k)]) << (8 * k);
  for (int k = 0; k < 4; ++k) r[24 + k] = std::uint8_t(time >> (8 * k));
}

TitleRig::TitleRig(std::uint16_t volume, desktop::QrsFileRef file, bool with_texts, std::uint8_t extra_icon)
    : card(volume == 1 ? desktop::kSlotBytesVolume1 : desktop::kSlotBytesLater),
      desktop(TitleDesktop::make(std::move(file))) {
  // begin() passes these masks to the desktop from the save, so they must be set before the first
  // tick for kConfirm and kCancel to work.
  save.set_u16(SaveData::kConfirmMask, std::uint16_t(kConfirm));
  save.set_u16(SaveData::kCancelMask, std::uint16_t(kCancel));
  sys.step = 4, sys.request = 0, sys.mode = desktop::SaveSys::kModeLoad;
  sys.volume = std::uint8_t(volume - 1), sys.active = 1;
  // Set for volumes 3 and 4, because sys.volume counts from 0.
  sys.flag_b = sys.volume > 1 ? 1 : 0;
  if (with_texts) texts = title_texts();
  desktop.set_volume(volume);
  desktop.extra_icon = extra_icon;
  desktop.load.restart = desktop.import.restart = 1;
  desktop.load.confirm_only = desktop.import.confirm_only = volume == 4;
}

// Runs the save system, except while it has request 16 outstanding; then the watch looks for a
// card itself. The first such tick only arms it and the next reads the card. If both cards fail,
// it reads again three ticks later.
void TitleRig::card_watch() {
  if (sys.request != 16) {
    armed = 0;
    if (sys.active) sys.update_title(*access, save);
    return;
  }
  if (sys.step == 1) return;
  if (!armed) {
    armed = 1, countdown = 1;
    return;
  }
  if (--countdown != 0) return;
  const std::uint8_t first = access->card_state(0);
  const auto failed = [](std::uint8_t a) { return a == 1 || a == 2 || a == 4; };
  std::uint8_t second = first;
  // The second card is asked only when the first fails. Otherwise second keeps the first one's
  // good state and the check below passes.
  if (failed(first)) second = access->card_state(1);
  if (failed(second)) {
    // State 4 on either card selects 0x8029; failures of 1 and 2 alone give 0x8028.
    sys.step = first == 4 || second == 4 ? 0x8029 : 0x8028;
    countdown = 3;
  } else {
    // Changing the request away from 16 hands the next tick back to update_title.
    sys.step = sys.request = 1;
    armed = 0;
  }
}

TitleFrame TitleRig::begin(std::uint32_t buttons) {
  // Emptied each tick, so sounds() reports the latest tick only.
  requests.clear();
  ++frame;
  PadSample sample;
  sample.buttons = buttons;
  sample.analog = false;
  stick_to_directions(pad, sample);
  card_watch();
  layers = desktop::Layers();
  // The masks and the volume are read after card_watch(), which may pass the save to update_title.
  return TitleFrame{layers, pad, requests, fade, menu, sys, parody, texts ? &*texts : nullptr,
                    save.u16_at(SaveData::kConfirmMask), save.u16_at(SaveData::kCancelMask), frame,
                    save.u16_at(kMainVolumeAt)};
}

// The menu updates after the desktop, so a mode set during the desktop's step is taken up on the
// same tick. The fade moves last, and one started in this tick already advances once.
std::int32_t TitleRig::step(std::uint32_t buttons) {
  TitleFrame f = begin(buttons);
  const std::int32_t r = desktop.step(f);
  TitleMenuInput input{{}, {}, pad, context, requests};
  menu.update(input);
  fade.step();
  return r;
}

bool TitleRig::boot(std::uint32_t buttons) {
  TitleFrame f = begin(buttons);
  const bool done = desktop.boot_step(f);
  fade.step();
  return done;
}

// The release lets the next press of the same button count as a new one. A result on the first
// tick returns at once, without the release. Otherwise sounds() afterwards describes the release
// tick, so tests that check a press's sound call step() instead.
std::int32_t TitleRig::press(std::uint32_t buttons) {
  const std::int32_t r = step(buttons);
  return r != 0 ? r : step(0);
}

std::vector<std::uint32_t> sounds(const DemoRequests& requests) {
  std::vector<std::uint32_t> out;
  for (const DemoRequest& r : requests)
    if (const auto* se = std::get_if<request::Se>(&r)) out.push_back(se->sound);
  return out;
}

}  // namespace tovel::demo::testing
