/*
 * Shows a quit question over the last picture and turns pad samples into an answer: still open,
 * quit or back. `freeze` stores the background and the sound handle, each `update` advances one
 * menu, and `draw` lays that menu over a copy of the background. Two menus can serve. The
 * constructor tries to load the desktop's system menu, and when a part of it fails to load, the
 * small self-drawn `QuitMenu` answers instead. The system menu is drawn during `update` and its
 * picture kept, while `QuitMenu` is drawn afresh in each `draw`.
 */
#include "tovel/game/quit_prompt.h"

#include <algorithm>

#include "tovel/data/log.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/renderer.h"

namespace tovel {
namespace {

constexpr std::int32_t kFrozenPicture = 1, kMenuPicture = 2;
constexpr log::Target kPromptLog{"tovel_game::quit_prompt"};

// Appends a frame drawn on its own, its pictures renumbered past the ones `into` holds.
void append_frame(gs::GsFrame& into, const gs::GsFrame& from) {
  // One past the highest id in use, or 0 when `into` has no pictures. With the frozen picture's id
  // 1 the offset is 2, so an appended picture 0 becomes 2 and picture 3 becomes 5.
  std::int32_t offset = 0;
  for (const gs::GsFileTexture& t : into.file_textures) offset = std::max(offset, t.id + 1);
  for (gs::GsFileTexture t : from.file_textures) {
    t.id += offset;
    into.file_textures.push_back(std::move(t));
  }
  const gs::GsFrame copy = copy_frame(from);
  for (const gs::GsItem& item : copy.items) {
    if (const auto* b = std::get_if<gs::GsBatch>(&item)) {
      gs::GsBatch batch = *b;
      // The batch's picture reference must move by the same offset as the pictures above, or it
      // would show one of `into`'s own. Untextured batches and other kinds of texture keep what
      // they have.
      if (batch.texture)
        if (auto* p = std::get_if<gs::texref::Picture>(&*batch.texture)) p->id += offset;
      into.items.emplace_back(std::move(batch));
    }
  }
}

// The first four floats are the rectangle on screen, `w` and `h` the picture's own size, so the
// two may differ in scale. Without `blend` the batch's blending is left as `picture_sprite` sets
// it.
gs::GsBatch sprite(std::int32_t picture, float x0, float y0, float x1, float y1, float w, float h, bool blend) {
  gs::GsBatch b = gs::picture_sprite(picture, x0, y0, x1, y1, w, h);
  if (blend) b.blend = gs::Blend{};
  return b;
}

}  // namespace

const char* quit_answer_name(QuitAnswer a) {
  switch (a) {
    case QuitAnswer::Open: return "Open";
    case QuitAnswer::Quit: return "Quit";
    case QuitAnswer::Back: return "Back";
  }
  return "Open";
}

// The cursor moves before the buttons are read, so Down and confirm in the same update act on the
// item just reached: from Quit that closes the menu. Once closed, the menu ignores input and makes
// no sound.
void QuitMenu::update(const SaveData& save, const PadFrame& pad, std::vector<ModeRequest>& sounds) {
  if (closed_) return;
  const std::uint32_t confirm = save.u16_at(SaveData::kConfirmMask), cancel = save.u16_at(SaveData::kCancelMask);
  // With two items, up and down both mean "the other one", and both held together still toggle
  // once. Movement follows the repeating buttons; confirm and cancel below need a fresh press.
  if (pad.repeat & (pad::kUp | pad::kDown)) {
    cursor_ = cursor_ == kQuitItem ? kBackItem : kQuitItem;
    sounds.emplace_back(request::Se{kCursorSe});
  }
  // Confirm is tested first and wins when both buttons arrive together. A zero mask matches no
  // button.
  if (confirm && (pad.pressed & confirm)) {
    sounds.emplace_back(request::Se{kConfirmSe});
    if (cursor_ == kQuitItem) quit_chosen_ = true;
    else closed_ = true;
  } else if (cancel && (pad.pressed & cancel)) {
    sounds.emplace_back(request::Se{kCancelSe});
    closed_ = true;
  }
}

void QuitMenu::draw(gs::GsFrame& frame, const ConsoleFont* font, std::uint32_t) const {
  if (!font) return;
  constexpr std::uint32_t kW = 224, kH = 84;
  OverlayImage box{kW, kH, std::vector<std::uint8_t>(kW * kH * 4)};
  for (std::size_t i = 0; i < box.rgba.size(); i += 4) {
    // Alpha 0x70 is 112 of the GS's 128, so the backdrop is seven eighths opaque. It must also
    // differ from 255, by which the last loop recognises text pixels.
    box.rgba[i] = 16, box.rgba[i + 1] = 20, box.rgba[i + 2] = 48, box.rgba[i + 3] = 0x70;
  }
  draw_console_text(*font, box, 16, 10, "Quit the game?", {255, 255, 255}, 1);
  draw_console_text(*font, box, 24, 36, cursor_ == kQuitItem ? "> Quit" : "  Quit",
                    cursor_ == kQuitItem ? Rgb{255, 220, 120} : Rgb{200, 200, 200}, 1);
  draw_console_text(*font, box, 24, 56, cursor_ == kBackItem ? "> Back to the game" : "  Back to the game",
                    cursor_ == kBackItem ? Rgb{255, 220, 120} : Rgb{200, 200, 200}, 1);
  // Drawn text is opaque; the GS takes 0x80 as full alpha.
  for (std::size_t i = 3; i < box.rgba.size(); i += 4) box.rgba[i] = box.rgba[i] == 255 ? 0x80 : box.rgba[i];
  gs::GsFileTexture t;
  t.id = kMenuPicture;
  t.width = kW, t.height = kH;
  t.format = gs::PixelFormat::Direct32;
  t.data = std::move(box.rgba);
  frame.file_textures.push_back(std::move(t));
  // Centres the box on the 512 by 448 screen at its own size: x runs from 144 to 368, y from 182
  // to 266.
  const float x0 = (512.0f - kW) / 2, y0 = (448.0f - kH) / 2;
  frame.items.emplace_back(sprite(kMenuPicture, x0, y0, x0 + kW, y0 + kH, float(kW), float(kH), true));
}

// What the desktop's menu needs from one update to the next. `frame` lets `QuitPrompt::draw` stay
// const and repeatable, since drawing the menu itself moves its animations.
struct QuitPrompt::SystemMenu {
  desktop::DtMenuScreen menu;
  desktop::KanjiFont font;
  desktop::SaveContext context;
  gs::GsFrame frame;  // the menu's picture of the last update
};

// Defaulted only after `SystemMenu` is defined, because destroying or replacing the held menu
// needs the complete type.
QuitPrompt::QuitPrompt(QuitPrompt&&) noexcept = default;
QuitPrompt& QuitPrompt::operator=(QuitPrompt&&) noexcept = default;
QuitPrompt::~QuitPrompt() = default;

const desktop::DtMenuScreen* QuitPrompt::system_menu() const { return system_menu_ ? &system_menu_->menu : nullptr; }

// Each failed load returns early and leaves `system_menu_` empty, which is how `update` and `draw`
// choose the menu. The system menu works on its own copy of the save, apart from `save_`.
QuitPrompt::QuitPrompt(Volume volume, ArchiveRef archive, std::shared_ptr<const ConsoleFont> font,
                       std::optional<SaveData> snapshot)
    : font_(std::move(font)), save_(snapshot ? std::move(*snapshot) : SaveData::zeroed()), volume_(volume),
      archive_(std::move(archive)) {
  // Moving the save out leaves the optional engaged, so this still tells whether one was given. A
  // zeroed save has empty masks and could never be answered, hence the cross and circle defaults.
  if (!snapshot) {
    save_.set_u16(SaveData::kConfirmMask, pad::kCross);
    save_.set_u16(SaveData::kCancelMask, pad::kCircle);
  }
  menu_.open(QuitMenu::kQuitItem);
  if (!archive_) return;
  auto kanji = desktop::KanjiFont::load(volume.index(), *archive_);
  if (!kanji) {
    kPromptLog.info("the quit prompt keeps its stand-in: the game font: {}", kanji.error().display());
    return;
  }
  auto frame = desktop::ClutTexture::window_frame(*archive_);
  // A missing window frame is no failure: the menu is loaded without one.
  auto made = desktop::DtMenuScreen::load(volume.index(), frame ? std::optional(std::move(*frame)) : std::nullopt,
                                          std::nullopt);
  if (!made) {
    kPromptLog.info("the quit prompt keeps its stand-in: {}", made.error().display());
    return;
  }
  // The prompt's menu has no card step machine, so its save page closes as it opens;
  // saving from the system menu works on the in-game desktop, whose update hands it one.
  // Where the port data's system menu table lacks the menu's texts (the synthetic discs'
  // has a single answer) the stand-in stays.
  system_menu_ = std::make_unique<SystemMenu>(SystemMenu{
      std::move(*made), std::move(*kanji), desktop::SaveContext::from_data(std::make_unique<SaveData>(save_)), {}});
  system_menu_->menu.quit_mode = 1;
  system_menu_->menu.requested = desktop::DtMenuScreen::kConfirmPage;
}

std::optional<FrozenPicture> frozen_picture(gs::GsRenderer* renderer) {
  if (!renderer) return std::nullopt;
  const auto& t = renderer->targets();
  return FrozenPicture{{t.width, t.height}, renderer->read_frame()};
}

void QuitPrompt::freeze(std::optional<FrozenPicture> picture, audio::SoundDriver* driver) {
  // The old handle goes first, so a call without a driver leaves the prompt silent.
  sound_.reset();
  if (driver) sound_.emplace(driver->prompt_sound());
  gs::GsFrame frame;
  frame.width = 512, frame.height = 448;
  frame.clear_colour = 0x80000000u;
  if (picture) {
    auto [size, rgba] = std::move(*picture);
    // Whatever alpha was read back is replaced by the GS's full value.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0x80;
    gs::GsFileTexture t;
    t.id = kFrozenPicture;
    t.width = std::uint16_t(size.first), t.height = std::uint16_t(size.second);
    t.format = gs::PixelFormat::Direct32;
    t.data = std::move(rgba);
    frame.file_textures.push_back(std::move(t));
    // Stretched to the whole screen and not blended: a 1024 by 896 picture is shown at half size.
    frame.items.emplace_back(sprite(kFrozenPicture, 0, 0, 512, 448, float(size.first), float(size.second), false));
  }
  frozen_ = std::move(frame);
}

QuitAnswer QuitPrompt::update(PadSample sample) {
  // Start stands for the save's confirm button. The swap comes before `pad_` takes the sample, so
  // both menus see an ordinary confirm. Clearing first keeps Start set if the confirm mask itself
  // contains it.
  if (sample.buttons & pad::kStart) {
    sample.buttons &= ~pad::kStart;
    sample.buttons |= save_.u16_at(SaveData::kConfirmMask);
  }
  stick_to_directions(pad_, sample);
  if (system_menu_) return update_system_menu();
  std::vector<ModeRequest> sounds;
  menu_.update(save_, pad_, sounds);
  // Without a sound handle the menu runs silent.
  if (sound_)
    for (const ModeRequest& r : sounds)
      if (const auto* se = std::get_if<request::Se>(&r)) sound_->play_se(se->n);
  if (menu_.quit_chosen()) return QuitAnswer::Quit;
  if (menu_.closed()) return QuitAnswer::Back;
  return QuitAnswer::Open;
}

QuitAnswer QuitPrompt::update_system_menu() {
  SystemMenu& s = *system_menu_;
  std::vector<desktop::MenuCode> codes;
  // Read anew from the context at each update, so the menu's input and its drawing use the same
  // names.
  const desktop::PlayerNames names = desktop::PlayerNames::from_save(s.context);
  desktop::DtMenuInput input{names, s.context, codes, pad_.pressed, pad_.repeat};
  s.menu.update(input);
  // The menu's animations advance as it draws, once an update.
  desktop::Layers layers;
  s.menu.draw(layers, s.font, names, 1);
  s.frame = std::move(layers).into_frame();
  if (sound_)
    for (const desktop::MenuCode& c : codes)
      if (c.code == desktop::kCodeSound) sound_->play_se(std::int64_t(c.a));
  // Checked after the sounds are played, so the update that gives the answer is still heard. Quit
  // is looked at before closing.
  if (s.menu.quit_confirmed) return QuitAnswer::Quit;
  if (s.menu.fully_closed()) return QuitAnswer::Back;
  return QuitAnswer::Open;
}

// Works on a copy, so the frozen frame can serve again. Before `freeze` the menu lands on an empty
// frame.
gs::GsFrame QuitPrompt::draw(std::uint32_t divisor) const {
  gs::GsFrame frame = frozen_ ? copy_frame(*frozen_) : gs::GsFrame{};
  if (system_menu_) append_frame(frame, system_menu_->frame);
  else menu_.draw(frame, font_.get(), divisor);
  return frame;
}

gs::GsFrame QuitPrompt::frozen_frame() const { return frozen_ ? copy_frame(*frozen_) : gs::GsFrame{}; }

}  // namespace tovel
