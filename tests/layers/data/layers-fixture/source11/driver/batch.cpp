#include "script/journal.h"
#include "session/edsess.h"
#include "device/die.h"
