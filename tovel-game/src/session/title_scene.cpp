// The title's set-up and its frame: the stream game, the movie and the title sequence take
// turns at the picture, and the sequence's requests become the frame loop's.
#include "tovel/game/title_scene.h"

#include <algorithm>

#include <fmt/format.h>

#include "session_log.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/title_tables.h"
#include "tovel/demo/demo.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/card_access.h"
#include "tovel/event/vm/vm.h"
#include "tovel/game/session.h"
#include "tovel/game/settings.h"
#include "tovel/game/settings_file.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

using session_detail::kScreenX;
using session_detail::kScreenY;
// Builds the title scene and runs it one frame at a time. A stream game has the first claim on the
// picture, then a movie, then the title sequence, and when one of the first two ends the next
// takes over within the same step. After each tick of the sequence its requests go through handle,
// which turns them into the frame loop's requests or starts a movie or stream for the next step.
// The scene and the sequence each hold a save image of their own, and leave puts the sequence's
// image into the context it hands on.
constexpr std::size_t kMainVolume = 33822, kSeVolume = 33824, kBgmVolume = 33826, kSoundOutput = 33828;
constexpr std::uint32_t kStartButton = 0x0800;

// The title sequence of tovel-demo behind the scene's interface.
class SequenceDemo final : public TitleDemo {
 public:
  explicit SequenceDemo(demo::Demo sequence) : demo_(std::move(sequence)) {}
  gs::GsFrame tick(const PadFrame& pad) override { return demo_.tick(pad); }
  // The stream's 64-bit frame count is cut to the 32 bits the sequence takes.
  void watch_stream(const PadFrame& pad, std::uint64_t frame) override {
    demo_.title_stream_fade(pad, static_cast<std::uint32_t>(frame));
  }
  void draw_fade(gs::GsFrame& frame) override { demo_.draw_stream_fade(frame); }
  void movie_skipped() override { demo_.set_skip(); }
  demo::DemoRequests take_requests() override { return demo_.take_requests(); }
  SaveData& save() override { return demo_.save(); }
  std::pair<std::uint32_t, std::uint32_t> start_words() const override { return demo_.start_words(); }
  std::string status_text() const override { return demo_.status_text(); }

 private:
  demo::Demo demo_;
};

}  // namespace

TitleDemoMaker title_demo() {
  return [](const DiscSource& disc, ArchiveRef files, TitleDemoOptions options)
             -> std::expected<TitleDemoBox, std::string> {
    // Checked before the maker dereferences the archive below, so a session without one gets an
    // error text.
    if (!files) return std::unexpected(std::string("the mode's files are not open"));
    demo::DemoConfig config = demo::DemoConfig::make_default();
    // Without a card in the options, the default configuration's card stays.
    if (options.card) config.card = std::move(options.card);
    config.save = std::move(options.save);
    // Capped at 3 before the signed cast: 2 logos shown gives first movie 2, and 7 gives 3.
    config.first_movie = static_cast<std::int32_t>(std::min<std::uint32_t>(options.logos_shown, 3));
    config.boot_logos = options.first ? 1 : 0;
    auto made = demo::Demo::make(disc, *files, std::move(config));
    if (!made) return std::unexpected(fmt::format("{}", made.error()));
    return std::make_unique<SequenceDemo>(std::move(*made));
  };
}

TitleMovieStart default_title_movie_start() {
  return [](const std::filesystem::path& source, std::string_view path, bool audio, std::vector<ModeRequest>& requests) {
    return MoviePlayback::open(source, path, audio, requests);
  };
}

// Leaves demo_ and events_ unset. make has to fill in demo_ before the scene is handed out, since
// step and handle use it unchecked.
TitleScene::TitleScene(desktop::SaveContext save, Seams seams) : save_(std::move(save)), seams_(std::move(seams)) {}
TitleScene::~TitleScene() = default;

