/*
 * Turns fan-control calls into fixed-size little-endian frames and back, and cuts a received byte
 * stream into such frames. A sender builds a request with makeRequest and encodes it; the receiver
 * runs the 56 bytes through decodeRequest, then dispatchRequest calls the matching method of the
 * target and sends its answer as a reply frame with the same id. argumentCount decides how many of
 * the five argument slots a method uses, both when a request is built and when it is decoded. Only
 * FrameAssembler keeps state between calls.
 */
#include "shared/FanControlProtocol.h"

#include <algorithm>
#include <utility>

namespace pelorix::shared {
namespace {

template <typename Unsigned>
void putLittleEndian(std::uint8_t* out, Unsigned value) {
    // Shifting instead of copying memory gives the same bytes on every host: a 32-bit 0x0102 goes
    // out as 02 01 00 00. The argument's type sets how many bytes are written, so callers cast to
    // the exact field width.
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <typename Unsigned>
Unsigned getLittleEndian(const std::uint8_t* in) {
    Unsigned value = 0;
    // Each byte is widened before the shift; left as a uint8_t it would be promoted to int, and
    // the upper shifts of a 64-bit field would be undefined.
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) value |= static_cast<Unsigned>(in[i]) << (8 * i);
    return value;
}

constexpr std::size_t methodOffset = 8;
constexpr std::size_t reservedOffset = 12;
constexpr std::size_t argumentsOffset = 16;

bool isKnownMethod(std::uint32_t raw) {
    // A range test is enough because the methods are numbered without gaps from 1 to 6. A method
    // added after releaseAll is rejected until this upper bound moves.
    return raw >= static_cast<std::uint32_t>(FanControlMethod::version) &&
           raw <= static_cast<std::uint32_t>(FanControlMethod::releaseAll);
}

}  // namespace

std::size_t argumentCount(FanControlMethod method) {
    switch (method) {
        case FanControlMethod::version: return 0;
        case FanControlMethod::holdFan: return 2;
        case FanControlMethod::beginCurve: return 1;
        case FanControlMethod::updateCurve: return 5;
        case FanControlMethod::releaseFan: return 1;
        case FanControlMethod::releaseAll: return 0;
    }
    return 0;
}

FanControlRequest makeRequest(std::uint64_t requestID, FanControlMethod method,
                              std::initializer_list<std::int64_t> arguments) {
    FanControlRequest request{requestID, method, {}};
    // Slots without a given argument keep the 0 they were initialised with. For holdFan, a list of
    // three values loses its third, and a list of one leaves slot 1 at 0.
    const std::size_t count = std::min(arguments.size(), argumentCount(method));
    std::copy_n(arguments.begin(), count, request.arguments.begin());
    return request;
}

std::array<std::uint8_t, requestFrameSize> encodeRequest(const FanControlRequest& request) {
    // The zero fill matters: nothing below writes the reserved bytes 12 to 15, and decodeRequest
    // refuses a frame where they are not 0.
    std::array<std::uint8_t, requestFrameSize> frame{};
    putLittleEndian(frame.data(), request.requestID);
    putLittleEndian(frame.data() + methodOffset, static_cast<std::uint32_t>(request.method));
    for (std::size_t i = 0; i < maximumArgumentCount; ++i) {
        // Slot i starts at 16 + 8 * i, so the last one covers bytes 48 to 55. The cast keeps the
        // bits of a negative value: -1 travels as eight FF bytes.
        putLittleEndian(frame.data() + argumentsOffset + 8 * i, static_cast<std::uint64_t>(request.arguments[i]));
    }
    return frame;
}

std::optional<FanControlRequest> decodeRequest(std::span<const std::uint8_t, requestFrameSize> frame) {
    const auto rawMethod = getLittleEndian<std::uint32_t>(frame.data() + methodOffset);
    if (!isKnownMethod(rawMethod) || getLittleEndian<std::uint32_t>(frame.data() + reservedOffset) != 0) {
        return std::nullopt;
    }
    FanControlRequest request;
    request.requestID = getLittleEndian<std::uint64_t>(frame.data());
    request.method = static_cast<FanControlMethod>(rawMethod);
    for (std::size_t i = 0; i < maximumArgumentCount; ++i) {
        request.arguments[i] =
            static_cast<std::int64_t>(getLittleEndian<std::uint64_t>(frame.data() + argumentsOffset + 8 * i));
        // releaseFan takes one argument, for example, so a nonzero value in any of slots 1 to 4
        // rejects the whole frame.
        if (i >= argumentCount(request.method) && request.arguments[i] != 0) return std::nullopt;
    }
    return request;
}

std::array<std::uint8_t, replyFrameSize> encodeReply(const FanControlReplyFrame& reply) {
    std::array<std::uint8_t, replyFrameSize> frame{};
    putLittleEndian(frame.data(), reply.requestID);
    putLittleEndian(frame.data() + 8, static_cast<std::uint64_t>(reply.reply.first));
    putLittleEndian(frame.data() + 16, static_cast<std::uint64_t>(reply.reply.second));
    return frame;
}

FanControlReplyFrame decodeReply(std::span<const std::uint8_t, replyFrameSize> frame) {
    return {getLittleEndian<std::uint64_t>(frame.data()),
            {static_cast<std::int64_t>(getLittleEndian<std::uint64_t>(frame.data() + 8)),
             static_cast<std::int64_t>(getLittleEndian<std::uint64_t>(frame.data() + 16))}};
}

void dispatchRequest(const FanControlRequest& request, FanControlXPC& target,
                     const std::function<void(FanControlReplyFrame)>& send) {
    // The handler owns copies of send and the id, so the target may keep it and answer after this
    // function has returned and the request is gone.
    auto reply = [send, id = request.requestID](FanControlReply values) { send({id, values}); };
    const auto& a = request.arguments;
    switch (request.method) {
        case FanControlMethod::version: target.version(std::move(reply)); break;
        case FanControlMethod::holdFan: target.holdFan(a[0], a[1], std::move(reply)); break;
        case FanControlMethod::beginCurve: target.beginCurve(a[0], std::move(reply)); break;
        case FanControlMethod::updateCurve: target.updateCurve(a[0], a[1], a[2], a[3], a[4], std::move(reply)); break;
        case FanControlMethod::releaseFan: target.releaseFan(a[0], std::move(reply)); break;
        case FanControlMethod::releaseAll: target.releaseAll(std::move(reply)); break;
    }
}

void FrameAssembler::append(std::span<const std::uint8_t> bytes) {
    // Drop what was already handed out before growing, so the buffer stays about one frame long.
    if (consumed_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> FrameAssembler::next() {
    // Taking a frame only moves consumed_ forward; the bytes stay until the next append, so
    // draining several frames does not shift the buffer each time. With 24-byte frames, 60
    // buffered bytes give two frames and then nothing until 12 more arrive.
    if (bufferedBytes() < frameSize_) return std::nullopt;
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_);
    std::vector<std::uint8_t> frame(begin, begin + static_cast<std::ptrdiff_t>(frameSize_));
    consumed_ += frameSize_;
    return frame;
}

}  // namespace pelorix::shared
