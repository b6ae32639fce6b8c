#include "device/die.h"

#include "config/confset.h"
#include "foundation/util.h"
