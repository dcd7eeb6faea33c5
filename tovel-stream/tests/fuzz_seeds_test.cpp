// The fuzz seeds come from the builders (TOVEL_WRITE_STREAM_SEEDS=1 writes them again) and
// reach past the first checks: the archives scan, the members pass, the stream files load
// with commands and build scenes with objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "stream_builders.h"
#include "trace_stream.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {
namespace {

// The source root is a string literal joined to the path at compile time, so the seeds are read
// from and written to the source tree whatever the working directory. Below it lies one directory
// for each fuzzer, with one file for each seed.
const std::filesystem::path kSeeds = TOVEL_SOURCE_ROOT "/tovel-stream/fuzz/corpus";

// Packs many chunk and command kinds into one small file, so that a fuzzer starting from it
// already has examples to alter. The name goes into the file itself, which lets the archive seeds
// hold files that differ only by name.
test::StreamBytes seed_qrs(std::string_view name) {
  test::StreamFileBuilder f{std::string(name)};
  const auto a = f.object("a"), b = f.object("b");
  f.placed(a, 0, a).placed(b, a, b).group(90, {a, b}).slots({{0, 70}, {1, 71}}).shadow_record(71, 3, {1, 2, 3, 4}, 5, 6);
  f.light(80, 2).camera(81).audio(82, 0, 2, 2, {1, 2, 3, 4});
  f.frames(4).mark(0).key(a, test::pose_words({1, 2, 3})).cue(1, 2, 3).offset_pair(a, 0, 0.5f, 2);
  // The ids in the keys repeat ids declared above: 81 is the camera, 71 the shadow record and 80
  // the light. Changing one of them means changing both places, or the key refers to nothing in
  // the file.
  f.camera_key(81, 0, {1, 2, 3, 4, 5, 6, 7, 8}).shadow_key(71, {1, 2, 3}, 0.5f).pair_list(5, {{a, 1}});
  f.spot(0x0604, 80, {1, 1, 1}, {0, 0, 0}, 0x00FFFFFF, 1, {1, 2, 3, 4});
  f.mark(1).command(0x2201, {0, 2, 1, 7, 8}).mark(0xFFFFFFFE);
  return f.build();
}

// The outer key is both the fuzzer's directory and the value the test branches on; the inner key
// is the seed's file name. Renaming either moves the file that the test looks for, so the seeds
// must then be written again.
std::map<std::string, std::map<std::string, test::StreamBytes>> seeds() {
  test::StreamArchiveBuilder loose;
  loose.add(test::stream_member("a", seed_qrs("str1070e")));
  loose.add(test::stream_member("b", seed_qrs("str1070")));
  loose.add(test::stream_member("c", seed_qrs("str1071")));
  const auto qrs = seed_qrs("str1070");
  return {
      {"loose_scan_fuzz", {{"three_members", loose.bytes()}, {"one_member", test::stream_member("x", qrs)}}},
      {"stream_member_fuzz",
       {{"named", test::stream_member("str1070.tmp", qrs)},
        {"tmp_qrs", test::stream_member("TMP.QRS", qrs)},
        {"extra_field", test::stream_member("STR1070.TMP", qrs, {.extra = 4})}}},
      {"stream_file_fuzz",
       {{"commands", qrs},
        {"shadow_caster", test::shadow_caster_scene("str1070").bytes},
        {"trace_scene", test::trace_scene("str0901", {.frames = 6, .chains = 1, .depth = 4, .seed = 1})}}},
  };
}

TEST(StreamFuzzSeeds, ReachPastTheFirstChecks) {
  const auto all = seeds();
  // Only the variable's presence counts, so any value, even 0, rewrites the seeds. Writing comes
  // before the checks, so one run with it set both creates missing files and tests them.
  if (std::getenv("TOVEL_WRITE_STREAM_SEEDS")) {
    for (const auto& [fuzzer, files] : all) {
      std::filesystem::create_directories(kSeeds / fuzzer);
      // The stream is a temporary that closes at the end of the statement, so its bytes are
      // flushed before the loop below opens the same file.
      for (const auto& [name, bytes] : files)
        std::ofstream(kSeeds / fuzzer / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                       std::streamsize(bytes.size()));
    }
  }
  // A file that cannot be opened reads as an empty vector, which the ASSERT on `kept` turns into a
  // message about writing the seeds.
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return test::StreamBytes(std::istreambuf_iterator<char>(in), {});
  };
  for (const auto& [fuzzer, files] : all) {
    for (const auto& [name, bytes] : files) {
      SCOPED_TRACE(fuzzer + "/" + name);
      // The checks run on the kept file and not on the bytes just built, so a changed builder has
      // no effect here until the seeds are written again.
      const auto kept = read(kSeeds / fuzzer / name);
      ASSERT_FALSE(kept.empty()) << "missing; TOVEL_WRITE_STREAM_SEEDS=1 writes it";
      if (fuzzer == "loose_scan_fuzz") {
        auto scan = scan_loose_archive(kept);
        ASSERT_TRUE(scan) << scan.error();
        EXPECT_FALSE(scan->empty());
      } else if (fuzzer == "stream_member_fuzz") {
        StreamTableEntry e;
        // All three member seeds must pass for this one entry: the exact name, the TMP.QRS that
        // gets renamed, and the name in capitals with an extra field.
        e.name = {'s', 't', 'r', '1', '0', '7', '0'};
        auto m = check_stream_member(kept, "STREAM/STR1.BIN", 0x800, e);
        ASSERT_TRUE(m) << m.error().display();
      } else {
        // Every fuzzer name not matched above lands here, so a new one in seeds() needs its own
        // branch unless its seeds are bare stream files.
        auto q = desktop::QrsFile::parse(name, kept);
        ASSERT_TRUE(q) << q.error().display();
        std::vector<StreamFile> files{StreamFile::make(name, *q)};
        EXPECT_FALSE(files[0].commands.empty());
        const auto scene = StreamScene::build(files, 0, 0);
        EXPECT_FALSE(scene.objects.empty());
      }
    }
  }
}

}  // namespace
}  // namespace tovel::stream
