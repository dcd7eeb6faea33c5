// The title's state machine: the card watch, the boot check, the logo and opening movies,
// the wait, the attract stream, the title's desktop and the way out into a game.
#include "tovel/demo/demo.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "tovel/data/disc_source.h"
#include "tovel/data/overlay.h"
#include "tovel/demo/newgame.h"
#include "tovel/demo/ram_card.h"
#include "tovel/demo/title_frame.h"
#include "tovel/desktop/desktop_mail.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/layers.h"

namespace tovel::demo {
namespace {

// Byte offset in the save image: from_parts reads the parody flag here and after_requests writes
// it back.
constexpr std::size_t kDemoParodyAt = 33835;
// The save system's words: waiting for a card (sub-code), the wait ended (status and
// sub-code), no card on either port, a card that cannot be used.
constexpr std::uint32_t kDemoCardWait = 16, kDemoCardFound = 1, kDemoNoCard = 0x8028, kDemoBadCard = 0x8029;
constexpr std::uint32_t kDemoWhite = 0x80FFFFFF;

struct DemoBootMovie {
  std::string_view path;
  bool audio;
};
// Indexed by the desktop's boot_movies counter, 0 to 2; a counter of 3 picks from kDemoOpenings by
// volume instead.
constexpr std::array<DemoBootMovie, 3> kDemoLogos{{{"PSS/LOGO_B.PSS", false}, {"PSS/LOGO_C.PSS", false}, {"PSS/LOGO_H.PSS", false}}};
constexpr std::array<std::string_view, 4> kDemoOpenings{"PSS/OPENING.PSS", "PSS/OPENING2.PSS", "PSS/OPENING3.PSS",
                                                    "PSS/OPENING4.PSS"};
constexpr std::array<std::string_view, 4> kDemoPictures{"title1", "title2", "title3", "title4"};

// On these answers card_watch goes on to ask the second port, and reports failure if that one
// gives one of them too.
bool demo_card_missing(std::uint8_t answer) { return answer == 1 || answer == 2 || answer == 4; }

}  // namespace

// kNames is indexed by the tag's number, so its order must match DemoTag and a new tag needs a
// name in the same place. The two states that count down also show their remaining value.
std::string debug_text(const DemoState& s) {
  static constexpr std::array<std::string_view, 10> kNames{"Start",    "Boot",  "Logo",  "Movie",   "LogoWait",
                                                           "LogoDone", "Stream", "Title", "Leaving", "Left"};
  const std::string_view name = kNames[std::size_t(s.tag)];
  if (s.tag == DemoTag::LogoWait || s.tag == DemoTag::Leaving) return fmt::format("{}({})", name, s.value);
  return std::string(name);
}

DemoConfig DemoConfig::make_default() {
  DemoConfig c;
  c.card = std::make_shared<RamCard>();
  const desktop::SaveContext context = desktop::SaveContext::make_default();
  if (context.save) c.save = *context.save;
  return c;
}

// The volume picks a block of streams and the variant an entry within it; odd variants run 40
// frames longer. Volume 1 with variant 3 gives stream 24 and 490 frames. Volumes above 3 use the
// last row.
request::Stream title_stream(std::uint8_t volume, std::uint8_t variant) {
  static constexpr std::array<std::uint32_t, 4> kOffset{0, 21, 50, 75};
  static constexpr std::array<std::uint32_t, 4> kFrames{410, 450, 450, 450};
  const std::size_t v = std::min<std::size_t>(volume, 3);
  return {variant + kOffset[v], kFrames[v] + ((variant & 1) ? 40u : 0u)};
}

// Loads and checks all the parts before building anything, and returns the first error met.
// from_parts then does the assembly without touching the disc.
DataResult<Demo> Demo::make(const DiscSource& disc, const Archive& files, DemoConfig config) {
  auto program = disc.read("DATA/DEMO.PRG");
  if (!program) return std::unexpected(program.error());
  auto module = OverlayModule::parse(std::move(*program));
  if (!module) return std::unexpected(module.error());
  // The name inside the module is compared too, so a different overlay stored under this path is
  // refused.
  if (module->name != "demo.prg")
    return std::unexpected(DataError::format(fmt::format("{} is {}", "DATA/DEMO.PRG", module->name)));
  auto volume = disc.volume();
  if (!volume) return std::unexpected(volume.error());
  const std::uint8_t v = volume->index();
  // v indexes a table of four without a clamp, so the volume's index must lie in 0 to 3.
  auto pictures = desktop::QrsFile::load(files, kDemoPictures[v]);
  if (!pictures) return std::unexpected(pictures.error());
  auto font = desktop::KanjiFont::load(v, files);
  if (!font) return std::unexpected(font.error());
  auto texts = TitleTexts::load(v, **pictures, std::move(*font));
  if (!texts) return std::unexpected(texts.error());
  auto newgame = store::newgame_checked(*volume);
  if (!newgame) return std::unexpected(DataError::not_found(newgame.error()));
  DemoParts parts{*pictures, std::move(*texts), *newgame, std::move(config.menu)};
  // A menu supplied in the config is kept; the one from the archive is loaded only when there is
  // none.
  if (!parts.menu) {
    auto menu = TitleSystemMenu::load(v, files);
    if (!menu) return std::unexpected(menu.error());
    parts.menu = std::make_unique<TitleSystemMenu>(std::move(*menu));
  }
  return from_parts(std::move(parts), v, std::move(config));
}

Demo Demo::from_parts(DemoParts parts, std::uint8_t volume, DemoConfig config) {
  Demo d;
  d.desktop_ = TitleDesktop::make(parts.pictures);
  // Starting at 3 skips the logos and goes straight to the opening.
  d.desktop_.boot_movies = std::clamp(config.first_movie, 0, 3);
  // The desktop counts volumes from 1, while the save system and the stream tables count from 0.
  d.desktop_.set_volume(std::uint16_t(volume + 1));
  d.desktop_.load.restart = d.desktop_.import.restart = 1;
  d.desktop_.load.confirm_only = d.desktop_.import.confirm_only = volume == 3;
  d.variant_ = config.variant;
  d.save_sys_.port = config.port;
  d.save_sys_.slot = std::int32_t(config.slot);
  // With request at 0 and active at 1, the first card_watch runs update_title instead of polling
  // the ports.
  d.save_sys_.step = 4, d.save_sys_.request = 0, d.save_sys_.mode = desktop::SaveSys::kModeLoad;
  d.save_sys_.volume = volume, d.save_sys_.active = 1;
  d.save_sys_.flag_b = volume > 1 ? 1 : 0;
  d.context_ = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(config.save)));
  // Read before new_game works on the same image below, so the flag reflects the save that was
  // passed in.
  d.parody_ = d.context_.save->u8_at(kDemoParodyAt) != 0 ? 1 : 0;
  d.boot_logos_ = config.boot_logos;
  if (d.desktop_.camera.camera) d.view_.set_camera(*d.desktop_.camera.camera);
  // card_watch dereferences card_ without a test, so a config without a card gets one in memory.
  d.card_ = config.card ? std::move(config.card) : std::make_shared<RamCard>();
  d.menu_ = std::move(parts.menu);
  d.volume_ = volume;
  if (parts.newgame) new_game(*d.context_.save, true, *parts.newgame, Volume::from_index(volume));
  d.texts_ = std::move(parts.texts);
  d.newgame_ = parts.newgame;
  return d;
}

