/*
 * Reads compressed or stored chunks out of the chunk pack by offset. open checks the header and
 * keeps the descriptor, size and folder in Impl. read goes through read_into, which calls
 * read_into_unchecked for bounds, reading and decoding, then compares the digest and words a
 * failure as damage to the build. The build check calls the unchecked read directly and does the
 * digest itself.
 */
#include "tovel/data/chunk_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "blake3.h"
#include "tovel/data/build_check.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

DataError pak_error(std::string_view what) {
  return DataError::format(fmt::format("chunks.pak: {}", what));
}

DataError chunk_error(const ChunkRef& ref, std::string_view what) {
  return pak_error(fmt::format("the chunk at offset {} ({} bytes stored, {} raw): {}", ref.offset, ref.stored,
                               ref.raw, what));
}

// One decompression context per thread: sources are read from several threads at once.
ZSTD_DCtx* thread_dctx() {
  struct Holder {
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    ~Holder() { ZSTD_freeDCtx(ctx); }
  };
  // Built on a thread's first use and freed by Holder's destructor when that thread ends.
  thread_local Holder holder;
  return holder.ctx;
}

}  // namespace

// Owns the descriptor, so the early error returns in open close it without further code.
struct ChunkStore::Impl {
  int fd = -1;
  std::filesystem::path folder;
  std::uint64_t size = 0;
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  // Fills out completely or fails. pread takes its own offset and leaves the descriptor's position
  // alone, so threads can share one descriptor; it may return fewer bytes than asked, hence the
  // loop.
  DataResult<void> pread_exact(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        // A signal interrupted the call before it read anything, so the same range is tried again.
        if (errno == EINTR) continue;
        return std::unexpected(pak_error(std::strerror(errno)));
      }
      // Zero means the end of the file came before out was full; without this test the loop would
      // not end.
      if (n == 0) return std::unexpected(pak_error(fmt::format("cut short at byte {}", offset + done)));
      done += static_cast<std::size_t>(n);
    }
    return {};
  }
};

ChunkStore::ChunkStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it.
ChunkStore::ChunkStore(ChunkStore&&) noexcept = default;
ChunkStore& ChunkStore::operator=(ChunkStore&&) noexcept = default;
ChunkStore::~ChunkStore() = default;

DataResult<ChunkStore> ChunkStore::open(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  impl->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (impl->fd < 0) return std::unexpected(DataError::io(fmt::format("{}: {}", path.string(), std::strerror(errno))));
  struct stat st {};
  if (::fstat(impl->fd, &st) != 0) return std::unexpected(pak_error(std::strerror(errno)));
  // Opening a directory for reading succeeds on POSIX systems, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) return std::unexpected(pak_error(std::strerror(EISDIR)));
  impl->size = static_cast<std::uint64_t>(st.st_size);
  impl->folder = path.parent_path();
  if (impl->size < kHeaderSize) {
    return std::unexpected(pak_error(fmt::format("{} bytes, shorter than its header", impl->size)));
  }
  std::uint8_t header[kHeaderSize];
  if (auto r = impl->pread_exact(0, header); !r) return std::unexpected(r.error());
  // The magic is tested before the version, so a foreign file is not reported as a pack of some
  // odd version.
  if (std::memcmp(header, kMagic.data(), kMagic.size()) != 0) {
    return std::unexpected(pak_error("not a chunk pack (no TOVELPAK magic)"));
  }
  if (std::uint32_t v = le::u32(header + 8); v != kVersion) {
    return std::unexpected(pak_error(fmt::format("format version {}, this port reads version {}", v, kVersion)));
  }
  return ChunkStore(std::move(impl));
}

// Hashes the decoded bytes, not the stored ones, so a chunk's digest does not depend on its codec.
Digest ChunkStore::digest(ByteView raw) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, raw.data(), raw.size());
  Digest out{};
  blake3_hasher_finalize(&hasher, out.data(), out.size());
  return out;
}

