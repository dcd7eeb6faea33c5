#include "tovel/toppage/top_page.h"

#include <fmt/format.h>

#include <utility>

#include "tovel/desktop/clut_texture.h"
#include "tovel/toppage/codes.h"

namespace tovel::toppage {

namespace {

// The system menu's codes that the page names its own way.
constexpr std::uint8_t kMenuSound = 0, kMenuChangeMode = 3, kMenuPermission = 4;
constexpr std::uint8_t kPermissionUnchanged = 2;

// Appends `from`'s items after `into`'s, its pictures numbered on from `into`'s.
void append_layers(gs::GsFrame& into, desktop::Layers& layers) {
  gs::GsFrame drawn = std::move(layers).into_frame();
  into.file_textures = std::move(drawn.file_textures);
  for (gs::GsItem& item : drawn.items) into.items.push_back(std::move(item));
}

}  // namespace

DataResult<TopPageScreen> TopPageScreen::create(const DiscSource& source, ArchiveRef archive,
                                                desktop::SaveContext save) {
  auto assets = TopPageAssets::load(source, archive);
  if (!assets) return std::unexpected(assets.error());
  std::optional<desktop::ClutTexture> control_picture, frame;
  if (auto p = desktop::ClutTexture::load(*archive, "xcontrol", "TEX_xcontrol", std::nullopt))
    control_picture = std::move(*p);
  if (auto f = desktop::ClutTexture::window_frame(*archive)) frame = std::move(*f);
  auto menu = desktop::DtMenuScreen::load(assets->volume, std::move(frame), std::move(control_picture));
  if (!menu) return std::unexpected(menu.error());
  return make(std::move(*assets), std::move(*menu), std::move(save));
}

TopPageScreen TopPageScreen::make(TopPageAssets assets, desktop::DtMenuScreen menu, desktop::SaveContext save) {
  TopPageControl control = TopPageControl::make(assets.idle_name, assets.board.file, assets.board, save);
  TopPageScreen s(std::move(control), std::move(assets), std::move(menu), std::move(save));
  s.requests = {{.code = kCodeAllSoundOff},
                {.code = kCodeSqLoad},
                {.code = kCodeMenuPermission, .flag = 1},
                {.code = kCodeSqPlay, .a = 0}};
  return s;
}

void TopPageScreen::push_codes(std::span<const MenuCode> codes) {
  for (const MenuCode& c : codes) {
    if (c.code == desktop::kCodeEnd) break;
    MenuCode out = c;
    if (c.code == kMenuSound) out.code = kCodeSe;
    else if (c.code == kMenuChangeMode) out.code = kCodeChangeMode;
    else if (c.code == kMenuPermission) out.code = kCodeMenuPermission;
    requests.push_back(out);
  }
}

void TopPageScreen::open_message(std::uint8_t kind, std::uint32_t flags, desktop::OptText text,
                                 std::span<const desktop::TextBytes> lines) {
  menu.open_message(kind, flags, text, lines, desktop::PlayerNames::from_save(save));
}

std::uint32_t TopPageScreen::message_check(const PadState& pad) {
  std::vector<MenuCode> codes;
  const std::uint32_t answer = menu.message.step(pad.pressed, pad.repeat, save.save->u16_at(SaveData::kConfirmMask), codes);
  push_codes(codes);
  return answer;
}

std::string TopPageScreen::status() const {
  return fmt::format("top page - mode {} - command {} - board page {} - frame {}", control.mode, control.command,
                     control.board.page, frame_count);
}

gs::GsFrame TopPageScreen::update(const PadState& pad) {
  // 1. A page that has asked to leave shows its last picture.
  ++frame_count;
  if (final_frame) return gs::copy_frame(*final_frame);

  // 2. The system menu first: it may freeze the page.
  const std::size_t first_new = requests.size();
  const desktop::PlayerNames names = desktop::PlayerNames::from_save(save);
  std::vector<MenuCode> codes;
  desktop::DtMenuInput menu_input{names, save, codes, pad.pressed, pad.repeat, open_allowed};
  menu.update(menu_input);
  push_codes(codes);

  // 3. and 4. The page itself, or its last picture while the menu holds it still.
  gs::GsFrame picture;
  if (menu.freeze) {
    if (background) picture = gs::copy_frame(*background);
  } else {
    desktop::Layers layers(view);
    if (phase == 0) {
      phase = 1;  // the first frame only draws
    } else if (phase == 1) {
      ControlInput in{layers, assets, names, save, pad, repeat, fade, requests, menu.effective_page()};
      control.update(in);
    }
    view = layers.view;
    gs::GsFrame drawn = std::move(layers).into_frame();
    if (!background || menu.freeze_set == 0) {
      background = gs::copy_frame(drawn);
      picture = std::move(drawn);
    } else {
      picture = gs::copy_frame(*background);
    }
  }

  // 5. The fades and the menu over it.
  desktop::Layers over(view);
  over.textures = std::move(picture.file_textures);
  fade.draw(over);
  menu.draw(over, assets.font, names, 1);
  append_layers(picture, over);

  // 6. The menu's permission: the last code 19 that changes it.
  for (auto it = requests.rbegin(); it != requests.rend(); ++it)
    if (it->code == kCodeMenuPermission && it->flag != kPermissionUnchanged) {
      open_allowed = it->flag;
      break;
    }

  // 7. A mode change asked for this frame: the page leaves and keeps this picture.
  for (std::size_t i = first_new; i < requests.size(); ++i)
    if (requests[i].code == kCodeChangeMode) phase = 2;
  if (phase == 2) {
    control.board.close(save);
    final_frame = gs::copy_frame(picture);
  }
  return picture;
}

}  // namespace tovel::toppage