Demo::Demo(Demo&&) noexcept = default;
Demo& Demo::operator=(Demo&&) noexcept = default;
Demo::~Demo() = default;

// Runs one of two things per tick: the save system's own update, or, while its request is
// kDemoCardWait, a poll of the card ports that answers through step and request.
void Demo::card_watch() {
  if (save_sys_.request != kDemoCardWait) {
    // Disarming outside the wait makes the next wait start with a fresh countdown.
    check_armed_ = 0;
    if (save_sys_.active) save_sys_.update_title(*card_, *context_.save);
    return;
  }
  if (save_sys_.step == kDemoCardFound) return;
  if (!check_armed_) {
    // The first tick of a wait only arms the check, and the ports are asked on the next one. After
    // a failure the countdown is 3, so they are asked again on the third tick.
    check_armed_ = 1, check_countdown_ = 1;
    return;
  }
  if (--check_countdown_ != 0) return;
  const std::uint8_t first = card_->card_state(0);
  // The second port is asked only if the first has no usable answer. Otherwise second repeats
  // first, and the test below passes on the first port alone.
  const std::uint8_t second = demo_card_missing(first) ? card_->card_state(1) : first;
  if (demo_card_missing(second)) {
    // A 4 from either port outranks the other's answer: 4 and 1 give kDemoBadCard, 1 and 2 give
    // kDemoNoCard.
    save_sys_.step = first == 4 || second == 4 ? kDemoBadCard : kDemoNoCard;
    check_countdown_ = 3;
  } else {
    // Changing request as well as step ends the wait, so the next tick goes back to update_title.
    save_sys_.step = save_sys_.request = kDemoCardFound;
    check_armed_ = 0;
  }
}

