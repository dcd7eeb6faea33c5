#include "tovel/data/pss.h"

#include <algorithm>
#include <string_view>

#include "tovel/data/bytes.h"

namespace tovel {
namespace {

constexpr std::uint8_t kPackHeader = 0xBA;
constexpr std::uint8_t kEndCode = 0xB9;
constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::uint8_t kVideoFirst = 0xE0;
constexpr std::uint8_t kVideoLast = 0xEF;
constexpr std::size_t kPackHeaderBytes = 14;  // MPEG-2, before its stuffing
constexpr std::size_t kPesFixedBytes = 6;     // start code, stream id, packet length
constexpr std::size_t kPesMpeg2Bytes = 3;     // flags and the header's own length
// The sound packets' payload carries nothing between the kind byte and the sound data.
constexpr std::size_t kAudioSubHeaderBytes = 0;
constexpr std::size_t kAudioHeaderWords = 6;
constexpr std::size_t kAudioHeaderBytes = 4 * kAudioHeaderWords;

DataError pss_error(std::string text) { return DataError::format("PSS: " + std::move(text)); }

bool is_start_code(ByteView b, std::size_t at) {
  return at + 4 <= b.size() && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1;
}

struct Payload {
  ByteView bytes;
  bool video;
};

// The payload of one PES packet [at, end): after the fixed bytes, the MPEG-2 flags and
// the optional fields whose length the header gives.
DataResult<ByteView> pes_payload(ByteView b, std::size_t at, std::size_t end) {
  const std::size_t flags = at + kPesFixedBytes;
  if (end - flags < kPesMpeg2Bytes || (b[flags] & 0xC0) != 0x80) {
    return std::unexpected(pss_error(fmt::format("packet 0x{:02x} at 0x{:x} has no MPEG-2 PES header", b[at + 3], at)));
  }
  const std::size_t start = flags + kPesMpeg2Bytes + b[flags + 2];
  if (start > end) {
    return std::unexpected(pss_error(fmt::format("PES header at 0x{:x} runs past its packet", at)));
  }
  return b.subspan(start, end - start);
}

DataResult<PssAudio> read_audio(std::uint8_t kind, std::vector<std::uint8_t> stream) {
  auto tag_at = [&](std::size_t at, std::string_view tag) {
    return at + 8 <= stream.size() && std::equal(tag.begin(), tag.end(), stream.begin() + std::ptrdiff_t(at));
  };
  if (!tag_at(0, "SShd")) return std::unexpected(pss_error("the audio does not start with SShd"));
  const std::uint32_t header_size = le::u32(stream.data() + 4);
  if (header_size < kAudioHeaderBytes) {
    return std::unexpected(pss_error(fmt::format("SShd header of {} bytes, under {}", header_size, kAudioHeaderBytes)));
  }
  PssAudio audio;
  audio.kind = kind;
  const std::uint64_t body_tag = 8 + std::uint64_t(header_size);
  if (body_tag > stream.size() || !tag_at(std::size_t(body_tag), "SSbd")) {
    return std::unexpected(pss_error(fmt::format("no SSbd after the SShd header, at 0x{:x} of the audio", body_tag)));
  }
  for (std::size_t i = 0; i < kAudioHeaderWords; ++i) audio.header[i] = le::u32(stream.data() + 8 + 4 * i);
  // A movie cut short keeps the sound it has: the body ends at its size or at the end
  // of the packets, whichever comes first.
  const std::size_t body = std::size_t(body_tag) + 8;
  const std::size_t length = std::min<std::uint64_t>(le::u32(stream.data() + body_tag + 4), stream.size() - body);
  stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(body));
  stream.resize(length);
  audio.body = std::move(stream);
  return audio;
}

}  // namespace

