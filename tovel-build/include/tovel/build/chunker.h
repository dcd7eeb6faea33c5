#pragma once
// Content-defined chunking (FastCDC, the 2020 variant with normalized chunking): the
// same bytes give the same cut points wherever they stand, so a file repeated on two
// discs, or moved within one, is stored once.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"

namespace tovel::build {

namespace fastcdc {
inline constexpr std::size_t kMinSize = 16384;
inline constexpr std::size_t kAverageSize = 65536;
inline constexpr std::size_t kMaxSize = 262144;

// The length of the first chunk of `bytes`, which start at a chunk's first byte. Only
// the first kMaxSize bytes are looked at; fewer means the file ends there.
std::size_t cut(ByteView bytes);

// Every chunk of bytes held in memory, in order.
std::vector<ByteView> split(ByteView bytes);
}  // namespace fastcdc

// Hands out a stream's pieces in order; an empty piece is the end.
using PieceReader = std::function<std::expected<std::vector<std::uint8_t>, std::string>()>;

// A file of a disc source, fetched in pieces of 8 MiB through read_range.
class FileReader {
 public:
  static constexpr std::uint64_t kPieceSize = 8388608;
  FileReader(const DiscSource& source, DiscFile file) : source_(&source), file_(std::move(file)) {}
  std::expected<std::vector<std::uint8_t>, std::string> operator()();

 private:
  const DiscSource* source_;
  DiscFile file_;
  std::uint64_t offset_ = 0;
};

// Cuts a stream into chunks with the same cut points as fastcdc::split on its bytes.
class StreamChunker {
 public:
  explicit StreamChunker(PieceReader reader) : reader_(std::move(reader)) {}
  // The next chunk, none at the end, or the reader's failure.
  std::expected<std::optional<std::vector<std::uint8_t>>, std::string> next();

 private:
  PieceReader reader_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

}  // namespace tovel::build
