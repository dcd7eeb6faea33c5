#include "tovel/build/chunker.h"

#include <array>
#include <cstring>

namespace tovel::build {
namespace fastcdc {
namespace {

// The gear table: 256 fixed pseudo-random words (splitmix64 from a fixed start).
constexpr std::array<std::uint64_t, 256> make_gear() {
  std::array<std::uint64_t, 256> t{};
  std::uint64_t x = 0x2545F4914F6CDD1DULL;
  for (auto& v : t) {
    x += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    v = z ^ (z >> 31);
  }
  return t;
}
constexpr auto kGear = make_gear();

// A mask of `bits` ones spread over the high half of the word, where each bit of the
// rolling hash depends on the most recent bytes. Bit 63 stays out, so that the mask
// shifted left by one still tests the same bits (the two-byte step below).
constexpr std::uint64_t spread_mask(int bits) {
  std::uint64_t m = 0;
  for (int i = 0; i < bits; ++i) m |= std::uint64_t{1} << (62 - 2 * i);
  return m;
}
constexpr std::array<std::uint64_t, 256> shifted(const std::array<std::uint64_t, 256>& t) {
  std::array<std::uint64_t, 256> out{};
  for (std::size_t i = 0; i < 256; ++i) out[i] = t[i] << 1;
  return out;
}
constexpr auto kGearShifted = shifted(kGear);
// Normalization level 1: one bit harder than the average below it, one easier above.
constexpr std::uint64_t kMaskSmall = spread_mask(17);
constexpr std::uint64_t kMaskLarge = spread_mask(15);

// The gear hash over [i, end) with the cut test under `mask`, two bytes a step: after
// the first byte the hash is held shifted left by one, which the shifted table and
// mask give without a separate shift. Cuts are those of the one-byte loop. Gives the
// cut length, or 0 when no cut falls in the range.
inline std::size_t scan(const std::uint8_t* p, std::size_t& i, std::size_t end, std::uint64_t& fp,
                        std::uint64_t mask) {
  const std::uint64_t mask_shifted = mask << 1;
  for (; i + 1 < end; i += 2) {
    fp = (fp << 2) + kGearShifted[p[i]];
    if ((fp & mask_shifted) == 0) return i + 1;
    fp += kGear[p[i + 1]];
    if ((fp & mask) == 0) return i + 2;
  }
  if (i < end) {
    fp = (fp << 1) + kGear[p[i]];
    ++i;
    if ((fp & mask) == 0) return i;
  }
  return 0;
}

}  // namespace

std::size_t cut(ByteView bytes) {
  std::size_t n = bytes.size();
  if (n <= kMinSize) return n;
  if (n > kMaxSize) n = kMaxSize;
  const std::size_t normal = n < kAverageSize ? n : kAverageSize;
  const std::uint8_t* p = bytes.data();
  std::uint64_t fp = 0;
  std::size_t i = kMinSize;
  if (std::size_t at = scan(p, i, normal, fp, kMaskSmall)) return at;
  if (std::size_t at = scan(p, i, n, fp, kMaskLarge)) return at;
  return n;
}

std::vector<ByteView> split(ByteView bytes) {
  std::vector<ByteView> out;
  while (!bytes.empty()) {
    const std::size_t n = cut(bytes);
    out.push_back(bytes.first(n));
    bytes = bytes.subspan(n);
  }
  return out;
}

}  // namespace fastcdc

std::expected<std::vector<std::uint8_t>, std::string> FileReader::operator()() {
  auto piece = source_->read_range(file_, offset_, kPieceSize);
  if (!piece) return std::unexpected(piece.error().display());
  offset_ += piece->size();
  return std::move(*piece);
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string> StreamChunker::next() {
  // Keep at least one maximal chunk ahead unless the stream has ended, so that a cut
  // never depends on where the pieces happened to end.
  while (!ended_ && buffer_.size() - pos_ < fastcdc::kMaxSize) {
    auto piece = reader_();
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) {
      ended_ = true;
      break;
    }
    if (pos_ > 0) {
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
      pos_ = 0;
    }
    if (buffer_.empty()) {
      buffer_ = std::move(*piece);
    } else {
      buffer_.insert(buffer_.end(), piece->begin(), piece->end());
    }
  }
  if (pos_ == buffer_.size()) return std::optional<std::vector<std::uint8_t>>{};
  ByteView rest = ByteView(buffer_).subspan(pos_);
  const std::size_t n = fastcdc::cut(rest);
  std::vector<std::uint8_t> chunk(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
  pos_ += n;
  return std::optional<std::vector<std::uint8_t>>(std::move(chunk));
}

}  // namespace tovel::build
