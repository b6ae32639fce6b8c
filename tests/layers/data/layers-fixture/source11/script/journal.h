#pragma once
#include "session/edsess.h"
