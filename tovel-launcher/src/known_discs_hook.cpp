/*
 * Lets tests replace the known-disc table and the finders' answers through two environment
 * variables, and does nothing unless TOVEL_TEST_HOOKS is defined.
 */
#include "tovel/launcher/known_discs_hook.h"

#ifdef TOVEL_TEST_HOOKS
#include <cstdlib>
#include <fstream>
#include <vector>

#include <iterator>
#include <string>

#include "tovel/data/gcmn.h"
#include "tovel/data/log.h"
#include "tovel/gen/seams.h"
#endif

namespace tovel {

void install_known_discs_hook() {
#ifdef TOVEL_TEST_HOOKS
  const char* path = std::getenv("TOVEL_TEST_KNOWN_DISCS");
  if (path == nullptr || *path == '\0') return;
  // Static, so the rows outlive this call.
  static std::vector<GcmnRow> rows;
  std::ifstream in(path);
  unsigned volume = 0;
  std::uint64_t length = 0, hash = 0;
  // std::hex sticks to the stream, so the loop switches back to decimal for the next row. The file
  // counts volumes from 1: "2 1000 ff" becomes index 1, length 1000, hash 255. Reading ends at the
  // first malformed field.
  while (in >> std::dec >> volume >> length >> std::hex >> hash) {
    if (auto v = Volume::try_index(volume - 1)) rows.push_back({*v, length, hash});
  }
  if (!rows.empty()) set_known_gcmn_for_tests(rows);
#endif
}

void install_test_finders_hook() {
#ifdef TOVEL_TEST_HOOKS
  // Canned answers of the finders not ported yet, per seam and volume, for tests that
  // run the built program on synthetic discs.
  const char* path = std::getenv("TOVEL_TEST_FINDERS");
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (auto installed = seam::install_canned(text); !installed)
    log::Target{"tovel_launcher"}.warn("{}: {}", path, installed.error());
#endif
}

}  // namespace tovel
