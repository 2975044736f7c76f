#pragma once
// ChannelPropertiesToolWindow: a small modal window on one channel (name, short name, display
// unit, smoothing, scaling), opened from the context menus of the graphs and the XY plots. It
// buffers nothing: every change goes to the channel at once, and Close undoes nothing. An
// emptied name field is not written; leaving it empty puts back the name the channel had when
// the window opened (the same for the short name).
//
// With a null channel the window shows nothing: exec() returns Rejected at once, and a window
// shown otherwise closes itself from the event loop.

#include "model/channels/Channel.h"
#include "model/foundation/JyxReference.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

class Ui_ChannelPropertiesToolWindow
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lineEditName = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* lineEditShortName = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* comboUnit = nullptr;
    QLabel* label_5 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSlider* sliderSmoothing = nullptr;
    QLabel* labelSmoothing = nullptr;
    QLabel* label_3 = nullptr;
    QCheckBox* chkScaled = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class ChannelPropertiesToolWindow : public QDialog
{
    Q_OBJECT

public:
    ChannelPropertiesToolWindow(JyxReference<Channel> const& channel, QWidget* parent);
    ~ChannelPropertiesToolWindow() override;

    Ui_ChannelPropertiesToolWindow* form() const { return ui; }
    // Disables every editor.
    void makeReadOnly();

    int exec() override;

private:
    // Connects one name field: each non-empty text goes to the channel; an empty field left
    // gets the name of the moment of opening back.
    void connectNameField(QLineEdit* field, QString const& original, void (Channel::*setter)(QString const&));

    Ui_ChannelPropertiesToolWindow* ui;
    JyxReference<Channel> channel;
    QString originalName;
    QString originalShortName;
};
