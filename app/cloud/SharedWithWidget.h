#pragma once
// SharedWithWidget: the recipients of a share as a vertical, scrollable list, one row per name
// (kind icon, name, an envelope for an invitation, a remove control when removable). It keeps no
// store objects: the dialog that owns it decides what the rows mean. Names are unique
// (case-sensitive); rows stay in insertion order, packed at the top. After an add the list
// scrolls to its end once, on the next range change of the scroll bar. GUI thread only.

#include <QMap>
#include <QScrollArea>
#include <QString>

class QFrame;
class QVBoxLayout;

class SharedWithWidget : public QScrollArea
{
    Q_OBJECT

public:
    enum ShareType : int {
        UnknownRecipient = 0,
        UserRecipient = 1,
        TeamRecipient = 2,
    };

    explicit SharedWithWidget(QWidget* parent = nullptr);

    // "team" gives TeamRecipient, "user" and "driver" UserRecipient, any other text (compared
    // exactly) UnknownRecipient.
    static ShareType shareTypeFromString(QString const& text);

    // Adds a row; false, changing nothing, when the name is listed already.
    bool add(QString const& recipient, bool removable, bool invitation, ShareType type);
    // The listed names, in key order.
    QStringList names() const { return rows.keys(); }
    // The row of a name, or null.
    QFrame* row(QString const& recipient) const { return rows.value(recipient); }

public slots:
    // Takes the name's row off the list and emits removed; nothing for an unknown name.
    void remove(QString const& recipient);

signals:
    void removed(QString recipient);

private:
    QMap<QString, QFrame*> rows;
    QVBoxLayout* rowsLayout;
    bool scrollToEndPending = false;
};
