// The byte stream a client sends the fan-control helper: cut into frames, decoded and dispatched
// as the helper does, to an implementation that answers every call at once.
#include <algorithm>

#include "shared/FanControlProtocol.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace pelorix::shared;

// Stands in for the helper while the target below cuts the input into request frames, decodes each
// one and dispatches it here. Every call invokes its reply handler before returning, so the target
// can count replies as soon as the dispatch is over.
class AnsweringHelper final : public FanControlXPC {
public:
    void version(FanControlReplyHandler reply) override { reply({1, 1}); }
    void holdFan(std::int64_t, std::int64_t, FanControlReplyHandler reply) override { answer(reply); }
    void beginCurve(std::int64_t, FanControlReplyHandler reply) override { answer(reply); }
    void updateCurve(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                     FanControlReplyHandler reply) override {
        answer(reply);
    }
    void releaseFan(std::int64_t, FanControlReplyHandler reply) override { answer(reply); }
    void releaseAll(FanControlReplyHandler reply) override { answer(reply); }

private:
    static void answer(const FanControlReplyHandler& reply) { reply(statusReply(FanControlXPCStatus::notCarriedOut)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The piece size is read from data[0], so an empty input has to stop here.
    if (size == 0) return 0;
    // The first byte sets how many bytes each read of the socket delivers.
    const std::size_t chunk = data[0] % 97 + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    AnsweringHelper helper;
    FrameAssembler assembler(requestFrameSize);
    std::size_t frames = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        // The last piece may be shorter; subspan must not reach past the end of the stream.
        assembler.append(stream.subspan(at, std::min(chunk, stream.size() - at)));
        while (auto frame = assembler.next()) {
            ++frames;
            const auto request = decodeRequest(std::span<const std::uint8_t, requestFrameSize>(frame->data(), requestFrameSize));
            // Leaving here also skips the byte count at the end, which holds only once the whole
            // stream was appended.
            if (!request) return 0;  // the helper drops such a client
            const auto encoded = encodeRequest(*request);
            // Compares with the raw frame, not a second decoding, so bytes that decoding ignored
            // would show up as a difference.
            pelorix::fuzz::require(std::equal(encoded.begin(), encoded.end(), frame->begin(), frame->end()),
                                   "a request the helper accepts encodes back to the same frame");
            std::size_t replies = 0;
            // The handler captures locals by reference, so it must not run after this iteration.
            dispatchRequest(*request, helper, [&](FanControlReplyFrame reply) {
                ++replies;
                pelorix::fuzz::require(reply.requestID == request->requestID, "a reply repeats its request's id");
            });
            pelorix::fuzz::require(replies == 1, "every request is answered once");
        }
    }
    // An incomplete last frame stays buffered: whole frames plus that remainder must equal the
    // stream, without the leading size byte.
    pelorix::fuzz::require(frames * requestFrameSize + assembler.bufferedBytes() == stream.size(),
                           "the assembler neither loses nor invents bytes");
    return 0;
}
