// The stream group: its fields' bytes at their edges, each reader on code built here
// with its failures, and the synthetic volumes' files read back by the store's Stream.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <fmt/format.h>

#include "group_files.h"
#include "memory_image.h"
#include "mips_encoder.h"
#include "tovel/data/stream_tables.h"
#include "tovel/gen/part_creator.h"
#include "tovel/gen/stream_readers.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::encoded;
using test::field_of;
using test::Out;

// The image spans 0x6000 bytes from this address. The creators' table lies 0x1420 bytes in and the
// function 0x1800 in, while the tests place their own tables from 0x2000 on, so a function can
// grow to 0x800 bytes (512 words) before it runs into them.
constexpr std::uint32_t kStreamGroupBase = 0x0034e000;
constexpr std::uint32_t kCreators = 0x0034f420;
constexpr std::uint32_t kStreamGroupCode = 0x0034f800;

using test::put_words;

// An image whose creators' table holds one creator, `name`, with this code; the image
// stands for Saltwhirl and Gleamrot both, so the table carries by its symbol.
struct Creator {
  test::MemoryImage m{kStreamGroupBase, 0x6000};
  // Writes one row of two words, the name's address and the function's. The symbol's size of 8
  // covers just that row, so a second creator would need a larger size as well as its own row.
  Creator(std::string_view name, const std::vector<std::uint32_t>& code) {
    m.put32(kCreators, m.text(name));
    m.put32(kCreators + 4, kStreamGroupCode);
    put_words(m, kStreamGroupCode, code);
    m.symbol("qrPartCreateTbl", kCreators, 8);
  }
  // The handle of the volume, on a thread whose program cache holds the image as both.
  template <class F>
  void on(std::uint8_t volume, F f) const {
    // The cache belongs to the thread, so a new one keeps this image apart from what other tests
    // inserted. Joining before the return keeps `m` and `f` alive for the lambda, which holds them
    // by reference. An ASSERT that fails inside `f` leaves `f` alone, not the test around it.
    std::thread([&] {
      volume::insert(m.handle(0));
      volume::insert(m.handle(1));
      f(m.handle(volume));
    }).join();
  }
};

std::uint32_t pair_words(std::vector<std::uint32_t>& code, std::uint32_t reg, std::uint32_t address) {
  test::mips::load_address(code, reg, address);
  return address;
}

