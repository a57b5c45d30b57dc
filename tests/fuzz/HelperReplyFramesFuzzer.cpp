// The byte stream the fan-control helper sends back: cut into frames and decoded as the
// application does.
#include "shared/FanControlProtocol.h"
#include "tests/fuzz/FuzzSupport.h"

// Feeds the input to a frame assembler in pieces, and checks that each decoded reply survives a
// round trip and that the byte count adds up.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix::shared;
    if (size == 0) return 0;
    // The first byte sets the piece size, 1 to 31: 30 gives 31, 31 gives 1.
    const std::size_t chunk = data[0] % 31 + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    FrameAssembler assembler(replyFrameSize);
    std::size_t frames = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        assembler.append(stream.subspan(at, std::min(chunk, stream.size() - at)));
        // One piece may complete several frames or none, so drain before appending more.
        while (auto frame = assembler.next()) {
            ++frames;
            const auto reply = decodeReply(std::span<const std::uint8_t, replyFrameSize>(frame->data(), replyFrameSize));
            pelorix::fuzz::require(decodeReply(encodeReply(reply)) == reply, "a reply survives encoding");
        }
    }
    pelorix::fuzz::require(frames * replyFrameSize + assembler.bufferedBytes() == stream.size(),
                           "the assembler neither loses nor invents bytes");
    return 0;
}
