#include "platform/readers/KeptKernelFile.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/readers/KernelFiles.h"

namespace pelorix::platform {
namespace {

std::size_t linesContaining(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (auto line : splitLines(text)) count += line.find(word) != std::string_view::npos ? 1 : 0;
    return count;
}

// The mount table is the multi-record file that grows past a page on a desktop with snaps,
// flatpaks or containers. A thread of its own gets a private mount namespace (gone when the
// thread ends, mounts and all) and stacks tmpfs mounts on one folder; /proc/thread-self shows
// that thread's table, /proc/self the untouched one of the process.
TEST(KeptKernelFileTest, ReadsAMountTableOfManyPagesToItsEndAsItGrowsAndShrinks) {
    char folder[] = "/tmp/pelorix-kept-read-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr) << std::strerror(errno);
    std::vector<std::string> failures;
    std::thread([&] {
        auto fail = [&](const std::string& what) { failures.push_back(what + ": " + std::strerror(errno)); };
        if (::unshare(CLONE_NEWNS) != 0) return fail("unshare(CLONE_NEWNS) (needs root)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("making / private");

        KeptKernelFile kept("/proc/thread-self/mountinfo");
        int mounted = 0;
        auto mountUpTo = [&](int count, const std::string& name) {
            for (; mounted < count; ++mounted) {
                const auto source = name + std::to_string(mounted);
                if (::mount(source.c_str(), folder, "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") != 0) {
                    return fail("mounting " + source);
                }
            }
        };
        auto unmountDownTo = [&](int count) {
            for (; mounted > count; --mounted) {
                if (::umount2(folder, 0) != 0) return fail("unmounting");
            }
        };
        struct Step {
            int mounts;
            bool lateOnTop;  // the last mount is the one a late USB stick would be
        };
        // About 100 bytes a line: 130 mounts take over three pages; 4 fit in one.
        for (const auto& step : {Step{130, false}, Step{131, true}, Step{4, false}, Step{60, true}}) {
            if (step.mounts < mounted) unmountDownTo(step.mounts);
            mountUpTo(step.lateOnTop ? step.mounts - 1 : step.mounts, "pelorix-early-");
            mountUpTo(step.mounts, "pelorix-late-");
            if (!failures.empty()) return;
            const auto plain = readKernelFile("/proc/thread-self/mountinfo");
            const auto read = kept.read();
            SCOPED_TRACE(::testing::Message() << step.mounts << " mounts");
            EXPECT_EQ(read.error, 0);
            EXPECT_EQ(plain.error, 0);
            EXPECT_EQ(read.text.size(), plain.text.size());
            EXPECT_TRUE(read.text == plain.text) << "the kept read differs from a plain read of the same table";
            EXPECT_EQ(linesContaining(read.text, folder), static_cast<std::size_t>(step.mounts));
            EXPECT_EQ(linesContaining(read.text, "pelorix-late-"), step.lateOnTop ? 1u : 0u);
        }
    }).join();
    ::rmdir(folder);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(linesContaining(readKernelFile("/proc/self/mountinfo").text, folder), 0u);
}

// A file made whole for each read ends at the first read that leaves room; the buffer grows
// until one does, and a later, shorter text is not padded with what the longer one left.
TEST(KeptKernelFileTest, ReadsAWholeFileToItsEndAcrossTheBufferGrowingAndTheTextShrinking) {
    char path[] = "/tmp/pelorix-kept-whole-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
    auto write = [&](const std::string& text) {
        FILE* file = std::fopen(path, "w");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    };
    std::string longText;
    for (int line = 0; line < 250; ++line) longText += "cpu" + std::to_string(line) + " 1 2 3 4 5 6 7\n";
    ASSERT_GT(longText.size(), 4096u);
    KeptKernelFile kept(path, KernelFileLayout::whole);
    for (const auto& text : {std::string("intr 0\n"), longText, std::string("ctxt 1\n"), std::string()}) {
        write(text);
        const auto read = kept.read();
        EXPECT_EQ(read.error, 0);
        EXPECT_TRUE(read.text == text) << read.text.size() << " bytes read of " << text.size();
    }
    ::unlink(path);

    KeptKernelFile version("/proc/version", KernelFileLayout::whole);
    EXPECT_EQ(version.read().text, readKernelFile("/proc/version").text);
}

}  // namespace
}  // namespace pelorix::platform