DataResult<Pss> Pss::parse(ByteView b) {
  if (!is_start_code(b, 0) || b[3] != kPackHeader) return std::unexpected(pss_error("no pack header at 0x0"));

  // First the packets' payloads are found, then copied once into buffers of their final
  // size: a movie is tens of megabytes.
  std::vector<Payload> payloads;
  std::optional<std::uint8_t> audio_kind;
  std::size_t at = 0;
  while (at < b.size()) {
    if (!is_start_code(b, at)) {
      // Discs pad files to whole sectors with zero bytes.
      if (all_zero(b.subspan(at))) break;
      return std::unexpected(pss_error(fmt::format("no start code at 0x{:x}", at)));
    }
    const std::uint8_t code = b[at + 3];
    if (code == kPackHeader) {
      if (b.size() - at < kPackHeaderBytes) {
        return std::unexpected(pss_error(fmt::format("pack header at 0x{:x} runs past the end", at)));
      }
      if ((b[at + 4] & 0xC0) != 0x40) {
        return std::unexpected(pss_error(fmt::format("pack header at 0x{:x} is not MPEG-2", at)));
      }
      const std::size_t next = at + kPackHeaderBytes + (b[at + 13] & 0x07);
      if (next > b.size()) {
        return std::unexpected(pss_error(fmt::format("pack header at 0x{:x} runs past the end", at)));
      }
      at = next;
      continue;
    }
    if (code == kEndCode) {
      at += 4;
      continue;
    }
    if (code < kEndCode) {
      return std::unexpected(pss_error(fmt::format("start code 0x{:02x} at 0x{:x} is no packet", code, at)));
    }
    // Every other stream id is a packet with its own length: the system header, padding
    // and the streams this reader does not keep are passed over by it.
    if (b.size() - at < kPesFixedBytes) {
      return std::unexpected(pss_error(fmt::format("packet 0x{:02x} at 0x{:x} runs past the end", code, at)));
    }
    const std::size_t end = at + kPesFixedBytes + (std::size_t(b[at + 4]) << 8 | b[at + 5]);
    if (end > b.size()) {
      return std::unexpected(pss_error(fmt::format("packet 0x{:02x} at 0x{:x} runs past the end", code, at)));
    }
    const bool video = code >= kVideoFirst && code <= kVideoLast;
    if (video || code == kPrivateStream1) {
      auto payload = pes_payload(b, at, end);
      if (!payload) return std::unexpected(std::move(payload.error()));
      if (video) {
        payloads.push_back({*payload, true});
      } else if (payload->size() < 1 + kAudioSubHeaderBytes) {
        return std::unexpected(pss_error(fmt::format("audio packet at 0x{:x} has no kind byte", at)));
      } else {
        // The kind byte names the sub-stream; only the first one met is kept.
        const std::uint8_t kind = (*payload)[0];
        if (!audio_kind) audio_kind = kind;
        if (kind == *audio_kind) payloads.push_back({payload->subspan(1 + kAudioSubHeaderBytes), false});
      }
    }
    at = end;
  }

  std::size_t video_bytes = 0, audio_bytes = 0;
  for (const auto& p : payloads) (p.video ? video_bytes : audio_bytes) += p.bytes.size();
  Pss pss;
  std::vector<std::uint8_t> audio;
  pss.video.reserve(video_bytes);
  audio.reserve(audio_bytes);
  for (const auto& p : payloads) le::put_bytes(p.video ? pss.video : audio, p.bytes);
  if (audio_kind) {
    auto read = read_audio(*audio_kind, std::move(audio));
    if (!read) return std::unexpected(std::move(read.error()));
    pss.audio = std::move(*read);
  }
  return pss;
}

DataResult<std::vector<std::int16_t>> Pss::pcm_samples(const PssAudio& audio) {
  if (audio.kind != kPssPcmKind) {
    return std::unexpected(pss_error(fmt::format("audio kind {:02x} is not PCM", audio.kind)));
  }
  const std::uint32_t interleave = audio.interleave();
  if (interleave == 0) return std::unexpected(pss_error("PCM interleave of 0 bytes"));
  if (interleave % 2 != 0) {
    return std::unexpected(pss_error(fmt::format("PCM interleave of {} bytes is odd", interleave)));
  }
  const std::uint64_t channels = std::max<std::uint32_t>(audio.channels(), 1);
  // Two 32-bit factors cannot overflow 64 bits, and a block larger than the body simply
  // gives no samples: nothing is allocated from the header's words alone.
  const std::uint64_t block = channels * interleave;
  const std::uint64_t blocks = audio.body.size() / block;
  std::vector<std::int16_t> out;
  out.reserve(std::size_t(blocks * block / 2));
  const std::uint8_t* body = audio.body.data();
  for (std::uint64_t k = 0; k < blocks; ++k) {
    const std::uint8_t* run = body + k * block;
    for (std::uint64_t s = 0; s < interleave; s += 2) {
      for (std::uint64_t c = 0; c < channels; ++c) out.push_back(std::int16_t(le::u16(run + c * interleave + s)));
    }
  }
  return out;
}

}  // namespace tovel
