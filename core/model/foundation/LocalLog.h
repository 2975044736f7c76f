#pragma once
// The logging category of messages that must not leave this machine: what a user typed or
// imported (the values bound to a failed SQL statement, for example). They are shown on the
// console and in local logs like any other message; the remote log leaves them out.
//
//   qCWarning(localOnlyLog) << ...;

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(localOnlyLog)

// Whether a message of this category stays on this machine.
bool isLocalOnlyCategory(char const* category);
