// Mode requests: their structural text for the debug log, and the drain that runs when
// no audio driver exists.
#include "tovel/game/mode_request.h"

#include <atomic>
#include <bit>
#include <ostream>
#include <type_traits>

#include <fmt/format.h>

#include "tovel/audio/driver.h"
#include "tovel/data/log.h"
#include "tovel/data/savedata.h"
#include "game_log.h"

namespace tovel {
namespace {

// The text overloads are the building blocks of the whole request text: records, lists and
// optionals call back into them for each value. For a bool this plain function is preferred to the
// integral template below, which would print 1 or 0.
std::string text(bool b) { return b ? "true" : "false"; }
template <class T>
  requires std::is_integral_v<T>
std::string text(T v) {
  // A one-byte value goes through int because fmt prints a char as a character: 'A' comes out as
  // 65 here, not as the letter.
  if constexpr (sizeof(T) == 1) return fmt::format("{}", int(v));
  else return fmt::format("{}", v);
}
// These declarations must stand ahead of the templates that use them. A template finds such
// functions either where it is written or through the argument's own namespace, and that second
// search does not look inside an unnamed namespace.
std::string text(const ps2f::Vec4& v);
std::string text(const Listener& l);
std::string text(const SceneInput& s);
std::string text(const BgmWorld& w);
std::string text(const StreamGame& g);
std::string text(const StrBgm& b);
std::string text(const Scene& s);
std::string text(const PgBgmEvent& e);
std::string text(const SoundScene& s);
std::string text(const std::filesystem::path& p) { return fmt::format("\"{}\"", p.string()); }

// The inner value goes through its own overload, so a contained 3 gives Some(3) and an empty
// optional gives None.
template <class T>
std::string text(const std::optional<T>& o) {
  return o ? fmt::format("Some({})", text(*o)) : std::string("None");
}
// Shared by the vector and array overloads. The separator is written ahead of each element but the
// first, so 1 and 2 give "[1, 2]" and an empty list gives "[]".
template <class List>
std::string list_text(const List& list) {
  std::string out = "[";
  bool first = true;
  for (const auto& v : list) {
    if (!first) out += ", ";
    first = false;
    out += text(v);
  }
  return out + "]";
}
template <class T>
std::string text(const std::vector<T>& v) { return list_text(v); }
template <class T, std::size_t N>
std::string text(const std::array<T, N>& v) { return list_text(v); }

// "Name { a: 1, b: 2 }"
class Rec {
 public:
  // The doubled brace is fmt's escape for a single one, so the name Scene opens the record as
  // "Scene { ".
  explicit Rec(std::string_view name) : out_(fmt::format("{} {{ ", name)) {}
  // Appends one field and returns the same record so that calls can be chained. Fields appear in
  // the order of the calls, and first_ keeps the comma away from the first one.
  template <class T>
  Rec& f(std::string_view name, const T& v) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += fmt::format("{}: {}", name, text(v));
    return *this;
  }
  // Ends the chain by returning a closed copy; out_ itself stays open. A record with no fields
  // would read "Name {  }", which is why kinds without fields return their bare name instead of
  // using Rec.
  std::string done() { return out_ + " }"; }

