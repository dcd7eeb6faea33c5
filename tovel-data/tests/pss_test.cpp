// PSS movies: a real program stream written by ffmpeg, and streams the test-side writer
// lays out packet by packet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "iso_builder.h"
#include "pss_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/pss.h"

namespace tovel {
namespace {

using test::Bytes;
using test::PssBuilder;

// A file that cannot be opened comes back as an empty vector, so callers have to check the size
// themselves.
Bytes read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Uses ADD_FAILURE because the ASSERT macros need a function returning void. After a failed parse
// the caller goes on with an empty Pss, which is why tests check pss.audio with ASSERT_TRUE before
// they dereference it.
Pss parse_ok(const Bytes& bytes) {
  auto pss = Pss::parse(bytes);
  if (!pss) {
    ADD_FAILURE() << pss.error().display();
    return {};
  }
  return std::move(*pss);
}

// ffmpeg serves as an independent demuxer: it writes the program stream, then copies the video
// back out without re-encoding, and the parser has to produce the same bytes.
TEST(Pss, VideoOfAnFfmpegProgramStreamEqualsFfmpegsOwnCopy) {
  TOVEL_NEED_TOOL("ffmpeg");
  const auto dir = test::scratch_dir("pss_ffmpeg");
  const std::string movie = (dir / "movie.mpg").string(), video = (dir / "movie.m2v").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=160x112:rate=25 -t 2 "
                         "-c:v mpeg2video -g 12 -f vob '" + movie + "'").c_str()), 0);
  ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -i '" + movie + "' -c:v copy -f mpeg2video '" + video + "'")
                            .c_str()),
            0);
  const Pss pss = parse_ok(read_all(movie));
  const Bytes want = read_all(video);
  // Guards the comparison below, since two empty vectors would also be equal.
  ASSERT_GT(want.size(), 1000u);
  EXPECT_EQ(pss.video.size(), want.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of both vectors.
  EXPECT_TRUE(pss.video == want);
  EXPECT_FALSE(pss.audio);
}

TEST(Pss, JoinsVideoAndAudioSplitAcrossPacks) {
  const Bytes video = test::pattern_bytes(5000, 1);
  const Bytes body = test::pattern_bytes(3001, 2);
  // The accessors below read words 1, 2 and 3 as rate, channels and interleave. The other words
  // are compared through header, which has to return all six unchanged.
  const std::array<std::uint32_t, 6> words{1, 48000, 2, 512, 0x11, 0xFFFFFFFF};
  const Pss pss = parse_ok(test::write_pss(video, test::pss_audio_stream(words, body), 700));
  EXPECT_TRUE(pss.video == video);
  ASSERT_TRUE(pss.audio);
  EXPECT_EQ(pss.audio->kind, kPssPcmKind);
  EXPECT_EQ(pss.audio->header, words);
  EXPECT_EQ(pss.audio->sample_rate(), 48000u);
  EXPECT_EQ(pss.audio->channels(), 2u);
  EXPECT_EQ(pss.audio->interleave(), 512u);
  EXPECT_TRUE(pss.audio->body == body);
}

TEST(Pss, PassesOverWhatItDoesNotKeep) {
  const Bytes audio = test::pss_audio_stream({0, 44100, 1, 2, 0, 0}, Bytes{1, 2, 3, 4});
  // The cut at 10 falls inside the SShd header, whose words start at byte 8. The parser therefore
  // has to join the payloads before it reads any audio field.
  const Bytes half1(audio.begin(), audio.begin() + 10), half2(audio.begin() + 10, audio.end());
  PssBuilder b;
  // 7 is the most stuffing the three-bit length in a pack header can state. The payload itself
  // begins with a start code, which has to be kept as video data and not taken for a packet.
  b.pack(7).system_header().video(Bytes{0, 0, 1, 0xB3}, 10);
  b.packet(0xC0, Bytes{0x81, 0, 0, 9, 9});          // an MPEG audio stream
  // The sub-stream 0xA1 bytes arrive between the two halves of 0xA0. If they were kept, they would
  // land in the middle of the SShd header and spoil it.
  b.audio(0xA0, half1).audio(0xA1, Bytes{7, 7, 7});  // another sub-stream's packet
  b.padding(100).pack().video(Bytes{5, 6}, 0, 3);   // a second video stream id joins the first
  b.packet(0xBF, Bytes{1, 2, 3}).audio(0xA0, half2, 2).end_code();
  // These zeros would be a missing start code anywhere else in the stream. They are accepted
  // because the end code comes before them.
  b.raw(Bytes(2048 - b.bytes().size() % 2048, 0));  // the disc's sector padding
  const Pss pss = parse_ok(b.bytes());
  EXPECT_EQ(pss.video, (Bytes{0, 0, 1, 0xB3, 5, 6}));
  ASSERT_TRUE(pss.audio);
  EXPECT_EQ(pss.audio->body, (Bytes{1, 2, 3, 4}));
}

