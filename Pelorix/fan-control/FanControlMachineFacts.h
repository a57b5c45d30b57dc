#pragma once

#include <optional>
#include <string>

namespace pelorix {

// The identity curve bindings are made for: HMAC-SHA-256 of /etc/machine-id under a fixed
// application key, as 64 lowercase hexadecimal digits, so the raw identifier never reaches a
// stored file. None when the machine identifier cannot be read or is empty. `root` lets tests
// use a fixture tree.
std::optional<std::string> fanControlMachineID(const std::string& root = "/");

// The hardware model cooling profiles are built for: the firmware's product name, else the
// device tree's model, up to the first zero byte, with invalid UTF-8 replaced. Empty when the
// firmware gives an empty name (a model no profile accepts); none when neither exists.
std::optional<std::string> fanControlHardwareModel(const std::string& root = "/");

}  // namespace pelorix
