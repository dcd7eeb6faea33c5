#pragma once
// The title's desktop in the tests: a synthetic desktop file whose ANM_xdt_ animations
// carry the icons' and apps' path objects, the Title texts and cursor picture, a menu
// that opens and closes as a script says, and a rig that builds the title's frame each
// tick as the title does (its card watch, the save system's work, the desktop's step).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/savedata.h"
#include "tovel/data/title_tables.h"
#include "tovel/demo/ram_card.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/demo/title_desktop.h"
#include "tovel/demo/title_frame.h"
#include "tovel/demo/title_menu.h"
#include "tovel/demo/title_texts.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/savesys.h"

namespace tovel::demo::testing {

inline constexpr std::uint32_t kConfirm = 0x0040, kCancel = 0x0020;  // the save's defaults
inline constexpr std::int32_t kBack3Frames = 40;

// A text's bytes from a literal.
inline std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Every ANM_xdt_ animation the desktop names (short names, "ne02"), three frames long
// ("ou00" kBack3Frames), except those left out. The path animations (dn, do, dc) pose the
// ten path objects, icon object i at (100 i, 10, 0) and menu object i at (100 i, -10, 0);
// every animation poses a cube model in front of the camera, so a drawn player leaves a
// model item.
// Without `models` the cube is left out: nothing is drawn and a long run is quicker.
desktop::QrsFileRef desktop_file(const std::set<std::string>& without = {}, bool models = true);
// The same file's bytes under a name of its own, with the title pictures' cursor sheet
// (see title_pictures) when `cursor` is set: a disc's "title1" to "title4". With
// `textured` (and `models`), the file a player sees (the demonstration's): the cube tiled,
// a sky behind it that fills the screen and a row of five tiled icons below, every
// animation posing them.
std::vector<std::uint8_t> desktop_file_bytes(std::string_view name, const std::set<std::string>& without = {},
                                             bool models = true, bool cursor = true, bool textured = false);

// The title pictures: the cursor sheet "xgtcur00" (its TEX_ and CLT_ objects unless left
// out), 512 x 16 texels of palette entry 1 (opaque white), and the file in an archive.
struct TitlePictures {
  desktop::QrsFileRef file;
  ArchiveRef archive;
};
TitlePictures title_pictures(bool with_texture = true, bool with_palette = true);

// The Title texts of the tests: short ASCII words, save messages for codes 4, 13, 16,
// 17, 23, 40 and the card failures, in the synthetic font.
const Title& title_record();
TitleTexts title_texts();

// A system menu that opens a frame after it is asked and closes on cancel.
class ScriptedMenu final : public TitleMenu {
 public:
  void set_mode(std::int32_t mode) override { asked = mode; }
  void set_display(bool shown) override { display = shown; }
  std::int16_t menu_state() const override { return state; }
  void update(TitleMenuInput& input) override;
  void draw(desktop::Layers&, const TitleTexts&, const desktop::PlayerNames&) override { ++draws; }

  std::int32_t asked = -1;
  std::int16_t state = -1, target = -1;
  bool display = true;
  int updates = 0, draws = 0;
};

// A save image of the given volume index (0 to 3) for a slot: the level, volume and
// Parody Mode bytes, a name and the play time, the rest a pattern of the seed.
std::vector<std::uint8_t> slot_image(std::uint8_t volume, std::uint8_t seed, std::uint8_t level,
                                     std::uint8_t saved_in, std::uint8_t parody, std::uint32_t play_time);
// Puts the image into the card's slot with its directory record.
void put_save(RamCard& card, std::size_t slot, const std::vector<std::uint8_t>& image);

// The sound numbers among the requests, in order.
std::vector<std::uint32_t> sounds(const DemoRequests& requests);

struct TitleRig {
  // volume 1 to 4.
  TitleRig(std::uint16_t volume, desktop::QrsFileRef file, bool with_texts = true, std::uint8_t extra_icon = 0);

  // One tick of the desktop (the title state) or of the boot check with these buttons held.
  std::int32_t step(std::uint32_t buttons = 0);
  bool boot(std::uint32_t buttons = 0);
  // The same for a press: held one frame, then released.
  std::int32_t press(std::uint32_t buttons);

  // The sounds of the last tick.
  std::vector<std::uint32_t> sounds() const { return testing::sounds(requests); }

  RamCard card{RamCard::kDefaultSlotSize};
  // What the save system and the card watch use: the RamCard unless a test swaps it.
  desktop::CardAccess* access = &card;
  SaveData save = SaveData::zeroed();
  desktop::SaveSys sys;
  ScreenFade fade;
  ScriptedMenu menu;
  DemoRequests requests;
  std::uint8_t parody = 0;
  std::optional<TitleTexts> texts;
  std::uint32_t frame = 0;
  PadFrame pad;
  TitleDesktop desktop;
  desktop::Layers layers;
  desktop::SaveContext context = desktop::SaveContext::make_default();

 private:
  TitleFrame begin(std::uint32_t buttons);
  void card_watch();
  std::int32_t armed = 0, countdown = 0;
};

}  // namespace tovel::demo::testing
