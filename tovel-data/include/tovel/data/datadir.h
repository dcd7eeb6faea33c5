#pragma once
// The data folder: where every file the program keeps lives, and the fixed names inside
// it. Its root is fixed once per process (beside the program, normally); the paths
// below are plain joins and touch no file unless they say so.
#include <filesystem>
#include <optional>

namespace tovel {

struct ProgramPlace {
  std::filesystem::path program;  // the executable, or the AppImage file it runs from
  std::filesystem::path data;     // "tovel-quodle-data" beside it
};

class DataDir {
 public:
  using Path = std::filesystem::path;

  // The program path and the data folder beside it, following APPIMAGE/APPDIR when the
  // executable runs from a mounted AppImage; none when the program path has no parent.
  static std::optional<ProgramPlace> beside_program(const Path& executable);

  // Makes `folder` the root for the rest of the process; only the first call counts.
  static bool set_root(const Path& folder);
  // For tests only: forgets the root set, so a test that needs the environment's root,
  // or its own first set_root, gets it whatever ran before it in the process.
  static void clear_root_for_tests();
  // The root: the one set, else TOVEL_HOME, else $XDG_DATA_HOME/tovel-quodle, else
  // $HOME/.local/share/tovel-quodle; none when nothing resolves.
  static std::optional<Path> root();

  static Path settings_toml(const Path& root);
  static Path launcher_toml(const Path& root);
  static Path console_history(const Path& root);
  static Path discs_txt(const Path& root);
  static Path recent_jsonl(const Path& root);
  static Path building_lock(const Path& root);
  static Path playing_lock(const Path& root);
  static Path memcard_slot1(const Path& root);
  static Path logs(const Path& root);
  // The folder of pad logs; not created here.
  static Path padlogs(const Path& root);
  // The build folder "game".
  static Path game(const Path& root);
  // The build folder of the resolved root, or none when the root is unresolved.
  static std::optional<Path> game_dir();

  // The per-disc folder of converted port data for a disc image: <root>/data/<stem of
  // the image's volume>. None when the root is unresolved or the image cannot be read
  // or identified. Both names serve the same function. Defined beside the disc reader.
  static std::optional<Path> data_for_disc(const Path& image);
  static std::optional<Path> disc_data(const Path& image) { return data_for_disc(image); }
};

}  // namespace tovel
