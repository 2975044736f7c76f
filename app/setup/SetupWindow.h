#pragma once
// The setup window of one Dramo logger: edits a working copy of the logger's setup property map
// (read from the volume's "Setup" folder) in tabs, keeps the logger's stored tracks in step with
// the store's own track layouts, carries the Femlox box configurations, and on OK writes the box
// files and the setup files back to the volume, offering to retry while the volume is missing.
//
// `setup` is the working map written on OK; `loadedSetup` the map given to the constructor, the
// reference for unsaved changes (track-list edits and box edits do not count). Keys the form does
// not edit pass through untouched. The wheel size is kept in whole millimetres whatever unit is
// shown, and stored as millimetres in both unit systems.
//
// The window asks the device notifier it is given (the process-wide one by default) and puts its
// questions through a SetupPrompts (neither owned). GUI thread only.

#include "devices/DeviceNotifier.h"
#include "model/channels/Channel.h"
#include "model/foundation/JyxReference.h"
#include "widgets/JyxWidget.h"

#include <QMap>
#include <QString>
#include <QVariant>

class QAbstractButton;
class SetupPrompts;
class Store;
class TrackLayout;
struct Ui_SetupWindow;

class SetupWindow : public JyxDialog
{
    Q_OBJECT

public:
    enum ValidityType {
        InvalidConfiguration = 0,
        ValidConfiguration = 1,
        MissingSerialNumbers = 2,
        MatchingSerialNumbers = 3,
        MultipleWildcardConfigurations = 4,
    };

    SetupWindow(ChannelSet const& channels, Device const& device, JyxReference<Store> const& store,
        QMap<QString, QVariant> const& setup, QWidget* parent = nullptr, DeviceNotifier* notifier = nullptr,
        SetupPrompts* prompts = nullptr);
    ~SetupWindow() override;

    // For tests and callers that look at the outcome.
    QMap<QString, QVariant> currentSetup() const { return setup; }
    QMap<QString, QVariant> formSetup() const { return saveUIToSetup(setup); }
    int wheelSizeMillimetres() const { return wheelSize; }
    bool hasUnsavedChanges() const { return unsavedChanges(); }
    // Every tab built (a tab is otherwise built when first shown).
    Ui_SetupWindow* form() const;

    Q_INVOKABLE void handleDeviceUnplugged(QString const& deviceName);

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);
    void handleDeviceUnpluggedLater(QString const& deviceName);
    void on_toolButtonSynchronize_clicked();
    void on_toolButtonRemove_clicked();
    void handleRadioUnitsMetricToggled(bool checked);
    void handleSpinNumberOfGearsValueChanged(int value);
    void handleSliderLCDContrastValueChanged(int value);
    void handleSliderLEDBrightnessValueChanged(int value);
    void handleSpinWheelSizeValueChanged(double value);
    void comboStartFinishReceiverChanged(int index);
    void comboTrackNameIndexChanged(int index);
    void handleTrackNameChanged(QString const& text);
    void spinMagnetCountChanged(int value);

private:
    void loadUIFromSetup();
    void loadBuiltTab(QWidget* tab);
    bool metricUnits() const;
    QMap<QString, QVariant> saveUIToSetup(QMap<QString, QVariant> setup) const;
    bool unsavedChanges() const;
    ValidityType checkConfigurationValidity() const;
    void showInvalidConfigurationMessage(ValidityType type);
    bool showMessageBoxRetrySave();
    QString getSetupPath() const;
    bool isDeviceConnected();

    // Track tab.
    void loadTracksFromSetup();
    void loadTrackFromPropertiesToUI(QMap<QString, QVariant> const& properties);
    void refreshSyncButton();
    void connectTrackChangeHandlers();
    void disconnectTrackChangeHandlers();
    void enableReceiverFields(int index);
    QList<JyxReference<TrackLayout>> ownTrackLayouts() const;

    Ui_SetupWindow* ui;
    ChannelSet channels;
    QMap<QString, QVariant> setup;
    QMap<QString, QVariant> const loadedSetup;
    Device device;
    JyxReference<Store> store;
    int wheelSize = 0;
    QList<SignalConnection> trackChangeConnections;
    int trackChangeDisconnects;
    bool unplugPending = false;
    DeviceNotifier* notifier;
    SetupPrompts* prompts;
};
