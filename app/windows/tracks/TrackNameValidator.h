#pragma once
// TrackNameValidator: guards the track management window's name field. A name is refused while it
// is empty after trimming or while another working copy of the window (removed ones included)
// has the same name, where accents, case and surrounding blanks do not count. It reads the
// window's copies on every call and keeps no state of its own.

#include <QValidator>

class TrackManagementWindow;

class TrackNameValidator : public QValidator
{
    Q_OBJECT

public:
    explicit TrackNameValidator(TrackManagementWindow* window);

    // Intermediate for a refused name, Acceptable otherwise; never Invalid. Changes nothing.
    State validate(QString& input, int& pos) const override;
    // Puts back the current working copy's own name (empty when no row is current).
    void fixup(QString& input) const override;

private:
    TrackManagementWindow* window;
};
