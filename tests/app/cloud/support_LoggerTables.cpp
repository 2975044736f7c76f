// The store's schema upgrades read the logger families' channel tables, which the program installs
// at start-up: every store test program installs them the same way before any test runs.
#include "import/channels/LoggerChannelTableSetup.h"

namespace {

[[maybe_unused]] bool const s_tablesInstalled = (installLoggerChannelTables(), true);

} // namespace
