/*
 * Turns a stream of chunks into one pack file: a header, then the payloads end to end in number
 * order. A new chunk first gets a number, a placeholder table row and a place in the pending list;
 * a full list becomes a Flight whose threads compress it, and land() later writes the payloads and
 * fills in the rows. The table, offsets, totals and file descriptor sit in State and are touched
 * only on the calling thread, while workers see nothing but their own slice of a batch. The calls
 * must run add, finish, commit in that order.
 */
#include "tovel/build/chunk_writer.h"

#include "tovel/data/file_io.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "tovel/build/hash.h"
#include "tovel/data/bytes.h"
#include "tovel/data/chunk_store.h"
#include "tovel/data/fatal.h"

namespace tovel::build {
namespace {

std::string os_failure(const std::filesystem::path& path, int error_number) {
  return fmt::format("{}: {}", path.string(), std::strerror(error_number));
}

}  // namespace

// The writer's state holds these, so they have the linkage of the state itself.
namespace batches {

// Takes the digest's first bytes as the bucket hash. The map still compares whole digests, so two
// chunks that share those bytes stay distinct.
struct DigestHash {
  std::size_t operator()(const Digest& d) const {
    std::size_t h;
    std::memcpy(&h, d.data(), sizeof h);  // already uniformly distributed
    return h;
  }
};

// An empty frame is the sign that the chunk is stored raw; land() picks the codec from it.
struct Pending {
  std::uint32_t number;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> frame;  // filled by a worker when it is shorter
};

// The level of every frame. A tree built with its tests lets the built program's
// end-to-end suites ask for a faster one (TOVEL_TEST_ZSTD_LEVEL): half of a build job of
// their synthetic discs went to compressing at the real level, which the writer's own
// tests and the other suites keep.
int frame_level() {
#ifdef TOVEL_TEST_HOOKS
  const char* level = std::getenv("TOVEL_TEST_ZSTD_LEVEL");
  // An empty value counts as unset.
  if (level != nullptr && *level != '\0') return std::atoi(level);
#endif
  return ChunkWriter::kZstdLevel;
}

// Compresses one worker's group in order; a chunk that does not shrink keeps no frame.
void compress_group(std::span<Pending> group) {
  const int level = frame_level();
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  for (Pending& p : group) {
    // At the bound's size the output always fits, so compression cannot fail for lack of room.
    std::vector<std::uint8_t> frame(ZSTD_compressBound(p.bytes.size()));
    // A context is fully reset by each one-shot call, so every frame is the same as
    // from a fresh context.
    const std::size_t n = ctx ? ZSTD_compressCCtx(ctx, frame.data(), frame.size(), p.bytes.data(), p.bytes.size(), level)
                              : ZSTD_compress(frame.data(), frame.size(), p.bytes.data(), p.bytes.size(), level);
    // The test is strict: a 20000-byte chunk whose frame is also 20000 bytes stays raw, at 19999
    // the frame is kept. A zstd error also falls back to raw bytes.
    if (!ZSTD_isError(n) && n < p.bytes.size()) {
      frame.resize(n);
      p.frame = std::move(frame);
    }
  }
  ZSTD_freeCCtx(ctx);
}

// A batch whose workers have been started; joined before any of it is written.
struct Flight {
  // Workers hold spans into this vector, so it must not grow, shrink or be replaced between
  // start() and join().
  std::vector<Pending> batch;
  std::vector<std::thread> workers;

  void start() {
    const auto sizes = ChunkWriter::group_sizes(batch.size());
    std::size_t at = 0;
    for (std::size_t n : sizes) {
      // The groups are disjoint slices of the batch, so the workers need no lock.
      std::span<Pending> group(batch.data() + at, n);
      at += n;
      try {
        workers.emplace_back(compress_group, group);
      } catch (const std::system_error& e) {
        fatal(fmt::format("the chunk writer could not start a worker: {}", e.what()));
      }
    }
  }
  void join() {
    for (auto& w : workers) w.join();
    // Makes a second join() do nothing; the destructor calls it again after land() has joined, and
    // joining a thread twice throws.
    workers.clear();
  }
  // Destroying a thread that is still joinable ends the program, so an abandoned batch is waited
  // for here.
  ~Flight() { join(); }
};

}  // namespace batches

using batches::DigestHash;
using batches::Flight;
using batches::Pending;

struct ChunkWriter::State {
  std::filesystem::path path;
  Options options;
  int fd = -1;
  bool finished = false;
  bool committed = false;
  std::vector<std::uint8_t> buffer;
  std::vector<ChunkRef> table;
  // Holds pending chunks as well as written ones, so a repeat within one batch is found too.
  std::unordered_map<Digest, std::uint32_t, DigestHash> seen;
  std::vector<Pending> pending;
  std::unique_ptr<Flight> flight;
  std::uint64_t next_offset = ChunkStore::kHeaderSize;
  std::uint64_t stored_total = 0;
  std::uint64_t raw_total = 0;
  std::size_t pending_bytes = 0;

