// The descriptor links and names under /proc that the bandwidth tool reads to find which process
// holds which socket.
#include "tests/fuzz/FuzzSupport.h"
#include "tools/nettop/TCPSocketOwners.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    // A process's comm, then the targets of its three descriptor links.
    const auto parts = fuzz::partsOf(fuzz::textOf(data, size), 4);
    const auto proc = fuzz::ScratchFolder::freshSubfolder("proc");
    fuzz::writeFile(proc / "42/comm", parts[0]);
    std::filesystem::create_directories(proc / "42/fd");
    std::size_t links = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // A link target cannot hold a NUL byte or be empty.
        if (parts[i].empty() || parts[i].size() > 4000) continue;
        std::error_code error;
        std::filesystem::create_symlink(std::string(parts[i]), proc / "42/fd" / std::to_string(i), error);
        if (!error) ++links;
    }
    const auto owners = nettop::findSocketOwners(proc.string());
    fuzz::require(owners.size() <= links, "every owner comes from a descriptor link");
    for (const auto& [inode, owner] : owners) fuzz::require(owner.processIdentifier == 42, "a socket belongs to the process holding it");
    return 0;
}
