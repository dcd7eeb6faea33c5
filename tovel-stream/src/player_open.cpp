// Opening a stream and starting its scenes: the members read once and joined, the
// resident files loaded, then each scene built with its voice blocks and its special.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/log.h"
#include "tovel/data/store.h"
#include "tovel/data/stream_tables.h"
#include "tovel/desktop/view_shadow.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

// The volume's stream tables: a volume without them fails its opens rather than stop.
DataResult<const tovel::Stream*> stream_tables(Volume volume) {
  // The store's own error text is moved into a not_found DataError, so every opener can hand on
  // one error type.
  auto tables = store::stream_checked(volume);
  if (!tables) return std::unexpected(DataError::not_found(std::move(tables.error())));
  return *tables;
}

constexpr log::Target kOpenLog{"tovel_stream"};

// The volume's Kanji alpha blend table for the shadows; a volume without the group plays
// its streams with shadows counted by zero values, which the first such open says.
std::vector<std::uint64_t> shadow_blend_table(Volume volume, std::uint64_t stream) {
  auto table = desktop::shadow_blend_table(volume);
  if (!table) {
    // The flag is static and set atomically, so two opens at once still log one line between them.
    static std::atomic_flag said;
    if (!said.test_and_set()) kOpenLog.warn("stream {}: {}; shadows are counted without it", stream, table.error());
    return {};
  }
  return {table->begin(), table->end()};
}

// A shared name does not settle a match; the offset must agree as well. open_set_up and next_scene
// both go through this to get from a table entry to the member that was read for it.
bool same_member(const StreamTableEntry& a, const StreamTableEntry& b) {
  return a.name == b.name && a.offset == b.offset;
}

// The two special kinds that next_scene treats apart: both change the far distance, and an ending
// of the first kind can outlive its scene.
constexpr std::uint8_t kEndingFirstKind = 19, kEndingSecondKind = 20;

}  // namespace

// Each block holds one channel's samples in its first half and the other's in its second half.
// They come out alternating, one from each half, block after block. A block under four bytes
// cannot hold a pair and adds nothing.
std::vector<std::int16_t> interleave_pcm(std::span<const Bytes> blocks) {
  std::vector<std::int16_t> out;
  // Samples are little-endian, and the cast gives them their sign: bytes FF FF make 65535, which
  // becomes -1.
  const auto sample = [](const Bytes& b, std::size_t at) { return std::int16_t(b[at] | (b[at + 1] << 8)); };
  for (const auto& block : blocks) {
    if (block.size() < 4) continue;
    // Dividing before multiplying keeps the half even and drops a tail that does not fill a pair.
    // Ten bytes give a half of 4, so the samples at 0, 4, 2 and 6 are taken in that order and
    // bytes 8 and 9 are left out.
    const std::size_t half = block.size() / 4 * 2;
    for (std::size_t i = 0; i < half; i += 2) {
      out.push_back(sample(block, i));
      out.push_back(sample(block, half + i));
    }
  }
  return out;
}

DataResult<StreamPlayer> StreamPlayer::open(const DiscSource& source, std::uint64_t stream,
                                            const StreamOptions& options, std::uint64_t seed) {
  return open_with(source, stream, options, seed, {});
}

// The extra files end up ahead of the resident ones in the player's list, so a resident-tagged
// scene whose name matches one of them uses it and not the copy from the disc.
DataResult<StreamPlayer> StreamPlayer::open_with(const DiscSource& source, std::uint64_t stream,
                                                 const StreamOptions& options, std::uint64_t seed,
                                                 std::vector<StreamFile> extra) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  auto tables = stream_tables(*volume);
  if (!tables) return std::unexpected(tables.error());
  auto header = stream_header(**tables, stream, options.second_voice != 0);
  if (!header) return std::unexpected(header.error());
  StreamSetUp set_up;
  // The files are chosen from the header before the next line moves it away.
  set_up.files = select_stream_files(*header, 0);
  set_up.header = std::move(*header);
  set_up.music_changes = stream_music_changes(**tables, stream);
  set_up.specials = SpecialTables::build(**tables);
  set_up.volume = volume->index();
  set_up.shadow_blends = shadow_blend_table(*volume, stream);
  return open_set_up(DiscMemberSource(source), std::move(set_up), options, seed, std::move(extra));
}

