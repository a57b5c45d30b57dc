#include "platform/CrashCapture.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <system_error>

namespace pelorix::platform {

namespace {

using ProgramHeader = ElfW(Phdr);

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t maximumFrames = 64;
constexpr std::string_view recordHeader = "pelorix-crash 1\n";

// A signal handler can reach nothing but process-wide storage, so the capture's state lives
// here: set up by install() before any handler can run, and the working buffers the handler
// fills reserved in advance, since it cannot allocate.
struct HandlerState {
    std::array<char, 4096> pathPrefix{};  // "<folder>/crash-"
    std::size_t pathPrefixLength = 0;
    std::array<char, 256> systemLines{};  // "os ...\narch ...\n"
    std::size_t systemLinesLength = 0;
    // The main program's headers, from the kernel's auxiliary vector: its link-map entry may not
    // tell where they are (a program not built position-independent is loaded at 0 bias).
    const ProgramHeader* programHeaders = nullptr;
    std::size_t programHeaderCount = 0;
    // Filled by the handler: the images are listed when the crash happens, so a library loaded
    // after install is there too.
    std::array<char, 64 * 1024> imageLines{};
    std::array<ProgramHeader, 64> imageHeaders{};
    std::array<char, 2048> imageNotes{};
    // The type of the uncaught C++ exception that ends the process, written by the terminate
    // handler just before it aborts; mangled (the record's reader demangles it).
    std::array<char, 256> exceptionType{};
    std::atomic<std::size_t> exceptionTypeLength{0};
    std::terminate_handler previousTerminate = nullptr;
    std::array<struct sigaction, fatalSignals.size()> previous{};
    std::atomic<int> crashing{0};
    std::atomic<unsigned> sequence{0};
    bool installed = false;
};

HandlerState& state() {
    static HandlerState instance;
    return instance;
}

std::array<char, 64 * 1024>& alternateStack() {
    static std::array<char, 64 * 1024> stack{};
    return stack;
}

bool isMangledNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return "";
    }
}

// Async-signal-safe appending into a fixed buffer; what does not fit is cut off.
struct Line {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    void text(std::string_view part) {
        const auto room = std::min(part.size(), capacity - length);
        std::memcpy(data + length, part.data(), room);
        length += room;
    }
    void number(std::uint64_t value, int base) {
        char digits[24];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, base);
        if (error == std::errc{}) text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    void hex(std::uint64_t value) {
        text("0x");
        number(value, 16);
    }
};

