#pragma once
#include "tovel/data/utf8.h"
