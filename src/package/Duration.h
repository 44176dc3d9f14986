#pragma once

namespace orv::package {

// An ISO 8601 duration as both readers meet it ("PT27H17M54S", "P1DT12H", "-PT6H",
// "PT24H0M0.000S"; blanks around it allowed), as days: the time value of its length. Years
// and months have no fixed length and are refused, as are lengths past the last date serial.
bool ParseIsoDuration(const char* begin, const char* end, double& days);

}  // namespace orv::package