// Both opening readers run over the same function. The events need the word 0x2404000c and a
// table's address built after it; the texts are counted from the a1 pairs that follow each
// 0x8022842b. The cases leave out one of these at a time, and the two results are checked apart
// because one reader can fail where the other succeeds.
TEST(StreamGroup, TheOpeningsCuesAndTextsComeFromFuncStr0710) {
  using namespace test::mips;
  constexpr std::uint32_t kTable = kStreamGroupBase + 0x2000;
  struct Case {
    const char* name;
    // Gets the image as well as the code, since a text must be placed before its address can be
    // built into the words. An empty error below means that the reader has to succeed.
    std::function<void(std::vector<std::uint32_t>&, test::MemoryImage&)> code;
    std::string events_error, texts_error;
  } cases[] = {
      {"the cues' table and four texts",
       [](std::vector<std::uint32_t>& c, test::MemoryImage& m) {
         c.push_back(0x2404000c);
         pair_words(c, kV0, kTable);
         for (int cue = 0; cue < 2; ++cue) {
           c.push_back(0x8022842b);
           // The "three texts" case has no nop here, so the pair is to be found both right after
           // the word and one word later.
           c.push_back(nop());
           pair_words(c, kA1, m.text(fmt::format("cue {}", cue)));
           pair_words(c, kA1, m.text(fmt::format("cue {} parody", cue)));
         }
       },
       "", ""},
      {"no event object made", [](std::vector<std::uint32_t>& c, test::MemoryImage&) { pair_words(c, kV0, kTable); },
       "Func_str0710 makes no qrEventObj", "Func_str0710 builds 0 texts"},
      {"no table after it", [](std::vector<std::uint32_t>& c, test::MemoryImage&) { c.push_back(0x2404000c); },
       "Func_str0710 builds no table", "Func_str0710 builds 0 texts"},
      {"three texts",
       [](std::vector<std::uint32_t>& c, test::MemoryImage& m) {
         c.push_back(0x2404000c);
         pair_words(c, kV0, kTable);
         c.push_back(0x8022842b);
         pair_words(c, kA1, m.text("a"));
         pair_words(c, kA1, m.text("b"));
         // One pair follows this word where two follow the first, which makes 2 + 1 = 3 texts: the
         // count is taken over the whole function, and anything but four is an error.
         c.push_back(0x8022842b);
         pair_words(c, kA1, m.text("c"));
       },
       "", "Func_str0710 builds 3 texts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> code;
    // Made with no code at first, because the case's code needs the image for its texts. The
    // finished words are put at the function's address further down, before any reader runs.
    Creator creator("str0710", {});
    c.code(code, creator.m);
    code.insert(code.end(), {jr(kRa), nop()});
    put_words(creator.m, kStreamGroupCode, code);
    // Two cues and the end cue; one without a name, one of a kind that starts nothing.
    const std::uint32_t words[][4] = {{700, creator.m.text("open"), 7, 0}, {710, 0, 9, 0}, {100000, 0, 3, 0}, {5, 0, 3, 0}};
    // Rows are 16 bytes apart. The table is written in every case, so an events error can come
    // only from what the code lacks.
    for (std::uint32_t k = 0; k < 4; ++k) put_words(creator.m, kTable + 16 * k, {words[k][0], words[k][1], words[k][2], words[k][3]});
    creator.on(0, [&](const ProgramHandle& h) {
      auto events = manifest::read_opening_events()(h);
      if (c.events_error.empty()) {
        ASSERT_TRUE(events) << events.error();
        ASSERT_EQ(events->as_list().size(), 3u);  // up to and with the end cue
        // Row 710 has a null name and kind 9, so everything after its cue number comes back as
        // none.
        EXPECT_EQ(events->as_list()[1],
                  Value::list({Value::integer(710), Value::none(), Value::none(), Value::none()}));
      } else {
        EXPECT_EQ(events, std::unexpected(c.events_error));
      }
      auto texts = manifest::read_opening_texts()(h);
      if (c.texts_error.empty()) {
        ASSERT_TRUE(texts) << texts.error();
        // Texts keep the order of the code: cue 0, cue 0 parody, cue 1, cue 1 parody. The last
        // index therefore also proves that all four were kept.
        EXPECT_EQ(texts->as_list()[3], Value::text("cue 1 parody"));
      } else {
        EXPECT_EQ(texts, std::unexpected(c.texts_error));
      }
    });
  }
}

// A missing creator is no error. Lists of free length come back empty, while the four texts and
// six chunks keep their length and hold none in each place. Volume 1 is used because the str1070
// readers give these same values on volume 0 whatever the table holds.
TEST(StreamGroup, WithoutTheCreatorTheOpeningAndTheRotationsAreEmpty) {
  Creator other("str9999", {test::mips::jr(test::mips::kRa)});
  other.on(1, [](const ProgramHandle& h) {
    EXPECT_EQ(manifest::read_opening_events()(h), Value::list({}));
    EXPECT_EQ(manifest::read_opening_texts()(h), Value::list(Value::List(4, Value::none())));
    EXPECT_EQ(manifest::read_hit_rot_0880()(h), Value::list({}));
    EXPECT_EQ(manifest::read_part_params_1070()(h), Value::list({}));
    EXPECT_EQ(manifest::read_part_models_1070()(h), Value::list({}));
    EXPECT_EQ(manifest::read_part_chunks_1070()(h), Value::list(Value::List(6, Value::none())));
  });
}

// Each case after the first leaves out one piece of the function, so an error can be laid to that
// piece. The parameter blocks need the creator and its vtable, the models also need the table that
// Ctrl builds, and the chunks need neither creator nor vtable, only the effect file's call and the
// address built after it.
TEST(StreamGroup, Func_str1070sBlocksModelsAndChunks) {
  using namespace test::mips;
  // The two blocks take 160 bytes from 0x2000 and end at 0x20a0, well short of the vtable at
  // 0x2400, so no table here overlaps the next.
  constexpr std::uint32_t kBlocks = kStreamGroupBase + 0x2000, kVtable = kStreamGroupBase + 0x2400, kCtrl = kStreamGroupBase + 0x2600;
  constexpr std::uint32_t kModels = kStreamGroupBase + 0x2800, kChunks = kStreamGroupBase + 0x2a00;
  struct Case {
    const char* name;
    bool made, vtable, ctrl_table, effect_file, chunks;
    std::string params_error, models_error, chunks_error;
  } cases[] = {
      {"every part", true, true, true, true, true, "", "", ""},
      {"no creator made", false, true, true, true, true, "Func_str1070 makes no qrPartCreate",
       "Func_str1070 makes no qrPartCreate", ""},
      {"no vtable", true, false, true, true, true, "Func_str1070's creator has no vtable",
       "Func_str1070's creator has no vtable", ""},
      {"a Ctrl without its table", true, true, false, true, true, "", "the creator's Ctrl builds no table", ""},
      {"no effect file read", true, true, true, false, true, "", "", "Func_str1070 reads no effect file"},
      {"no chunks named", true, true, true, true, false, "", "", "Func_str1070 names no chunks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> code;
    for (std::uint32_t b : {kBlocks, kBlocks + 80, kBlocks}) {  // a block stored twice is read once
      code.push_back(0xac400038);
      pair_words(code, kV1, b);
    }
    // Three words on: the vtable's pair is no block.
    code.insert(code.end(), {nop(), nop()});
    // The vtable's words are in the image in every case; what this flag removes is the code that
    // names it.
    if (c.vtable) {
      pair_words(code, kV1, kVtable);
      code.push_back(0xac43002c);
    }
    if (c.made) code.push_back(0xac520030);
    if (c.effect_file) code.push_back(0x0c050eb4);
    if (c.chunks) pair_words(code, kV0, kChunks);
    code.insert(code.end(), {jr(kRa), nop()});
    Creator creator("str1070", code);
    test::MemoryImage& m = creator.m;
    // Ctrl is reached through the vtable's word at offset 12, not by a symbol, so a creator
    // without a vtable has no models either.
    m.put32(kVtable + 12, kCtrl);
    std::vector<std::uint32_t> ctrl;
    pair_words(ctrl, kV0, 0x00001000);  // below 0x100000: no table
    if (c.ctrl_table) {
      pair_words(ctrl, kV0, kModels + 0x40);
      pair_words(ctrl, kV0, kModels);
    }
    ctrl.insert(ctrl.end(), {jr(kRa), nop()});
    put_words(m, kCtrl, ctrl);
    for (std::uint32_t k = 0; k < 6; ++k) m.put32(kChunks + 4 * k, m.text(fmt::format("str1070e_{}", k)));
    // Twenty rows, eight bytes apart, cover ten from either address Ctrl builds: kModels + 0x40 is
    // row 8, and ten rows from there end at row 17.
    for (std::uint32_t k = 0; k < 20; ++k) m.put32(kModels + 8 * k, k);
    creator.on(1, [&](const ProgramHandle& h) {
      // The length `n` counts only when no error is expected. ASSERT returns from this lambda
      // alone, so the other two readers are still checked after a failure.
      const auto check = [](auto got, const std::string& error, std::size_t n) {
        if (error.empty()) {
          ASSERT_TRUE(got) << got.error();
          EXPECT_EQ(got->as_list().size(), n);
        } else {
          EXPECT_EQ(got, std::unexpected(error));
        }
      };
      // Three stores name two different blocks, hence 2.
      check(manifest::read_part_params_1070()(h), c.params_error, 2);
      check(manifest::read_part_models_1070()(h), c.models_error, 10);
      check(manifest::read_part_chunks_1070()(h), c.chunks_error, 6);
    });
    // Saltwhirl has no such part: nothing is read.
    creator.on(0, [&](const ProgramHandle& h) {
      EXPECT_EQ(manifest::read_part_params_1070()(h), Value::list({}));
      EXPECT_EQ(manifest::read_part_chunks_1070()(h), Value::list(Value::List(6, Value::none())));
    });
  }
}

// The reader finds pi first and then looks back for the table's address. Up to ten words may lie
// between the pair and pi; an eleventh puts the pair out of reach, and without pi the pair is not
// used at all.
TEST(StreamGroup, Func_str0880sRotationsLieBesidePi) {
  using namespace test::mips;
  constexpr std::uint32_t kTable = kStreamGroupBase + 0x2000;
  struct Case {
    const char* name;
    std::uint32_t words_before_pi;  // between the table's pair and pi's low half
    bool pi;
    std::string error;
  } cases[] = {
      {"the pair just before", 0, true, ""},
      {"ten words before", 10, true, ""},
      {"eleven words before: out of reach", 11, true, "Func_str0880 builds no table"},
      {"no pi", 0, false, "Func_str0880 loads no pi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> code;
    pair_words(code, kA0, kTable);
    code.insert(code.end(), c.words_before_pi, nop());
    // The low half of pi as a float, 0x40490fdb. The high half is never loaded here, so the low
    // half alone has to be enough to find it.
    if (c.pi) code.push_back(0x34420fdb);
    code.insert(code.end(), {jr(kRa), nop()});
    Creator creator("str0880", code);
    creator.on(0, [&](const ProgramHandle& h) {
      auto got = manifest::read_hit_rot_0880()(h);
      if (!c.error.empty()) {
        EXPECT_EQ(got, std::unexpected(c.error));
        return;
      }
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->as_list().size(), 4u);
    });
  }
}

// A null pointer gives none, while a pointer to a record that cannot be read gives an empty list.
// The two must stay distinct, since one says that the stream has no subtitles and the other that
// reading stopped at once.
TEST(StreamGroup, SubtitlesStopAtARecordThatDoesNotRead) {
  test::with_groups([](const std::vector<Group>& groups) {
    constexpr std::uint32_t kTable = 0x003112f0;
    test::MemoryImage m(kTable, 0x4000);
    // Stream 0: two records and the end; stream 1 none; stream 2 a record whose name
    // runs off the program; the rest none.
    const std::uint32_t records = kTable + 0x1000;
    const std::uint32_t lines = m.text("a");
    // Record 0 starts with the word 0 and still counts, so a zero first word alone does not end
    // the list.
    for (std::uint32_t k = 0; k < 2; ++k) put_words(m, records + 12 * k, {k, m.text("who"), lines});
    m.put32(kTable, records);
    m.put32(kTable + 8, records + 0x40);
    // Stream 2's record starts 0x40 bytes on, past stream 0's two records of 12 bytes and the end
    // after them.
    put_words(m, records + 0x40, {9, 0x7fff0000, lines});
    const GroupField& f = field_of(groups, "stream", "subtitles");
    auto got = layout::read(f.layout, m.handle(), 0);
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->as_list().size(), 134u);
    EXPECT_EQ(got->as_list()[0].as_list().size(), 2u);
    EXPECT_TRUE(got->as_list()[1].is_none());
    EXPECT_TRUE(got->as_list()[2].as_list().empty());
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(layout::encode(f.layout, *got, out));
  });
}

// Reads zeros through the fields to pin their encoded sizes. A list starts with a four-byte count,
// so eight rotations of 12 bytes take 100 bytes, and 134 null pointers in `lists` take 4 + 134,
// one byte each. A fixed field such as rock_scale has no count.
TEST(StreamGroup, FieldsAtTheirEdges) {
  test::with_groups([](const std::vector<Group>& groups) {
    const auto field = [&](std::string_view name) { return field_of(groups, "stream", name); };
    test::MemoryImage zeros(0x00300000, 0x8000);
    struct Size {
      const char* name;
      std::size_t bytes;
    } sizes[] = {{"hit_rot_0250", 12}, {"hit_rot_0301", 12}, {"rock_scale", 12},
                 {"hit_rot_0120a", 4 + 8 * 12}, {"hit_rot_0240", 4 + 8 * 12},
                 {"lists", 4 + 134}, {"gate_pre", 4 + 1 + 16}};
    for (const Size& s : sizes) {
      SCOPED_TRACE(s.name);
      auto got = encoded(field(s.name), zeros.handle(), 0x00300000);
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->size(), s.bytes);
    }
    // A stream's music written with its end record; the file lists' end record is not.
    test::MemoryImage m(0x00300000, 0x2000);
    const std::uint32_t music = 0x00300800;
    m.put32(0x00300000, music);
    // The second row starts with 0xffff and ends the music. Its last halfword is 5, so the check
    // fails if the end record is written as zeros or cut short.
    const std::uint16_t rows[][6] = {{3, 1, 2, 3, 4, 0}, {0xffff, 0, 0, 0, 0, 5}};
    for (std::uint32_t r = 0; r < 2; ++r)
      for (std::uint32_t k = 0; k < 6; ++k) m.put16(music + 12 * r + 2 * k, rows[r][k]);
    auto bgm = encoded(field("bgm"), m.handle(), 0x00300000);
    ASSERT_TRUE(bgm) << bgm.error();
    Out want;
    // The count of streams, then stream 0's presence byte and its count of 2, which includes the
    // end record. With 24 bytes of rows and a zero byte for each of the other 133 streams, the
    // whole is 4 + 1 + 4 + 24 + 133 = 166 bytes.
    want.u32(134).u8(1).u32(2);
    for (auto& r : rows)
      for (std::uint16_t h : r) want.u16(h);
    for (int k = 1; k < 134; ++k) want.u8(0);
    EXPECT_EQ(*bgm, want.b);
  });
}

