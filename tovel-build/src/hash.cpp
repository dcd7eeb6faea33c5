/*
 * Wraps the BLAKE3 library's hasher for data that arrives in pieces, with a one-call form and a
 * hexadecimal printout.
 */
#include "tovel/build/hash.h"

#include <fmt/format.h>

#include "blake3.h"

namespace tovel::build {

struct Blake3::State {
  blake3_hasher hasher;
};

Blake3::Blake3() : state_(std::make_unique<State>()) { blake3_hasher_init(&state_->hasher); }
Blake3::Blake3(Blake3&&) noexcept = default;
Blake3& Blake3::operator=(Blake3&&) noexcept = default;
Blake3::~Blake3() = default;

void Blake3::update(ByteView bytes) { blake3_hasher_update(&state_->hasher, bytes.data(), bytes.size()); }

// Finalizing leaves the hasher unchanged, so more bytes may follow.
Digest Blake3::digest() const {
  Digest out;
  blake3_hasher_finalize(&state_->hasher, out.data(), out.size());
  return out;
}

Digest blake3(ByteView bytes) {
  Blake3 h;
  h.update(bytes);
  return h.digest();
}

std::string hex(const Digest& digest) {
  std::string out;
  out.reserve(64);
  // Two digits per byte keep leading zeros: 10 becomes "0a".
  for (std::uint8_t b : digest) out += fmt::format("{:02x}", b);
  return out;
}

}  // namespace tovel::build