  ~State() {
    flight.reset();
    if (fd >= 0) ::close(fd);
    // The path is set only after a successful open, so a failed create() removes nothing.
    if (!committed && !path.empty()) ::unlink(path.c_str());
  }

  std::expected<void, std::string> write_all(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      // write() may take fewer bytes than asked or be interrupted by a signal; the loop carries on
      // from where it stopped.
      ssize_t w = ::write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(os_failure(path, errno));
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return {};
  }

  std::expected<void, std::string> drain_buffer() {
    auto r = write_all(buffer.data(), buffer.size());
    buffer.clear();
    return r;
  }

  std::expected<void, std::string> put(ByteView bytes) {
    // Draining first keeps the file in order and the buffer within its reserved size: 4,100,000
    // bytes held plus 200,000 new exceeds 4,194,304, so the held bytes go out before the new ones
    // are copied.
    if (buffer.size() + bytes.size() > kWriteBuffer) {
      if (auto r = drain_buffer(); !r) return r;
    }
    // The buffer is empty by now, since anything held would have pushed the sum over the limit, so
    // writing directly cannot overtake earlier bytes.
    if (bytes.size() >= kWriteBuffer) return write_all(bytes.data(), bytes.size());
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    return {};
  }

  // Joins the batch in flight, if any, and writes its payloads in chunk order.
  std::expected<void, std::string> land() {
    if (!flight) return {};
    flight->join();
    // Emptying the member means a later land() finds no batch, even when a write below fails.
    std::unique_ptr<Flight> done = std::move(flight);
    for (Pending& p : done->batch) {
      const bool framed = !p.frame.empty();
      ByteView payload = framed ? ByteView(p.frame) : ByteView(p.bytes);
      if (auto r = put(payload); !r) return r;
      ChunkRef& ref = table[p.number];
      // Replaces the placeholder row from add_hashed(), carrying over its digest. The offset
      // counts bytes handed to put(), including those still buffered.
      ref = ChunkRef{next_offset, static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(p.bytes.size()),
                     framed ? ChunkRef::kCodecZstd : ChunkRef::kCodecStored, ref.digest};
      next_offset += ref.stored;
      stored_total += ref.stored;
      raw_total += ref.raw;
      // Releases the chunk's memory as soon as it is written rather than at the end of the batch.
      p = Pending{};
    }
    return {};
  }

