// The carrier test shared by the reading and the sending side.
#pragma once
#include "link/link.h"

namespace callerlink {

// HungUp, or DCD off on a device with modem lines (a device that vanished counts too).
bool CarrierGone(Link& link);

}  // namespace callerlink
