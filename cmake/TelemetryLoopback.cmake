# A build configured for telemetry that sends only to this machine: the analytics origin is a
# loopback address (a test server listens there, or nothing does) and the crash address names a
# host under .localhost. Use it to try the privacy choices end to end; never for a release.
#
#   cmake -B build-telemetry -C cmake/TelemetryLoopback.cmake ...
#
# The project token below is a placeholder for this loopback setup. A real build passes its
# token and crash address on the command line (or from its CI's secrets), never from a file in
# the repository.

set(PELORIX_ANALYTICS_EU_ORIGIN "http://127.0.0.1:47913" CACHE STRING "")
set(PELORIX_ANALYTICS_US_ORIGIN "http://127.0.0.1:47913" CACHE STRING "")
set(PELORIX_CRASH_INGEST_SUFFIX_EU ".ingest.localhost" CACHE STRING "")
set(PELORIX_CRASH_INGEST_SUFFIX_DEFAULT ".ingest-default.localhost" CACHE STRING "")
set(PELORIX_CRASH_INGEST_SUFFIX_US ".ingest-us.localhost" CACHE STRING "")

set(PelorixProductTelemetryAvailability "available" CACHE STRING "")
set(PelorixUsageAnalyticsAvailability "available" CACHE STRING "")
set(PelorixCrashReportingAvailability "available" CACHE STRING "")
set(PelorixTelemetryRegion "eu" CACHE STRING "")
set(PelorixMixpanelAPIOrigin "http://127.0.0.1:47913" CACHE STRING "")
set(PelorixMixpanelProjectToken "loopback-placeholder-token" CACHE STRING "")
set(PelorixDistributionChannel "beta" CACHE STRING "")
set(PelorixMixpanelProjectEnvironment "beta" CACHE STRING "")
set(PelorixCrashReportingEnvironment "beta" CACHE STRING "")
set(PelorixCrashReportingDSN "https://loopbackkey@crash.ingest.localhost/1" CACHE STRING "")
set(CFBundleVersion "000000000001" CACHE STRING "")
