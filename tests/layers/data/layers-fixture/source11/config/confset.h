#pragma once
#include "foundation/util.h"
#include "timing/dlyparam.h"
