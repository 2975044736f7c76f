/*
 * Defines the identity strings; the extern declarations included here give these const objects
 * external linkage, which const objects at namespace scope otherwise lack.
 */
#include "model/platform/ProgramIdentity.h"

QString const ORGANIZATION_NAME = QStringLiteral("Pellwick");
QString const PROGRAM_NAME = QStringLiteral("Pellwick");
QString const ORGANIZATION_DOMAIN = QStringLiteral("pellwick.com");
QString const SUPPORT_EMAIL = QStringLiteral("support@pellwick.com");
QString const PRIVACY_POLICY_URL = QStringLiteral("https://www.pellwick.com/privacy");
QString const EDITION_NAME = QStringLiteral("TORVIX");
