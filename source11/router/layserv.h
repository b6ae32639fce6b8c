#pragma once
// The router's and the timing analysis's answers to what a layout asks of the routing and
// timing state it owns (design/layserv.h).

namespace tw {

// Installs them (setLayoutServices); they keep no state, so installing again changes nothing.
void installLayoutServices();

}  // namespace tw
