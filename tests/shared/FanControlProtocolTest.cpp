/*
 * Checks the binary request and reply frames from encoding through to dispatch. Requests and a
 * reply go through encode and decode and must come back equal, while fixed byte positions and
 * damaged frames pin the layout and the decoder's strictness. The assembler is fed a stream cut at
 * an awkward place, and a recording target shows which call a dispatched request turns into and
 * how its reply is paired with the request ID.
 */
#include "shared/FanControlProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorix::shared {
namespace {

using RequestFrame = std::array<std::uint8_t, requestFrameSize>;

std::optional<FanControlRequest> decode(const RequestFrame& frame) {
    return decodeRequest(std::span(frame));
}

TEST(FanControlProtocolTest, EveryMethodSurvivesTheWire) {
    // The 64-bit extremes and negative values show that IDs and arguments keep their full width
    // and sign. The requests without arguments cover frames whose argument slots stay zero.
    const std::vector<FanControlRequest> requests{
        makeRequest(1, FanControlMethod::version),
        makeRequest(2, FanControlMethod::holdFan, {3, 2400}),
        makeRequest(3, FanControlMethod::beginCurve, {9}),
        makeRequest(UINT64_MAX, FanControlMethod::updateCurve, {1, 7, -5, INT64_MAX, INT64_MIN}),
        makeRequest(5, FanControlMethod::releaseFan, {-1}),
        makeRequest(6, FanControlMethod::releaseAll),
    };
    for (const auto& request : requests) EXPECT_EQ(decode(encodeRequest(request)), request);

    const FanControlReplyFrame reply{42, {-3, INT64_MIN}};
    const auto replyBytes = encodeReply(reply);
    EXPECT_EQ(decodeReply(std::span(replyBytes)), reply);
}

TEST(FanControlProtocolTest, FramesAreLittleEndianAtFixedOffsets) {
    // Both numbers have two different bytes, so a wrong byte order shows up: 0x0102 must start
    // with 02 then 01. Arguments are eight bytes apart, which puts the second one, 0x0A0B, at
    // offset 24.
    const auto frame = encodeRequest(makeRequest(0x0102, FanControlMethod::holdFan, {1, 0x0A0B}));
    EXPECT_EQ(frame[0], 0x02);
    EXPECT_EQ(frame[1], 0x01);
    EXPECT_EQ(frame[8], 2);   // method
    EXPECT_EQ(frame[16], 1);  // first argument
    EXPECT_EQ(frame[24], 0x0B);
    EXPECT_EQ(frame[25], 0x0A);
}

TEST(FanControlProtocolTest, MakeRequestDropsArgumentsTheMethodDoesNotTake) {
    // Surplus values become zero instead of being sent, since the decoder refuses a frame with a
    // nonzero slot that its method does not use.
    EXPECT_EQ(makeRequest(1, FanControlMethod::beginCurve, {4, 5, 6}).arguments,
              (std::array<std::int64_t, 5>{4, 0, 0, 0, 0}));
}

TEST(FanControlProtocolTest, MalformedFramesAreRejected) {
    const auto valid = encodeRequest(makeRequest(1, FanControlMethod::beginCurve, {2}));

    // Each bad frame is a valid one with a single byte changed, so a rejection can be traced to
    // that byte. Offset 8 holds the method, 12 lies between the method and the first argument, and
    // 24 starts the second argument.
    auto unknownMethod = valid;
    unknownMethod[8] = 7;
    auto zeroMethod = valid;
    zeroMethod[8] = 0;
    auto reservedSet = valid;
    reservedSet[12] = 1;
    auto extraArgument = valid;
    extraArgument[24] = 1;  // beginCurve takes one argument

    for (const auto& frame : {unknownMethod, zeroMethod, reservedSet, extraArgument}) {
        EXPECT_FALSE(decode(frame).has_value());
    }
}

TEST(FanControlProtocolTest, AssemblerReassemblesSplitAndCoalescedFrames) {
    const auto first = encodeRequest(makeRequest(1, FanControlMethod::version));
    const auto second = encodeRequest(makeRequest(2, FanControlMethod::releaseAll));
    std::vector<std::uint8_t> stream(first.begin(), first.end());
    stream.insert(stream.end(), second.begin(), second.end());

    FrameAssembler assembler(requestFrameSize);
    // Ten bytes are less than one frame, so nothing may come out yet. The second append completes
    // the first frame and brings the whole second one, so two next() calls are needed to drain
    // what a single append delivered.
    assembler.append(std::span(stream.data(), 10));
    EXPECT_FALSE(assembler.next().has_value());
    assembler.append(std::span(stream.data() + 10, stream.size() - 10));

    const auto a = assembler.next();
    const auto b = assembler.next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, std::vector<std::uint8_t>(first.begin(), first.end()));
    EXPECT_EQ(*b, std::vector<std::uint8_t>(second.begin(), second.end()));
    EXPECT_FALSE(assembler.next().has_value());
    // An empty buffer at the end shows that returned frames are removed and no stray bytes remain
    // to shift a later frame.
    EXPECT_EQ(assembler.bufferedBytes(), 0u);
}

