# The bundle property list as build-time configuration: every key is a cache variable of the
# same name, compiled into a table that platform/BundleInfo answers lookups from. An empty
# value means "not configured": the key is then absent from the table.
#
#   cmake -B build -DCFBundleVersion=202506010001 -DPelorixTelemetryRegion=eu ...

set(PELORIX_BUNDLE_KEYS)

function(pelorix_bundle_key key default doc)
  set(${key} "${default}" CACHE STRING "${doc}")
  set(PELORIX_BUNDLE_KEYS ${PELORIX_BUNDLE_KEYS} ${key} PARENT_SCOPE)
endfunction()

pelorix_bundle_key(CFBundleDisplayName "Pelorix" "Name shown to the user")
pelorix_bundle_key(CFBundleName "Pelorix" "Short name of the application")
pelorix_bundle_key(CFBundleIdentifier "me.velkarin.Quarvel" "Application identifier (defaults suite, log subsystem)")
pelorix_bundle_key(CFBundleShortVersionString "${PROJECT_VERSION}" "Marketing version: three dot-separated numbers")
pelorix_bundle_key(CFBundleVersion "1" "Build number (telemetry requires exactly 12 digits)")
pelorix_bundle_key(NSHumanReadableCopyright "Copyright © the Pelorix authors" "Copyright line of the About page")

# Telemetry and crash reporting: a build sends nothing unless every one of these is set and valid.
pelorix_bundle_key(PelorixProductTelemetryAvailability "" "\"available\" to enable product telemetry")
pelorix_bundle_key(PelorixTelemetryRegion "" "\"eu\" or \"us\"")
pelorix_bundle_key(PelorixUsageAnalyticsAvailability "" "\"available\" to enable usage analytics")
pelorix_bundle_key(PelorixCrashReportingAvailability "" "\"available\" to enable crash reporting")
pelorix_bundle_key(PelorixMixpanelAPIOrigin "" "Analytics ingestion origin of the region")
pelorix_bundle_key(PelorixMixpanelProjectToken "" "Analytics project token")
pelorix_bundle_key(PelorixMixpanelProjectEnvironment "" "Same text as the distribution channel")
pelorix_bundle_key(PelorixDistributionChannel "" "\"beta\" or \"release\"")
pelorix_bundle_key(PelorixCrashReportingDSN "" "Crash service client key address")
pelorix_bundle_key(PelorixCrashReportingEnvironment "" "Same text as the distribution channel")

# Software updates: the feed the updater reads; empty means updates are unavailable.
pelorix_bundle_key(PelorixSoftwareUpdateFeedURL "" "Software-update feed address")

# Values reach C++ only as \xNN escapes, so no value (quotes, backslashes, newlines) can end
# the string literal or change the generated source.
set(PELORIX_BUNDLE_ENTRIES "")
foreach(key IN LISTS PELORIX_BUNDLE_KEYS)
  set(value "${${key}}")
  if(value STREQUAL "")
    continue()
  endif()
  string(HEX "${value}" hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(APPEND PELORIX_BUNDLE_ENTRIES "    {\"${key}\", \"${escaped}\"},\n")
endforeach()

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/PelorixBundleTable.h
  CONTENT [=[
// Generated from the bundle cache variables by cmake/BundleConfig.cmake; do not edit.
#pragma once

namespace pelorix::platform::generated {

struct BundleEntry {
    const char* key;
    const char* value;
};

inline constexpr BundleEntry bundleEntries[] = {
@PELORIX_BUNDLE_ENTRIES@    {nullptr, nullptr},
};

}  // namespace pelorix::platform::generated
]=]
  @ONLY)