gs::GsFrame Demo::tick(const PadFrame& pad) {
  ++frame_;
  // Comes before run_state, so the dialogs see this tick's card answer and not the previous one.
  card_watch();
  desktop::Layers layers(view_);
  const SaveData& image = *context_.save;
  TitleFrame f{layers, pad, requests_, fade_, *menu_, save_sys_, parody_, texts_ ? &*texts_ : nullptr,
               image.u16_at(kConfirmMaskAt), image.u16_at(kCancelMaskAt), frame_, image.u16_at(kMainVolumeAt)};
  state_ = run_state(f);
  after_requests();

  // Taken after after_requests, which may have started or loaded a game in the save, so the menu
  // gets the names as they now stand.
  const desktop::PlayerNames names = desktop::PlayerNames::from_save(context_);
  TitleMenuInput input{names.character_name, names.user_name, pad, context_, requests_};
  menu_->update(input);
  if (texts_) menu_->draw(layers, *texts_, names);
  fade_.draw(layers);
  return std::move(layers).into_frame();
}

// Does one tick of the current state and returns the next; tick stores it. The usual path is
// Start, Boot, Logo and Movie in turn, LogoWait, Logo, LogoDone, Stream, Title, and on a chosen
// game Leaving and Left.
DemoState Demo::run_state(TitleFrame& f) {
  switch (state_.tag) {
    case DemoTag::Start:
      requests_.emplace_back(request::SqStop{0});
      return {DemoTag::Boot};
    case DemoTag::Boot:
      if (!desktop_.boot_step(f)) return state_;
      // Without logos the boot goes straight to the attract stream. It must then queue the main
      // volume itself, which next_boot_movie otherwise does at the end of the movies.
      if (boot_logos_) {
        menu_->set_display(false);
        requests_.emplace_back(request::MenuDisplay{false});
        return next_boot_movie();
      }
      menu_->set_display(true);
      requests_.emplace_back(request::MenuDisplay{true});
      push_main_volume();
      push_title_stream();
      return {DemoTag::Stream};
    case DemoTag::Logo: return next_boot_movie();
    case DemoTag::Movie: {
      // Reading the skip also clears it, so one request ends one run of movies and does not carry
      // over to the next.
      const bool skipped = std::exchange(skip_, 0) != 0;
      // After the opening (counter 3) or a skip, the counter is set to 4, so the Logo state that
      // follows the wait ends the sequence instead of playing another movie.
      if (desktop_.boot_movies > 2 || skipped) {
        desktop_.boot_movies = 4;
        return {DemoTag::LogoWait, kLogoWait};
      }
      ++desktop_.boot_movies;
      return {DemoTag::Logo};
    }
    case DemoTag::LogoWait:
      // A value of n takes n ticks to reach 0 and one more to move on. Leaving counts the same
      // way, so its start value of 1 puts the mode change two ticks after the game request.
      if (state_.value > 0) return {DemoTag::LogoWait, state_.value - 1};
      return {DemoTag::Logo};
    case DemoTag::LogoDone:
      menu_->set_display(true);
      requests_.emplace_back(request::MenuDisplay{true});
      push_title_stream();
      return {DemoTag::Stream};
    case DemoTag::Stream: return {DemoTag::Title};
    case DemoTag::Title: {
      const request::SqFade leave_fade{0, 0, 8, 3};
      switch (desktop_.step(f)) {
        case 0: return state_;
        case TitleDesktop::kNewGame:
          requests_.emplace_back(request::NewGame{parody_ != 0});
          requests_.emplace_back(leave_fade);
          return {DemoTag::Leaving, 1};
        case TitleDesktop::kLoaded:
          requests_.emplace_back(request::LoadGame{});
          requests_.emplace_back(leave_fade);
          return {DemoTag::Leaving, 1};
        case TitleDesktop::kImported:
          requests_.emplace_back(request::ConvGame{});
          requests_.emplace_back(leave_fade);
          return {DemoTag::Leaving, 1};
        case TitleDesktop::kIdle:
          // The opening plays again, then the wait and the attract stream.
          requests_.emplace_back(request::SqStop{0});
          menu_->set_display(false);
          requests_.emplace_back(request::MenuDisplay{false});
          // 3 selects the opening, so the logos are not repeated.
          desktop_.boot_movies = 3;
          return next_boot_movie();
        // Other results stay in the title and start the attract stream anew.
        default: push_title_stream(); return {DemoTag::Stream};
      }
    }
    case DemoTag::Leaving:
      if (state_.value > 0) return {DemoTag::Leaving, state_.value - 1};
      requests_.emplace_back(request::ChangeMode{kLeaveMode, kLeaveSf});
      return {DemoTag::Left};
    case DemoTag::Left: return state_;
  }
  return state_;
}