// No header is looked up in the tables here. One is made up around the caller's entries and the
// loose stream number, and the tables serve just for the music changes and the specials.
DataResult<StreamPlayer> StreamPlayer::open_loose(const DiscSource& source, std::string_view path,
                                                  const StreamOptions& options,
                                                  std::vector<StreamTableEntry> entries) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  auto tables = stream_tables(*volume);
  if (!tables) return std::unexpected(tables.error());
  StreamSetUp set_up;
  set_up.header.name = {'l', 'o', 'o', 's', 'e'};
  set_up.header.entries = std::move(entries);
  set_up.header.number = kLooseStream;
  set_up.header.from_lists_e = options.second_voice != 0;
  set_up.files = select_stream_files(set_up.header, 0);
  // A set path is what makes open_set_up give one to read_stream_members; the other openers leave
  // it empty. It is copied because the set-up must own its text.
  set_up.path = std::string(path);
  set_up.music_changes = stream_music_changes(**tables, kLooseStream);
  set_up.specials = SpecialTables::build(**tables);
  set_up.volume = volume->index();
  set_up.shadow_blends = shadow_blend_table(*volume, kLooseStream);
  // The seed is fixed at 1, so the player's random state starts the same on each loose open.
  return open_set_up(DiscMemberSource(source), std::move(set_up), options, 1, {});
}

// Differs from open_with in where the scenes come from: the header is still looked up, but town,
// arrival and crisis choose the scenes and files through gate_movie_files.
DataResult<StreamPlayer> StreamPlayer::open_gate(const DiscSource& source, std::int32_t town, std::int32_t arrival,
                                                 std::uint8_t crisis, const StreamOptions& options,
                                                 std::uint64_t seed) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  auto tables = stream_tables(*volume);
  if (!tables) return std::unexpected(tables.error());
  // Volume index 0 has its gate in stream 107; any other index uses 113.
  const std::uint64_t stream = volume->index() == 0 ? 107 : 113;
  auto header = stream_header(**tables, stream, options.second_voice != 0);
  if (!header) return std::unexpected(header.error());
  auto gate = gate_movie_files(**tables, *header, town, arrival, crisis);
  // The gate's error is plain text without a stream, so the number is put in front of it here.
  if (!gate) return std::unexpected(DataError::format(fmt::format("stream {}: {}", stream, gate.error())));
  StreamSetUp set_up;
  set_up.files.scenes = std::move(gate->scenes);
  // The gate's files are kept resident as any stream's are: those tagged resident, then
  // those of the resident kind, which the movie's scenes draw from as well.
  set_up.files.resident = resident_list(gate->files);
  set_up.header = std::move(*header);
  set_up.music_changes = stream_music_changes(**tables, stream);
  set_up.specials = SpecialTables::build(**tables);
  set_up.volume = volume->index();
  set_up.shadow_blends = shadow_blend_table(*volume, stream);
  return open_set_up(DiscMemberSource(source), std::move(set_up), options, seed, {});
}

// The common end of the openers. The order matters: members are read and joined into the archive,
// resident files are loaded out of that archive, and the first scene is then built from both. A
// failure at any step returns the error and no player.
DataResult<StreamPlayer> StreamPlayer::open_set_up(const MemberSource& source, StreamSetUp set_up,
                                                   const StreamOptions& options, std::uint64_t seed,
                                                   std::vector<StreamFile> extra) {
  // This refers into set_up, so the header must stay in place while the moves further down take
  // the other fields.
  const auto& header = set_up.header;
  std::optional<std::string_view> path;
  if (set_up.path) path = *set_up.path;
  auto read = read_stream_members(source, path, header, set_up.files);
  if (!read) return std::unexpected(read.error());
  auto archive = build_member_archive(*read);
  if (!archive) return std::unexpected(archive.error());

  StreamPlayer p;
  p.stream = header.number;
  // The header's size also serves as flags: bit 0 asks for music at the open, and bit 1 for its
  // stop in finish. A size of 3 does both, a size of 2 just the stop.
  p.music_word = std::uint32_t(header.size);
  p.archive = std::move(*archive);
  // Each entry is kept beside its stem, because the tables know a member by name and offset while
  // the archive is asked by stem.
  for (const auto& m : *read) p.members.push_back({m.entry, member_stem(m)});
  p.files = std::move(extra);
  // These must be in the list before next_scene runs, since a resident-tagged scene looks there
  // first and loads its file again if it finds none.
  for (const auto& e : set_up.files.resident) {
    const auto m = std::ranges::find_if(p.members, [&](const auto& r) { return same_member(r.entry, e); });
    if (m == p.members.end()) return std::unexpected(DataError::not_found(e.name_text()));
    auto file = load_stream_file(*p.archive, m->stem);
    if (!file) return std::unexpected(file.error());
    p.files.push_back(std::move(*file));
  }
  p.scenes = std::move(set_up.files.scenes);
  p.music_changes = std::move(set_up.music_changes);
  p.specials = std::move(set_up.specials);
  p.specials.opening_flag = options.parody;
  if (options.picture_found != 0) p.effect_set = "xeffect";
  p.volume = set_up.volume;
  p.shadow_blends = std::move(set_up.shadow_blends);
  // From volume index 2 on, audio entries are matched to the voice by their track; below that
  // next_scene takes the first entry.
  p.track_audio = set_up.volume >= 2;
  p.voice_track = options.second_voice;
  p.parody = options.parody;
  p.options = options;
  p.rng = seed;
  // Requested before the first scene is started, so that it comes ahead of that scene's own audio
  // requests.
  if ((p.music_word & 1) != 0) p.push_request(request::Music{0, p.stream});
  if (auto started = p.next_scene(); !started) return std::unexpected(started.error());
  return p;
}

