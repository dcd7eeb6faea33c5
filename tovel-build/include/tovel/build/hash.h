#pragma once
// BLAKE3-256, as a one-shot digest of a chunk and an incremental digest of a file.
#include <memory>

#include "tovel/data/error.h"
#include "tovel/data/pack.h"

namespace tovel::build {

Digest blake3(ByteView bytes);

class Blake3 {
 public:
  Blake3();
  Blake3(Blake3&&) noexcept;
  Blake3& operator=(Blake3&&) noexcept;
  ~Blake3();

  void update(ByteView bytes);
  // The digest of everything given so far; more may still be given after it.
  Digest digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Lower-case hexadecimal, as b3sum prints a digest.
std::string hex(const Digest& digest);

}  // namespace tovel::build
