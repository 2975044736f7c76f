// The settings dialogs of the modules on a Femlox port (single sensor, position sensor, IR box,
// lambda) and the port button opening them through the prompt seam.

#include "setup/DramoIRBoxConfigurationWindow.h"
#include "setup/DramoLambdaConfigurationWindow.h"
#include "setup/DramoPositionSensorConfigurationWindow.h"
#include "setup/DramoSensorConfigurationWindow.h"
#include "setup/FemloxSensorButton.h"
#include "setup/SetupPrompts.h"

#include "devices/femlox/DramoSensors.h"
#include "import/channels/DramoChannels.h"
#include "model/storage/MemoryStore.h"
#include "TestSupport.h"
#include "support_IconTolerantTest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

using namespace DramoSensors;

namespace {

// Answers the dialogs the port button runs with a script and notes every message box.
class ModuleDialogPrompts : public SetupPrompts
{
public:
    // Each box is answered with Ok at once, so a note never blocks a test. The title is kept so
    // that a test can compare the whole list; an empty list means that no box came up.
    QMessageBox::StandardButton ask(QWidget*, Question const& question) override
    {
        titles.append(question.title);
        return QMessageBox::Ok;
    }

    // Takes the place of the modal loop: the script edits the dialog's controls and returns the
    // result code itself. With no script set the dialog counts as rejected, so a test that needs
    // an accepted dialog has to set onDialog first.
    int runDialog(QDialog* dialog) override
    {
        // Noted before the script runs, so the list gives the order in which dialogs were asked
        // for even when they are cancelled.
        dialogs.append(dialog->objectName());
        return onDialog ? onDialog(dialog) : QDialog::Rejected;
    }