// Replaces any world set before. While effects is null, update leaves out its effect steps and
// draw_pieces draws no sprites.
void StreamPlayer::set_effects(effect::StreamEffects world) {
  effects = std::make_unique<effect::StreamEffects>(std::move(world));
}

effect::EffectView StreamPlayer::host_view() const {
  // The rectangle is stored as float bit patterns. The values a scene is built with read as 0, 0,
  // 512, 384, 256, 192, 1 and 1.
  const auto f = [&](std::size_t i) { return scene ? std::bit_cast<float>(scene->view_rect[i]) : 0.0f; };
  const desktop::ScreenRect rect =
      scene ? desktop::ScreenRect{f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)} : desktop::ScreenRect::make_default();
  const auto camera = scene ? scene->camera : SceneCamera::make_default();
  const auto view = desktop::View::from_camera(desktop::ViewParams::from_rect(rect), camera);
  // The camera position is held as floats while the effect view takes bit patterns, hence the
  // casts. The one eye fills all three of the view's last places.
  const Vec4 eye{std::bit_cast<std::uint32_t>(camera.position[0]), std::bit_cast<std::uint32_t>(camera.position[1]),
                 std::bit_cast<std::uint32_t>(camera.position[2]), ps2f::kOne};
  return {view.camera.view, view.matrix, effect::default_projection(), eye, eye, eye};
}

// Reached when scene_index has run past the last scene, or when a later scene cannot be started.
// The music stop is asked for only if bit 1 of music_word is set.
void StreamPlayer::finish() {
  if ((music_word & 2) != 0) push_request(request::Music{1, stream});
  state = kStreamEnded;
  scene.reset();
  special.reset();
  shown_frame = 0;
}

// Does nothing unless a scene is playing, so a second call cannot restart the countdown. With the
// countdown at 1 the next update starts the following scene, and the cut flag makes that update
// close the subtitle first. The special is dropped without the last frame that a button skip gives
// it.
void StreamPlayer::cut_scene() {
  if (state != kStreamPlaying) return;
  push_request(request::AudioStop{});
  cut = true;
  state = kStreamWaiting;
  countdown = 1;
  special.reset();
}

// Sends what the last advance gathered, then empties the list so that no block goes out twice.
void StreamPlayer::flush_pcm() {
  if (!scene || scene->pcm_blocks.empty()) return;
  push_request(request::Pcm{interleave_pcm(scene->pcm_blocks)});
  scene->pcm_blocks.clear();
}

// The bound is worked out in 64 bits, so adding 2 to the largest 32-bit frame cannot wrap to a
// tiny count. With a last frame of 99 it allows at most 101 advances. Cues and audio passed on the
// way are thrown away, so update does not replay them all at once.
void StreamPlayer::run_to_scene_end() {
  if (!scene) return;
  for (std::uint64_t i = 0, n = std::uint64_t(scene->last_frame) + 2; i < n && !scene->ended(); ++i)
    scene->advance(files);
  scene->cues.clear();
  scene->pcm_blocks.clear();
}

