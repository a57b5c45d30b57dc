#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelorix::platform {

// What a fatal signal leaves behind, read back from the spool at a later start.
struct CapturedCrash {
    int signalNumber = 0;
    std::string signalName;                     // "SIGSEGV"; empty for a signal without a known name
    std::string operatingSystemName;            // "Linux"
    std::string operatingSystemVersion;         // the kernel release
    std::string architecture;                   // "x86_64", "aarch64", ...
    std::string exceptionType;                  // the uncaught C++ exception's type, "std::runtime_error"
    std::vector<std::uint64_t> frameAddresses;  // the crashed thread, innermost first
    struct Image {
        std::uint64_t address = 0;
        std::uint64_t size = 0;
        std::string buildID;  // lower-case hexadecimal; empty when the image carries none
    };
    std::vector<Image> images;
};

// Parses one spool file's text; none when it is not a crash record (damaged files are hostile
// input like any other: a malformed line drops the whole record).
std::optional<CapturedCrash> parseCapturedCrash(std::string_view text);

// Fatal-signal handlers (SEGV, BUS, ILL, FPE, ABRT, TRAP) that write a minimal record of the
// crash into a spool folder and then let the signal end the process as it would have, and a
// terminate handler that adds the type of an uncaught C++ exception to the record of the abort
// that follows. What can be known early (the system names, the file name prefix) is prepared at
// install time and the handler's buffers are reserved then; at the crash the handler reads the
// loaded images with their ELF build identifiers from the dynamic linker's list, so a library
// loaded after install is listed too. The handler only formats numbers and makes system calls
// (open, write, rename, close, reading its own memory). Each thread the program starts needs an
// alternate signal stack (AlternateSignalStack) for a stack overflow there to be recorded; install
// gives the calling thread one. One capture per process; main thread only.
class CrashCapture {
public:
    // Creates the folder (mode 0700) when missing. False when it cannot be used; nothing is
    // installed then.
    static bool install(const std::filesystem::path& spoolDirectory);
    // Puts back the handlers that were there before install.
    static void uninstall();
    static bool isInstalled();

    // The complete records in the folder (files named "*.crash"), oldest first. Half-written
    // records of a crash inside the handler are left for removeLeftovers.
    static std::vector<std::filesystem::path> spooledRecords(const std::filesystem::path& spoolDirectory);
    static void removeLeftovers(const std::filesystem::path& spoolDirectory);
    // Removes the complete records but the newest `keeping` (all of them for 0).
    static void removeRecords(const std::filesystem::path& spoolDirectory, std::size_t keeping);
};

}  // namespace pelorix::platform
