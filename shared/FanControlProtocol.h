#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace pelorix::shared {

// The result code of every fan-control operation, as it crosses the wire.
enum class FanControlXPCStatus : std::int64_t {
    carriedOut = 0,
    // The fan id was out of range, or the operation failed and every fan went back to automatic.
    failedAndReleased = 1,
    // The operation failed and so did returning the fans to automatic: they may still be held.
    releaseFailed = 2,
    // Refused at admission, superseded by a later release, or the curve lease did not allow it.
    notCarriedOut = 3,
};

// The six messages, numbered in their declared order; the number is the method on the wire.
enum class FanControlMethod : std::uint32_t {
    version = 1,
    holdFan = 2,
    beginCurve = 3,
    updateCurve = 4,
    releaseFan = 5,
    releaseAll = 6,
};

// Every reply carries two signed 64-bit values: (protocol version, build) for version,
// (status, session) for a curve begin, and (status, 0) for the rest.
struct FanControlReply {
    std::int64_t first = 0;
    std::int64_t second = 0;

    friend bool operator==(const FanControlReply&, const FanControlReply&) = default;
};

inline FanControlReply statusReply(FanControlXPCStatus status, std::int64_t value = 0) {
    return {static_cast<std::int64_t>(status), value};
}

using FanControlReplyHandler = std::function<void(FanControlReply)>;

// The one interface between the application and the helper. The helper implements it; every
// call is answered exactly once through its handler unless the helper exits first.
class FanControlXPC {
public:
    virtual ~FanControlXPC() = default;

    virtual void version(FanControlReplyHandler reply) = 0;
    virtual void holdFan(std::int64_t fanID, std::int64_t rpm, FanControlReplyHandler reply) = 0;
    virtual void beginCurve(std::int64_t fanID, FanControlReplyHandler reply) = 0;
    virtual void updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence, std::int64_t capturedAt,
                             std::int64_t rpm, FanControlReplyHandler reply) = 0;
    virtual void releaseFan(std::int64_t fanID, FanControlReplyHandler reply) = 0;
    virtual void releaseAll(FanControlReplyHandler reply) = 0;
};

// Wire frames. Every request carries an identifier that its reply repeats, because replies can
// overtake each other: a version query or a refusal is answered at once while earlier
// operations still wait for the hardware. All fields are little-endian.
//
//   request: u64 request id | u32 method | u32 reserved (0) | 5 x i64 arguments (unused ones 0)
//   reply:   u64 request id | i64 first  | i64 second
inline constexpr std::size_t maximumArgumentCount = 5;
inline constexpr std::size_t requestFrameSize = 8 + 4 + 4 + 8 * maximumArgumentCount;
inline constexpr std::size_t replyFrameSize = 8 + 8 + 8;

struct FanControlRequest {
    std::uint64_t requestID = 0;
    FanControlMethod method = FanControlMethod::version;
    std::array<std::int64_t, maximumArgumentCount> arguments{};

    friend bool operator==(const FanControlRequest&, const FanControlRequest&) = default;
};

struct FanControlReplyFrame {
    std::uint64_t requestID = 0;
    FanControlReply reply;

    friend bool operator==(const FanControlReplyFrame&, const FanControlReplyFrame&) = default;
};

// The helper's last frame before it closes a client that has controlled no fan for its idle
// limit, in place of a reply: every request the helper read was answered before it, and none
// sent after it will be read, so the client may send those again on a new connection. Clients
// number their requests from 1, so this id names no request.
inline constexpr FanControlReplyFrame idleCloseNotice{0, {0, 0}};

std::size_t argumentCount(FanControlMethod method);

// Builds a request; arguments beyond the method's count are dropped.
FanControlRequest makeRequest(std::uint64_t requestID, FanControlMethod method,
                              std::initializer_list<std::int64_t> arguments = {});

std::array<std::uint8_t, requestFrameSize> encodeRequest(const FanControlRequest& request);
// Nothing for a frame that no well-behaved peer sends: an unknown method, a reserved field that
// is not 0, or an argument the method does not take that is not 0.
std::optional<FanControlRequest> decodeRequest(std::span<const std::uint8_t, requestFrameSize> frame);

std::array<std::uint8_t, replyFrameSize> encodeReply(const FanControlReplyFrame& reply);
FanControlReplyFrame decodeReply(std::span<const std::uint8_t, replyFrameSize> frame);

// Hands a decoded request to the implementation; the reply goes to send with the request's id.
void dispatchRequest(const FanControlRequest& request, FanControlXPC& target,
                     const std::function<void(FanControlReplyFrame)>& send);

// Cuts a byte stream into frames of one fixed size; a stream socket may deliver a frame in
// pieces or several frames at once.
class FrameAssembler {
public:
    explicit FrameAssembler(std::size_t frameSize) : frameSize_(frameSize) {}

    void append(std::span<const std::uint8_t> bytes);
    // The next complete frame, oldest first.
    std::optional<std::vector<std::uint8_t>> next();
    std::size_t bufferedBytes() const { return buffer_.size() - consumed_; }

private:
    std::size_t frameSize_;
    std::vector<std::uint8_t> buffer_;
    std::size_t consumed_ = 0;
};

}  // namespace pelorix::shared