// Queues the movie for the current counter, or closes the sequence at 4 and above. The Movie state
// advances the counter, not this method.
DemoState Demo::next_boot_movie() {
  const std::int32_t counter = desktop_.boot_movies;
  if (counter >= 4) {
    push_main_volume();
    desktop_.boot_movies = 0;
    return {DemoTag::LogoDone};
  }
  const std::size_t v = std::min<std::size_t>(volume_, 3);
  // A counter below 0 plays the first logo. Only the opening asks for audio.
  const DemoBootMovie movie = counter < 3 ? kDemoLogos[std::size_t(std::max(counter, 0))] : DemoBootMovie{kDemoOpenings[v], true};
  requests_.emplace_back(request::Movie{movie.path, movie.audio});
  return {DemoTag::Movie};
}

void Demo::push_main_volume() {
  requests_.emplace_back(request::MainVolume{context_.save->i16_at(kMainVolumeAt)});
  requests_.emplace_back(request::SqPlay{0});
}

void Demo::push_title_stream() { requests_.emplace_back(title_stream(volume_, variant_)); }

// The list holds what this tick asked: the session empties it after every tick.
void Demo::after_requests() {
  SaveData& image = *context_.save;
  // Only the first request of each kind in a tick is acted on, so a duplicate cannot start or
  // convert a game twice.
  bool streamed = false, started = false, loaded = false, converted = false;
  for (const DemoRequest& r : requests_) {
    if (const auto* s = std::get_if<request::Stream>(&r); s && !streamed) {
      streamed = true;
      stream_fade_armed_ = true;
      stream_frames_ = std::int32_t(s->frames);
    }
    // Streams are handled above even without new game data; the three game requests need it and
    // are passed over.
    if (!newgame_) continue;
    const Volume volume = Volume::from_index(volume_);
    if (std::holds_alternative<request::NewGame>(r) && !std::exchange(started, true)) {
      new_game(image, false, *newgame_, volume);
      desktop::deliver_mail_511(image, volume_);
    } else if (std::holds_alternative<request::LoadGame>(r) && !std::exchange(loaded, true)) {
      refresh_loaded_game(image, *newgame_, volume);
    } else if (std::holds_alternative<request::ConvGame>(r) && !std::exchange(converted, true)) {
      // Bit 62 is set in the word at 100 times the volume, word 200 for volume 2, before
      // convert_game runs, so the conversion works on an image that already has it.
      const std::size_t word = std::size_t(volume_) * 100;
      image.set_word64(word, image.word64(word) | (std::uint64_t{1} << 62));
      convert_game(image, *newgame_, volume);
    }
  }
  // Done after the loop so that the flag stands whatever the calls above wrote to the image.
  if (parody_) image.set_u8(kDemoParodyAt, 1);
}

// Fires at most once per stream: after_requests arms it and either branch disarms it. A cancel
// press wins over the timed pulse.
void Demo::title_stream_fade(const PadFrame& pad, std::uint32_t stream_frame) {
  if (!stream_fade_armed_) return;
  if (pad.pressed & context_.save->u16_at(kCancelMaskAt)) {
    fade_.flash(50, kDemoWhite);
    stream_fade_armed_ = false;
  } else if (std::int64_t(stream_frame) + 20 == stream_frames_) {
    // The pulse starts 20 frames before the end, at frame 430 of 450. The test is for equality, so
    // the caller must pass that exact frame number.
    fade_.pulse(20, 20, 5, kDemoWhite);
    stream_fade_armed_ = false;
  }
}

// Draws the fade into layers of its own and appends the result, so its items follow those already
// in the frame.
void Demo::draw_stream_fade(gs::GsFrame& frame) {
  desktop::Layers layers(view_);
  fade_.draw(layers);
  gs::GsFrame over = std::move(layers).into_frame();
  frame.file_textures.insert(frame.file_textures.end(), std::make_move_iterator(over.file_textures.begin()),
                             std::make_move_iterator(over.file_textures.end()));
  frame.items.insert(frame.items.end(), std::make_move_iterator(over.items.begin()),
                     std::make_move_iterator(over.items.end()));
}

// The save step is printed in hexadecimal, so kDemoBadCard reads as 8029.
std::string Demo::status_text() const {
  // While the load dialog is open, its state and the save machine's step say how far a
  // load has got.
  const std::string load = desktop_.state == 6 || desktop_.state == 7
                               ? fmt::format(" - load {} step {:x}", desktop_.load.state, save_sys_.step)
                               : std::string();
  return fmt::format("title - {} - action {} - cursor {}{} - frame {}", debug_text(state_), desktop_.state,
                     desktop_.selected, load, frame_);
}

}  // namespace tovel::demo
