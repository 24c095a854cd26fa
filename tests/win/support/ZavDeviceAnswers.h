// A Zav driver's talk with the virtual Zav device on a link: authentication and the two software
// records the device reports.
#pragma once

#include "Quillon/link/SerialInterface.h"

// Authenticates and asks for the software versions over `link` with a driver of its own, and
// expects the virtual device's answers; the kit's events reach the driver through this thread's
// messages. The driver is deleted before it returns.
void ExpectTheZavDeviceAnswers(ISerialInterface* link);
