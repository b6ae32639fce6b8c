#pragma once
// The rise/fall summary of a delay that the router keeps per connection, and the way
// between it and an ElemDelay. The delay operations of the resources themselves are
// declared with their classes in device/ and defined here in timing/ (dlyconn, dlymux,
// dlysite).

#include "device/phconn.h"
#include "timing/elemdly.h"

namespace tw {

// A delay whose pair "++" is the rise and "--" the fall of the record.
ElemDelay riseFallToDelay(const RiseFallPair& pair);
// Rise becomes the larger of "++" and "-+", fall the larger of "+-" and "--" (0 for pairs
// that are not valid); the record counts one more measurement.
void foldIntoRiseFall(const ElemDelay& delay, RiseFallPair& pair);

}  // namespace tw
