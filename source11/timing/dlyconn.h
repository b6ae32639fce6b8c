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

// The load of every destination of the resource's output (PhConn::addFanoutLoads). The
// models ask for it on every routing step, so the value of each output is kept with the
// delay-parameter table's stamp and the wiring's generation; a change of either drops every
// kept value. A load read from a function unit's selectors is not kept (selectors change
// without a connection changing). The kept value is the one computeFanoutLoad gives.
DelayAccumulator fanoutLoad(PhConn& resource, int outputIndex);
// The same load computed afresh, keeping nothing.
DelayAccumulator computeFanoutLoad(PhConn& resource, int outputIndex);
// Drops every kept fan-out load (the reset of the program-wide state).
void forgetFanoutLoads();

}  // namespace tw
