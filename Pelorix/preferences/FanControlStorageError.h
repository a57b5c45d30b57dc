#pragma once

#include <string>
#include <variant>

#include "Pelorix/fan-control/FanControlFailure.h"
#include "Pelorix/fan-control/FanControlRecord.h"
#include "platform/AtomicFile.h"

namespace pelorix {

// Why the fan-control state could not be loaded or saved: an invalid record or a read-back that
// differs (storageFailed), a document that cannot be decoded or encoded, or a file-system call
// that failed (with its errno).
struct FanControlStorageError {
    std::variant<FanControlFailure, FanControlRecordDecodingError, FanControlRecordEncodingError, platform::FileError>
        cause;

    static FanControlStorageError storageFailed() { return {FanControlFailure::storageFailed}; }
    bool isStorageFailed() const {
        const auto* failure = std::get_if<FanControlFailure>(&cause);
        return failure && *failure == FanControlFailure::storageFailed;
    }
    std::string description() const;
};

}  // namespace pelorix
