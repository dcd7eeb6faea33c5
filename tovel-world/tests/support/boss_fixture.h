#pragma once
// A boss model for the boss hosting's tests and benchmark: a hip and a hand playing
// "ANM_stand" or "ANM_kick", from the part "CMP_boss".
#include <memory>

#include "tovel/world/chara/body.h"

namespace tovel::test {

// Each call builds a file of its own, so two models tell their files apart.
std::shared_ptr<const chara::Prop> boss_model(const char* name);

}  // namespace tovel::test
