#pragma once
// ExportDialog: ticks the channels of an export and chooses the resampling frequency and the
// destination (file or clipboard). Every row starts ticked; rows outside the enabled channels
// (when some are given) are shown disabled but still count when ticked. "None" leaves ticked
// disabled rows ticked. The list is sorted by displayed name, case-sensitively.

#include "model/channels/Channel.h"

#include <QDialog>

class ChannelModel;
class QAction;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QToolBar;
class QVBoxLayout;
class SelectProxyModel;

class Ui_ExportDialog
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* leftVerticalLayout = nullptr;
    QListView* listView = nullptr;
    QVBoxLayout* rightVerticalLayout = nullptr;
    QHBoxLayout* layoutFrequency = nullptr;
    QLabel* labelFrequency = nullptr;
    QSpinBox* spinFrequency = nullptr;
    QPushButton* btnToClipboard = nullptr;
    QPushButton* btnToFile = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* pushButtonCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    ExportDialog(bool textExport, bool withFrequency, ChannelSet const& offeredChannels,
                 ChannelSet const& enabledChannels, QWidget* parent);
    ~ExportDialog() override;

    ChannelSet selectedChannels() const;
    bool isFileExport() const { return fileExport; }
    // Hz; 0 for an export at the recorded rates.
    double getFrequency() const { return frequency; }
    bool frequencyApplies() const { return withFrequency; }

    Ui_ExportDialog* form() const { return ui; }
    QAction* allAction() const { return actionAll; }
    QAction* noneAction() const { return actionNone; }

public slots:
    void on_btnExport_clicked();
    void on_btnToClipboard_clicked();
    void on_btnToFile_clicked();
    void allActionTriggered();
    void noneActionTriggered();

private:
    double chosenFrequency() const;

    Ui_ExportDialog* ui;
    ChannelModel* channelModel = nullptr;
    SelectProxyModel* checkProxy = nullptr;
    QSortFilterProxyModel* sortProxy = nullptr;
    QAction* actionAll = nullptr;
    QAction* actionNone = nullptr;
    bool fileExport = false;
    double frequency = 0.0;
    bool withFrequency = false;
};
