#include "platform/AlternateSignalStack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace pelorix::platform {

namespace {

// Room for the crash handler: its record buffer and the unwinder that walks the crashed stack.
constexpr std::size_t minimumStackBytes = 64 * 1024;

std::size_t pageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

AlternateSignalStack::AlternateSignalStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    const std::size_t page = pageSize();
    const long systemMinimum = ::sysconf(_SC_SIGSTKSZ);
    const std::size_t wanted =
        std::max(minimumStackBytes, systemMinimum > 0 ? static_cast<std::size_t>(systemMinimum) : 0);
    const std::size_t stackBytes = (wanted + page - 1) / page * page;
    void* mapping =
        ::mmap(nullptr, stackBytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    // The lowest page is the guard: stacks grow down.
    if (::mprotect(mapping, page, PROT_NONE) != 0) {
        ::munmap(mapping, stackBytes + page);
        return;
    }
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = stackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, stackBytes + page);
        return;
    }
    mapping_ = mapping;
    mappingSize_ = stackBytes + page;
}

AlternateSignalStack::~AlternateSignalStack() {
    if (!mapping_) return;
    // Switched off before it is unmapped, so no later signal of this thread lands in freed memory.
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    ::sigaltstack(&none, nullptr);
    ::munmap(mapping_, mappingSize_);
}

}  // namespace pelorix::platform