std::expected<std::unique_ptr<TitleScene>, std::string> TitleScene::make(const SessionState& s, bool first,
                                                                         Seams seams) {
  auto source = open_disc_source(s.source_path);
  if (!source) return std::unexpected(fmt::format("{}: {}", s.source_path.string(), source.error()));
  auto texts = store::new_save_texts(*source);
  if (!texts) return std::unexpected(fmt::format("qrSaveData::Init: {}", texts.error()));
  // The base image that the settings file, if one loads, is then written over. This comes before
  // the machine and the sequence are made, so both start from the adjusted values.
  desktop::SaveContext save = desktop::SaveContext::new_game(*texts);
  // A settings file that does not load leaves the new game's values.
  if (s.settings_path)
    if (auto settings = load_settings(*s.settings_path); settings && save.save)
      apply_settings_to_image(*settings, *save.save);
  // The machine is made, and may fail the title, even when the scripts do not run.
  auto vm = make_desktop_vm(*source, save);
  if (!vm) return std::unexpected(std::move(vm.error()));

  TitleDemoOptions options;
  // With a card folder, only the first of the two slots has a directory and the second stays
  // empty. Without one, a DemoHost stands in as the card.
  if (s.card_folder) {
    auto volume = source->volume();
    if (!volume) return std::unexpected(fmt::format("{}", volume.error()));
    options.card = std::make_shared<desktop::FolderCard>(std::array<std::optional<std::filesystem::path>, 2>{
                                                             *s.card_folder, std::nullopt},
                                                         volume->index());
  } else {
    options.card = std::make_shared<DemoHost>();
  }
  // A copy, taken before save is moved into the scene below. From here on the sequence changes its
  // own image and not the scene's.
  if (save.save) options.save = *save.save;
  // A later title starts from 0 whatever the session's count says.
  options.logos_shown = first ? s.logos_shown : 0;
  options.first = first;

  auto title = std::unique_ptr<TitleScene>(new TitleScene(std::move(save), std::move(seams)));
  // With events off the machine is dropped here, and leave then hands on a null one.
  if (s.events_on) title->events_ = std::move(*vm);
  // The maker is reached through the scene because the local seams were moved into it above.
  auto demo = title->seams_.demo(*source, s.archive, std::move(options));
  if (!demo) return std::unexpected(fmt::format("title: {}", demo.error()));
  title->demo_ = std::move(*demo);
  return title;
}

// A running stream or movie returns early with its frame, so the sequence does not tick while
// either has the picture. A stream with no frame left falls through to the movie, and a finished
// movie to the sequence, so the step that ends one still returns a picture.
gs::GsFrame TitleScene::step(const PadFrame& pad, const SessionState& session, std::vector<ModeRequest>& requests,
                             std::optional<std::uint32_t>& mode_change) {
  // 1. A stream game plays over everything; its end leaves its word in the record.
  if (stream_) {
    // Every stream game of the title is one the sequence asked for, and it watches each.
    demo_->watch_stream(pad, stream_->frame());
    if (auto frame = stream_->step(pad, requests)) {
      demo_->draw_fade(*frame);
      return std::move(*frame);
    }
    // Read before the reset destroys the stream. The word travels in the scene's context, which
    // leave hands on.
    save_.words[1] = stream_->stream_word();
    stream_.reset();
  }
  // 2. A movie: the save's confirm and cancel buttons and Start skip it.
  if (movie_) {
    const SaveData& image = demo_->save();
    // The masks are read afresh each step from the sequence's image, so a change of buttons there
    // counts at once. With masks 0x0040 and 0x0020 the result is 0x0860.
    const std::uint32_t skip = image.u16_at(SaveData::kConfirmMask) | image.u16_at(SaveData::kCancelMask) | kStartButton;
    MovieStep moved = movie_->step(pad, skip);
    // Any other outcome ends the movie and goes on to the sequence below.
    if (auto* f = std::get_if<movie_step::Frame>(&moved)) return std::move(f->frame);
    if (std::holds_alternative<movie_step::Skipped>(moved)) {
      // Set before the sequence ticks again, and the sequence is told too, so that its next tick
      // already knows of the skip.
      movie_skipped_ = true;
      demo_->movie_skipped();
    }
    movie_.reset();
    // Queued for a skipped movie as well as for one that ran out.
    requests.emplace_back(request::MovieAudioStop{});
  }
  // 3. The title sequence, and what it asks.
  gs::GsFrame frame = demo_->tick(pad);
  demo::DemoRequests asked = demo_->take_requests();
  // Handled after the tick, in the order asked. A movie or stream started here shows its first
  // picture on the next step, as this step's frame is already made. If one batch starts both, the
  // stream plays first and the movie waits.
  for (demo::DemoRequest& r : asked) handle(r, session, requests, mode_change);
  return frame;
}