 private:
  std::string out_;
  bool first_ = true;
};

// The form for a kind that carries a single value: the name Se with the value 5 gives "Se(5)".
template <class T>
std::string one(std::string_view name, const T& v) { return fmt::format("{}({})", name, text(v)); }

std::string text(const ps2f::Vec4& v) {
  // The components are held as the bits of floats, so they are reinterpreted, not converted:
  // 0x3F800000 is shown as the float one, not as 1065353216.
  auto f = [](std::uint32_t bits) { return fmt::format("{}", std::bit_cast<float>(bits)); };
  return fmt::format("Vec4 {{ x: {}, y: {}, z: {}, w: {} }}", f(v.x), f(v.y), f(v.z), f(v.w));
}
std::string text(const Listener& l) { return Rec("Listener").f("pos", l.pos).f("view", l.view).f("kind", l.kind).done(); }
std::string text(const SceneInput& s) {
  return Rec("SceneInput").f("camera", s.camera).f("coryl", s.coryl).f("block", s.block).f("town", s.town)
      .f("breeder", s.breeder).done();
}
std::string text(const BgmWorld& w) {
  return Rec("BgmWorld").f("scene_replaced", w.scene_replaced).f("town", w.town).f("crisis", w.crisis)
      .f("dt_bgm", w.dt_bgm).done();
}
std::string text(const StreamGame& g) { return Rec("StreamGame").f("status", g.status).f("field", g.field).done(); }
std::string text(const StrBgm& b) {
  return Rec("StrBgm").f("sq", b.sq).f("sq2", b.sq2).f("time", b.time).f("vol", b.vol).f("cmd", b.cmd).done();
}
std::string text(const Scene& s) {
  return Rec("Scene").f("area", s.area).f("area_prev", s.area_prev).f("server", s.server).f("town", s.town)
      .f("field", s.field).f("dungeon", s.dungeon).f("floor", s.floor).f("block", s.block)
      .f("server_prev", s.server_prev).f("town_prev", s.town_prev).f("field_prev", s.field_prev)
      .f("dungeon_prev", s.dungeon_prev).f("floor_prev", s.floor_prev).f("block_prev", s.block_prev)
      .f("game_cnt", s.game_cnt).done();
}
std::string text(const PgBgmEvent& e) {
  // One operator stands for each alternative and there is no catch-all, so std::visit will not
  // compile when an alternative is added until it has its text here. The result nests inside the
  // request's own text, as in "PgBgm(InitTown)".
  struct V {
    std::string operator()(const pg_bgm::Init&) const { return "Init"; }
    std::string operator()(const pg_bgm::End& x) const { return one("End", x.value); }
    std::string operator()(const pg_bgm::Riding& x) const { return one("Riding", x.on); }
    std::string operator()(const pg_bgm::InitTown&) const { return "InitTown"; }
    std::string operator()(const pg_bgm::RaceEnd&) const { return "RaceEnd"; }
  };
  return std::visit(V{}, e);
}
std::string text(const SoundScene& s) {
  // Works like the visitor for PgBgmEvent: a scene without fields is its bare name, and one with
  // fields is a record.
  struct V {
    std::string operator()(const sound_scene::Toppage&) const { return "Toppage"; }
    std::string operator()(const sound_scene::Desktop&) const { return "Desktop"; }
    std::string operator()(const sound_scene::Title&) const { return "Title"; }
    std::string operator()(const sound_scene::Town& x) const {
      return Rec("Town").f("town", x.town).f("crisis", x.crisis).done();
    }
    std::string operator()(const sound_scene::Field& x) const {
      return Rec("Field").f("field_type", x.field_type).f("bg", x.bg).f("hodrin", x.hodrin).done();
    }
    std::string operator()(const sound_scene::Dungeon& x) const {
      return Rec("Dungeon").f("dungeon_type", x.dungeon_type).done();
    }
    std::string operator()(const sound_scene::Event& x) const {
      return Rec("Event").f("field", x.field).f("area_prev", x.area_prev).done();
    }
  };
  return std::visit(V{}, s);
}

// Picks the shape of the text by what a kind carries: the bare name for no fields, name(value) for
// one, and a named record for several. With no catch-all operator, a kind added to the request
// variant must get a line here before request_text compiles.
struct RequestText {
  using S = std::string;
  S operator()(const request::Se& r) const { return one("Se", r.n); }
  S operator()(const request::Boot& r) const { return one("Boot", r.path); }
  S operator()(const request::SeNote& r) const { return Rec("SeNote").f("n", r.n).f("note", r.note).done(); }
  S operator()(const request::Se3d& r) const {
    return Rec("Se3d").f("n", r.n).f("pos", r.pos).f("note", r.note).f("ear", r.ear).done();
  }
  S operator()(const request::SeLoopOn& r) const {
    return Rec("SeLoopOn").f("n", r.n).f("pos", r.pos).f("ear", r.ear).done();
  }
  S operator()(const request::SeLoopOff& r) const { return Rec("SeLoopOff").f("n", r.n).f("forget", r.forget).done(); }
  S operator()(const request::SoundGameOver&) const { return "SoundGameOver"; }
  S operator()(const request::TobjSeLoopStart&) const { return "TobjSeLoopStart"; }
  S operator()(const request::TobjSeLoop& r) const {
    return Rec("TobjSeLoop").f("pos", r.pos).f("rate", r.rate).f("ear", r.ear).done();
  }
  S operator()(const request::DesktopBgm& r) const { return one("DesktopBgm", r.n); }
  S operator()(const request::Bgm& r) const { return one("Bgm", r.n); }
  S operator()(const request::SoundFadeOut&) const { return "SoundFadeOut"; }
  S operator()(const request::BgmStream& r) const { return one("BgmStream", r.track); }
  S operator()(const request::BgmStreamStop&) const { return "BgmStreamStop"; }
  S operator()(const request::GateMurkSound& r) const { return one("GateMurkSound", r.value); }
  S operator()(const request::PgBgm& r) const { return one("PgBgm", r.event); }
  S operator()(const request::SkillWords& r) const {
    return Rec("SkillWords").f("event_running", r.event_running).f("char_type", r.char_type)
        .f("char_id", r.char_id).f("sid", r.sid).f("type_bit", r.type_bit).done();
  }
  S operator()(const request::GameArea& r) const { return one("GameArea", r.area); }
  S operator()(const request::SceneSound& r) const { return one("SceneSound", r.input); }
  S operator()(const request::Movie& r) const { return one("Movie", r.n); }
  S operator()(const request::DisplayOffset& r) const { return Rec("DisplayOffset").f("x", r.x).f("y", r.y).done(); }
  S operator()(const request::Volumes& r) const {
    return Rec("Volumes").f("main", r.main).f("se", r.se).f("bgm", r.bgm).f("output", r.output).done();
  }
  S operator()(const request::Voice& r) const { return Rec("Voice").f("event", r.event).f("msg", r.msg).done(); }
  S operator()(const request::VoiceStop&) const { return "VoiceStop"; }
  S operator()(const request::Actuate& r) const {
    return Rec("Actuate").f("small", r.small).f("power", r.power).f("ms", r.ms).done();
  }
  S operator()(const request::VoiceOptions& r) const {
    return Rec("VoiceOptions").f("english", r.english).f("parody", r.parody).f("talk_num", r.talk_num).done();
  }
  S operator()(const request::SqLoad& r) const { return one("SqLoad", r.scene); }
  S operator()(const request::BgmCtrl& r) const { return one("BgmCtrl", r.world); }
  S operator()(const request::GameStart&) const { return "GameStart"; }
  S operator()(const request::InBattle& r) const { return one("InBattle", r.on); }
  S operator()(const request::SqPlay& r) const { return one("SqPlay", r.seq); }
  S operator()(const request::SqStop& r) const { return one("SqStop", r.seq); }
  S operator()(const request::SqFade& r) const {
    return Rec("SqFade").f("seq", r.seq).f("volume", r.volume).f("time", r.time).f("mode", r.mode).done();
  }
  S operator()(const request::MainVolume& r) const { return one("MainVolume", r.value); }
  S operator()(const request::PortVolume& r) const {
    return Rec("PortVolume").f("port", r.port).f("volume", r.volume).done();
  }
  S operator()(const request::HoldBgm&) const { return "HoldBgm"; }
  S operator()(const request::AllSoundOff&) const { return "AllSoundOff"; }
  S operator()(const request::GameInterrupt&) const { return "GameInterrupt"; }
  // The samples take the same route as other values, and lists are printed element by element, so
  // the text grows with the length of the sound.
  S operator()(const request::MovieAudio& r) const { return one("MovieAudio", r.samples); }
  S operator()(const request::MovieAudioStop&) const { return "MovieAudioStop"; }
  S operator()(const request::StreamPcm& r) const { return one("StreamPcm", r.samples); }
  S operator()(const request::StreamMusic& r) const {
    return Rec("StreamMusic").f("num", r.num).f("size", r.size).f("after", r.after).f("game", r.game).done();
  }
  S operator()(const request::StreamBgm& r) const { return one("StreamBgm", r.bgm); }
  S operator()(const request::ChangeArea& r) const { return Rec("ChangeArea").f("area", r.area).f("town", r.town).done(); }
  S operator()(const request::ChangeMode& r) const { return Rec("ChangeMode").f("num", r.num).f("sf", r.sf).done(); }
  S operator()(const request::ChangeScene& r) const { return one("ChangeScene", r.scene); }
  S operator()(const request::GoToArea& r) const {
    // The three values are written straight into the parentheses, as in "GoToArea(1, 2, 3)"; a
    // list passed through one() would gain square brackets as well.
    return fmt::format("GoToArea({}, {}, {})", r.values[0], r.values[1], r.values[2]);
  }
};

}  // namespace