    QStringList titles;
    QStringList dialogs;
    // Lambdas stored here may capture a test's locals by reference. This object is a fixture
    // member and outlives them, so such a script must not be called after the test body has ended.
    std::function<int(QDialog*)> onDialog;
};

// Clicks the dialog's OK (or Cancel) as a user would and gives the dialog's result.
int press(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    // -1 is neither Accepted (1) nor Rejected (0), so a click that ends nothing comes back as -1
    // and cannot pass for a result left over from before.
    dialog->setResult(-1);
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // button() gives null for a button the box does not have, so `which` must be one the dialog
    // offers. click() runs its handlers before it returns, which is why result() can be read
    // straight after.
    box->button(which)->click();
    return dialog->result();
}

// Gives the user data of the entries in list order. toInt() turns an entry without data into 0,
// the same number that "Off" carries in the rate boxes.
QList<int> itemData(QComboBox const* combo)
{
    QList<int> data;
    for (int i = 0; i < combo->count(); ++i)
        data.append(combo->itemData(i).toInt());
    return data;
}

// The logger channels whose type is one of `types`, in id order.
QList<int> channelsOfTypes(std::initializer_list<int> types)
{
    QList<int> ids;
    // The ids form the outer loop, so the result is in id order however `types` is ordered. That
    // allows a direct comparison with the order of a combo box's entries.
    for (int id = 0; id < DramoChannels::getChannelCount(); ++id)
        for (int type : types)
            if (DramoChannels::getChannelType(id) == type)
                ids.append(id);
    return ids;
}

// The order is port, split, module, so the port has its final shape when the module is stored.
// Callers pair a split port with SPLITTER_1 or SPLITTER_2 and an unsplit one with
// SPLITTER_WHOLE_PORT.
PortConfiguration portWith(FemloxPort port, bool split, FemloxSplitter splitter, ModuleConfiguration const& module)
{
    PortConfiguration configuration;
    configuration.setPort(port);
    if (split)
        configuration.split();
    configuration.setConfiguration(splitter, module);
    return configuration;
}

// Channel id and rate of the records of the module, by sensor id.
QMap<int, QPair<int, int>> recordsBySensor(ModuleConfiguration const& module)
{
    // QMap sorts by key, so keys() gives ascending sensor ids whatever order the module has. A
    // second record of the same sensor would replace the first; a size of 4 therefore means four
    // different sensors.
    QMap<int, QPair<int, int>> records;
    for (SensorConfiguration const& record : module.sensors)
        records.insert(record.getSensorId(), {record.channelId, record.loggingFrequency});
    return records;
}

using FemloxModuleDialogTest = IconTolerantTest;

// One dialog is driven through its combo boxes and judged by the records it returns. The edits
// build on each other: port 3 takes channel 54 from port 1, then port 2 goes "Off", which leaves
// records for ports 3 and 4 alone.
TEST_F(FemloxModuleDialogTest, IRBoxStartsOnTheTyreArraysAndKeepsEachChannelOnOnePort)
{
    PortConfiguration port = portWith(PORT_FLEX_A, false, SPLITTER_WHOLE_PORT,
        getIRBoxConfiguration(PORT_FLEX_A, SPLITTER_WHOLE_PORT));
    // The user's own channel fed by logger channel 54 is listed under its name and colour.
    JyxReference<Store> store(new MemoryStore);
    JyxReference<Channel> tyre = store->newChannel();
    tyre->setDisplayName(QStringLiteral("Tyre FL"));
    tyre->setColor(Qt::red);
    // 54 is the channel port 1 opens on in a new box, so this channel's name and colour have to
    // appear in the current entry without any selection being made.
    tyre->setDramoChannelId(54);
    DramoIRBoxConfigurationWindow dialog(ChannelSet{tyre}, port, SPLITTER_WHOLE_PORT, nullptr);
    // getComboBoxes() gives a pair per sensor: the channel box first, the rate box second.
    QComboBox* port1 = dialog.getComboBoxes(SENSOR_IR_1).first;
    EXPECT_EQ(port1->currentText(), QStringLiteral("Tyre FL"));
    EXPECT_FALSE(port1->itemIcon(port1->currentIndex()).isNull());
    // 53 is port 2's channel, yet port 1 lists it too: a channel used elsewhere stays on offer. No
    // user channel is fed by it, so it goes by its catalogue name and has no icon.
    int const unmapped = port1->findData(53);
    EXPECT_EQ(port1->itemText(unmapped), DramoChannels::getDisplayName(53));
    EXPECT_TRUE(port1->itemIcon(unmapped).isNull());
    // Position n belongs to port n + 1, so the ports open on 54, 53, 56 and 55; this is not plain
    // id order.
    QList<int> const defaults{54, 53, 56, 55};
    for (int n = 0; n < 4; ++n) {
        // The cast counts on SENSOR_IR_1 to SENSOR_IR_4 having consecutive values; with n = 2 it
        // has to give SENSOR_IR_3.
        auto combos = dialog.getComboBoxes(SensorId(SENSOR_IR_1 + n));
        EXPECT_EQ(combos.first->currentData().toInt(), defaults.at(n)) << n;
        EXPECT_EQ(combos.second->currentData().toInt(), 5) << n;
        // "Off", then 1 Hz to 60 Hz.
        EXPECT_EQ(itemData(combos.second), (QList<int>{0, 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60}));
    }
    // Every temperature and tyre-temperature channel, on every port alike.
    QList<int> const temperatures = itemData(dialog.getComboBoxes(SENSOR_IR_1).first);
    EXPECT_TRUE(temperatures.contains(6) && temperatures.contains(53) && temperatures.contains(60));
    EXPECT_FALSE(temperatures.contains(4));
    EXPECT_EQ(itemData(dialog.getComboBoxes(SENSOR_IR_4).first), temperatures);
    // This dialog has no lambda row, and the lookup then gives a null channel box, so code that
    // passes an arbitrary sensor must check the pointer before using it.
    EXPECT_EQ(dialog.getComboBoxes(SENSOR_LAMBDA).first, nullptr);
    // Loading already stored the module as the dialog keeps it.
    EXPECT_EQ(recordsBySensor(dialog.getModuleConfiguration()).size(), 4);

    // Port 3 takes port 1's channel: port 1 is left without one and has no record.
    QComboBox* port3 = dialog.getComboBoxes(SENSOR_IR_3).first;
    // The entry is looked up by its data, 54, since its text is the user's "Tyre FL". The dialog
    // reacts within setCurrentIndex(), which the next check relies on.
    port3->setCurrentIndex(port3->findData(54));
    // -1 is Qt's index for "nothing selected": the port that lost its channel is not given another
    // one.
    EXPECT_EQ(dialog.getComboBoxes(SENSOR_IR_1).first->currentIndex(), -1);
    // Port 2 "Off" drops its record.
    dialog.getComboBoxes(SENSOR_IR_2).second->setCurrentIndex(0);
    EXPECT_EQ(press(&dialog, QDialogButtonBox::Ok), QDialog::Accepted);
    QMap<int, QPair<int, int>> records = recordsBySensor(dialog.getModuleConfiguration());
    // Port 1 is missing because it has no channel left, port 2 because of its rate. Port 3 now
    // writes 54 in place of the 56 it opened with.
    EXPECT_EQ(records.keys(), (QList<int>{SENSOR_IR_3, SENSOR_IR_4}));
    EXPECT_EQ(records.value(SENSOR_IR_3), qMakePair(54, 5));
    EXPECT_EQ(records.value(SENSOR_IR_4), qMakePair(55, 5));
    // The data type has to match the channel stored now, which matters most for port 3, whose
    // channel was changed in the dialog.
    for (SensorConfiguration const& record : dialog.getModuleConfiguration().sensors)
        EXPECT_EQ(record.dataType, DramoChannels::getChannelDataType(record.channelId));
}

// The module holds a record for port 2 alone, and on the channel port 1 would normally open with.
// The loaded record goes first, and the ports without one have to find a channel around it.
TEST_F(FemloxModuleDialogTest, IRBoxPortWithoutRecordOpensOffOnTheFirstFreeChannel)
{
    ModuleConfiguration module;
    module.port = PORT_FLEX_B;
    SensorConfiguration second = getIRBoxConfiguration(PORT_FLEX_B, SPLITTER_WHOLE_PORT).sensors.at(1);
    // at(1) is expected to be port 2's record. If the proposed order changed, the checks below
    // would be about another port, so the test stops here.
    ASSERT_EQ(second.getSensorId(), SENSOR_IR_2);
    second.channelId = 54;
    second.loggingFrequency = 10;
    module.addSensor(second);
    DramoIRBoxConfigurationWindow dialog(
        ChannelSet(), portWith(PORT_FLEX_B, false, SPLITTER_WHOLE_PORT, module), SPLITTER_WHOLE_PORT, nullptr);
    auto port1 = dialog.getComboBoxes(SENSOR_IR_1);
    // "Off" is the entry whose data is 0; a port without a record opens on it.
    EXPECT_EQ(port1.second->currentData().toInt(), 0);
    EXPECT_EQ(port1.first->currentIndex(), 0); // 54 is taken by port 2
    EXPECT_EQ(dialog.getComboBoxes(SENSOR_IR_2).first->currentData().toInt(), 54);
    EXPECT_EQ(dialog.getComboBoxes(SENSOR_IR_2).second->currentData().toInt(), 10);
    // Port 3 has no record either, but 56, its channel in a new box, is free here, so it opens on
    // that and not on the first entry.
    EXPECT_EQ(dialog.getComboBoxes(SENSOR_IR_3).first->currentData().toInt(), 56);
    // Four channels count as selected while just one port has a record: a channel shown in a row
    // that is "Off" is in use for the dialog but is not stored.
    EXPECT_EQ(dialog.getSelectedChannels().size(), 4);
    EXPECT_EQ(recordsBySensor(dialog.getModuleConfiguration()).keys(), QList<int>{SENSOR_IR_2});
}

// Unlike the IR box, this dialog keeps a record at 0 Hz for a row that is "Off". One record goes
// in and three come out, two of them made by the dialog.
TEST_F(FemloxModuleDialogTest, LambdaRowsListTheirOwnTypesAndOffKeepsTheRecord)
{
    ModuleConfiguration lambdaOnly;
    lambdaOnly.port = PORT_FLEX_C;
    // Just the lambda record is taken from the proposed module, so the heating and status rows
    // have to open without one.
    SensorConfiguration lambda = getLambdaConfiguration(PORT_FLEX_C, SPLITTER_2).sensors.first();
    ASSERT_EQ(lambda.getSensorId(), SENSOR_LAMBDA);
    lambda.loggingFrequency = 20;
    lambdaOnly.addSensor(lambda);
    DramoLambdaConfigurationWindow dialog(
        ChannelSet(), portWith(PORT_FLEX_C, true, SPLITTER_2, lambdaOnly), SPLITTER_2, nullptr);

    struct Row
    {
        SensorId sensor;
        int type;
        // -1 marks a row that has no record when the dialog opens; the loop then checks the index
        // of the list in place of a channel id.
        int channel; // on opening
        int rate;
    };
    // 34, 35 and 36 are channel types, not ids. channelsOfTypes() turns each into the ids its row
    // may list, so a row that showed another row's channels would fail.
    for (Row const& row : {Row{SENSOR_LAMBDA, 34, lambda.channelId, 20}, Row{SENSOR_LAMBDA_HEATING, 35, -1, 0},
             Row{SENSOR_LAMBDA_STATUS, 36, -1, 0}}) {
        auto combos = dialog.getComboBoxes(row.sensor);
        EXPECT_EQ(itemData(combos.first), channelsOfTypes({row.type})) << row.sensor;
        // A row without a record opens "Off" on the first channel of its list.
        if (row.channel < 0)
            EXPECT_EQ(combos.first->currentIndex(), 0) << row.sensor;
        else
            EXPECT_EQ(combos.first->currentData().toInt(), row.channel);
        EXPECT_EQ(combos.second->currentData().toInt(), row.rate) << row.sensor;
        EXPECT_EQ(combos.second->itemText(0), QStringLiteral("Off"));
    }
    // The lambda row set to "Off" keeps its record, at 0 Hz.
    dialog.getComboBoxes(SENSOR_LAMBDA).second->setCurrentIndex(0);
    // The status row goes from "Off" to 2 Hz, found by its data. The heating row is not touched,
    // so its record at 0 Hz comes from the dialog and not from an edit.
    dialog.getComboBoxes(SENSOR_LAMBDA_STATUS).second->setCurrentIndex(
        dialog.getComboBoxes(SENSOR_LAMBDA_STATUS).second->findData(2));
    EXPECT_EQ(press(&dialog, QDialogButtonBox::Ok), QDialog::Accepted);
    QMap<int, QPair<int, int>> records = recordsBySensor(dialog.getModuleConfiguration());
    EXPECT_EQ(records.keys(), (QList<int>{SENSOR_LAMBDA, SENSOR_LAMBDA_HEATING, SENSOR_LAMBDA_STATUS}));
    EXPECT_EQ(records.value(SENSOR_LAMBDA).second, 0);
    EXPECT_EQ(records.value(SENSOR_LAMBDA_HEATING).second, 0);
    EXPECT_EQ(records.value(SENSOR_LAMBDA_STATUS).second, 2);
    // The records the dialog made itself must name the sub-port it was opened for, just like the
    // one that was loaded.
    for (SensorConfiguration const& record : dialog.getModuleConfiguration().sensors)
        EXPECT_EQ(record.splitter, SPLITTER_2);
}

// Three sensors go through the same steps from the same record, at 20 Hz on channel 135. The table
// says what must differ: the rates offered, whether the analog rows show and which channels are
// listed.
TEST_F(FemloxModuleDialogTest, SensorDialogRatesRowsAndChannelsPerSensor)
{
    struct Case
    {
        SensorId sensor;
        FemloxPort port;
        FemloxInput input;
        FemloxSensorType type;
        // The number of rates offered. 9 also marks the speed sensor in the checks below, the one
        // case in which 20 Hz is missing from the list.
        int rates;
        bool analogRows;
        // Empty means that the list is not compared, not that the box is empty; the analog case
        // still has to open on entry 0.
        QList<int> channels;
    };
    for (Case const& c : {Case{SENSOR_SPEED, PORT_RECV_SPEED, INPUT_SPEED, TYPE_SPEED, 9, false, channelsOfTypes({2})},
             Case{SENSOR_TEMPERATURE, PORT_TEMP_A, INPUT_TEMPERATURE, TYPE_TEMPERATURE, 12, false,
                 channelsOfTypes({7, 30, 31, 32})},
             Case{SENSOR_ANALOG_HIGH, PORT_FLEX_A, INPUT_ANALOG_HIGH, TYPE_ANALOG, 12, true, {}}}) {
        ModuleConfiguration module;
        module.addSensor(SensorConfiguration::make(135, c.port, SPLITTER_WHOLE_PORT, c.input, c.type));
        module.sensors.first().loggingFrequency = 20; // not offered to a speed sensor
        DramoSensorConfigurationWindow dialog(ChannelSet(), MODULE_SINGLE_SENSOR, c.sensor,
            portWith(c.port, false, SPLITTER_WHOLE_PORT, module), SPLITTER_WHOLE_PORT, nullptr);
        EXPECT_EQ(dialog.comboSampleRate()->count(), c.rates) << c.sensor;
        EXPECT_EQ(dialog.comboSampleRate()->itemData(0).toInt(), 1);
        // The speed sensor cannot show 20 Hz and falls back to its first rate, 1 Hz; the other two
        // keep the 20 Hz they were loaded with.
        EXPECT_EQ(dialog.comboSampleRate()->currentData().toInt(), c.rates == 9 ? 1 : 20) << c.sensor;
        // isHidden() is asked because the dialog is not shown here: isVisible() would be false for
        // its children in any case, while isHidden() tells whether the dialog hid this one itself.
        EXPECT_EQ(dialog.radio25()->isHidden(), !c.analogRows) << c.sensor;
        // The bit of value 2 in the window state is set while the analog rows are hidden and clear
        // while they are shown.
        EXPECT_EQ(dialog.getCurrentWindowState() & 2, c.analogRows ? 0 : 2) << c.sensor;
        if (!c.channels.isEmpty()) {
            EXPECT_EQ(itemData(dialog.comboChannel()), c.channels) << c.sensor;
        }
        EXPECT_EQ(dialog.comboChannel()->currentIndex(), 0) << c.sensor;
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" Configuration")));
        EXPECT_EQ(press(&dialog, QDialogButtonBox::Ok), QDialog::Accepted);
        SensorConfiguration saved = dialog.getSensorConfiguration();
        // The record came in on channel 135, but OK stores what the box shows, the first entry of
        // the list.
        EXPECT_EQ(saved.channelId, dialog.comboChannel()->itemData(0).toInt()) << c.sensor;
        // The fallback is written too: a speed record loaded at 20 Hz leaves at 1 Hz without any
        // edit by the user.
        EXPECT_EQ(saved.loggingFrequency, c.rates == 9 ? 1 : 20) << c.sensor;
    }
    // Every valid type for the custom analog sensor, none for the receiver.
    EXPECT_TRUE(getAllowedChannels(SENSOR_ANALOG_LOW).contains(Channel::TYPE_OTHER)); // 255
    for (Channel::Type deprecated : Channel::getDeprecatedTypes())
        EXPECT_FALSE(getAllowedChannels(SENSOR_ANALOG_LOW).contains(deprecated));
    EXPECT_TRUE(getAllowedChannels(SENSOR_RECEIVER).isEmpty());
    EXPECT_EQ(getAllowedChannels(SENSOR_IR_2).size(), 12);
}

