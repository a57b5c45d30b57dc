#pragma once

#include <string>

#include "tools/nettop/ProcessTraffic.h"

namespace pelorix::nettop {

// The header that starts every sample.
inline constexpr const char* nettopHeaderLine = ",bytes_in,bytes_out,\n";

// "name.pid,in,out,\n". The name is made safe for the line format: valid UTF-8, control
// characters (a process may put a line feed in its name) as "?", and the field quoted when it
// holds a comma or a double quote. Nothing for a process without a name: a row starting with
// ".pid" cannot be read back, and a nameless process is not listed anyway.
std::string nettopRowLine(const ProcessTrafficRow& row);

}  // namespace pelorix::nettop