// Checks lengths and a few telling entries of each volume's file after a full write and read.
// Volume 0 has 134 streams and the others 140, and the third has no `lists` and no `gate_pre`, so
// a length taken from the wrong volume shows up here.
TEST(StreamGroup, EachVolumesFileReadsBackAsItsStream) {
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        for (std::uint8_t index : {0, 1, 2}) {
          SCOPED_TRACE(int(index));
          const Stream& st = files.record<Stream>("stream", Volume::from_index(index));
          const std::size_t streams = index == 0 ? 134 : 140;
          EXPECT_EQ(st.lists.size(), index == 2 ? 0 : streams);
          EXPECT_EQ(st.lists_e.size(), streams);
          EXPECT_EQ(st.bgm.size(), streams);
          EXPECT_EQ(st.subtitles.size(), streams);
          EXPECT_FALSE(st.subtitles[0]);
          // Has to stop the lambda on failure, because the next line dereferences the entry.
          ASSERT_TRUE(st.subtitles[1]);
          EXPECT_EQ(st.subtitles[1]->size(), 2u);
          EXPECT_EQ(st.gate_pre.size(), index == 2 ? 0u : 1u);
          EXPECT_EQ(st.gate_after_e.size(), 27u);
          EXPECT_EQ(st.gate_out.size(), 3u);
          EXPECT_EQ(st.hit_rot_0120a.size(), 8u);
          ASSERT_EQ(st.event_objs.size(), 105u + 6u);
          EXPECT_FALSE(st.event_objs[1].name);
          // Entries 0 to 3 run through the four combinations of eff and rock: eff alone, rock
          // alone, both, neither.
          EXPECT_TRUE(st.event_objs[0].eff && !st.event_objs[0].rock);
          EXPECT_TRUE(!st.event_objs[1].eff && st.event_objs[1].rock);
          EXPECT_TRUE(st.event_objs[2].eff && st.event_objs[2].rock);
          EXPECT_TRUE(!st.event_objs[3].eff && !st.event_objs[3].rock);
          // Index 105 is the first of the six entries that follow the 105, so its cue shows where
          // the second run is joined on.
          EXPECT_EQ(st.event_objs[105].cue, 581u);
          // From here on the values are the empty ones that the readers give when no creator is
          // found.
          EXPECT_TRUE(st.opening_events.empty());
          EXPECT_FALSE(st.opening_text[0]);
          EXPECT_TRUE(st.part_params_1070.empty());
          EXPECT_FALSE(st.part_chunks_1070[5]);
          EXPECT_TRUE(st.hit_rot_0880.empty());
        }
      },
      {0, 1, 2});
}

}  // namespace
}  // namespace tovel