// The first dialog follows one sensor on Split 2 through choices that agree or clash with Split 1.
// Two more dialogs then check which input is preselected when the record names none.
TEST_F(FemloxModuleDialogTest, CustomAnalogFollowsItsSubPortAndWarnsAboutTheOther)
{
    // Split 1 holds an analog sensor at 3.3 V on the 2.5 V range.
    ModuleConfiguration first;
    first.addSensor(
        SensorConfiguration::make(20, PORT_FLEX_A, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_ANALOG, VOLTAGE_3V3, RANGE_2V5));
    PortConfiguration port = portWith(PORT_FLEX_A, true, SPLITTER_1, first);
    // The sensor proposed on Split 2 carries no electrical settings yet.
    SensorConfiguration proposed =
        SensorConfiguration::make(135, PORT_FLEX_A, SPLITTER_2, INPUT_ANALOG_HIGH, TYPE_ANALOG);
    // make() was called without a voltage and a range, so both are cleared by hand; the test then
    // does not depend on what make() fills in.
    proposed.supplyVoltage = VOLTAGE_UNSET;
    proposed.analogRange = RANGE_UNSET;
    ModuleConfiguration second;
    second.addSensor(proposed);
    // Both sub-ports must be filled before the dialog is built, since the dialog for Split 2 takes
    // its voltage from the sensor on Split 1.
    port.setConfiguration(SPLITTER_2, second);

    DramoSensorConfigurationWindow dialog(ChannelSet(), MODULE_SINGLE_SENSOR, SENSOR_ANALOG_HIGH, port, SPLITTER_2, nullptr);
    EXPECT_TRUE(dialog.radioHigh()->isChecked());
    EXPECT_TRUE(dialog.radio33()->isChecked()); // taken from Split 1
    EXPECT_TRUE(dialog.radio25()->isChecked());
    EXPECT_TRUE(dialog.warningFrame()->isHidden());

    // 5.0 V cannot share the splitter with Split 1's 3.3 V: the warning shows once the dialog grew.
    dialog.show();
    dialog.radio50()->setChecked(true);
    // Right after the change the frame is still hidden, because it appears later, from the event
    // loop. qWaitFor() runs that loop and returns as soon as the condition holds; 2000 is its
    // limit in milliseconds, not a fixed delay.
    EXPECT_TRUE(dialog.warningFrame()->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.warningFrame()->isHidden(); }, 2000));
    // With the analog rows and the warning both on show, no bit of the window state is left set.
    EXPECT_EQ(dialog.getCurrentWindowState(), 0);
    // Returning to a voltage that fits Split 1 hides the warning at once; only showing it takes a
    // turn of the event loop.
    dialog.radio33()->setChecked(true);
    EXPECT_TRUE(dialog.warningFrame()->isHidden());

    // Low makes it the other catalogue sensor; OK stores it whatever the warning says.
    dialog.radioLow()->setChecked(true);
    EXPECT_EQ(press(&dialog, QDialogButtonBox::Ok), QDialog::Accepted);
    SensorConfiguration saved = dialog.getSensorConfiguration();
    // The chosen input decides what getSensorId() answers: the dialog was opened for
    // SENSOR_ANALOG_HIGH and the saved record now counts as SENSOR_ANALOG_LOW.
    EXPECT_EQ(saved.inputType, INPUT_ANALOG_LOW);
    EXPECT_EQ(saved.getSensorId(), SENSOR_ANALOG_LOW);
    // Voltage and range were unset in the loaded record. What is stored are the values the radio
    // buttons showed, so the record does not stay unset after OK.
    EXPECT_EQ(saved.supplyVoltage, VOLTAGE_3V3);
    EXPECT_EQ(saved.analogRange, RANGE_2V5);

    // Without an input of its own, a custom analog sensor starts on Low on Split 1, on High on
    // Split 2.
    PortConfiguration fresh = portWith(PORT_FLEX_B, true, SPLITTER_1, ModuleConfiguration());
    ModuleConfiguration low;
    low.addSensor(SensorConfiguration::make(135, PORT_FLEX_B, SPLITTER_1, INPUT_NONE, TYPE_ANALOG));
    fresh.setConfiguration(SPLITTER_1, low);
    DramoSensorConfigurationWindow onSplit1(ChannelSet(), MODULE_SINGLE_SENSOR, SENSOR_ANALOG_LOW, fresh, SPLITTER_1, nullptr);
    EXPECT_TRUE(onSplit1.radioLow()->isChecked());
    // The record names its own sub-port, so this field has to change along with the place it is
    // stored in. SENSOR_ANALOG_LOW is still passed to the second dialog, so High there follows
    // from Split 2 and not from the sensor id.
    low.sensors.first().splitter = SPLITTER_2;
    fresh.setConfiguration(SPLITTER_2, low);
    DramoSensorConfigurationWindow onSplit2(ChannelSet(), MODULE_SINGLE_SENSOR, SENSOR_ANALOG_LOW, fresh, SPLITTER_2, nullptr);
    EXPECT_TRUE(onSplit2.radioHigh()->isChecked());
}

