#pragma once
// The synthetic manifest programs put straight into this thread's program cache, as a
// disc registered for the volume would give them, without an image.
#include "manifest_disc.h"

namespace tovel::test {

// Volume v's five programs in this thread's cache, `noise` spread over its tables as
// manifest_programs does.
void insert_manifest_programs(Volume v, ByteView noise = {}, const std::vector<std::string>& noise_groups = {});
// The same for programs already made (the fuzz targets lay their noise over a copy).
void insert_manifest_programs(Volume v, ManifestPrograms p);

}  // namespace tovel::test
