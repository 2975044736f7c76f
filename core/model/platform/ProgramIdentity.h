#pragma once
// The program's identity strings. The application object names the program, its organisation and
// its settings from them; they never change while the program runs. The edition number is here
// rather than in the application because the cloud store's file names carry it too.

#include <QString>

extern QString const ORGANIZATION_NAME;
extern QString const PROGRAM_NAME;
extern QString const ORGANIZATION_DOMAIN;
extern QString const SUPPORT_EMAIL;
// The maker's privacy policy, linked from the consent texts of the agreement and the settings.
extern QString const PRIVACY_POLICY_URL;
extern QString const EDITION_NAME;

// The program's version ("125") and its edition number: settings live in the group "EDITION_5",
// store files start with "E5-".
int constexpr APPLICATION_VERSION = 125;
int constexpr EDITION_NUMBER = 5;