// Each record starts with no data byte and a rate of 0 Hz. Neither may come back: after OK there
// is one data byte and 30 Hz, whichever of the three sensor types was opened.
TEST_F(FemloxModuleDialogTest, PositionSensorNamesItsMountingAndAlwaysWritesOneDataByte)
{
    struct Case
    {
        FemloxSensorType type;
        char const* inverted;
        char const* normal;
        int channelType;
    };
    for (Case const& c : {Case{TYPE_POWER_VALVE, "Percent Closed", "Percent Open", 33},
             Case{TYPE_THROTTLE_POSITION, "Above", "Below", 12}, Case{TYPE_BRAKE, "Above", "Below", 25}}) {
        SensorConfiguration record = SensorConfiguration::make(135, PORT_FLEX_D, SPLITTER_WHOLE_PORT, INPUT_ANALOG_LOW, c.type);
        record.loggingFrequency = 0;
        record.dataLength = 0;
        DramoPositionSensorConfigurationWindow dialog(ChannelSet(),
            portWith(PORT_FLEX_D, false, SPLITTER_WHOLE_PORT, getSingleSensorModule(record)), SPLITTER_WHOLE_PORT,
            nullptr);
        EXPECT_EQ(dialog.radioMountedInverted()->text(), QString::fromLatin1(c.inverted));
        EXPECT_EQ(dialog.radioMountedNormal()->text(), QString::fromLatin1(c.normal));
        EXPECT_TRUE(dialog.radioMountedInverted()->isChecked()) << c.type; // no data: the first choice
        EXPECT_EQ(dialog.comboRate()->currentData().toInt(), 30) << c.type; // 0 Hz is not offered
        EXPECT_EQ(dialog.comboRate()->count(), 12);
        EXPECT_EQ(itemData(dialog.comboChannel()), channelsOfTypes({c.channelType})) << c.type;
        // The normal mounting is stored as a byte of 0. The length has to grow to 1 with it; at
        // length 0 the next opening would fall back to the inverted choice, as it did just above.
        dialog.radioMountedNormal()->setChecked(true);
        EXPECT_EQ(press(&dialog, QDialogButtonBox::Ok), QDialog::Accepted);
        // value(0) gives a default record when the list is empty, so a dialog that stored nothing
        // fails the comparisons below instead of reading past the end.
        SensorConfiguration saved = dialog.getModuleConfiguration().sensors.value(0);
        EXPECT_EQ(saved.dataLength, 1u);
        EXPECT_EQ(saved.data[0], 0);
        EXPECT_EQ(saved.loggingFrequency, 30);
        EXPECT_EQ(int(saved.channelId), dialog.comboChannel()->itemData(0).toInt());
    }
}

