// The cloud addresses the program was built with: see the cache variables of
// core/cloud/CMakeLists.txt. Empty ones leave the client without a service.

#include "cloud/client/QuorvaneAuth.h"

namespace Quorvane {

Auth::Configuration Auth::defaultConfiguration()
{
    Configuration configuration;
    configuration.development2Root = QStringLiteral(PELLWICK_CLOUD_DEVELOPMENT2_ROOT);
    configuration.stagingRoot = QStringLiteral(PELLWICK_CLOUD_STAGING_ROOT);
    configuration.productionRoot = QStringLiteral(PELLWICK_CLOUD_PRODUCTION_ROOT);
    QString const provider = QStringLiteral(PELLWICK_CLOUD_IDENTITY_PROVIDER);
    if (!provider.isEmpty()) {
        configuration.login.authUrl = QUrl(provider + QStringLiteral("/authorize"));
        configuration.login.tokenUrl = QUrl(provider + QStringLiteral("/oauth/token"));
    }
    configuration.login.clientId = QStringLiteral(PELLWICK_CLOUD_CLIENT_ID);
    return configuration;
}

} // namespace Quorvane