// These members are defaulted here, out of line, so the code that copies, moves and destroys the
// request kinds is generated in this unit and not in each one that uses a ModeRequest.
ModeRequest::ModeRequest(const ModeRequest&) = default;
// Being noexcept matters to std::vector: when a list of requests grows, it may move the elements,
// sample buffers included, instead of copying them.
ModeRequest::ModeRequest(ModeRequest&&) noexcept = default;
ModeRequest& ModeRequest::operator=(const ModeRequest&) = default;
ModeRequest& ModeRequest::operator=(ModeRequest&&) noexcept = default;
ModeRequest::~ModeRequest() = default;
bool operator==(const ModeRequest& a, const ModeRequest& b) {
  // The casts to the base are needed: comparing a and b as they are would choose this same
  // operator again and recurse without end.
  return static_cast<const ModeRequestKinds&>(a) == static_cast<const ModeRequestKinds&>(b);
}

// The one way into RequestText from outside, used both by the debug lines of drain_mode_requests
// and by PrintTo.
std::string request_text(const ModeRequest& r) { return std::visit(RequestText{}, r); }
// GoogleTest looks for a function of this name and signature in the type's namespace, and uses it
// to show a request readably when an assertion on it fails.
void PrintTo(const ModeRequest& r, std::ostream* os) { *os << request_text(r); }