// The port button: choosing a module with settings runs its dialog through the seam and stores
// and announces only what an accepted dialog edited.
class FemloxPortDialogTest : public FemloxModuleDialogTest
{
protected:
    // Rebuilds the menu for a sub-port and returns the action whose property equals id, or null.
    // clear() deletes the actions the menu owns, so an action from an earlier call must not be
    // used after the next one.
    QAction* choose(FemloxSensorButton& button, FemloxSplitter splitter, char const* property, uint id)
    {
        m_menu.clear();
        button.buildSensorMenu(splitter, &m_menu);
        // isValid() is asked first because an action without the property gives an invalid value,
        // which toUInt() turns into 0; it would then match an id of 0.
        for (QAction* action : m_menu.actions())
            if (action->property(property).isValid() && action->property(property).toUInt() == id)
                return action;
        return nullptr;
    }

    QMenu m_menu;
    // A fixture member, so that it outlives the buttons, which are locals of the tests and are
    // given a pointer to it.
    ModuleDialogPrompts m_prompts;
};

// The same choice is made twice on one button, first cancelled, then accepted. The cancelled round
// must leave the port and the signal count as they were, or the checks after the second round
// would prove little.
TEST_F(FemloxPortDialogTest, ChosenSensorIsStoredOnlyWhenItsDialogIsAccepted)
{
    FemloxSensorButton button;
    button.setPrompts(&m_prompts);
    button.setPort(PORT_RECV_SPEED);
    // The spy starts after setPort(), so it counts just what the choices below announce.
    QSignalSpy selected(&button, &FemloxSensorButton::channelSelected);

    m_prompts.onDialog = [](QDialog* dialog) { return press(dialog, QDialogButtonBox::Cancel); };
    QAction* speed = choose(button, SPLITTER_WHOLE_PORT, "SENSOR_ID", SENSOR_SPEED);
    ASSERT_TRUE(speed);
    EXPECT_TRUE(speed->isEnabled());
    speed->trigger();
    // Shows that the dialog did run, so the port is empty below because of Cancel and not because
    // the menu entry did nothing.
    EXPECT_EQ(m_prompts.dialogs, QStringList{"DramoSensorConfigurationWindow"});
    EXPECT_FALSE(button.getPortConfiguration().isConfigured(SPLITTER_WHOLE_PORT));
    EXPECT_EQ(selected.count(), 0);

    int chosen = -1;
    m_prompts.onDialog = [&](QDialog* dialog) {
        auto* sensor = qobject_cast<DramoSensorConfigurationWindow*>(dialog);
        EXPECT_EQ(sensor->windowTitle(), QStringLiteral("Speed Configuration"));
        EXPECT_EQ(sensor->comboSampleRate()->count(), 9);
        sensor->comboSampleRate()->setCurrentIndex(sensor->comboSampleRate()->findData(15));
        // Read while the script still holds the dialog, so the stored record and the announced
        // channels can be compared with what was on screen.
        chosen = sensor->comboChannel()->currentData().toInt();
        return press(dialog, QDialogButtonBox::Ok);
    };
    choose(button, SPLITTER_WHOLE_PORT, "SENSOR_ID", SENSOR_SPEED)->trigger();
    QList<SensorConfiguration> records = button.getPortConfiguration().getSensorConfigurations();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).getSensorId(), SENSOR_SPEED);
    EXPECT_EQ(int(records.at(0).channelId), chosen);
    EXPECT_EQ(records.at(0).loggingFrequency, 15);
    // Announced by the accepted dialog (and once more as the menu's choice is stored).
    ASSERT_FALSE(selected.isEmpty());
    // The number of signals is left open, but each must carry the chosen channel. The value is
    // read as unsigned short, the type of the signal's argument.
    for (QList<QVariant> const& arguments : selected)
        EXPECT_EQ(int(arguments.at(0).value<unsigned short>()), chosen);
    EXPECT_TRUE(button.buttonFor(SPLITTER_WHOLE_PORT)->isChecked());
}

