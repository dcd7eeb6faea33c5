// The message board on boards built in code: which threads and posts it shows and marks,
// how it scrolls, the post being written, and what it writes back into the save.
#include "tovel/toppage/bbs.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "tovel/toppage/codes.h"
#include "tovel/toppage/control.h"

namespace tovel::toppage {
namespace {

using namespace testing;
using desktop::testing::text;

// Two units are at work: the visible length counts bytes, while the start and count of a reveal
// count characters of two bytes. In "#Gabcd" the escape adds nothing to the length of 4, and one
// character from the start gives "#Gab", because the escape is carried along for free. An unknown
// escape such as "#Q" is an ordinary character and uses up the count.
TEST(BoardText, VisibleLengthsAndRevealedPrefixesSkipColourEscapes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t visible;
    // Both in characters: start 1 and count 1 on "abcdef" skip "ab" and give "cd", so the result
    // leaves out what comes before the start, escapes included.
    std::int32_t start, count;
    std::string prefix;
  } kCases[] = {
      {"plain", "abcdef", 6, 0, 2, "abcd"},
      {"from the second character", "abcdef", 6, 1, 1, "cd"},
      {"an escape widens the window", "#Gabcd", 4, 0, 1, "#Gab"},
      {"an escape inside", "ab#Rcdef", 6, 0, 2, "ab#Rcd"},
      {"only escapes", "#G#W", 0, 0, 1, "#G#W"},
      {"an unknown escape counts", "#Qab", 4, 0, 1, "#Q"},
      {"stops at a zero byte", std::string("ab\0cd", 5), 2, 0, 3, "ab"},
      {"an escape before the start", "#Babcd", 4, 1, 1, "cd"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes b = text(c.bytes);
    EXPECT_EQ(visible_length(b), c.visible);
    EXPECT_EQ(reveal_prefix(b, c.start, c.count), text(c.prefix));
  }
}

// The thumb's length is the track's share that the window covers, cut to an integer: 329 * 18 / 19
// gives 311 and 329 * 18 / 36 gives 164. At the last position the thumb ends with the track, as in
// 165 + 164 = 329. With 18 rows there is nothing to scroll, and the offset of -1 agrees with the
// division by zero checked at the end.
TEST(BoardScrollBar, TheThumbFollowsTheConsolesIntegerDivision) {
  struct Case {
    const char* name;
    std::int32_t total, position, offset, length;
  } kCases[] = {
      {"fewer rows than the window: the full height", 5, 0, 0, 329},
      {"as many rows as the window: one pixel above its top", 18, 0, -1, 329},
      {"one row more, at the top", 19, 0, 0, 311},
      {"one row more, scrolled", 19, 1, 18, 311},
      {"twice the window, at the end", 36, 18, 165, 164},
      {"no rows", 0, 0, 0, 329},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScrollBar bar = ScrollBar::make(62, 329, 18);
    bar.set_total(c.total);
    bar.set_position(c.position);
    EXPECT_EQ(bar.thumb_offset, c.offset);
    EXPECT_EQ(bar.thumb_length, c.length);
  }
  EXPECT_EQ(ps2_div(5, 0), -1);
  EXPECT_EQ(ps2_div(-5, 0), 1);
  // In plain C++ this quotient overflows and is undefined, so the helper has to treat it apart
  // from ordinary division.
  EXPECT_EQ(ps2_div(std::numeric_limits<std::int32_t>::min(), -1), std::numeric_limits<std::int32_t>::min());
}

TEST(Board, OnlyPostedThreadsHaveRowsAndOnlyUnreadOnesAMark) {
  BoardTable t(4, 3);
  BoardRun run(t.table);
  // Thread 0: nothing posted; 1: read posts; 2: one unread; 3: one live post.
  run.set(1, 0, kPostRead), run.set(1, 2, kPostRead);
  run.set(2, 1, kPostUnread);
  run.set(3, 0, 5);  // posted, not counted as unread
  run.open();
  ASSERT_EQ(run.board.views.size(), 3u);
  // Views are packed: thread 0 has no row, so view 0 is thread 1. Posts are packed the same way,
  // and the unposted post 1 is left out of the two counted next.
  EXPECT_EQ(run.board.views[0].index, 1);
  EXPECT_EQ(run.board.views[0].posts.size(), 2u);
  EXPECT_EQ(run.board.views[0].mark, kPostRead);
  EXPECT_EQ(run.board.views[1].mark, kPostUnread);
  EXPECT_EQ(run.board.views[2].mark, kPostRead);
  run.frame();
  EXPECT_EQ(run.picture_cells(), 2u);  // thread 2's unread mark and the thumb

  BoardRun bare(t.table, false);
  bare.set(2, 1, kPostUnread);
  bare.open();
  bare.frame();
  EXPECT_EQ(bare.picture_cells(), 0u);  // no picture: texts only
  EXPECT_TRUE(bare.layers.layers.contains(Board::kLayer));
}

TEST(Board, EighteenThreadsNeverScrollAndANineteenthBlinksTheArrow) {
  for (std::size_t n : {18u, 19u}) {
    SCOPED_TRACE(n);
    BoardTable t(n, 1);
    BoardRun run(t.table);
    // Read posts carry no unread mark, so in the count below a second picture cell can only be the
    // arrow.
    for (std::size_t i = 0; i < n; ++i) run.set(i, 0, kPostRead);
    run.open();
    std::size_t arrow_frames = 0, frames = 0;
    for (int i = 0; i < 96; ++i, ++frames) {
      run.frame();
      arrow_frames += run.picture_cells() == 2;  // the thumb and the arrow
    }
    if (n == 18) {
      EXPECT_EQ(arrow_frames, 0u);
    } else {
      // The bounds are loose on purpose of the check: the arrow must be both shown and hidden for
      // more than 20 of the 96 frames, whatever the exact blink period.
      EXPECT_GT(arrow_frames, 20u);
      EXPECT_LT(arrow_frames, frames - 20);
    }
    // Makes n - 1 moves down, each after a frame without input, which takes the cursor from row 0
    // to the last row.
    for (std::size_t i = 0; i + 1 < n; ++i) run.frame(0, 0), run.frame(0x4000);
    run.frame();  // the window follows the cursor when it is drawn
    EXPECT_EQ(run.board.thread_cursor, std::int32_t(n - 1));
    EXPECT_EQ(run.board.thread_top, std::int32_t(n - 18));
    // One more move down from the last row wraps to the first and sounds like any other move.
    run.frame(0x4000);
    EXPECT_EQ(run.board.thread_cursor, 0);
    EXPECT_EQ(run.sounds(), std::vector<std::uint32_t>{kSoundMove});
  }
}

TEST(Board, TwoLivePostsAreShownOneAfterTheOther) {
  BoardTable t(3, 3);
  BoardRun run(t.table);
  // Set in reverse order, to show that the board takes the live post of the lowest thread first
  // and not the one set first.
  run.set(2, 0, kPostLive);
  run.set(1, 2, kPostLive);
  run.set(0, 1, kPostRead);
  run.open();
  ASSERT_EQ(run.board.page, Board::kWriting);
  EXPECT_EQ(run.board.live_thread, 1);
  EXPECT_EQ(run.board.live_post, 2);
  EXPECT_TRUE(board_has_new(run.data, *run.context.save));

  run.frame(kCancel);  // cancel on the writing page does nothing
  EXPECT_EQ(run.board.page, Board::kWriting);
  EXPECT_TRUE(run.sounds().empty());
  run.frame(kConfirm);  // everything shown at once
  EXPECT_TRUE(run.board.writing.finished);
  EXPECT_EQ(post_state(*run.context.save, 1, 2), kPostLive);  // unread until confirmed
  run.frame(kConfirm);
  EXPECT_EQ(post_state(*run.context.save, 1, 2), kPostRead);
  EXPECT_EQ(run.board.page, Board::kThread);
  EXPECT_EQ(run.board.views[std::size_t(run.board.thread_cursor)].index, 1);
  // Leaving the thread looks for another live post before falling back to the list, so the post of
  // thread 2 opens here.
  run.frame(kCancel);
  EXPECT_EQ(run.board.page, Board::kWriting);
  EXPECT_EQ(run.board.live_thread, 2);
  EXPECT_EQ(run.board.live_post, 0);
  // The same three steps again: show everything, confirm as read, leave. No live post remains, so
  // the list opens and the live thread becomes -1.
  run.frame(kConfirm), run.frame(kConfirm), run.frame(kCancel);
  EXPECT_EQ(run.board.page, Board::kThreadList);
  EXPECT_EQ(run.board.live_thread, -1);
}

TEST(Board, ALineOfOnlyColourEscapesPassesAfterOneStep) {
  TopPage table;
  const std::vector<std::string_view> lines{"#G#W", "abcd"};
  table.threads = {BoardThread{"T", std::vector<BoardPost>{BoardPost{0, "S", "A", lines}}}};
  BoardRun run(table);
  run.set(0, 0, kPostLive);
  run.open();
  ASSERT_EQ(run.board.page, Board::kWriting);
  EXPECT_EQ(run.board.writing.line, 3);
  EXPECT_EQ(run.board.writing.visible, 0);
  // A step takes six frames, even for a line with nothing visible: five frames change nothing and
  // the sixth moves on.
  run.frames(5);
  EXPECT_EQ(run.board.writing.line, 3);
  run.frame();
  EXPECT_EQ(run.board.writing.line, 4);
  EXPECT_EQ(run.board.writing.visible, 4);
  // "abcd" is two characters of two bytes: three steps of six frames pass it.
  run.frames(18);
  EXPECT_EQ(run.board.writing.line, 5);
  EXPECT_TRUE(run.board.writing.finished);
}

TEST(Board, ThreadTwentyNinePostOneListsTheSavesRecords) {
  BoardTable t(30, 2, 14);
  BoardRun run(t.table);
  for (std::size_t j = 0; j < 5; ++j) {
    const std::string name = "name" + std::to_string(j), time = "0:0" + std::to_string(j);
    // Records are 40 bytes apart, with the name at the start and the time 20 bytes in: record 2
    // has its name at 26565 and its time at 26585.
    run.context.save->set_bytes(26485 + 40 * j, text(name));
    run.context.save->set_bytes(26505 + 40 * j, text(time));
  }
  const BoardLabels& labels = run.data.labels;
  const PostView v = Board::post_view(29, 1, run.data.threads[29].posts[1], kPostLive, *run.context.save, labels);
  // The live state passed in comes out as unread in the view.
  EXPECT_EQ(v.state, kPostUnread);
  EXPECT_EQ(v.lines[0], text("Post 29.1"));
  EXPECT_EQ(v.lines[1], text("By A"));
  EXPECT_EQ(v.lines[2], Bytes{});
  EXPECT_EQ(v.lines[3], text("line 0"));
  for (std::size_t j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(v.lines[7 + 5 * j], text("Time 0:0" + std::to_string(j)));
    EXPECT_EQ(v.lines[8 + 5 * j], text("Player name" + std::to_string(j)));
  }
  EXPECT_EQ(v.lines[9], text("line 6"));
  EXPECT_EQ(v.lines[16], text("line 13"));
  EXPECT_FALSE(v.lines[29].has_value());
  const PostView other = Board::post_view(29, 0, run.data.threads[29].posts[0], 1, *run.context.save, labels);
  EXPECT_EQ(other.lines[7], text("line 4"));
}

TEST(Board, ClosingWritesReadStatesAndNothingElse) {
  BoardTable t(3, 4, 12);
  BoardRun run(t.table);
  run.set(0, 0, kPostUnread), run.set(0, 1, kPostUnread), run.set(2, 3, kPostUnread);
  run.set(1, 0, 5);
  run.open();
  ASSERT_EQ(run.board.page, Board::kThreadList);
  // Taken after opening, so the comparisons cover the whole save but only what reading and closing
  // write.
  const Bytes before(run.context.save->bytes().begin(), run.context.save->bytes().end());
  run.frame(kConfirm);  // thread 0
  EXPECT_EQ(run.board.page, Board::kThread);
  run.frame(0x4000);    // its second post
  run.frame(kConfirm);  // read it
  EXPECT_EQ(run.board.reading, 1);
  run.frame(0x4000), run.frame(0x4000), run.frame(0x4000), run.frame(0x4000), run.frame(0x4000), run.frame(0x4000);
  EXPECT_EQ(run.board.message_top, 5);  // 15 lines: the top stays at most 12 - 7
  run.frame(kCancel);
  EXPECT_EQ(run.board.reading, 0);
  Bytes expected = before;
  expected[kBoardStates + 1] = kPostRead;
  EXPECT_EQ(Bytes(run.context.save->bytes().begin(), run.context.save->bytes().end()), expected);
  // Marked read in the view only: close writes it (again) and nothing more.
  run.board.views[2].posts[0].state = kPostRead;
  // States lie in rows of 48 bytes, one row per thread: thread 2, post 3 is byte 99 of the table.
  expected[kBoardStates + 2 * 48 + 3] = kPostRead;
  run.board.close(run.context);
  EXPECT_FALSE(run.board.is_open());
  EXPECT_EQ(Bytes(run.context.save->bytes().begin(), run.context.save->bytes().end()), expected);
}

TEST(Board, IndexesPastTheTableAreNotPostedAndNeverWritten) {
  SaveData save = SaveData::zeroed();
  const Bytes before(save.bytes().begin(), save.bytes().end());
  // The table is 128 threads by 48 posts. Without a check of each index, this write and the next
  // would both land on byte 6144, the first one past the table.
  set_post_state(save, 128, 0, kPostRead);
  set_post_state(save, 127, 48, kPostRead);
  EXPECT_EQ(Bytes(save.bytes().begin(), save.bytes().end()), before);
  EXPECT_EQ(post_state(save, 200, 0), 0);
  // The last valid cell is still written, and the search for a live post reaches it.
  set_post_state(save, 127, 47, kPostLive);
  EXPECT_EQ(Board::find_live_post(save), std::make_pair(127, 47));
  // A table with more threads than the save has rows shows none of the extra ones.
  BoardTable t(130, 1);
  BoardRun run(t.table);
  // Threads 126 and 127 have rows in the save while 128 and 129 do not, which leaves two views.
  for (std::size_t i = 126; i < 130; ++i) run.set(i, 0, kPostRead);
  run.open();
  EXPECT_EQ(run.board.views.size(), 2u);
}

}  // namespace
}  // namespace tovel::toppage
