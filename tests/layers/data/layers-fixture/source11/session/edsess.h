#pragma once
#include "design/block.h"
#include "config/confset.h"
