#pragma once
// What a running mode asks of the world outside its own state: sounds for the audio
// engine, a disc switch, a display offset, pad rumble, and the session's own scene and
// area changes. The frame loop takes a mode's list once per game frame and consumes it
// in order; a tag is the variant's index.
#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovel/audio/payloads.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {

class SaveData;

namespace audio {
class SoundDriver;
}

struct Scene {
  std::int32_t area = 0, area_prev = 0, server = 0, town = 0, field = 0, dungeon = 0, floor = 0, block = 0,
               server_prev = 0, town_prev = 0, field_prev = 0, dungeon_prev = 0, floor_prev = 0, block_prev = 0;
  std::array<std::int32_t, 4> game_cnt{};
  bool operator==(const Scene&) const = default;
};

namespace request {
#define TOVEL_EQ(T) bool operator==(const T&) const = default
struct Se { std::int32_t n = 0; TOVEL_EQ(Se); };
struct Boot { std::filesystem::path path; TOVEL_EQ(Boot); };
struct SeNote { std::uint64_t n = 0; std::int8_t note = 0; TOVEL_EQ(SeNote); };
struct Se3d { std::uint64_t n = 0; ps2f::Vec4 pos; std::optional<std::int8_t> note; std::optional<Listener> ear; TOVEL_EQ(Se3d); };
struct SeLoopOn { std::uint64_t n = 0; ps2f::Vec4 pos; std::optional<Listener> ear; TOVEL_EQ(SeLoopOn); };
struct SeLoopOff { std::uint64_t n = 0; bool forget = false; TOVEL_EQ(SeLoopOff); };
struct SoundGameOver { TOVEL_EQ(SoundGameOver); };
struct TobjSeLoopStart { TOVEL_EQ(TobjSeLoopStart); };
struct TobjSeLoop { ps2f::Vec4 pos; std::uint32_t rate = 0; Listener ear; TOVEL_EQ(TobjSeLoop); };
struct DesktopBgm { std::uint64_t n = 0; TOVEL_EQ(DesktopBgm); };
struct Bgm { std::uint64_t n = 0; TOVEL_EQ(Bgm); };
struct SoundFadeOut { TOVEL_EQ(SoundFadeOut); };
struct BgmStream { std::uint64_t track = 0; TOVEL_EQ(BgmStream); };
struct BgmStreamStop { TOVEL_EQ(BgmStreamStop); };
struct GateMurkSound { std::int32_t value = 0; TOVEL_EQ(GateMurkSound); };
struct PgBgm { PgBgmEvent event; TOVEL_EQ(PgBgm); };
struct SkillWords { bool event_running = false; std::uint32_t char_type = 0; std::int16_t char_id = 0; std::int32_t sid = 0; bool type_bit = false; TOVEL_EQ(SkillWords); };
struct GameArea { std::int32_t area = 0; TOVEL_EQ(GameArea); };
struct SceneSound { SceneInput input; TOVEL_EQ(SceneSound); };
struct Movie { std::int32_t n = 0; TOVEL_EQ(Movie); };
struct DisplayOffset { std::int32_t x = 0, y = 0; TOVEL_EQ(DisplayOffset); };
struct Volumes { std::int32_t main = 0, se = 0, bgm = 0, output = 0; TOVEL_EQ(Volumes); };
struct Voice { std::int32_t event = 0, msg = 0; TOVEL_EQ(Voice); };
struct VoiceStop { TOVEL_EQ(VoiceStop); };
struct Actuate { bool small = false; std::uint8_t power = 0; std::int32_t ms = 0; TOVEL_EQ(Actuate); };
struct VoiceOptions { bool english = false, parody = false; std::array<std::int8_t, 21> talk_num{}; TOVEL_EQ(VoiceOptions); };
struct SqLoad { SoundScene scene; TOVEL_EQ(SqLoad); };
struct BgmCtrl { BgmWorld world; TOVEL_EQ(BgmCtrl); };
struct GameStart { TOVEL_EQ(GameStart); };
struct InBattle { bool on = false; TOVEL_EQ(InBattle); };
struct SqPlay { std::int32_t seq = 0; TOVEL_EQ(SqPlay); };
struct SqStop { std::int32_t seq = 0; TOVEL_EQ(SqStop); };
struct SqFade { std::int32_t seq = 0; std::uint16_t volume = 0; std::int32_t time = 0; std::uint8_t mode = 0; TOVEL_EQ(SqFade); };
struct MainVolume { std::int32_t value = 0; TOVEL_EQ(MainVolume); };
struct PortVolume { std::uint64_t port = 0; std::uint16_t volume = 0; TOVEL_EQ(PortVolume); };
struct HoldBgm { TOVEL_EQ(HoldBgm); };
struct AllSoundOff { TOVEL_EQ(AllSoundOff); };
struct GameInterrupt { TOVEL_EQ(GameInterrupt); };
struct MovieAudio { std::vector<std::int16_t> samples; TOVEL_EQ(MovieAudio); };
struct MovieAudioStop { TOVEL_EQ(MovieAudioStop); };
struct StreamPcm { std::vector<std::int16_t> samples; TOVEL_EQ(StreamPcm); };
struct StreamMusic { std::uint64_t num = 0; std::int32_t size = 0; bool after = false; StreamGame game; TOVEL_EQ(StreamMusic); };
struct StreamBgm { StrBgm bgm; TOVEL_EQ(StreamBgm); };
struct ChangeArea { std::int32_t area = 0, town = 0; TOVEL_EQ(ChangeArea); };
struct ChangeMode { std::int32_t num = 0, sf = 0; TOVEL_EQ(ChangeMode); };
struct ChangeScene { Scene scene; TOVEL_EQ(ChangeScene); };
struct GoToArea { std::array<std::int32_t, 3> values{}; TOVEL_EQ(GoToArea); };
#undef TOVEL_EQ
}  // namespace request