// One button goes through four dialogs in a row, and each part starts from the port the part
// before left: a new IR box, the same box with one port less, then two modules on a split port.
TEST_F(FemloxPortDialogTest, ModulesOpenTheirOwnDialogsAndConfigureReopensThem)
{
    FemloxSensorButton button;
    button.setPrompts(&m_prompts);
    button.setPort(PORT_FLEX_A);
    QSignalSpy selected(&button, &FemloxSensorButton::channelSelected);
    m_prompts.onDialog = [](QDialog* dialog) { return press(dialog, QDialogButtonBox::Ok); };

    // An IR box accepted as proposed: four ports on the tyre arrays, each announced.
    choose(button, SPLITTER_WHOLE_PORT, "MODULE_ID", MODULE_IR_BOX)->trigger();
    EXPECT_EQ(m_prompts.dialogs, QStringList{"DramoIRBoxConfigurationWindow"});
    EXPECT_EQ(button.getConnectedModuleId(SPLITTER_WHOLE_PORT), MODULE_IR_BOX);
    QList<int> announced;
    for (QList<QVariant> const& arguments : selected)
        announced.append(arguments.at(0).value<unsigned short>());
    // The first four signals must come in port order. The comparison as a set then allows later
    // repeats of these channels but no other channel.
    EXPECT_EQ(announced.mid(0, 4), (QList<int>{54, 53, 56, 55}));
    EXPECT_EQ(QSet<int>(announced.begin(), announced.end()), (QSet<int>{54, 53, 56, 55}));

    // Configure reopens it; a port set to Off leaves the box.
    m_prompts.onDialog = [](QDialog* dialog) {
        // The static_cast holds because the IR box is the module connected at this point. The
        // script has to be replaced before a dialog of another class is opened, as happens below.
        static_cast<DramoIRBoxConfigurationWindow*>(dialog)->getComboBoxes(SENSOR_IR_4).second->setCurrentIndex(0);
        return press(dialog, QDialogButtonBox::Ok);
    };
    // The returned action is dropped. The call is there to fill m_menu again after the box was
    // connected, and "Configure" is then read as its first entry.
    choose(button, SPLITTER_WHOLE_PORT, "SENSOR_SPLIT", SPLITTER_WHOLE_PORT); // builds the menu
    QAction* configure = m_menu.actions().value(0);
    ASSERT_TRUE(configure);
    EXPECT_EQ(configure->text(), QStringLiteral("Configure"));
    EXPECT_TRUE(configure->isEnabled());
    configure->trigger();
    EXPECT_EQ(button.getConnectedSensorIds(SPLITTER_WHOLE_PORT),
        (QList<SensorId>{SENSOR_IR_1, SENSOR_IR_2, SENSOR_IR_3}));

    // A position sensor on a sub-port opens the position dialog; the lambda module its own.
    button.unsplit();
    // The IR box used the whole port; the next two menus need Split 1 and Split 2.
    button.split();
    m_prompts.dialogs.clear();
    m_prompts.onDialog = [](QDialog* dialog) { return press(dialog, QDialogButtonBox::Ok); };
    choose(button, SPLITTER_1, "SENSOR_ID", SENSOR_THROTTLE_POSITION)->trigger();
    choose(button, SPLITTER_2, "MODULE_ID", MODULE_LAMBDA)->trigger();
    EXPECT_EQ(m_prompts.dialogs,
        (QStringList{"DramoPositionSensorConfigurationWindow", "DramoLambdaConfigurationWindow"}));
    EXPECT_EQ(button.getConnectedSensorIds(SPLITTER_1), QList<SensorId>{SENSOR_THROTTLE_POSITION});
    EXPECT_EQ(button.getConnectedModuleId(SPLITTER_2), MODULE_LAMBDA);
    // The titles are not cleared anywhere in this test, so this covers all the steps above: no
    // message box came up in any of them.
    EXPECT_TRUE(m_prompts.titles.isEmpty());
}

