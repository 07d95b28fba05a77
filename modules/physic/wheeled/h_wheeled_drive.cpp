// The computer's driving of a wheeled vehicle.
#include "h_wheeled.h"

// The wheeled chassis follows no orders yet: the hull keeps the inputs the channels gave it.
void h_wheeled::drive(float) {}