// Returns a copy of the path from the earliest Boot in the list. Later Boots are ignored, the list
// is left unchanged, and a list without a Boot gives no value.
std::optional<std::filesystem::path> first_boot_path(const std::vector<ModeRequest>& requests) {
  for (const ModeRequest& r : requests)
    if (const auto* boot = std::get_if<request::Boot>(&r)) return boot->path;
  return std::nullopt;
}

namespace {

// One driver operation per sound request, in the order the mode raised them.
void to_driver(ModeRequest& r, audio::SoundDriver& d) {
  // The request is visited by mutable reference because the sample buffers are moved out into the
  // driver, so it must be treated as used up afterwards. A kind that matches no branch does
  // nothing: unlike RequestText, this chain still compiles when a new kind is added, and that kind
  // reaches the driver only once it has its own branch.
  std::visit(
      [&](auto& x) {
        using R = std::decay_t<decltype(x)>;
        // The choice is made at compile time for each kind, so the branches that do not match are
        // discarded and may name fields which the current kind does not have.
        if constexpr (std::is_same_v<R, request::Se>) d.se(x.n);
        else if constexpr (std::is_same_v<R, request::SeNote>) d.se_note(x.n, x.note);
        else if constexpr (std::is_same_v<R, request::Se3d>) d.se_3d(x.n, x.pos, x.note, x.ear);
        else if constexpr (std::is_same_v<R, request::SeLoopOn>) d.se_loop_on(x.n, x.pos, x.ear);
        else if constexpr (std::is_same_v<R, request::SeLoopOff>) d.se_loop_off(x.n, x.forget);
        else if constexpr (std::is_same_v<R, request::SoundGameOver>) d.sound_game_over();
        else if constexpr (std::is_same_v<R, request::TobjSeLoopStart>) d.tobj_se_loop_start();
        else if constexpr (std::is_same_v<R, request::TobjSeLoop>) d.tobj_se_loop(x.pos, x.rate, x.ear);
        else if constexpr (std::is_same_v<R, request::DesktopBgm>) d.desktop_bgm(x.n);
        else if constexpr (std::is_same_v<R, request::Bgm>) d.bgm(x.n);
        else if constexpr (std::is_same_v<R, request::SoundFadeOut>) d.sound_fade_out();
        else if constexpr (std::is_same_v<R, request::BgmStream>) {
          // A stream that cannot be started is reported as a warning and nothing more; the drain
          // carries on with the next request.
          if (auto done = d.bgm_stream(x.track); !done) kLog.warn("BGM.BIN track {}: {}", x.track, done.error());
        } else if constexpr (std::is_same_v<R, request::BgmStreamStop>) d.bgm_stream_stop();
        else if constexpr (std::is_same_v<R, request::GateMurkSound>) d.gate_murk_sound(x.value);
        else if constexpr (std::is_same_v<R, request::PgBgm>) d.pg_bgm(x.event);
        else if constexpr (std::is_same_v<R, request::SkillWords>) d.skill_words(x.event_running, x.char_type, x.char_id, x.sid, x.type_bit);
        else if constexpr (std::is_same_v<R, request::GameArea>) d.game_area(x.area);
        else if constexpr (std::is_same_v<R, request::SceneSound>) d.scene_sound(x.input);
        else if constexpr (std::is_same_v<R, request::Volumes>) {
          d.volumes(x.main, x.se, x.bgm);
          // The output setting goes to the driver separately, after the three volumes, which makes
          // this the one kind that leads to two driver calls.
          d.set_output(x.output);
        } else if constexpr (std::is_same_v<R, request::Voice>) d.voice(x.event, x.msg);
        else if constexpr (std::is_same_v<R, request::VoiceStop>) d.voice_stop();
        else if constexpr (std::is_same_v<R, request::VoiceOptions>) d.voice_options(x.english, x.parody, x.talk_num);
        else if constexpr (std::is_same_v<R, request::SqLoad>) d.sq_load(x.scene);
        else if constexpr (std::is_same_v<R, request::BgmCtrl>) d.bgm_ctrl(x.world);
        else if constexpr (std::is_same_v<R, request::GameStart>) d.game_start();
        else if constexpr (std::is_same_v<R, request::InBattle>) d.in_battle(x.on);
        else if constexpr (std::is_same_v<R, request::SqPlay>) d.sq_play(x.seq);
        else if constexpr (std::is_same_v<R, request::SqStop>) d.sq_stop(x.seq);
        else if constexpr (std::is_same_v<R, request::SqFade>) d.sq_fade(x.seq, x.volume, x.time, x.mode);
        else if constexpr (std::is_same_v<R, request::MainVolume>) d.main_volume(x.value);
        else if constexpr (std::is_same_v<R, request::PortVolume>) d.port_volume(x.port, x.volume);
        else if constexpr (std::is_same_v<R, request::HoldBgm>) d.hold_bgm();
        else if constexpr (std::is_same_v<R, request::AllSoundOff>) d.all_sound_off();
        else if constexpr (std::is_same_v<R, request::GameInterrupt>) d.game_interrupt();
        else if constexpr (std::is_same_v<R, request::MovieAudio>) d.movie_audio(std::move(x.samples));
        else if constexpr (std::is_same_v<R, request::MovieAudioStop>) d.movie_audio_stop();
        else if constexpr (std::is_same_v<R, request::StreamPcm>) d.stream_pcm(std::move(x.samples));
        else if constexpr (std::is_same_v<R, request::StreamMusic>) d.stream_music(x.num, x.size, x.after, x.game);
        else if constexpr (std::is_same_v<R, request::StreamBgm>) d.stream_bgm(x.bgm);
        // The frame loop's and the session's kinds never reach here.
      },
      r);
}

}  // namespace

