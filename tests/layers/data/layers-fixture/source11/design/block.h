#pragma once
#include "foundation/thing.h"
