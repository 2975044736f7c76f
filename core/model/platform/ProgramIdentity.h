#pragma once
// The program's identity strings. The application object names the program, its organisation and
// its settings from them; they never change while the program runs. The application version and
// the edition number belong to the application core.

#include <QString>

extern QString const ORGANIZATION_NAME;
extern QString const PROGRAM_NAME;
extern QString const ORGANIZATION_DOMAIN;
extern QString const SUPPORT_EMAIL;
extern QString const EDITION_NAME;
