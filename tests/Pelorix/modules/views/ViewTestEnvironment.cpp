#include "tests/platform/views/QtTestApplication.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

}  // namespace