// Handles the requests strictly in list order. The list is taken by value, so the caller can move
// it in, and to_driver may empty the buffers of its elements. A null driver is accepted and leads
// to log lines at most.
void drain_mode_requests(std::vector<ModeRequest> requests, audio::SoundDriver* driver) {
  for (ModeRequest& r : requests) {
    // The tag is tested before the driver is looked at, so the kinds in the first two groups never
    // reach to_driver. The case numbers must stay in step with what request_tag returns whenever
    // kinds are added or reordered.
    switch (request_tag(r)) {
      // The frame loop acted on these already.
      case 1: case 20: case 24: break;
      // Never acted on here.
      case 19: case 43: case 44: case 45: case 46:
        // The text is built before debug is called, so formatting costs its time even if the
        // filter then drops the line.
        kLog.debug("mode asks: {}", request_text(r));
        break;
      default:
        if (driver) {
          // After this call the request's samples may be gone, so it must not be logged or passed
          // on again.
          to_driver(r, *driver);
          // This break leaves the outer switch, so the inner switch below runs only when there is
          // no driver.
          break;
        }
        // Without a driver: what a player would notice is missing is logged.
        switch (request_tag(r)) {
          // Requests with other tags are dropped here without a trace.
          case 0: case 2: case 4: case 5: case 9: case 10: case 11: case 21:
            kLog.debug("mode asks: {}", request_text(r));
            break;
          default: break;
        }
    }
  }
}

}  // namespace tovel

