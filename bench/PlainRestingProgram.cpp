// The yardstick of measure-program.sh at rest: a plain program that wakes on every whole second
// and makes the calls the samplers make, through descriptors kept open as the readers keep
// theirs, without parsing anything or drawing: every second the processor, disk, graphics and
// energy files, statvfs of the volumes and one counters dump over a kept netlink socket; every
// two seconds the memory files; every three the sensors' files; every thirty the power supplies'.
// What the resting program costs beyond it is its own; what it costs is the machine's price of
// waking and asking the kernel. Runs until it is killed.

#include <sys/statvfs.h>
#include <time.h>

#include <cerrno>
#include <string>
#include <vector>

#include "bench/TickReads.h"
#include "platform/readers/LinuxDiskSnapshotReader.h"

int main() {
    using namespace pelorix::bench;
    auto everySecond = processorAndDiskFiles();
    addGraphicsAndEnergyFiles("/sys", everySecond);
    std::vector<std::string> sensors;
    addSensorFiles("/sys", sensors);
    std::vector<std::string> supplies;
    addPowerSupplyFiles("/sys", supplies);
    KeptReads perSecond(everySecond);
    KeptReads memory(memoryFiles());
    KeptReads sensorReads(sensors);
    KeptReads supplyReads(supplies);
    std::vector<std::string> volumes;
    for (const auto& volume : pelorix::platform::LinuxDiskSnapshotReader().read().volumes) {
        volumes.push_back(volume.mountPath);
    }

    // The samplers' ticks are whole seconds of the continuous clock.
    timespec next{};
    clock_gettime(CLOCK_BOOTTIME, &next);
    for (long tick = 0;; ++tick) {
        next.tv_sec += 1;
        next.tv_nsec = 0;
        while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        perSecond.readFiles();
        for (const auto& volume : volumes) {
            struct statvfs info {};
            ::statvfs(volume.c_str(), &info);
        }
        perSecond.dumpCounters();
        if (tick % 2 == 0) memory.readFiles();
        if (tick % 3 == 0) sensorReads.readFiles();
        if (tick % 30 == 0) supplyReads.readFiles();
    }
}