void TitleScene::handle(demo::DemoRequest& r, const SessionState& session, std::vector<ModeRequest>& requests,
                        std::optional<std::uint32_t>& mode_change) {
  namespace dr = demo::request;
  if (auto* se = std::get_if<dr::Se>(&r)) {
    requests.emplace_back(request::Se{static_cast<std::int32_t>(se->sound)});
  } else if (auto* play = std::get_if<dr::SqPlay>(&r)) {
    requests.emplace_back(request::SqPlay{static_cast<std::int32_t>(play->seq)});
  } else if (auto* stop = std::get_if<dr::SqStop>(&r)) {
    requests.emplace_back(request::SqStop{static_cast<std::int32_t>(stop->seq)});
  } else if (auto* fade = std::get_if<dr::SqFade>(&r)) {
    requests.emplace_back(request::SqFade{static_cast<std::int32_t>(fade->seq), static_cast<std::uint16_t>(fade->volume),
                                          static_cast<std::int32_t>(fade->time), fade->mode});
  } else if (auto* volume = std::get_if<dr::MainVolume>(&r)) {
    requests.emplace_back(request::MainVolume{volume->widened()});
  } else if (auto* movie = std::get_if<dr::Movie>(&r)) {
    auto started = seams_.movie(session.source_path, movie->path, movie->audio, requests);
    // A movie that does not open is only logged; movie_ stays as it was and the sequence keeps
    // running.
    if (started) movie_.emplace(std::move(*started));
    else kSessionLog.warn("{}", started.error());
  } else if (auto* stream = std::get_if<dr::Stream>(&r)) {
    const auto num = static_cast<std::int32_t>(stream->num);
    // A negative number is refused here without calling the seam. It ends in the same warning as a
    // stream that fails to start.
    std::expected<DesktopStreamBox, std::string> started =
        num < 0 ? std::unexpected(fmt::format("stream {}", num))
                : seams_.stream(session.source_path, session.archive, save_, kGameMode, num, requests);
    if (started) stream_ = std::move(*started);
    else kSessionLog.warn("{}", started.error());
  } else if (std::holds_alternative<dr::NewGame>(r)) {
    kSessionLog.debug("title asks: {}", demo::debug_text(r));
  } else if (std::holds_alternative<dr::LoadGame>(r) || std::holds_alternative<dr::ConvGame>(r)) {
    SaveData& image = demo_->save();
    // Applied before the two requests below read the image, so that they carry any values it
    // wrote. It needs both the session's settings and a settings path; otherwise the image's own
    // options are sent.
    if (session.settings && session.settings_path) apply_settings_to_image(*session.settings, image);
    requests.emplace_back(request::Volumes{image.i16_at(kMainVolume), image.i16_at(kSeVolume),
                                           image.i16_at(kBgmVolume), image.i16_at(kSoundOutput)});
    requests.emplace_back(request::DisplayOffset{image.i16_at(kScreenX), image.i16_at(kScreenY)});
  } else if (auto* change = std::get_if<dr::ChangeMode>(&r)) {
    // Only stored here for step's caller to act on. Should one batch hold two changes, the later
    // one stands.
    mode_change = change->num;
  } else if (auto* menu = std::get_if<dr::Menu>(&r)) {
    // A menu code that has no counterpart among the mode requests is dropped without a message.
    if (auto converted = desktop_request_to_mode(menu->code)) requests.push_back(std::move(*converted));
  }
  // MenuDisplay asks nothing of the session.
}

// Moves the context and the machine out, so it is meant to be called once, at the scene's end. The
// context keeps its other contents, such as the stream's word, while its image is replaced by a
// copy of the sequence's.
std::pair<desktop::SaveContext, std::unique_ptr<event::EventVm>> TitleScene::leave() {
  desktop::SaveContext out = std::move(save_);
  out.save = std::make_unique<SaveData>(demo_->save());
  return {std::move(out), std::move(events_)};
}

}  // namespace tovel
