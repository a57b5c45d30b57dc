/*
 * Registers one Qt application environment with googletest before main() runs.
 */
#include "tests/support/QtTestApplication.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

}  // namespace
