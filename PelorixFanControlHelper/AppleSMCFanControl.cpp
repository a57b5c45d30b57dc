/*
 * Gives fans back to automatic control by writing 0 to their mode and target keys in the Mac's
 * System Management Controller, then clearing the test mode key if there is one. releaseFan does
 * this for one fan and stops at a failure, while releaseAll works through the reported fans and
 * reports failure at the end. Both open the connection on demand and set one deadline that their
 * writes share. Before a write the key is read, so that the value goes out in the type the machine
 * uses.
 */
#include "PelorixFanControlHelper/AppleSMCFanControl.h"

#include <array>
#include <cmath>
#include <vector>

namespace pelorix::helper {
namespace {

// fpe2 has 14 integer bits and 2 fraction bits, so the largest whole number is 2^14 - 1.
constexpr std::uint64_t largestFpe2RPM = 16383;

// Fan 1 with "Tg" gives "F1Tg", the four characters an SMC key has.
std::string fanKey(std::int64_t fanID, std::string_view suffix) {
    return "F" + std::to_string(fanID) + std::string(suffix);
}

smc::AppleSMCError writeFailed() {
    return smc::AppleSMCError(smc::AppleSMCFailure::writeFailed);
}

}  // namespace

void AppleSMCFanControl::openIfNeeded() {
    if (smc_) return;
    // When opening throws, smc_ stays empty and the flag unset, so a later call tries again.
    smc_.emplace(smc::AppleSMCConnection::open(opener_));
    hasOpenedSMC_ = true;
}

int AppleSMCFanControl::fanCount() {
    const auto value = smc_->read("FNum");
    if (!value) throw smc::AppleSMCError(smc::AppleSMCFailure::smcEnumerationUnavailable);
    const auto count = smc::decodeSMCValue(value->bytes, value->type);
    // All of this is checked before the cast, since converting NaN or a number too large for int
    // is undefined. A count of 2.5 or -1 is refused.
    if (!count || !std::isfinite(*count) || std::trunc(*count) != *count || *count < 0 ||
        *count > smc::smcMaximumFanCount) {
        throw smc::AppleSMCError(smc::AppleSMCFailure::smcEnumerationUnavailable);
    }
    return static_cast<int>(*count);
}

std::string AppleSMCFanControl::modeKey(std::int64_t fanID) {
    if (!smc_) throw smc::AppleSMCError(smc::AppleSMCFailure::smcServiceUnavailable);
    // Some machines spell the mode keys with a lower-case "md"; "F0md" tells which.
    return fanKey(fanID, smc_->read("F0md") ? "md" : "Md");
}

void AppleSMCFanControl::writeUInt8(std::string_view key, std::uint8_t value, Deadline deadline) {
    const auto current = smc_->read(key);
    if (!current || current->type != "ui8 " || current->bytes.size() != 1) throw writeFailed();
    // A key that already holds the value costs no write and no retries.
    if (current->bytes[0] == value) return;
    const std::array<std::uint8_t, 1> bytes{value};
    writeWithRetry(key, bytes, deadline);
}

void AppleSMCFanControl::writeTarget(std::int64_t fanID, std::int64_t rpm, Deadline deadline) {
    const std::string key = fanKey(fanID, "Tg");
    if (!smc_) throw writeFailed();
    const auto current = smc_->read(key);
    if (!current) throw writeFailed();

    std::vector<std::uint8_t> bytes;
    if (current->type == "flt " && current->bytes.size() == 4) {
        const auto floatBytes = smc::littleEndianFloatBytes(static_cast<float>(rpm));
        bytes.assign(floatBytes.begin(), floatBytes.end());
    } else if (current->type == "fpe2" && current->bytes.size() == 2) {
        // As an unsigned number a negative speed becomes huge, so this one comparison refuses both
        // -1 and 16384.
        if (static_cast<std::uint64_t>(rpm) > largestFpe2RPM) throw writeFailed();
        const auto fixedPointBytes = smc::fpe2Bytes(static_cast<std::uint16_t>(rpm));
        bytes.assign(fixedPointBytes.begin(), fixedPointBytes.end());
    } else {
        throw writeFailed();
    }
    writeWithRetry(key, bytes, deadline);
}

void AppleSMCFanControl::writeWithRetry(std::string_view key, std::span<const std::uint8_t> bytes, Deadline deadline) {
    // The SMC refuses writes now and then while it settles; a few spaced attempts absorb that,
    // but never past the caller's deadline.
    std::optional<smc::AppleSMCError> lastError;
    for (int attempt = 0; attempt < maximumWriteAttempts; ++attempt) {
        if (attempt > 0) {
            // The deadline is checked only before a repeat, so each write gets one attempt even
            // when earlier ones have used up the time.
            if (clock_.now() >= deadline) break;
            clock_.sleepFor(retryPause);
        }
        try {
            smc_->write(key, bytes);
            return;
        } catch (const smc::AppleSMCError& error) {
            lastError = error;
        }
    }
    // Reached only after a failed attempt, so lastError is set as long as maximumWriteAttempts is
    // at least 1.
    throw *lastError;
}

void AppleSMCFanControl::clearFanTestMode(Deadline deadline) {
    if (smc_->read("Ftst")) writeUInt8("Ftst", 0, deadline);
}

void AppleSMCFanControl::releaseFan(std::int64_t fanID) {
    openIfNeeded();
    const int count = fanCount();
    // The unsigned comparison covers both ends: with two fans, 2 is refused, and so is -1, which
    // turns into a huge number.
    if (static_cast<std::uint64_t>(fanID) >= static_cast<std::uint64_t>(count)) throw writeFailed();
    const Deadline deadline = clock_.now() + oneFanReleaseBudget;

    try {
        writeUInt8(modeKey(fanID), 0, deadline);
    } catch (const smc::AppleSMCError&) {
        // Clear the target anyway so the fan is as close to automatic as this SMC allows.
        try {
            writeTarget(fanID, 0, deadline);
        } catch (const smc::AppleSMCError&) {
        }
        // Clearing the target does not make up for the mode, so the release still counts as
        // failed.
        throw writeFailed();
    }
    try {
        writeTarget(fanID, 0, deadline);
    } catch (const smc::AppleSMCError&) {
        throw writeFailed();
    }
    // No fan is ever held (a hold always fails), so no other fan still needs the test mode.
    clearFanTestMode(deadline);
}

void AppleSMCFanControl::releaseAll() {
    openIfNeeded();
    const Deadline deadline = clock_.now() + allFansReleaseBudget;
    bool failed = false;

    int count = 0;
    try {
        count = fanCount();
    } catch (const smc::AppleSMCError&) {
        // The count stays 0, so the loop is passed over, but the test mode is still cleared below.
        failed = true;
    }
    // One fan's failure never stops the others from being returned.
    for (int fan = 0; fan < count; ++fan) {
        // A failed mode write is only noted, so the target is still cleared for this fan.
        bool modeWritten = false;
        try {
            writeUInt8(modeKey(fan), 0, deadline);
            modeWritten = true;
        } catch (const smc::AppleSMCError&) {
        }
        try {
            writeTarget(fan, 0, deadline);
        } catch (const smc::AppleSMCError&) {
            failed = true;
        }
        if (!modeWritten) failed = true;
    }
    try {
        clearFanTestMode(deadline);
    } catch (const smc::AppleSMCError&) {
        failed = true;
    }
    if (failed) {
        // A fresh connection, with a fresh key cache, gets the next attempt.
        smc_.reset();
        throw writeFailed();
    }
}

// Refuses without touching the SMC. releaseFan counts on this when it clears the test mode without
// asking about other fans.
void AppleSMCFanControl::hold(std::int64_t, std::int64_t) {
    throw writeFailed();
}

}  // namespace pelorix::helper
