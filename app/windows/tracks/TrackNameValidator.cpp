/*
 * Compares names by a normalized, trimmed key, so that two spellings of one name clash.
 */
#include "windows/tracks/TrackNameValidator.h"

#include "windows/tracks/TrackManagementWindow.h"

#include "model/foundation/TextUtilities.h"

TrackNameValidator::TrackNameValidator(TrackManagementWindow* window)
    : QValidator(window)
    , window(window)
{
}

QValidator::State TrackNameValidator::validate(QString& input, int&) const
{
    // A name of blanks would show as an empty row and could never be told apart.
    QString const key = normalize(input).trimmed();
    // Intermediate rather than Invalid, because a line edit drops a keystroke that yields Invalid
    // and the user could not clear the field to retype.
    if (key.isEmpty())
        return Intermediate;
    UiTrackLayout const current = window->getCurrentLayout();
    for (UiTrackLayout const& copy : window->getWorkingCopies()) {
        if (copy == current)
            continue;
        if (normalize(copy.name).trimmed() == key)
            return Intermediate;
    }
    return Acceptable;
}

void TrackNameValidator::fixup(QString& input) const
{
    // A line edit calls this when editing ends on unacceptable input.
    input = window->getCurrentLayout().name;
}
