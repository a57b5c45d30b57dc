#pragma once

namespace pelorix {

// The state of the privileged fan-control helper as the engine publishes it.
enum class FanControlHelperStatus { notInstalled, awaitingApproval, installed, versionMismatch };

}  // namespace pelorix
