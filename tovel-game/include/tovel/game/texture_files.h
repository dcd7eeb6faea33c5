#pragma once
// The game's asset store is the renderer's: this name stays only until every caller
// names gs::GsAssets itself.
#include "tovel/gs/assets.h"

namespace tovel {

using GameAssets = gs::GsAssets;

}  // namespace tovel
