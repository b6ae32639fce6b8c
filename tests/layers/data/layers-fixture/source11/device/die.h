#pragma once
#include "design/block.h"