// Starts the scene at scene_index and leaves the index alone; callers raise it first. Running past
// the last scene is a normal end, not an error. Errors return before the current scene or the
// state is replaced, and it is for the caller to finish the stream.
DataResult<void> StreamPlayer::next_scene() {
  if (scene_index >= scenes.size()) {
    finish();
    return {};
  }
  const auto& e = scenes[scene_index];
  const auto m = std::ranges::find_if(members, [&](const auto& r) { return same_member(r.entry, e); });
  if (m == members.end()) return std::unexpected(DataError::not_found(e.name_text()));
  const std::string& name = m->stem;
  std::optional<std::size_t> index;
  // Only a resident-tagged scene may share a file already in the list, found by its stem. Other
  // scenes load a new copy even if the name is there.
  if (e.tag == kResidentTag) {
    const auto f = std::ranges::find_if(files, [&](const StreamFile& s) {
      return std::string_view(reinterpret_cast<const char*>(s.name.data()), s.name.size()) == name;
    });
    if (f != files.end()) index = std::size_t(f - files.begin());
  }
  if (!index) {
    auto file = load_stream_file(*archive, name);
    if (!file) return std::unexpected(file.error());
    files.push_back(std::move(*file));
    index = files.size() - 1;
  }
  auto next = StreamScene::build(files, *index, 0, stream);
  next.track_audio = track_audio;
  next.voice_track = voice_track;
  if (e.tag == kResidentTag) next.reset_seek_table(files);

  // Taken only now, because the push_back above may have moved the list's elements. Scenes refer
  // to files by index for the same reason.
  const StreamFile& file = files[*index];
  const AudioEntry* audio = nullptr;
  for (const auto& a : file.entries_2200) {
    if (!track_audio || a.track == voice_track) {
      audio = &a;
      break;
    }
  }
  if (audio != nullptr && audio->count > 0 && audio->words > 0) {
    const ByteView bytes = file.bytes();
    // The entry counts a block in 4-byte words. With 256 words a block is 1024 bytes, so block 3
    // starts 3072 bytes past the entry's offset.
    const std::uint64_t block = std::uint64_t(audio->words) * 4;
    std::vector<Bytes> blocks;
    for (std::uint64_t i = 0; i < std::uint64_t(audio->count); ++i) {
      const std::uint64_t at = audio->offset + i * block;
      // Blocks lie one after another, so the first that runs past the file ends them all;
      // a count the file cannot hold would otherwise be walked to its end.
      if (at > bytes.size() || block > bytes.size() - at) break;
      blocks.emplace_back(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + block));
    }
    // PcmStart goes out only behind samples, so an entry whose blocks all lie past the file starts
    // nothing.
    if (!blocks.empty()) {
      push_request(request::Pcm{interleave_pcm(blocks)});
      push_request(request::PcmStart{});
    }
  }
  // The scene has to stand on its first frame before the special is created from it, and update
  // draws a scene before it advances it.
  next.advance(files);
  pending_subtitle = kNoSubtitle;

  // A running first ending fades out over the next scene: finish 2 takes it through its
  // countdown to done, where any other value would hold it at its first fading step.
  if (special && special->kind == kEndingFirstKind && special->ending && special->ending->state == 0) {
    special->ending->finish = 2;
    // Moved out of the special so that the reset below does not destroy it; run_special_frame goes
    // on stepping it under the new scene.
    ending = std::move(special->ending);
  }
  special.reset();
  // Cleared so that a special left waiting by the scene before cannot ask for an extra frame
  // against this one.
  special_after_cut = false;
  special_draws.clear();
  const Bytes name_bytes(name.begin(), name.end());
  auto created = SceneSpecial::create(name_bytes, files, next, specials, rng);
  if (created) {
    if (created->kind == kEndingFirstKind || created->kind == kEndingSecondKind) {
      // The value stays in far after this scene ends, since a scene without such a special does
      // not clear it.
      far = std::bit_cast<std::uint32_t>(created->kind == kEndingFirstKind ? 2000.0f : 3000.0f);
      push_request(request::FarChange{*far});
    }
    // The queries point at the local scene, so the special's first step must be over before the
    // scene is moved into the player.
    const SceneObjectQueries queries{files, &next};
    special_draws = created->step(queries, {}, next.frame, next.last_frame, (next.clock_flags & kClockClamped) != 0, rng);
    special = std::move(created);
  }
  scene = std::move(next);
  state = kStreamPlaying;
  // Comes after the assignment because it reads the player's scene; it sends the blocks that the
  // first advance gathered.
  flush_pcm();
  return {};
}

}  // namespace tovel::stream
