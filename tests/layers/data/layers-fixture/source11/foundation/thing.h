#pragma once
#include <string>

#include "foundation/util.h"
