#pragma once
// The channel order ("priority") and hidden channels of a channel table (minimum/maximum,
// current values), stored per user under two keys the view chooses, and the modal dialog in
// which the user drags channels into order and ticks or unticks them.
//
// The static operations write built-in defaults the first time a key is read, so a key that is
// present (even holding an empty list) is never defaulted again. Ids of channels that are gone
// or removed are skipped when read and keep their slots in a stored order.
//
// The dialog edits its list only; OK and Apply write to the settings, Cancel writes nothing.

#include "model/channels/Channel.h"
#include "model/storage/Store.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QAbstractButton;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QListWidget;
class QSplitter;
class QVBoxLayout;

struct Ui_ChannelPriorityWindow
{
    QVBoxLayout* mainLayout = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* frameLeft = nullptr;
    QVBoxLayout* leftVerticalLayout = nullptr;
    QListWidget* listWidget = nullptr;
    QFrame* frameRight = nullptr;
    QVBoxLayout* rightVerticalLayout = nullptr;
    QLabel* label = nullptr;
    QFrame* line = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ChannelPriorityWindow : public QDialog
{
    Q_OBJECT

public:
    // The channel types first in a new priority list, in this order.
    static QList<Channel::Type> const& defaultTypes();
    // The channel types shown by default; every other type starts hidden.
    static QSet<int> const& defaultVisibleTypes();

    static ChannelList getPriorityChannels(StoreRef const& store, QString key);
    static ChannelSet getHiddenChannels(StoreRef const& store, QString key);
    static void savePriorityChannels(QList<int> const& ids, QString key);
    static void saveHiddenChannels(QHash<int, bool> const& hiddenById, QString key);
    static ChannelList createDefaultChannelPriority(StoreRef const& store, QString key);
    static ChannelSet createDefaultChannelVisibility(StoreRef const& store, QString key);
    // The channels' store ids, in list order.
    static QList<int> channelIds(ChannelList const& channels);

    ChannelPriorityWindow(StoreRef const& store, ChannelList channels, QString const& priorityKey,
                          QString const& hiddenKey, QWidget* parent = nullptr);
    ~ChannelPriorityWindow() override;

    QListWidget* listWidget() const;
    QDialogButtonBox* buttonBox() const;
    // The channel of a list row; null for a row without one.
    static ChannelRef channelOfRow(QListWidget* list, int row);

public slots:
    void showAllActionTriggered();
    void hideAllActionTriggered();
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_listWidget_customContextMenuRequested(QPoint const& position);
    void showChannel();
    void hideChannel();

public:
    void addChannelToList(ChannelRef const& channel, bool hidden);
    void savePriority();
    void saveHidden();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Widens the list (and the dialog) to its longest channel name, so no name is cut.
    void fitListToNames();

    Ui_ChannelPriorityWindow* ui;
    QString priorityKey;
    QString hiddenKey;
    class QAction* m_showAllAction = nullptr;
    class QAction* m_hideAllAction = nullptr;
};