void writeAll(int file, const char* data, std::size_t length) {
    while (length > 0) {
        const auto written = ::write(file, data, length);
        if (written <= 0) return;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

std::uint64_t faultingAddress(void* context) {
    const auto* machine = static_cast<const ucontext_t*>(context);
    if (!machine) return 0;
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uint64_t>(machine->uc_mcontext.pc);
#else
    (void)machine;
    return 0;
#endif
}

// Copies `length` bytes of this process's memory at `address`; false when any of it is not
// mapped. Through the kernel, so an address the dynamic linker's list gets wrong (an image being
// unmapped by another thread) gives an error instead of a second fault inside the handler.
bool copyMemory(void* into, std::uintptr_t address, std::size_t length) {
    iovec local{into, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    const auto copied = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (copied == static_cast<ssize_t>(length)) return true;
    if (copied >= 0 || errno == EFAULT) return false;
    // A sandbox that refuses the call: the list names mapped images, so read them directly.
    std::memcpy(into, reinterpret_cast<const void*>(address), length);
    return true;
}

// The GNU build identifier among an image's notes; empty when it has none.
std::string_view buildIdentifier(const char* notes, std::size_t length) {
    std::size_t offset = 0;
    while (offset + sizeof(ElfW(Nhdr)) <= length) {
        ElfW(Nhdr) noteHeader;
        std::memcpy(&noteHeader, notes + offset, sizeof noteHeader);
        const std::size_t nameStart = offset + sizeof noteHeader;
        const std::size_t descriptionStart = nameStart + ((std::size_t{noteHeader.n_namesz} + 3) & ~std::size_t{3});
        const std::size_t next = descriptionStart + ((std::size_t{noteHeader.n_descsz} + 3) & ~std::size_t{3});
        if (next > length) break;
        if (noteHeader.n_type == NT_GNU_BUILD_ID && noteHeader.n_namesz == 4 &&
            std::memcmp(notes + nameStart, "GNU", 4) == 0) {
            return std::string_view(notes + descriptionStart, noteHeader.n_descsz);
        }
        offset = next;
    }
    return {};
}

// One "image <address> <size> <build id or ->" line for the image loaded with `bias` whose
// program headers are `headers`.
void appendImage(Line& lines, std::uintptr_t bias, const ProgramHeader* headers, std::size_t count) {
    auto& s = state();
    std::uint64_t lowest = UINT64_MAX;
    std::uint64_t highest = 0;
    std::string_view buildID;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& header = headers[i];
        if (header.p_type == PT_LOAD) {
            lowest = std::min<std::uint64_t>(lowest, header.p_vaddr);
            highest = std::max<std::uint64_t>(highest, header.p_vaddr + header.p_memsz);
        } else if (header.p_type == PT_NOTE && buildID.empty()) {
            const std::size_t length = std::min<std::size_t>(header.p_memsz, s.imageNotes.size());
            if (copyMemory(s.imageNotes.data(), bias + header.p_vaddr, length)) {
                buildID = buildIdentifier(s.imageNotes.data(), length);
            }
        }
    }
    if (lowest == UINT64_MAX || highest <= lowest) return;
    lines.text("image ");
    lines.hex(bias + lowest);
    lines.text(" ");
    lines.hex(highest - lowest);
    lines.text(" ");
    if (buildID.empty()) lines.text("-");
    constexpr char hexDigits[] = "0123456789abcdef";
    for (const char byte : buildID) {
        const auto value = static_cast<unsigned char>(byte);
        const char pair[2] = {hexDigits[value >> 4], hexDigits[value & 0xF]};
        lines.text(std::string_view(pair, 2));
    }
    lines.text("\n");
}

// The images the dynamic linker has loaded now, read from its own list (the one debuggers read)
// without taking its lock: the crash may have happened while another thread held it. A shared
// object's ELF header sits at its load bias; the main program's headers come from install.
void listLoadedImages(Line& lines) {
    auto& s = state();
    const link_map* entry = _r_debug.r_map;
    for (std::size_t index = 0; entry && index < 4096; ++index) {
        link_map map;
        if (!copyMemory(&map, reinterpret_cast<std::uintptr_t>(entry), sizeof map)) return;
        if (index == 0 && s.programHeaders) {
            appendImage(lines, map.l_addr, s.programHeaders, s.programHeaderCount);
        } else if (map.l_addr != 0) {
            ElfW(Ehdr) file;
            if (copyMemory(&file, map.l_addr, sizeof file) && std::memcmp(file.e_ident, ELFMAG, SELFMAG) == 0 &&
                file.e_phentsize == sizeof(ProgramHeader) && file.e_phnum <= s.imageHeaders.size() &&
                copyMemory(s.imageHeaders.data(), map.l_addr + file.e_phoff, file.e_phnum * sizeof(ProgramHeader))) {
                appendImage(lines, map.l_addr, s.imageHeaders.data(), file.e_phnum);
            }
        }
        entry = map.l_next;
    }
}

void writeRecord(int signal, void* context) {
    auto& s = state();
    char path[4200];
    Line name{path, sizeof path - 1};
    name.text(std::string_view(s.pathPrefix.data(), s.pathPrefixLength));
    name.number(static_cast<std::uint64_t>(::getpid()), 10);
    name.text("-");
    name.number(s.sequence.fetch_add(1), 10);
    const std::size_t stemLength = name.length;
    name.text(".tmp");
    path[name.length] = '\0';

    const int file = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) return;
    char buffer[8192];
    Line record{buffer, sizeof buffer};
    record.text(recordHeader);
    record.text("signal ");
    record.number(static_cast<std::uint64_t>(signal), 10);
    record.text(" ");
    record.text(signalName(signal));
    record.text("\n");
    record.text(std::string_view(s.systemLines.data(), s.systemLinesLength));
    if (const auto length = s.exceptionTypeLength.load()) {
        record.text("exception ");
        record.text(std::string_view(s.exceptionType.data(), length));
        record.text("\n");
    }
    // The instruction that faulted first, then the return addresses of the stack.
    if (const auto pc = faultingAddress(context)) {
        record.text("frame ");
        record.hex(pc);
        record.text("\n");
    }
    void* frames[maximumFrames];
    const int count = ::backtrace(frames, static_cast<int>(maximumFrames));
    for (int i = 0; i < count; ++i) {
        record.text("frame ");
        record.hex(reinterpret_cast<std::uintptr_t>(frames[i]));
        record.text("\n");
    }
    writeAll(file, buffer, record.length);
    Line images{s.imageLines.data(), s.imageLines.size()};
    listLoadedImages(images);
    writeAll(file, images.data, images.length);
    writeAll(file, "end\n", 4);
    ::close(file);

    char finalPath[4200];
    std::memcpy(finalPath, path, stemLength);
    std::memcpy(finalPath + stemLength, ".crash", 7);
    ::rename(path, finalPath);
}

void handleFatalSignal(int signal, siginfo_t*, void* context) {
    auto& s = state();
    // Only the first crashing thread writes; any other goes straight on to the end.
    if (s.crashing.exchange(1) == 0) writeRecord(signal, context);
    // Hand the signal to whoever had it before (the default action ends the process with it).
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i] == signal) ::sigaction(signal, &s.previous[i], nullptr);
    }
    ::raise(signal);
}