// In tag order, 0 to 46. Its copies, moves, destruction and comparison visit all 47
// kinds; they are compiled once in mode_request.cpp rather than in every unit that
// keeps or passes a list of requests.
using ModeRequestKinds = std::variant<
    request::Se, request::Boot, request::SeNote, request::Se3d, request::SeLoopOn, request::SeLoopOff,
    request::SoundGameOver, request::TobjSeLoopStart, request::TobjSeLoop, request::DesktopBgm, request::Bgm,
    request::SoundFadeOut, request::BgmStream, request::BgmStreamStop, request::GateMurkSound, request::PgBgm,
    request::SkillWords, request::GameArea, request::SceneSound, request::Movie, request::DisplayOffset,
    request::Volumes, request::Voice, request::VoiceStop, request::Actuate, request::VoiceOptions, request::SqLoad,
    request::BgmCtrl, request::GameStart, request::InBattle, request::SqPlay, request::SqStop, request::SqFade,
    request::MainVolume, request::PortVolume, request::HoldBgm, request::AllSoundOff, request::GameInterrupt,
    request::MovieAudio, request::MovieAudioStop, request::StreamPcm, request::StreamMusic, request::StreamBgm,
    request::ChangeArea, request::ChangeMode, request::ChangeScene, request::GoToArea>;
struct ModeRequest : ModeRequestKinds {
  using ModeRequestKinds::ModeRequestKinds;
  using ModeRequestKinds::operator=;
  ModeRequest() = default;
  ModeRequest(const ModeRequest&);
  ModeRequest(ModeRequest&&) noexcept;
  ModeRequest& operator=(const ModeRequest&);
  ModeRequest& operator=(ModeRequest&&) noexcept;
  ~ModeRequest();
  friend bool operator==(const ModeRequest&, const ModeRequest&);
};
// The test framework's failure lines show a request as the debug log does.
void PrintTo(const ModeRequest& r, std::ostream* os);

inline std::uint8_t request_tag(const ModeRequest& r) { return std::uint8_t(r.index()); }

// The request's structural text, as debug log lines show it: "Se(5)",
// "SeLoopOff { n: 3, forget: true }", "AllSoundOff".
std::string request_text(const ModeRequest& r);

// Records the voice setting's choice for the whole process; only the first call counts.
void set_voice_override(bool english);
std::optional<bool> voice_override();
// The sound driver's voice options from a save: the voice language (the recorded
// override, else the save's voice byte), Parody Mode and the 21 talk bytes.
ModeRequest voice_options_request(const SaveData& save);

// The path of the first Boot in the list, or none.
std::optional<std::filesystem::path> first_boot_path(const std::vector<ModeRequest>& requests);

// Consumes a frame's requests: the frame loop's own kinds (Boot, DisplayOffset, Actuate)
// were handled before and pass silently; the session's and the movie's kinds are logged
// at debug level ("mode asks: {}"). Each sound request calls one operation of the driver;
// without one, the sound kinds a player would miss are logged the same way and the
// others are dropped without a word.
void drain_mode_requests(std::vector<ModeRequest> requests, audio::SoundDriver* driver = nullptr);

}  // namespace tovel

// The number of kinds and each kind by tag, as of the plain variant.
template <>
struct std::variant_size<tovel::ModeRequest> : std::variant_size<tovel::ModeRequestKinds> {};
template <std::size_t N>
struct std::variant_alternative<N, tovel::ModeRequest> : std::variant_alternative<N, tovel::ModeRequestKinds> {};
