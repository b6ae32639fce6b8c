#include "design/block.h"

#include <vector>
#include <sys/stat.h>

#include "device/die.h"
#include "session/edsess.h"
// #include "driver/batch.h" is only a comment