// Keeps the type of the exception nobody caught, then lets the previous handler end the process
// (by abort, whose signal writes the record). Only the type's name is kept: it says what went
// wrong without any of the exception's text, which may hold user data.
[[noreturn]] void recordUncaughtException() {
    auto& s = state();
    const std::type_info* type = abi::__cxa_current_exception_type();
    const char* name = type ? type->name() : nullptr;
    // Types local to a file are marked with a leading '*'.
    if (name && *name == '*') ++name;
    std::size_t length = 0;
    while (name && name[length] != '\0' && length < s.exceptionType.size() && isMangledNameCharacter(name[length])) {
        s.exceptionType[length] = name[length];
        ++length;
    }
    if (name && name[length] == '\0') s.exceptionTypeLength = length;
    if (s.previousTerminate) s.previousTerminate();
    std::abort();
}

}  // namespace

bool CrashCapture::install(const std::filesystem::path& spoolDirectory) {
    auto& s = state();
    if (s.installed) return true;
    std::error_code error;
    std::filesystem::create_directories(spoolDirectory, error);
    if (error || !std::filesystem::is_directory(spoolDirectory, error)) return false;
    std::filesystem::permissions(spoolDirectory, std::filesystem::perms::owner_all, error);

    const std::string prefix = (spoolDirectory / "crash-").string();
    if (prefix.size() >= s.pathPrefix.size()) return false;
    std::memcpy(s.pathPrefix.data(), prefix.data(), prefix.size());
    s.pathPrefixLength = prefix.size();

    utsname system{};
    ::uname(&system);
    Line lines{s.systemLines.data(), s.systemLines.size()};
    lines.text("os Linux ");
    lines.text(system.release);
    lines.text("\narch ");
    lines.text(system.machine);
    lines.text("\n");
    s.systemLinesLength = lines.length;

    s.programHeaders = reinterpret_cast<const ProgramHeader*>(::getauxval(AT_PHDR));
    s.programHeaderCount = ::getauxval(AT_PHNUM);

    // The first backtrace loads the unwinder; later ones, inside the handler, allocate nothing.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // A stack overflow leaves no stack for the handler: it runs on a stack of its own.
    stack_t alternate{};
    alternate.ss_sp = alternateStack().data();
    alternate.ss_size = alternateStack().size();
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) ::sigaction(fatalSignals[i], &action, &s.previous[i]);
    s.previousTerminate = std::set_terminate(&recordUncaughtException);
    s.installed = true;
    return true;
}

void CrashCapture::uninstall() {
    auto& s = state();
    if (!s.installed) return;
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) ::sigaction(fatalSignals[i], &s.previous[i], nullptr);
    std::set_terminate(s.previousTerminate);
    s.installed = false;
}