// Turns each call into a text with its arguments in parameter order, so a mixed-up argument
// changes the recorded string.
class RecordingTarget final : public FanControlXPC {
public:
    std::vector<std::string> calls;

    void version(FanControlReplyHandler reply) override { record("version", reply); }
    void holdFan(std::int64_t fanID, std::int64_t rpm, FanControlReplyHandler reply) override {
        record("hold " + std::to_string(fanID) + " " + std::to_string(rpm), reply);
    }
    void beginCurve(std::int64_t fanID, FanControlReplyHandler reply) override {
        record("begin " + std::to_string(fanID), reply);
    }
    void updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence, std::int64_t capturedAt,
                     std::int64_t rpm, FanControlReplyHandler reply) override {
        record("update " + std::to_string(fanID) + " " + std::to_string(session) + " " + std::to_string(sequence) +
                   " " + std::to_string(capturedAt) + " " + std::to_string(rpm),
               reply);
    }
    void releaseFan(std::int64_t fanID, FanControlReplyHandler reply) override {
        record("release " + std::to_string(fanID), reply);
    }
    void releaseAll(FanControlReplyHandler reply) override { record("releaseAll", reply); }

private:
    // Replies at once with the number of calls so far. The call is stored before the reply is
    // built, so the first reply carries 1 and a reply can be matched to its call.
    void record(std::string call, const FanControlReplyHandler& reply) {
        calls.push_back(std::move(call));
        reply({static_cast<std::int64_t>(calls.size()), 0});
    }
};

TEST(FanControlProtocolTest, DispatchCallsTheMethodAndRepliesWithTheRequestID) {
    RecordingTarget target;
    std::vector<FanControlReplyFrame> sent;
    const auto send = [&](FanControlReplyFrame frame) { sent.push_back(frame); };

    // The five arguments all differ, so swapping two of them in the dispatcher would change the
    // expected "update 2 3 4 5 6".
    dispatchRequest(makeRequest(10, FanControlMethod::updateCurve, {2, 3, 4, 5, 6}), target, send);
    dispatchRequest(makeRequest(11, FanControlMethod::holdFan, {1, 1800}), target, send);
    dispatchRequest(makeRequest(12, FanControlMethod::releaseAll), target, send);

    EXPECT_EQ(target.calls, (std::vector<std::string>{"update 2 3 4 5 6", "hold 1 1800", "releaseAll"}));
    // The target never sees the request ID, so dispatchRequest has to add it: request 10 is the
    // first call and gives {10, {1, 0}}.
    EXPECT_EQ(sent, (std::vector<FanControlReplyFrame>{{10, {1, 0}}, {11, {2, 0}}, {12, {3, 0}}}));
}

}  // namespace
}  // namespace pelorix::shared
