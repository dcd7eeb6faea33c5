/*
 * Checks how a list of command line words becomes a GameArgs: what each option stores, what a
 * missing or unusable value falls back to, which words end the reading with an error and how the
 * help text is built. Most tests are tables run through parse_game_args, which gives either an
 * error text or one of GameArgs, ShowHelp and ShowVersion. The lists hold no program name, and
 * their order matters, because an option may take the word after it as its value even if that word
 * looks like an option. Error texts are compared whole, so rewording a message means changing its
 * row here.
 */
#include "tovel/game/game_args.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

using Args = std::vector<std::string>;

// Unwraps the result for lists that should read well. EXPECT is used because the ASSERT macros
// cannot return from a function with a value, so after an error the caller goes on with a default
// GameArgs. A help or version result also gives the defaults, without a failure recorded here.
GameArgs parsed(const Args& args) {
  auto r = parse_game_args(args);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  if (!r || !std::holds_alternative<GameArgs>(*r)) return {};
  return std::get<GameArgs>(*r);
}

// A bad value is not one single thing: some options keep their default, some stay empty, and some
// also note that they were given. A repeated option does not fall back to its earlier value
// either: --webp-quality 55.5 followed by the word best ends at 80.
TEST(GameArgs, ReadsOptionsAndFallsBackOnMissingOrUnusableValues) {
  struct Case {
    const char* name;
    Args args;
    // A plain function pointer is enough because the lambdas capture nothing; each check sees only
    // the arguments it is handed.
    void (*check)(const GameArgs&);
  } kCases[] = {
      {"defaults", {}, [](const GameArgs& a) {
         EXPECT_EQ(a.iso, "work/saltwhirl/saltwhirl.iso");
         EXPECT_EQ(a.mode, "game");
         EXPECT_EQ(a.frames, 60u);
         EXPECT_FALSE(a.headless());
         EXPECT_EQ(a.webp_quality, 80.0f);
       }},
      {"--iso then --mode takes --mode as the path", {"--iso", "--mode"}, [](const GameArgs& a) {
         // The path takes the next word whatever it is, so --mode is used up and the mode stays at
         // its default.
         EXPECT_EQ(a.iso, "--mode");
         EXPECT_EQ(a.mode, "game");
       }},
      {"--iso last keeps the path but counts as given", {"--iso"}, [](const GameArgs& a) {
         EXPECT_TRUE(a.iso_given);
         EXPECT_EQ(a.iso, "work/saltwhirl/saltwhirl.iso");
       }},
      {"--shot before --frames is headless without a picture", {"--shot", "--frames", "10"}, [](const GameArgs& a) {
         // Unlike --iso, --shot does not take a following option as its file. The word --frames is
         // left for the next step, which is why the frame count still becomes 10.
         EXPECT_FALSE(a.shot);
         EXPECT_TRUE(a.shot_without_file);
         EXPECT_TRUE(a.headless());
         EXPECT_EQ(a.frames, 10u);
       }},
      {"--shot with a file", {"--shot", "a.png", "--frames", "10"}, [](const GameArgs& a) {
         EXPECT_EQ(a.shot, std::filesystem::path("a.png"));
         EXPECT_FALSE(a.shot_without_file);
       }},
      {"--frames with a word keeps 60 but counts as given", {"--frames", "ten"}, [](const GameArgs& a) {
         // The given mark is separate from the number, since 60 alone cannot tell a default from a
         // value that was refused.
         EXPECT_EQ(a.frames, 60u);
         EXPECT_TRUE(a.frames_given);
       }},
      {"--frames last", {"--frames"}, [](const GameArgs& a) { EXPECT_TRUE(a.frames_given); }},
      {"--frames refuses a sign and overflow", {"--frames", "-1", "--every", "4294967296"}, [](const GameArgs& a) {
         // The number 4294967296 is 2 to the power of 32, one more than 32 bits can hold. Both
         // refused words are still used up as values; left over, -1 would end the reading as an
         // unknown argument.
         EXPECT_EQ(a.frames, 60u);
         EXPECT_FALSE(a.every);
       }},
      {"--frames takes a plus", {"--frames", "+7"}, [](const GameArgs& a) { EXPECT_EQ(a.frames, 7u); }},
      {"--every 0 takes no pictures", {"--every", "0"}, [](const GameArgs& a) { EXPECT_FALSE(a.every); }},
      {"--webp-every 0 records every frame", {"--webp-every", "0"}, [](const GameArgs& a) {
         // Zero means different things here: --every 0 switches the pictures off, while
         // --webp-every 0 is raised to 1 and records each frame.
         EXPECT_EQ(a.webp_every, 1u);
       }},
      {"--webp-from with a word", {"--webp-from", "x"}, [](const GameArgs& a) { EXPECT_EQ(a.webp_from, 0u); }},
      {"--webp-quality in range", {"--webp-quality", "55.5"}, [](const GameArgs& a) {
         EXPECT_EQ(a.webp_quality, 55.5f);
       }},
      {"--webp-quality with an exponent", {"--webp-quality", "1e1"}, [](const GameArgs& a) {
         EXPECT_EQ(a.webp_quality, 10.0f);
       }},
      {"--webp-quality last", {"--webp-quality"}, [](const GameArgs& a) { EXPECT_EQ(a.webp_quality, 80.0f); }},
      {"--webp-quality with a word records at 80", {"--webp-quality", "55.5", "--webp-quality", "best"},
       [](const GameArgs& a) { EXPECT_EQ(a.webp_quality, 80.0f); }},
      {"--webp is headless", {"--webp", "w.webp"}, [](const GameArgs& a) { EXPECT_TRUE(a.headless()); }},
      {"--shot-at keeps each frame's name in order", {"--shot-at", "85:top-menu,7:a_1"}, [](const GameArgs& a) {
         ASSERT_EQ(a.shot_at.size(), 2u);
         EXPECT_EQ(a.shot_at[0].frame, 85u);
         EXPECT_EQ(a.shot_at[0].name, "top-menu");
         EXPECT_EQ(a.shot_at[1].frame, 7u);
         EXPECT_EQ(a.shot_at[1].name, "a_1");
       }},
      {"--mail skips pieces that are no numbers", {"--mail", "3,x,,7"}, [](const GameArgs& a) {
         // The list is split at commas and each piece must be a number as a whole. In the longer
         // list below, 07 and +9 read as 7 and 9, while x, -2, the empty piece and the 5 behind a
         // space are dropped, which leaves 3, 7, 9, 3.
         EXPECT_EQ(a.mail, (std::vector<std::uint64_t>{3, 7}));
       }},
      {"--mail keeps numbers in order with their duplicates", {"--mail", "3,,07,x,+9,-2, 5,3"},
       [](const GameArgs& a) { EXPECT_EQ(a.mail, (std::vector<std::uint64_t>{3, 7, 9, 3})); }},
      {"--mail keeps the largest 64-bit number and drops one past it and a lone plus",
       {"--mail", "18446744073709551615,18446744073709551616,+"},
       [](const GameArgs& a) { EXPECT_EQ(a.mail, (std::vector<std::uint64_t>{18446744073709551615u})); }},
      {"--news last gives an empty list", {"--mail", "4", "--news"}, [](const GameArgs& a) {
         EXPECT_EQ(a.mail, (std::vector<std::uint64_t>{4}));
         EXPECT_TRUE(a.news.empty());
       }},
      {"--news takes --mute as its value", {"--news", "--mute"}, [](const GameArgs& a) {
         // The word --mute is used up as the list, where it is no number, so neither option has an
         // effect.
         EXPECT_TRUE(a.news.empty());
         EXPECT_FALSE(a.mute);
       }},
      {"a later --news replaces the list", {"--news", "1,2", "--news", "5"}, [](const GameArgs& a) {
         EXPECT_EQ(a.news, (std::vector<std::uint64_t>{5}));
       }},
      {"--card last runs without a card", {"--card"}, [](const GameArgs& a) {
         // A chosen card with no path is how running without a card is told apart from not having
         // said anything; --no-card below ends in the same state.
         EXPECT_FALSE(a.card);
         EXPECT_TRUE(a.card_chosen);
       }},
      {"--no-card after --card", {"--card", "c", "--no-card"}, [](const GameArgs& a) {
         EXPECT_FALSE(a.card);
         EXPECT_TRUE(a.card_chosen);
       }},
      {"--game last looks for the build as without it", {"--game"}, [](const GameArgs& a) { EXPECT_FALSE(a.game); }},
      {"flags", {"--no-events", "--skip-name", "--mute"}, [](const GameArgs& a) {
         EXPECT_FALSE(a.events);
         EXPECT_FALSE(a.name_entry);
         EXPECT_TRUE(a.mute);
       }},
      {"capture options", {"--press", "1:x", "--quit", "5", "--console", "a;b", "--replay", "r.log", "--scene-shots", "d/s"},
       [](const GameArgs& a) {
         EXPECT_EQ(a.scene_shots, std::filesystem::path("d/s"));
         EXPECT_EQ(a.press, "1:x");
         EXPECT_EQ(a.quit, 5u);
         EXPECT_EQ(a.console, "a;b");
         EXPECT_EQ(a.replay, std::filesystem::path("r.log"));
       }},
      {"a settings flag mixed with options", {"--fps-cap", "30", "--mode", "desktop"}, [](const GameArgs& a) {
         EXPECT_EQ(a.mode, "desktop");
         // This comes first so that the 30 below is known to come from the command line and not
         // from a setting's default.
         ASSERT_TRUE(a.overrides.stored(SettingId::FpsCap));
         EXPECT_EQ(a.overrides.get(SettingId::FpsCap).as_int(), 30);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.check(parsed(c.args));
  }
}

TEST(GameArgs, VolumeForms) {
  struct Case {
    // A digit counts from 1 and the index from 0, so 4 gives 3. Names are accepted in the short
    // form of three letters or in full, and the case of the letters does not matter.
    const char* value;
    int index;
  } kCases[] = {{"1", 0}, {"4", 3}, {"sal", 0}, {"GLE", 1}, {"Fernhold", 2}, {"brackmoore", 3}, {"BrA", 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    GameArgs a = parsed({"--volume", c.value});
    // An assertion, because the next line reads through the optional.
    ASSERT_TRUE(a.volume);
    EXPECT_EQ(a.volume->index(), c.index);
  }
}

TEST(GameArgs, ErrorsEndTheReading) {
  struct Case {
    const char* name;
    Args args;
    // A missing value is named in two ways: --volume and the settings flags say nothing as a word,
    // while --shot-at ends its message after the blank. For --shot-at the message shows the piece
    // that failed, so 1:a, reports the empty piece after the comma. Bytes that are not UTF-8 show
    // as EF BF BD, the replacement character.
    const char* error;
  } kCases[] = {
      {"volume 0", {"--volume", "0"}, "--volume wants 1-4 or sal, gle, fer, bra, not 0"},
      {"volume 5", {"--volume", "5"}, "--volume wants 1-4 or sal, gle, fer, bra, not 5"},
      {"volume last", {"--volume"}, "--volume wants 1-4 or sal, gle, fer, bra, not nothing"},
      {"the mode after --iso --mode is unknown", {"--iso", "--mode", "desktop"}, "unknown argument desktop"},
      {"-x", {"-x"}, "unknown argument -x"},
      {"a settings flag without its value", {"--render-scale"}, "--render-scale wants N, N from 1 to 8, not nothing"},
      {"webp quality above 100", {"--webp-quality", "101"}, "--webp-quality wants a number from 0 to 100, not 101"},
      {"webp quality below 0", {"--webp-quality", "-1"}, "--webp-quality wants a number from 0 to 100, not -1"},
      {"webp quality infinite", {"--webp-quality", "inf"}, "--webp-quality wants a number from 0 to 100, not inf"},
      {"webp quality nan", {"--webp-quality", "nan"}, "--webp-quality wants a number from 0 to 100, not nan"},
      {"a mode that is not text", {"--mode", "world:\xff"}, "world:\xEF\xBF\xBD is not text"},
      {"an option that is not text", {"--mute", "--m\xc3"}, "--m\xEF\xBF\xBD is not text"},
      {"a volume that is not text", {"--volume", "\xe9"}, "\xEF\xBF\xBD is not text"},
      {"a settings value that is not text", {"--render-scale", "2\xff"}, "2\xEF\xBF\xBD is not text"},
      {"after a bare --shot", {"--shot", "--\xff"}, "--\xEF\xBF\xBD is not text"},
      {"--shot-at without a name", {"--shot-at", "85"}, "--shot-at wants FRAME:NAME,..., not 85"},
      {"--shot-at with a word for its frame", {"--shot-at", "x:top"}, "--shot-at wants FRAME:NAME,..., not x:top"},
      {"--shot-at with a name that is no file word", {"--shot-at", "1:a/b"}, "--shot-at wants FRAME:NAME,..., not 1:a/b"},
      {"--shot-at with an empty piece", {"--shot-at", "1:a,"}, "--shot-at wants FRAME:NAME,..., not "},
      {"--shot-at last", {"--shot-at"}, "--shot-at wants FRAME:NAME,..., not "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto r = parse_game_args(c.args);
    // An assertion, because there is no error to read if the list was accepted.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
}

// A data folder whose path is not text still plays: the paths are the system's bytes.
TEST(GameArgs, PathsAreTakenAsBytes) {
  // The byte E9 with a slash after it is not valid UTF-8, so this path cannot pass for text. The
  // slash also ends the escape in the source; a hex digit there would be read as part of it.
  const std::string odd = "/data/caf\xe9/";
  EXPECT_EQ(parsed({"--iso", odd + "a.iso"}).iso, std::filesystem::path(odd + "a.iso"));
  struct OptionalCase {
    const char* name;
    Args args;
    // The pointer to member lets one loop check options that store into different fields.
    std::optional<std::filesystem::path> GameArgs::*member;
  } kOptional[] = {
      {"--game", {"--game", odd + "game"}, &GameArgs::game},
      {"--card", {"--card", odd + "memcard/slot1"}, &GameArgs::card},
      {"--pad-log", {"--pad-log", odd + "pads"}, &GameArgs::pad_log},
      {"--replay", {"--replay", odd + "pads"}, &GameArgs::replay},
      {"--import-card", {"--import-card", odd + "card.ps2"}, &GameArgs::import_card},
      {"--webp", {"--webp", odd + "run.webp"}, &GameArgs::webp},
      {"--shot", {"--shot", odd + "shot.png"}, &GameArgs::shot},
  };
  for (const OptionalCase& c : kOptional) {
    SCOPED_TRACE(c.name);
    Args args = c.args;
    args.push_back("--mute");  // a text option after the path still reads
    auto r = parse_game_args(args);
    ASSERT_TRUE(r) << r.error();
    const GameArgs& a = std::get<GameArgs>(*r);
    // The stored path is compared with one made from the very same bytes, so a replacement
    // character or a conversion on the way would show.
    EXPECT_EQ(a.*c.member, std::filesystem::path(c.args[1]));
    EXPECT_TRUE(a.mute);
  }
}

TEST(GameArgs, HelpAndVersionStopTheReading) {
  // The bogus option would be an error if it were read, so getting ShowHelp proves that the
  // reading stopped before it. The version case has an option in front, which is read first and
  // then no longer matters.
  auto help = parse_game_args(Args{"-h", "--bogus"});
  ASSERT_TRUE(help);
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(*help));
  auto version = parse_game_args(Args{"--mute", "-V", "--bogus"});
  ASSERT_TRUE(version);
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(*version));
}

TEST(GameArgs, HelpTextNamesTheBuildFolderAndEverySettingsFlag) {
  const std::string help = game_help_text(std::filesystem::path("/data/game"));
  EXPECT_NE(help.find("(`tovel-quodle --build` makes one; by default /data/game)"), std::string::npos);
  // Without a build folder the sentence stays and only its end changes to none.
  EXPECT_NE(game_help_text(std::nullopt).find("; by default none)"), std::string::npos);
  // The groups are compared whole, so a new settings flag has to be added here. There are eight of
  // them, flags of one setting sharing a pair of brackets, and that is the 8 in the line count
  // below.
  EXPECT_EQ(settings_flag_groups(),
            "[--fullscreen | --windowed] [--render-scale N] [--hud-scale N] [--no-vsync] [--fps-cap N] [--deflicker] "
            "[--voice en|english|jp|ja|japanese] [--dvd [SPEED] | --cdrom [SPEED]]");
  EXPECT_NE(help.find(settings_flag_groups() + " [--card DIR | --no-card]"), std::string::npos);
  // Twelve lines of usage, then one per setting with flags.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 12 + 8);
  // The final newline is part of the check, and the line count above relies on it, since it counts
  // newlines and not lines.
  EXPECT_TRUE(help.ends_with("(Loading time between areas; disc_speed in settings.toml)\n"));
}

}  // namespace
}  // namespace tovel