std::uint64_t ChunkStore::size() const { return impl_->size; }

std::string ChunkStore::mismatch(const ChunkRef& ref) {
  return fmt::format("the chunk at offset {} does not match its digest", ref.offset);
}

DataResult<void> ChunkStore::read_into(const ChunkRef& ref, std::span<std::uint8_t> out) const {
  // A wrong buffer length is the caller's mistake, so it returns before the wording that calls the
  // build damaged.
  if (out.size() != ref.raw) return std::unexpected(chunk_error(ref, "read into a buffer of another length"));
  // A chunk that does not read back as the build wrote it, even one whose bytes decode,
  // is damage to the build: the player is told so and how to mend it.
  std::string what;
  if (auto r = read_into_unchecked(ref, out); !r) {
    what = r.error().text();
    // damage_text names the file itself, so the name is taken off here to avoid saying it twice.
    if (const std::string head = fmt::format("{}: ", kFileName); what.starts_with(head)) what.erase(0, head.size());
  } else if (digest(out) != ref.digest) {
    what = mismatch(ref);
  } else {
    return {};
  }
  return std::unexpected(DataError::format(build_check::damage_text(impl_->folder, {std::string(kFileName), what})));
}

// Checks lengths and bounds but not the digest. On failure out may already hold part of the chunk.
DataResult<void> ChunkStore::read_into_unchecked(const ChunkRef& ref, std::span<std::uint8_t> out) const {
  if (out.size() != ref.raw) return std::unexpected(chunk_error(ref, "read into a buffer of another length"));
  // The offset is tested against the size first so the subtraction cannot wrap. In a pack of 100
  // bytes, offset 90 with 20 stored bytes fails because 20 exceeds the 10 left.
  if (ref.offset < kHeaderSize || ref.offset > impl_->size || ref.stored > impl_->size - ref.offset) {
    return std::unexpected(chunk_error(ref, fmt::format("lies outside the pack of {} bytes", impl_->size)));
  }
  switch (ref.codec) {
    case ChunkRef::kCodecStored:
      if (ref.stored != ref.raw) return std::unexpected(chunk_error(ref, "stored bytes of another length"));
      return impl_->pread_exact(ref.offset, out);
    case ChunkRef::kCodecZstd: {
      // The bounds test above keeps this allocation within the pack's size.
      std::vector<std::uint8_t> frame(ref.stored);
      if (auto r = impl_->pread_exact(ref.offset, frame); !r) return std::unexpected(r.error());
      // One frame and nothing after it: a payload is never two frames glued together.
      const std::size_t frame_size = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
      if (ZSTD_isError(frame_size)) {
        return std::unexpected(chunk_error(ref, fmt::format("zstd: {}", ZSTD_getErrorName(frame_size))));
      }
      if (frame_size != frame.size()) return std::unexpected(chunk_error(ref, "more than one zstd frame"));
      const std::size_t n = ZSTD_decompressDCtx(thread_dctx(), out.data(), out.size(), frame.data(), frame.size());
      if (ZSTD_isError(n)) {
        if (ZSTD_getErrorCode(n) == ZSTD_error_dstSize_tooSmall) {
          return std::unexpected(chunk_error(ref, "decodes to more bytes than its raw length"));
        }
        return std::unexpected(chunk_error(ref, fmt::format("zstd: {}", ZSTD_getErrorName(n))));
      }
      // A frame that decodes short would leave the end of out unwritten, so it is refused as well.
      if (n != ref.raw) return std::unexpected(chunk_error(ref, fmt::format("decodes to {} bytes", n)));
      return {};
    }
    default:
      return std::unexpected(chunk_error(ref, fmt::format("unknown codec {}", ref.codec)));
  }
}

DataResult<std::vector<std::uint8_t>> ChunkStore::read(const ChunkRef& ref) const {
  std::vector<std::uint8_t> out(ref.raw);
  if (auto r = read_into(ref, out); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace tovel