namespace tovel {
namespace {

// -1 until the voice setting was recorded, then 0 or 1.
std::atomic<int> g_voice_override{-1};

// Byte offsets into the save, each naming a flag that counts as set for any value but zero.
inline constexpr std::size_t kVoiceByte = 0x842C, kParodyByte = 0x842B;
// The first run of sixteen bytes covers 0x220C to 0x221B, so kTalkWord follows it directly. In the
// same way kLateTalkByte follows the two bytes that start at kLateTalkWord.
inline constexpr std::size_t kTalkBytes = 0x220C, kTalkWord = 0x221C, kLateTalkWord = 0x89C8, kLateTalkByte = 0x89CA;

}  // namespace

// The first call wins and later ones change nothing: true followed by false leaves the override at
// 1. Nothing here sets it back to -1, so once recorded it holds for the rest of the process.
void set_voice_override(bool english) {
  // The exchange takes its expected value by reference and overwrites it when it fails, so it
  // needs a variable and not a literal.
  int unset = -1;
  g_voice_override.compare_exchange_strong(unset, english ? 1 : 0);
}

std::optional<bool> voice_override() {
  // Loaded once, so that the test and the answer use the same value even if another thread records
  // the setting in between.
  const int v = g_voice_override.load();
  if (v < 0) return std::nullopt;
  return v == 1;
}

// Builds the request from the save at the time of the call; a later change to the save needs a new
// request.
ModeRequest voice_options_request(const SaveData& save) {
  request::VoiceOptions r;
  // A recorded override outranks the save in both directions: with the override at 0 and a save
  // byte of 1, english is false. The save decides only while nothing was recorded.
  r.english = voice_override().value_or(save.u8_at(kVoiceByte) != 0);
  r.parody = save.u8_at(kParodyByte) != 0;
  // The talk numbers lie in three places of the save: sixteen bytes, the word after
  // them, and a word and a byte further on.
  std::size_t i = 0;
  // Each call fills the next entry, so the order of the calls below fixes the index of every
  // number. Bytes are taken as signed: 0xFF becomes -1.
  auto put = [&](std::size_t offset) { r.talk_num[i++] = static_cast<std::int8_t>(save.u8_at(offset)); };
  // Fills entries 0 to 15. With the five calls that follow, 21 entries are written in all, and
  // talk_num must have room for them since put does not check the index.
  for (std::size_t k = 0; k < 16; ++k) put(kTalkBytes + k);
  // The two bytes of the word are kept apart as entries 16 and 17, not joined into one 16-bit
  // number.
  put(kTalkWord);
  put(kTalkWord + 1);
  // The later word gives entries 18 and 19, and the single byte after it gives entry 20.
  put(kLateTalkWord);
  put(kLateTalkWord + 1);
  put(kLateTalkByte);
  return r;
}

}  // namespace tovel
