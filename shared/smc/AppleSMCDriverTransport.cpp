/*
 * Answers SMC key requests from a driver's attribute files, each holding one number. exchange
 * resolves the key to the fan count or to the mode or target of one fan, then answers by command.
 * Failures take two routes: a failed file access comes back as an errno return value, while an
 * unknown key or a refused request returns 0 and sets output.result. Nothing is cached, so fans
 * are counted anew at each lookup that needs them. The opener checks the directory before it makes
 * a transport.
 */
#include "shared/smc/AppleSMCDriverTransport.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/smc/AppleSMCFailure.h"

namespace pelorix::smc {
namespace {

// Reads a sysfs attribute holding one decimal integer; on failure returns nothing and leaves
// errno set (EINVAL for unparsable text).
std::optional<long> readNumber(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::array<char, 32> text{};
    const ssize_t length = read(fd, text.data(), text.size() - 1);
    // close may change errno, so the value left by read is saved first.
    const int readError = errno;
    close(fd);
    if (length < 0) {
        errno = readError;
        return std::nullopt;
    }
    long value = 0;
    // Parsing stops at the first character that is not part of the number, so the newline in
    // "1200\n" does no harm.
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc{} || end == text.data()) {
        errno = EINVAL;
        return std::nullopt;
    }
    return value;
}

int writeNumber(const std::filesystem::path& path, long value) {
    // O_TRUNC as a shell redirection does it; sysfs ignores it, a plain file needs it.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string text = std::to_string(value);
    const ssize_t written = write(fd, text.data(), text.size());
    // A short write sets no errno and is reported as EIO. The result is worked out before close
    // can change errno.
    const int error = written == static_cast<ssize_t>(text.size()) ? 0 : (written < 0 ? errno : EIO);
    close(fd);
    return error;
}

}  // namespace

std::filesystem::path AppleSMCDriverTransport::fanFile(int fan, const char* attribute) const {
    // The driver numbers its fans from 1; the SMC keys from 0.
    return deviceDirectory_ / ("fan" + std::to_string(fan + 1) + "_" + attribute);
}

int AppleSMCDriverTransport::fanCount() const {
    // Counting stops at the first gap: with fan1_input and fan3_input present, the count is 1.
    int count = 0;
    while (count < smcMaximumFanCount && std::filesystem::exists(fanFile(count, "input"))) ++count;
    return count;
}

std::optional<AppleSMCDriverTransport::ResolvedKey> AppleSMCDriverTransport::resolve(std::uint32_t code) const {
    const std::string key = fourCharacterString(code);
    if (key == "FNum") return ResolvedKey{KeyKind::fanCount, 0};
    if (key.size() != 4 || key[0] != 'F' || key[1] < '0' || key[1] > '9') return std::nullopt;
    // With two fans, F1Tg gives fan 1 and the file fan2_output, while F2Tg is out of range and
    // counts as an unknown key.
    const int fan = key[1] - '0';
    const std::string_view suffix = std::string_view(key).substr(2);
    if (fan >= fanCount()) return std::nullopt;
    if (suffix == "Md") return ResolvedKey{KeyKind::mode, fan};
    if (suffix == "Tg") return ResolvedKey{KeyKind::target, fan};
    return std::nullopt;
}

std::int32_t AppleSMCDriverTransport::readValue(const ResolvedKey& key, SMCKeyData& output) const {
    switch (key.kind) {
        case KeyKind::fanCount: output.bytes[0] = static_cast<std::uint8_t>(fanCount()); return 0;
        case KeyKind::mode: {
            const auto manual = readNumber(fanFile(key.fan, "manual"));
            if (!manual) return errno;
            // Any nonzero number in the file reads as 1, so the mode byte is 0 or 1 only.
            output.bytes[0] = *manual != 0 ? 1 : 0;
            return 0;
        }
        case KeyKind::target: {
            const auto rpm = readNumber(fanFile(key.fan, "output"));
            if (!rpm) return errno;
            // The file holds a whole number, but keyInfo announces the target as a four-byte
            // float, so it is converted to match.
            const auto bytes = littleEndianFloatBytes(static_cast<float>(*rpm));
            std::copy(bytes.begin(), bytes.end(), output.bytes.begin());
            return 0;
        }
    }
    return EINVAL;
}

