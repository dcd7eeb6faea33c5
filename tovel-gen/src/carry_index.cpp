// The positions of an image's 8-byte windows, bucketed by a hash of the window: the
// content steps look up thousands of objects in one image, and a scan of the image per
// object would dominate the whole carrying.
#include <algorithm>
#include <bit>
#include <cstring>

#include <string.h>

#include "tovel/gen/carry.h"

namespace tovel::carry {

namespace {

constexpr std::size_t kWindow = 8;
// A window at more than one place in this many is too common to check place by place.
constexpr std::size_t kCommon = 64;

std::uint64_t window_at(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

ContentIndex::ContentIndex(std::span<const std::uint8_t> image) : image_(image) {
  const std::size_t windows = image.size() >= kWindow ? image.size() - kWindow + 1 : 0;
  bits_ = std::max(10u, static_cast<unsigned>(std::bit_width(windows)));
  const std::size_t buckets = std::size_t{1} << bits_;
  offsets_.assign(buckets + 1, 0);
  for (std::size_t p = 0; p < windows; ++p) ++offsets_[bucket_of(window_at(image.data() + p)) + 1];
  for (std::size_t b = 0; b < buckets; ++b) offsets_[b + 1] += offsets_[b];
  positions_.resize(windows);
  std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
  for (std::size_t p = 0; p < windows; ++p)
    positions_[fill[bucket_of(window_at(image.data() + p))]++] = static_cast<std::uint32_t>(p);
}

std::size_t ContentIndex::bucket_of(std::uint64_t window) const {
  return static_cast<std::size_t>((window * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
}

std::span<const std::uint32_t> ContentIndex::bucket(std::size_t b) const {
  return std::span<const std::uint32_t>(positions_).subspan(offsets_[b], offsets_[b + 1] - offsets_[b]);
}

std::optional<ContentIndex::Found> ContentIndex::find_plain(std::span<const std::uint8_t> needle) const {
  if (needle.empty() || needle.size() > image_.size()) return std::nullopt;
  const void* first = memmem(image_.data(), image_.size(), needle.data(), needle.size());
  if (!first) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - image_.data());
  const void* again = memmem(image_.data() + at + 1, image_.size() - at - 1, needle.data(), needle.size());
  return Found{at, again != nullptr};
}

std::optional<ContentIndex::Found> ContentIndex::find(std::span<const std::uint8_t> needle) const {
  if (needle.size() < kWindow) return find_plain(needle);
  if (needle.size() > image_.size()) return std::nullopt;
  // The needle's window whose bucket holds the fewest places: every occurrence of the
  // needle has that window at the same distance from its start.
  std::size_t best = 0, best_count = positions_.size() + 1;
  for (std::size_t k = 0; k + kWindow <= needle.size() && best_count > 1; ++k) {
    const std::size_t count = bucket(bucket_of(window_at(needle.data() + k))).size();
    if (count < best_count) best = k, best_count = count;
  }
  // A needle of nothing but common windows (a run of zeros, say) has places everywhere:
  // one scan of the image is cheaper than checking each.
  if (best_count > image_.size() / kCommon) return find_plain(needle);
  std::optional<Found> out;
  std::size_t matches = 0;
  for (std::size_t p : bucket(bucket_of(window_at(needle.data() + best)))) {
    if (p < best || p - best + needle.size() > image_.size()) continue;
    const std::size_t at = p - best;
    if (std::memcmp(image_.data() + at, needle.data(), needle.size()) != 0) continue;
    if (!out || at < out->first) out = Found{at, false};
    ++matches;
  }
  if (out) out->again = matches > 1;
  return out;
}

}  // namespace tovel::carry
