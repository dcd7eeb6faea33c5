// A build folder's damage found and named: a cut or missing file by the lengths alone,
// bytes changed in place only by reading every chunk.
#include "tovel/data/build_check.h"

#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "container_builder.h"
#include "iso_builder.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using build_check::Damage;
using build_check::Depth;

// Two volumes sharing one pack, each file one stored chunk.
void write_build(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  test::write_container(folder, Volume::from_index(0),
                        {{"DATA/A.BIN", test::pattern_bytes(3000, 1)}, {"DATA/B.BIN", test::pattern_bytes(500, 2)}});
  test::write_container(folder, Volume::from_index(1), {{"DATA/C.BIN", test::pattern_bytes(2000, 3)}});
}

void flip(const fs::path& file, std::uint64_t at) {
  auto bytes = test::read_file(file);
  bytes.at(at) ^= 0x5A;
  test::write_file(file, bytes);
}

TEST(BuildCheck, NamesTheFileAtFaultAndWhatIsWrong) {
  const fs::path folder = test::scratch_dir("build_check") / "game";
  const fs::path pak = folder / "chunks.pak";
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::optional<Damage> lengths, chunks;  // what each depth finds
  } cases[] = {
      {"a whole build", [] {}, std::nullopt, std::nullopt},
      {"no build at all", [&] { fs::remove_all(folder); }, std::nullopt, std::nullopt},
      {"the pack missing", [&] { fs::remove(pak); }, Damage{"chunks.pak", "missing"}, Damage{"chunks.pak", "missing"}},
      {"the pack cut short", [&] { fs::resize_file(pak, 4000); },
       Damage{"chunks.pak", "cut short: 4000 bytes of the 5516 its volumes need"},
       Damage{"chunks.pak", "cut short: 4000 bytes of the 5516 its volumes need"}},
      {"the pack cut into its header", [&] { fs::resize_file(pak, 10); },
       Damage{"chunks.pak", "10 bytes, shorter than its header"}, Damage{"chunks.pak", "10 bytes, shorter than its header"}},
      {"a container cut short", [&] { fs::resize_file(folder / "gleamrot.disc", 60); },
       Damage{"gleamrot.disc", "cut short: 49 bytes wanted at byte 57, 60 in the file"},
       Damage{"gleamrot.disc", "cut short: 49 bytes wanted at byte 57, 60 in the file"}},
      // A byte changed in place keeps every length: only reading the chunks finds it.
      {"a byte of the pack flipped", [&] { flip(pak, 16 + 3000 + 100); }, std::nullopt,
       Damage{"chunks.pak", "the chunk at offset 3016 does not match its digest, of DATA/B.BIN in saltwhirl.disc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_build(folder);
    c.damage();
    EXPECT_EQ(build_check::check(folder, Depth::Lengths), c.lengths);
    EXPECT_EQ(build_check::check(folder, Depth::Chunks), c.chunks);
  }
  EXPECT_EQ(build_check::damage_text(folder, {"chunks.pak", "missing"}),
            fmt::format("the build in {} is damaged (chunks.pak: missing); run `tovel-quodle --build` to remake it",
                        folder.string()));
}

}  // namespace
}  // namespace tovel
