#pragma once
// Keys that only this run of the program knows: 128 bits from the system's
// random source, as lower-case hex.

#include <string>

namespace lockvale::bridge {

// Never fails quietly: without a random source the process cannot hand out
// keys that pages cannot guess, so it stops.
std::string newRunKey();

}  // namespace lockvale::bridge
