#pragma once

#include <optional>
#include <string>

namespace pelorix::platform {

// The PRETTY_NAME of an os-release file ("Debian GNU/Linux 12 (bookworm)"), unquoted and with
// its escapes resolved; none when the file or the key is missing or empty.
std::optional<std::string> osReleasePrettyName(const std::string& osReleaseText);

// The text that names the running system in a feedback mail: the distribution's pretty name
// and the kernel release ("Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"). Reads
// /etc/os-release, falling back to /usr/lib/os-release, under `root`, and uname(2); whichever
// part cannot be read is left out, and "Linux" stands in when neither can.
std::string operatingSystemVersionText(const std::string& root = "/");

// The machine's model name: the firmware's product name (/sys/class/dmi/id/product_name), else
// the device tree's model (/proc/device-tree/model), up to its first zero byte and without the
// trailing line break. The text may be empty when the firmware gives an empty name; none when
// neither can be read.
std::optional<std::string> hardwareModelIdentifier(const std::string& root = "/");

// The machine's identifier from /etc/machine-id without its line break; none when the file cannot
// be read or holds no text. Callers derive their own identity from it and never show it.
std::optional<std::string> machineIdentifier(const std::string& root = "/");

}  // namespace pelorix::platform
