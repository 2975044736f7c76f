#pragma once
// ChannelManagement: the "Channel Management" dialog. On the left every channel of the model,
// sorted by name; on the right the selected channel's colour, name, short name, display unit,
// smoothing and scaling. Every edit is buffered in a WithChangesProxyModel over the given
// ChannelModel (not owned) and reaches the channels only on Apply or OK; Cancel drops it.
//
// The editors' signals are switched off while they are filled from the model, so filling never
// writes. Switching off and on nests: an inner off/on pair leaves them off until the outermost
// caller switches them on again, and each editor signal is connected at most once.
//
// The "Advanced Settings" box (the Dramo logger mapping) is built but stays hidden in this
// edition. GUI thread only.

#include "windows/library/LibraryDialogFrame.h"

#include <QDialog>
#include <QItemSelection>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QModelIndex>

class ChannelModel;
class ColorButton;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QSlider;
class QSortFilterProxyModel;
class WithChangesProxyModel;

class Ui_ChannelManagement : public LibraryDialogFrame
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QListView* listView = nullptr;
    QWidget* layoutStandard = nullptr;
    QFormLayout* standardLayout = nullptr;
    QLabel* labelColor = nullptr;
    ColorButton* colorButton = nullptr;
    QLabel* labelName = nullptr;
    QLineEdit* lineEditName = nullptr;
    QLabel* labelShortName = nullptr;
    QLineEdit* lineEditShortName = nullptr;
    QLabel* labelUnit = nullptr;
    QComboBox* comboBoxDisplayUnit = nullptr;
    QLabel* labelSmoothing_2 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QSlider* sliderSmoothing = nullptr;
    QLabel* labelSmoothing = nullptr;
    QLabel* labelDisplayBounds = nullptr;
    QCheckBox* chkDisplayBounds = nullptr;
    QWidget* widgetOverrideWarning = nullptr;
    QLabel* labelOverrideWarningIcon = nullptr;
    QLabel* labelOverrideWarningText = nullptr;
    QGroupBox* checkBoxAdvanced = nullptr;
    QWidget* widgetWarning = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label = nullptr;
    QWidget* widgetAdvanced = nullptr;
    QLabel* labelDramoChannel = nullptr;
    QComboBox* comboDramoChannel = nullptr;
};

class ChannelManagement : public QDialog
{
    Q_OBJECT

public:
    ChannelManagement(ChannelModel* model, QWidget* parent);
    ~ChannelManagement() override;

    Ui_ChannelManagement* form() const { return ui; }
    // The list view's model (the sort proxy): what the dialog reads and writes.
    QAbstractItemModel* listModel() const;
    WithChangesProxyModel* changesModel() const { return changes; }

    // Dramo channel id -> the row (of the WithChangesProxyModel) holding it; a later row with the
    // same id wins.
    QMap<int, QModelIndex> getUsedDramoChannelIds() const;

public slots:
    void listView_selectionChanged(QItemSelection const& selected);
    void colorButton_colorChanged(QColor const& color);
    void lineEditName_textChanged();
    void lineEditShortName_textChanged();
    void comboDramoChannel_currentIndexChanged(int index);
    void comboBoxDisplayUnit_currentIndexChanged(int index);
    void handleSmoothingChanged(int value);
    void handleDisplayBoundsTogged(bool checked);
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_lineEditName_editingFinished();
    void on_lineEditShortName_editingFinished();
    void on_checkBoxAdvanced_clicked(bool checked);
    void disableRightSide();
    void setupDramoChannels();
    void refreshDramoChannelSelection();

private:
    void connectSignals();
    void disconnectSignals();
    void setApplyEnabled(bool enabled);
    QModelIndex currentIndex() const;
    // Puts the stored text of the current row's channel back into an empty field.
    void restoreStoredText(QLineEdit* field, bool shortName);

    Ui_ChannelManagement* ui;
    WithChangesProxyModel* changes;
    QSortFilterProxyModel* sorted;
    QList<QMetaObject::Connection> connections;
    int signalsOff = 0;
};