  std::expected<void, std::string> flush() {
    // The previous batch must land first: there is room for one flight, and its chunks have the
    // lower numbers.
    if (auto r = land(); !r) return r;
    if (pending.empty()) return {};
    flight = std::make_unique<Flight>();
    flight->batch = std::move(pending);
    pending.clear();
    pending_bytes = 0;
    flight->start();
    // The batch stays in flight until the next flush() or finish().
    if (options.overlap_batches) return {};
    return land();
  }
};

ChunkWriter::ChunkWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChunkWriter::ChunkWriter(ChunkWriter&&) noexcept = default;
// Assigning over a writer destroys its old State, which deletes that writer's uncommitted file.
ChunkWriter& ChunkWriter::operator=(ChunkWriter&&) noexcept = default;
ChunkWriter::~ChunkWriter() = default;

std::expected<ChunkWriter, std::string> ChunkWriter::create(const std::filesystem::path& path) {
  return create(path, Options{});
}

std::expected<ChunkWriter, std::string> ChunkWriter::create(const std::filesystem::path& path, Options options) {
  auto state = std::make_unique<State>();
  state->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (state->fd < 0) return std::unexpected(os_failure(path, errno));
  state->path = path;
  state->options = options;
  state->buffer.reserve(kWriteBuffer);
  std::uint8_t header[ChunkStore::kHeaderSize] = {};
  std::memcpy(header, ChunkStore::kMagic.data(), ChunkStore::kMagic.size());
  le::store32(header + 8, ChunkStore::kVersion);
  // The header goes through the buffer like any payload; next_offset already starts just past it.
  state->buffer.insert(state->buffer.end(), header, header + sizeof header);
  return ChunkWriter(std::move(state));
}

std::expected<std::uint32_t, std::string> ChunkWriter::add(std::vector<std::uint8_t> bytes) {
  // Hashed before the move below empties the vector.
  const Digest digest = blake3(bytes);
  return add_hashed(std::move(bytes), digest);
}

// The digest must be that of these bytes: it alone decides whether they are dropped as a repeat.
std::expected<std::uint32_t, std::string> ChunkWriter::add_hashed(std::vector<std::uint8_t> bytes,
                                                                  const Digest& digest) {
  State& s = *state_;
  if (auto it = s.seen.find(digest); it != s.seen.end()) return it->second;
  if (s.table.size() >= 0xFFFFFFFFu) return std::unexpected(fmt::format("{}: too many chunks", s.path.string()));
  const auto number = static_cast<std::uint32_t>(s.table.size());
  s.table.push_back(ChunkRef{0, 0, static_cast<std::uint32_t>(bytes.size()), ChunkRef::kCodecStored, digest});
  s.seen.emplace(digest, number);
  s.pending_bytes += bytes.size();
  s.pending.push_back(Pending{number, std::move(bytes), {}});
  // Checked after the chunk is queued, so a batch can pass 32 MiB by part of its last chunk.
  if (s.pending_bytes >= kBatchBytes) {
    if (auto r = s.flush(); !r) return std::unexpected(r.error());
  }
  return number;
}

std::expected<void, std::string> ChunkWriter::finish() {
  State& s = *state_;
  if (auto r = s.flush(); !r) return r;
  // With overlapping batches flush() leaves the last one in flight; otherwise this does nothing.
  if (auto r = s.land(); !r) return r;
  if (auto r = s.drain_buffer(); !r) return r;
  if (::fsync(s.fd) != 0) return std::unexpected(os_failure(s.path, errno));
  s.finished = true;
  return {};
}

std::expected<void, std::string> ChunkWriter::commit(const std::filesystem::path& target) {
  State& s = *state_;
  if (!s.finished) fatal("the chunk pack was committed before it was finished");
  if (s.fd >= 0 && ::close(s.fd) != 0) {
    // Clearing the descriptor keeps the destructor from closing it a second time.
    s.fd = -1;
    return std::unexpected(os_failure(s.path, errno));
  }
  s.fd = -1;
  // If the rename fails, committed stays false and the destructor removes the scratch file.
  if (::rename(s.path.c_str(), target.c_str()) != 0) return std::unexpected(os_failure(target, errno));
  s.committed = true;
  return {};
}

const std::vector<ChunkRef>& ChunkWriter::table() const { return state_->table; }
std::size_t ChunkWriter::chunk_count() const { return state_->table.size(); }
std::uint64_t ChunkWriter::stored_total() const { return state_->stored_total; }
std::uint64_t ChunkWriter::raw_total() const { return state_->raw_total; }
const std::filesystem::path& ChunkWriter::path() const { return state_->path; }

std::vector<std::size_t> ChunkWriter::group_sizes(std::size_t n) {
  std::vector<std::size_t> sizes;
  // Rounds up so that at most 8 groups result: 20 chunks give g = 27 / 8 = 3, so six groups of 3
  // and one of 2. No chunks give no groups.
  const std::size_t g = std::max<std::size_t>(1, (n + kMaxWorkers - 1) / kMaxWorkers);
  for (std::size_t at = 0; at < n; at += g) sizes.push_back(std::min(g, n - at));
  return sizes;
}

std::expected<void, std::string> replace_file(const std::filesystem::path& target, ByteView bytes) {
  if (auto written = write_replacing(target, bytes); !written) return std::unexpected(written.error().with_path());
  return {};
}

}  // namespace tovel::build