TEST_F(FemloxPortDialogTest, ReceiverSettingsAreRefusedWithANote)
{
    FemloxSensorButton button;
    button.setPrompts(&m_prompts);
    button.setPort(PORT_RECV_SPEED);
    choose(button, SPLITTER_WHOLE_PORT, "SENSOR_ID", SENSOR_RECEIVER)->trigger();
    // Taken by value once the receiver is connected, so the comparison at the end is about
    // "Configure" alone and not about the connection.
    PortConfiguration before = button.getPortConfiguration();
    choose(button, SPLITTER_WHOLE_PORT, "SENSOR_SPLIT", SPLITTER_WHOLE_PORT);
    // Choosing the receiver and then asking for its settings must give one note in all and run no
    // dialog.
    m_menu.actions().value(0)->trigger(); // Configure
    EXPECT_EQ(m_prompts.titles, QStringList{"Not configured here"});
    EXPECT_TRUE(m_prompts.dialogs.isEmpty());
    EXPECT_EQ(button.getPortConfiguration().getSensorConfigurations(), before.getSensorConfigurations());
}

} // namespace

namespace {

// The five dialogs as a person sees them: nothing cut, the warning whole. Saved when
// PELLWICK_SCREENSHOTS names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb to see them drawn
// on a screen).
TEST_F(FemloxModuleDialogTest, DialogsShowTheirRowsWhole)
{
    // The empty module just gives the port its split shape; both sub-ports are filled below, Split
    // 1 at 3.3 V and Split 2 at 5.0 V.
    PortConfiguration split = portWith(PORT_FLEX_A, true, SPLITTER_1, ModuleConfiguration());
    ModuleConfiguration first;
    first.addSensor(
        SensorConfiguration::make(20, PORT_FLEX_A, SPLITTER_1, INPUT_ANALOG_LOW, TYPE_ANALOG, VOLTAGE_3V3, RANGE_2V5));
    split.setConfiguration(SPLITTER_1, first);
    ModuleConfiguration second;
    // 5.0 V beside the 3.3 V of Split 1 is a clash already present in the stored records, so the
    // warning has to show on opening, without a click.
    second.addSensor(SensorConfiguration::make(
        135, PORT_FLEX_A, SPLITTER_2, INPUT_ANALOG_HIGH, TYPE_ANALOG, VOLTAGE_5V0, RANGE_5V5));
    split.setConfiguration(SPLITTER_2, second);
    ModuleConfiguration speed;
    speed.addSensor(SensorConfiguration::make(135, PORT_RECV_SPEED, SPLITTER_WHOLE_PORT, INPUT_SPEED, TYPE_SPEED));
    SensorConfiguration valve
        = SensorConfiguration::make(135, PORT_FLEX_D, SPLITTER_WHOLE_PORT, INPUT_ANALOG_LOW, TYPE_POWER_VALVE);

    // The dialogs have no parent, so this list owns them and keeps them open until the test ends.
    // The order matters: the entry at position 1 is read back below as the analog dialog.
    std::vector<std::pair<char const*, std::unique_ptr<QDialog>>> dialogs;
    dialogs.emplace_back("sensor-speed",
        new DramoSensorConfigurationWindow(ChannelSet(), MODULE_SINGLE_SENSOR, SENSOR_SPEED,
            portWith(PORT_RECV_SPEED, false, SPLITTER_WHOLE_PORT, speed), SPLITTER_WHOLE_PORT, nullptr));
    dialogs.emplace_back("sensor-analog-warning",
        new DramoSensorConfigurationWindow(
            ChannelSet(), MODULE_SINGLE_SENSOR, SENSOR_ANALOG_HIGH, split, SPLITTER_2, nullptr));
    dialogs.emplace_back("ir-box",
        new DramoIRBoxConfigurationWindow(ChannelSet(),
            portWith(PORT_FLEX_B, false, SPLITTER_WHOLE_PORT, getIRBoxConfiguration(PORT_FLEX_B, SPLITTER_WHOLE_PORT)),
            SPLITTER_WHOLE_PORT, nullptr));
    dialogs.emplace_back("lambda",
        new DramoLambdaConfigurationWindow(ChannelSet(),
            portWith(PORT_FLEX_C, true, SPLITTER_2, getLambdaConfiguration(PORT_FLEX_C, SPLITTER_2)), SPLITTER_2,
            nullptr));
    dialogs.emplace_back("position-valve",
        new DramoPositionSensorConfigurationWindow(ChannelSet(),
            portWith(PORT_FLEX_D, false, SPLITTER_WHOLE_PORT, getSingleSensorModule(valve)), SPLITTER_WHOLE_PORT,
            nullptr));

    // The variable gives an empty string when it is not set; the sizes are then still checked, but
    // no picture is written.
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    for (auto& entry : dialogs) {
        QDialog* dialog = entry.second.get();
        dialog->show();
        // Sizes mean something once the window is exposed and laid out, so the test stops if that
        // does not happen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << entry.first;
        // Hidden boxes are passed over, as the layout gives them no room and their width says
        // nothing.
        for (QComboBox* combo : dialog->findChildren<QComboBox*>())
            if (combo->isVisible()) {
                EXPECT_GE(combo->width(), combo->minimumSizeHint().width()) << entry.first;
            }
        if (!folder.isEmpty())
            dialog->grab().save(QStringLiteral("%1/%2.png").arg(folder, QString::fromLatin1(entry.first)));
    }
    // The incompatible analog sensor opened with its warning shown.
    auto* analog = static_cast<DramoSensorConfigurationWindow*>(dialogs.at(1).second.get());
    EXPECT_TRUE(analog->warningFrame()->isVisible());
    // A height of at least the size hint means that the dialog grew for the warning instead of
    // squeezing its rows.
    EXPECT_GE(analog->height(), analog->sizeHint().height());
}

} // namespace