TEST(Pss, ASoundBodyCutShortKeepsWhatIsThere) {
  Bytes audio = test::pss_audio_stream({0, 48000, 2, 4, 0, 0}, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  // Offset 36 is the SSbd size word: 4 bytes of SShd id, 4 of its size, 24 of header and 4 of SSbd
  // id come before it.
  le::store32(audio.data() + 36, 1000);  // SSbd says more than the packets hold
  const Pss pss = parse_ok(test::write_pss(Bytes{}, audio));
  ASSERT_TRUE(pss.audio);
  EXPECT_EQ(pss.audio->body, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Each case breaks one thing, and the expected text includes the offset where it is noticed. In
// the rows cut from good, 14 + 18 + 14 = 46 = 0x2e is where the first video packet starts. Five
// bytes further on, its start code is whole but its two-byte length is not.
TEST(Pss, RejectsBrokenStreams) {
  const Bytes good = test::write_pss(Bytes(300, 0x42), test::pss_audio_stream({}, Bytes(40, 1)), 100);
  auto movie_with_audio = [](Bytes audio) { return test::write_pss(Bytes{}, std::move(audio)); };
  Bytes short_sshd = test::pss_audio_stream({}, Bytes{});
  // Copied before the size word is changed, because the last case needs a valid SShd header with
  // nothing after it.
  const Bytes sshd_only = short_sshd;
  le::store32(short_sshd.data() + 4, 16);
  // 14 fixed bytes and 5 of stuffing make 19, so the case that keeps 16 has the whole fixed part
  // and two stuffing bytes.
  const Bytes stuffed = PssBuilder().pack(5).bytes();
  Bytes mpeg1_pack = PssBuilder().pack().bytes();
  // Byte 4 follows the start code, and its top bits tell the versions apart: 01 for MPEG-2, 0010
  // for MPEG-1.
  mpeg1_pack[4] = 0x21;
  Bytes long_pes_header = PssBuilder().pack().video(Bytes{1, 2, 3}).bytes();
  // The packet starts after the 14-byte pack header, and its byte 8 is the PES header data length.
  // Ten bytes is more than the three-byte payload can cover.
  long_pes_header[14 + 8] = 10;
  Bytes mpeg1_pes = PssBuilder().pack().video(Bytes{1, 2, 3}).bytes();
  // Byte 6 of an MPEG-2 PES packet has 10 as its top bits; 0x0F does not.
  mpeg1_pes[14 + 6] = 0x0F;
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "no pack header at 0x0"},
      {"a bare video stream", Bytes{0, 0, 1, 0xB3, 0x0A, 0, 0x70, 0x13}, "no pack header at 0x0"},
      {"a truncated video packet", Bytes(good.begin(), good.begin() + 14 + 18 + 14 + 50),
       "packet 0xe0 at 0x2e runs past the end"},
      {"a packet cut inside its length", Bytes(good.begin(), good.begin() + 14 + 18 + 14 + 5),
       "packet 0xe0 at 0x2e runs past the end"},
      {"a pack header cut short", Bytes(good.begin(), good.begin() + 10), "pack header at 0x0 runs past the end"},
      {"a pack's stuffing cut short", Bytes(stuffed.begin(), stuffed.begin() + 16),
       "pack header at 0x0 runs past the end"},
      {"an MPEG-1 pack header", mpeg1_pack, "pack header at 0x0 is not MPEG-2"},
      {"bytes between packets", PssBuilder().pack().raw(Bytes{1, 2, 3, 4, 5}).bytes(), "no start code at 0xe"},
      {"a video start code outside a packet", PssBuilder().pack().raw(Bytes{0, 0, 1, 0xB3, 0}).bytes(),
       "start code 0xb3 at 0xe is no packet"},
      {"a PES header longer than its packet", long_pes_header, "PES header at 0xe runs past its packet"},
      {"an MPEG-1 PES header", mpeg1_pes, "packet 0xe0 at 0xe has no MPEG-2 PES header"},
      {"an audio packet without its kind byte", PssBuilder().pack().packet(0xBD, Bytes{0x81, 0, 0}).bytes(),
       "audio packet at 0xe has no kind byte"},
      {"audio without SShd", movie_with_audio(Bytes(40, 0)), "the audio does not start with SShd"},
      {"an SShd header under 0x18 bytes", movie_with_audio(short_sshd), "SShd header of 16 bytes, under 24"},
      {"no SSbd after SShd", movie_with_audio(Bytes(sshd_only.begin(), sshd_only.begin() + 32)),
       "no SSbd after the SShd header, at 0x20 of the audio"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pss = Pss::parse(c.bytes);
    ASSERT_FALSE(pss);
    EXPECT_TRUE(pss.error().is_format());
    EXPECT_EQ(pss.error().text(), "PSS: " + c.error);
  }
}

// The cast to uint16_t keeps the two's complement bits, so -1 is stored as FF FF.
Bytes samples_le(std::initializer_list<std::int16_t> samples) {
  Bytes out;
  for (auto s : samples) le::put16(out, std::uint16_t(s));
  return out;
}

// With two channels and an interleave of 4, a block is 8 bytes: samples 1, 2 for the first
// channel, then -1, -2 for the second. The output takes one sample from each in turn: 1, -1, 2,
// -2.
TEST(Pss, PcmSamplesInterleaveTheChannelRuns) {
  // Each block: one run of `interleave` bytes per channel.
  Bytes two_channels = samples_le({1, 2, -1, -2, 3, 4, -3, -4});
  two_channels.insert(two_channels.end(), {9, 9, 9, 9, 9});  // a partial last block
  // Ten bytes hold two whole 4-byte blocks, so the fifth sample is dropped.
  const Bytes mono = samples_le({10, 20, 30, 40, 50});
  // The row with the oversized block has a reason for its numbers: 0xFFFFFFFF * 0xFFFFFFFE wraps
  // to 2 in 32 bits, which would look like a block that fits. The interleave is even so that the
  // row gets past the odd check. An empty error marks a row that has to succeed.
  struct Case {
    const char* name;
    PssAudio audio;
    std::vector<std::int16_t> samples;
    std::string error;
  } cases[] = {
      {"two channels, interleave 4, a partial block", {0xA0, {0, 48000, 2, 4}, two_channels},
       {1, -1, 2, -2, 3, -3, 4, -4}, ""},
      {"one channel", {0xA0, {0, 48000, 1, 4}, mono}, {10, 20, 30, 40}, ""},
      {"no channels counts as one", {0xA0, {0, 48000, 0, 4}, mono}, {10, 20, 30, 40}, ""},
      {"a block larger than the body", {0xA0, {0, 48000, 0xFFFFFFFF, 0xFFFFFFFE}, mono}, {}, ""},
      {"kind 0xA1", {0xA1, {0, 48000, 2, 4}, two_channels}, {}, "PSS: audio kind a1 is not PCM"},
      {"interleave 0", {0xA0, {0, 48000, 2, 0}, two_channels}, {}, "PSS: PCM interleave of 0 bytes"},
      {"an odd interleave", {0xA0, {0, 48000, 2, 3}, two_channels}, {}, "PSS: PCM interleave of 3 bytes is odd"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto samples = Pss::pcm_samples(c.audio);
    if (c.error.empty()) {
      ASSERT_TRUE(samples) << samples.error().display();
      EXPECT_EQ(*samples, c.samples);
    } else {
      ASSERT_FALSE(samples);
      EXPECT_TRUE(samples.error().is_format());
      EXPECT_EQ(samples.error().text(), c.error);
    }
  }
}

}  // namespace
}  // namespace tovel
