/*
 * Reads and writes SMC keys as request and reply records exchanged through an SMCTransport. A read
 * first gets the key's size and type from keyInfo, which remembers them for each known key, and
 * sends the size along with the value request; a write goes out in a single exchange. A nonzero
 * status means the exchange failed and a nonzero reply result means the SMC declined: reading
 * throws for the first and returns nothing for the second, while writing throws for both.
 */
#include "shared/smc/AppleSMCConnection.h"

#include <algorithm>

namespace pelorix::smc {
namespace {

constexpr std::size_t keyLength = 4;

SMCKeyData request(std::uint32_t code, SMCCommand command) {
    SMCKeyData record;
    record.key = code;
    record.data8 = static_cast<std::uint8_t>(command);
    return record;
}

}  // namespace

AppleSMCConnection AppleSMCConnection::open(const SMCOpener& opener) {
    std::unique_ptr<SMCTransport> transport = opener();
    // An opener can fail by returning null as well as by throwing; both reach the caller as an
    // AppleSMCError.
    if (!transport) throw AppleSMCError(AppleSMCFailure::smcConnectionUnavailable);
    return AppleSMCConnection(std::move(transport));
}

std::optional<AppleSMCConnection::KeyInfo> AppleSMCConnection::keyInfo(std::uint32_t code) {
    if (const auto known = keyInfoByKey_.find(code); known != keyInfoByKey_.end()) return known->second;
    SMCKeyData reply;
    if (const auto status = transport_->exchange(request(code, SMCCommand::readKeyInfo), reply); status != 0) {
        throw AppleSMCError(AppleSMCFailure::smcTransportUnavailable, status);
    }
    // An unknown key is not cached, so a key the SMC learns later is asked for again.
    if (reply.result != 0 || reply.keyInfo.dataSize == 0) return std::nullopt;
    KeyInfo info{reply.keyInfo.dataSize, fourCharacterString(reply.keyInfo.dataType)};
    // Entries live as long as the connection, so a key's size and type are taken as fixed once
    // learned.
    keyInfoByKey_.emplace(code, info);
    return info;
}

std::optional<SMCValue> AppleSMCConnection::read(std::string_view key) {
    if (key.size() != keyLength) return std::nullopt;
    const std::uint32_t code = fourCharacterCode(key);
    const auto info = keyInfo(code);
    if (!info) return std::nullopt;

    SMCKeyData input = request(code, SMCCommand::readValue);
    input.keyInfo.dataSize = info->size;
    SMCKeyData reply;
    if (const auto status = transport_->exchange(input, reply); status != 0) {
        throw AppleSMCError(AppleSMCFailure::smcTransportUnavailable, status);
    }
    if (reply.result != 0) return std::nullopt;
    // The size comes from the SMC's reply, so it is capped before it is used as a range over the
    // reply's bytes.
    const std::size_t length = std::min<std::size_t>(info->size, smcValueCapacity);
    return SMCValue{{reply.bytes.begin(), reply.bytes.begin() + static_cast<std::ptrdiff_t>(length)}, info->type};
}

void AppleSMCConnection::write(std::string_view key, std::span<const std::uint8_t> value) {
    // The length must be checked before the copy below, which writes value.size() bytes into the
    // record.
    if (key.size() != keyLength || value.empty() || value.size() > smcValueCapacity) {
        throw AppleSMCError(AppleSMCFailure::writeFailed);
    }
    // The type stays 0: the caller read the key first and shaped the value to its type and size.
    SMCKeyData input = request(fourCharacterCode(key), SMCCommand::writeValue);
    input.keyInfo.dataSize = static_cast<std::uint32_t>(value.size());
    std::copy(value.begin(), value.end(), input.bytes.begin());
    SMCKeyData reply;
    const auto status = transport_->exchange(input, reply);
    // After a refusal by the SMC the status passed on is 0, which tells it apart from a failed
    // exchange.
    if (status != 0 || reply.result != 0) throw AppleSMCError(AppleSMCFailure::writeFailed, status);
}

}  // namespace pelorix::smc