bool CrashCapture::isInstalled() {
    return state().installed;
}

std::vector<std::filesystem::path> CrashCapture::spooledRecords(const std::filesystem::path& spoolDirectory) {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(spoolDirectory, error)) {
        if (entry.path().extension() != ".crash" || !entry.is_regular_file(error)) continue;
        found.emplace_back(entry.last_write_time(error), entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> records;
    for (auto& [time, path] : found) records.push_back(std::move(path));
    return records;
}

void CrashCapture::removeRecords(const std::filesystem::path& spoolDirectory, std::size_t keeping) {
    auto records = spooledRecords(spoolDirectory);
    if (records.size() <= keeping) return;
    std::error_code error;
    records.resize(records.size() - keeping);  // oldest first
    for (const auto& record : records) std::filesystem::remove(record, error);
}

void CrashCapture::removeLeftovers(const std::filesystem::path& spoolDirectory) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(spoolDirectory, error)) {
        if (entry.path().extension() == ".tmp") std::filesystem::remove(entry.path(), error);
    }
}

namespace {

std::optional<std::uint64_t> parseHex(std::string_view text) {
    if (!text.starts_with("0x") || text.size() < 3 || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The readable name of a mangled type ("St13runtime_error" is "std::runtime_error"); the
// mangled name itself when it does not demangle.
std::string demangled(const std::string& mangled) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? std::string(readable) : mangled;
    std::free(readable);
    return name;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto space = line.find(' ', start);
        parts.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return parts;
}

}  // namespace

std::optional<CapturedCrash> parseCapturedCrash(std::string_view text) {
    if (!text.starts_with(recordHeader)) return std::nullopt;
    CapturedCrash crash;
    bool ended = false;
    bool hasSignal = false;
    std::size_t start = recordHeader.size();
    while (start < text.size() && !ended) {
        const auto newline = text.find('\n', start);
        if (newline == std::string_view::npos) return std::nullopt;  // cut off mid-line
        const auto line = text.substr(start, newline - start);
        start = newline + 1;
        const auto parts = fields(line);
        const auto& kind = parts.front();
        if (kind == "end" && parts.size() == 1) {
            ended = true;
        } else if (kind == "signal" && (parts.size() == 2 || parts.size() == 3)) {
            int number = 0;
            const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), number);
            if (error != std::errc{} || end != parts[1].data() + parts[1].size()) return std::nullopt;
            crash.signalNumber = number;
            crash.signalName = parts.size() == 3 ? std::string(parts[2]) : std::string();
            hasSignal = true;
        } else if (kind == "os" && parts.size() == 3) {
            crash.operatingSystemName = parts[1];
            crash.operatingSystemVersion = parts[2];
        } else if (kind == "arch" && parts.size() == 2) {
            crash.architecture = parts[1];
        } else if (kind == "exception" && parts.size() == 2) {
            const auto& mangled = parts[1];
            if (mangled.empty() || mangled.size() > 255 ||
                !std::all_of(mangled.begin(), mangled.end(), isMangledNameCharacter)) {
                return std::nullopt;
            }
            crash.exceptionType = demangled(std::string(mangled));
        } else if (kind == "frame" && parts.size() == 2) {
            const auto address = parseHex(parts[1]);
            if (!address) return std::nullopt;
            crash.frameAddresses.push_back(*address);
        } else if (kind == "image" && parts.size() == 4) {
            const auto address = parseHex(parts[1]);
            const auto size = parseHex(parts[2]);
            if (!address || !size) return std::nullopt;
            const bool hasBuildID = parts[3] != "-";
            if (hasBuildID && (parts[3].size() % 2 != 0 || parts[3].size() > 128 ||
                               !std::all_of(parts[3].begin(), parts[3].end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))) {
                return std::nullopt;
            }
            crash.images.push_back({*address, *size, parts[3] == "-" ? std::string() : std::string(parts[3])});
        } else {
            return std::nullopt;
        }
    }
    if (!ended || !hasSignal) return std::nullopt;
    return crash;
}

}  // namespace pelorix::platform