std::int32_t AppleSMCDriverTransport::writeValue(const ResolvedKey& key, const SMCKeyData& input,
                                                 SMCKeyData& output) const {
    switch (key.kind) {
        // The fan count cannot be written. The exchange itself worked, so the refusal goes in the
        // result and the return value is 0.
        case KeyKind::fanCount: output.result = smcResultRefused; return 0;
        case KeyKind::mode:
            // Each break in this switch leads to the refusal at the end, before any file has been
            // opened.
            if (input.keyInfo.dataSize != 1) break;
            return writeNumber(fanFile(key.fan, "manual"), input.bytes[0] != 0 ? 1 : 0);
        case KeyKind::target: {
            if (input.keyInfo.dataSize != 4) break;
            const float rpm = floatFromLittleEndian(input.bytes);
            // This must come before lround, whose result is unspecified for NaN, infinity or a
            // value too large for long. Within the range, 1200.5 is written as 1201.
            if (!std::isfinite(rpm) || rpm < 0 || rpm > 100000) break;
            return writeNumber(fanFile(key.fan, "output"), std::lround(rpm));
        }
    }
    output.result = smcResultRefused;
    return 0;
}

std::int32_t AppleSMCDriverTransport::exchange(const SMCKeyData& input, SMCKeyData& output) {
    // Clearing output first keeps values from an earlier exchange out of the reply. Input is read
    // afterwards, so the two must be different records.
    output = SMCKeyData{};
    output.key = input.key;
    const auto key = resolve(input.key);
    if (!key) {
        output.result = smcResultKeyNotFound;
        return 0;
    }
    switch (static_cast<SMCCommand>(input.data8)) {
        case SMCCommand::readKeyInfo:
            // These sizes must agree with what writeValue accepts, 4 bytes for a target and 1 for
            // a mode, because callers shape their values by them. The trailing space belongs to
            // the four-character type code.
            output.keyInfo.dataSize = key->kind == KeyKind::target ? 4 : 1;
            output.keyInfo.dataType = fourCharacterCode(key->kind == KeyKind::target ? "flt " : "ui8 ");
            return 0;
        case SMCCommand::readValue: return readValue(*key, output);
        case SMCCommand::writeValue: return writeValue(*key, input, output);
    }
    // A command byte other than the three above ends here, though only for a key that exists; an
    // unknown key was answered earlier.
    output.result = smcResultRefused;
    return 0;
}

SMCOpener appleSMCDriverOpener(std::filesystem::path deviceDirectory) {
    // The checks run each time the opener is called, not when it is created. The path is copied
    // into each transport, so one opener can be used again.
    return [deviceDirectory = std::move(deviceDirectory)]() -> std::unique_ptr<SMCTransport> {
        struct stat status {};
        if (stat(deviceDirectory.c_str(), &status) != 0) {
            throw AppleSMCError(AppleSMCFailure::smcServiceUnavailable, errno);
        }
        if (!S_ISDIR(status.st_mode)) throw AppleSMCError(AppleSMCFailure::smcServiceUnavailable, ENOTDIR);
        // A missing directory or one that is no directory counts as an unavailable service; one
        // that exists but denies access counts as an unavailable connection. Search permission is
        // needed to reach the files inside.
        if (access(deviceDirectory.c_str(), R_OK | X_OK) != 0) {
            throw AppleSMCError(AppleSMCFailure::smcConnectionUnavailable, errno);
        }
        return std::make_unique<AppleSMCDriverTransport>(deviceDirectory);
    };
}

}  // namespace pelorix::smc
