#pragma once
// Linked programs kept between test processes: the suites that need the compiled pair run
// side by side and one after another, and the cross compiler is most of their time. An
// entry holds the whole key it was made from (every source, command and tool version), so
// an entry of other sources is never taken for this one, only made again.
//
//   auto elf = tovel::test::cached_output(cache, key, [&] { return link_it(); });
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

// The bytes stored under `key` in the folder `cache`, or `make`'s, stored there for the
// next process. Processes asking for one key at once wait for the first to make it. An
// empty `cache`, or one that cannot be written, only makes.
std::expected<Bytes, std::string> cached_output(const std::filesystem::path& cache, const std::string& key,
                                                const std::function<std::expected<Bytes, std::string>()>& make);

}  // namespace tovel::test
