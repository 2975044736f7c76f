// The Femlox box window, its port buttons, the rows of the box list and the rows' sensor menu.

#include "setup/FemloxConfigurationList.h"
#include "setup/FemloxConfigurationListItem.h"
#include "setup/FemloxConfigurationWidget.h"
#include "setup/FemloxSensorButton.h"
#include "setup/SensorConfigurationMenu.h"
#include "settings/JyxSettings.h"

#include "devices/femlox/DramoSensors.h"
#include "model/foundation/JyxDataStream.h"
#include "widgets/ClickableLineEdit.h"
#include "widgets/Labels.h"
#include "TestSupport.h"
#include "support_IconTolerantTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace femlox_box_widgets_test {

using namespace DramoSensors;

namespace {

using FemloxBoxWindowTest = IconTolerantTest;
using FemloxPortButtonTest = IconTolerantTest;
using FemloxBoxRowsTest = IconTolerantTest;

// Builds a port with one analog sensor on the whole port. Giving each port a different channel
// lets a test tell from the channels which port was cleared.
PortConfiguration portLogging(FemloxPort port, unsigned short channel, FemloxInput input)
{
    PortConfiguration configuration;
    configuration.setPort(port);
    ModuleConfiguration module;
    // The record gets a logging rate of 10 Hz without being told, as the 0A byte in the expected
    // box file below shows. A rate of 0 would keep it out of the sensor menu.
    module.addSensor(SensorConfiguration::make(channel, port, SPLITTER_WHOLE_PORT, input, TYPE_ANALOG));
    configuration.setConfiguration(SPLITTER_WHOLE_PORT, module);
    return configuration;
}

// The ids the menu offers: "M<module>" and "S<sensor>" in menu order.
QStringList offered(FemloxSensorButton& button, FemloxSplitter splitter)
{
    QMenu menu;
    // The button fills the menu without showing it, so the entries can be read with no popup and
    // no event loop.
    button.buildSensorMenu(splitter, &menu);
    QStringList ids;
    for (QAction* action : menu.actions()) {
        // A property that was never set reads as an invalid QVariant. Entries with neither
        // property, such as separators, therefore drop out of the list.
        if (action->property("MODULE_ID").isValid())
            ids.append(QStringLiteral("M%1").arg(action->property("MODULE_ID").toUInt()));
        else if (action->property("SENSOR_ID").isValid())
            ids.append(QStringLiteral("S%1").arg(action->property("SENSOR_ID").toUInt()));
    }
    return ids;
}

// Finds the first entry whose property holds the id, or returns null, which callers have to check
// before triggering it. The isValid test matters because an invalid QVariant converts to 0 and
// would pass for id 0.
QAction* entry(QMenu& menu, char const* property, uint id)
{
    for (QAction* action : menu.actions())
        if (action->property(property).isValid() && action->property(property).toUInt() == id)
            return action;
    return nullptr;
}

// The usable range is 1 to 65533, tested at both ends and one step outside. 0 and 65534 are
// Intermediate, so they may stand in the field while typing but do not count as finished input.
// Signs and letters are refused outright.
TEST(FemloxSerialNumberValidator, AcceptsOnlyBoxNumbers)
{
    FemloxSerialNumberValidator validator;
    struct Case
    {
        char const* text;
        QValidator::State state;
    };
    for (Case const& c : {Case{"+5", QValidator::Invalid}, Case{"-5", QValidator::Invalid},
             Case{"0", QValidator::Intermediate}, Case{"65534", QValidator::Intermediate},
             Case{"1", QValidator::Acceptable}, Case{"65533", QValidator::Acceptable},
             Case{"abc", QValidator::Invalid}}) {
        // validate takes the text and the cursor position by non-const reference, so both need to
        // be variables.
        QString text = QString::fromLatin1(c.text);
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos), c.state) << c.text;
    }
}

TEST_F(FemloxBoxWindowTest, SerialNumberFieldAnyAndCloseButton)
{
    FemloxConfigurationWidget numbered(ChannelSet(), 123, nullptr);
    // A number given to the constructor is shown without padding. A number that comes with a box
    // file is shown with five digits, as "00009" in the file test below.
    EXPECT_EQ(numbered.serialField()->text(), QStringLiteral("123"));
    EXPECT_EQ(numbered.getSerialNumber(), 123);

    FemloxConfigurationWidget any(ChannelSet(), SERIAL_ANY, nullptr);
    EXPECT_TRUE(any.anyButton()->isChecked());
    // With "Any" chosen there is no number to type, so the field is locked and getSerialNumber
    // answers SERIAL_ANY.
    EXPECT_FALSE(any.serialField()->isEnabled());
    EXPECT_EQ(any.getSerialNumber(), SERIAL_ANY);

    FemloxConfigurationWidget none(ChannelSet(), SERIAL_NONE, nullptr);
    EXPECT_TRUE(none.closeButton()->isEnabled());
    // The spy is attached after construction, so the count of one below covers the text change
    // alone.
    QSignalSpy changed(&none, &FemloxConfigurationWidget::serialNumberChanged);
    none.serialField()->setText(QStringLiteral("0"));
    EXPECT_FALSE(none.closeButton()->isEnabled());
    EXPECT_EQ(none.closeButton()->toolTip(), QStringLiteral("Select \"Any\" or enter a serial number"));
    ASSERT_EQ(changed.count(), 1);
    // 0 is not a usable number, so the signal carries SERIAL_NONE and the close button stays
    // locked until "42" is entered.
    EXPECT_EQ(changed.at(0).at(0).value<unsigned short>(), SERIAL_NONE);
    none.serialField()->setText(QStringLiteral("42"));
    EXPECT_TRUE(none.closeButton()->isEnabled());
    EXPECT_TRUE(none.closeButton()->toolTip().isEmpty());
}

TEST_F(FemloxBoxWindowTest, HelpLineMailsTheConfiguredSupportAddress)
{
    // Builds a new window on every call, so that each call shows the address that is in the
    // settings at that moment. The text is returned by value and outlives the window.
    auto helpText = [] {
        FemloxConfigurationWidget box(ChannelSet(), 7, nullptr);
        return box.findChild<QLabel*>(QStringLiteral("labelHelp"))->text();
    };
    EXPECT_TRUE(helpText().contains(QStringLiteral("mailto:support@pellwick.example?"))) << helpText().toStdString();
    // Another address from the settings, kept as text in the link.
    JyxSettings::setFemloxSupportAddress(QStringLiteral("boxes@team<b>.example"));
    QString text = helpText();
    // The setting is shared by the whole test program. It is put back before the checks, so later
    // windows see the default again whatever the checks say.
    JyxSettings::setFemloxSupportAddress(DEFAULT_FEMLOX_SUPPORT_ADDRESS);
    // The angle brackets have to arrive escaped; otherwise the label would read "<b>" as markup
    // and drop it from the address.
    EXPECT_TRUE(text.contains(QStringLiteral("mailto:boxes@team&lt;b&gt;.example?"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
}

TEST_F(FemloxBoxWindowTest, ShowWithoutChannelFocusesTheSerialNumber)
{
    // The host is declared before the box and so is destroyed after it. In the opposite order the
    // host would delete its child, which lives on the stack.
    QWidget host;
    FemloxConfigurationWidget box(ChannelSet(), 7, nullptr, &host);
    box.show(FemloxConfigurationWidget::NO_CHANNEL);
    box.activateWindow();
    // A widget reports hasFocus only while its window is the active one, so the focus check has to
    // wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.serialField()->hasFocus());
    box.hide();
    // No port of this box logs channel 200, and the window still has to open.
    box.show(200);
    EXPECT_TRUE(box.isVisible());
}

// Channel 4 belongs to the RPM switch and channels 44 to 49 to the IMU switch. A channel may have
// one source only, so turning a switch on clears a port that logs one of its channels, and a port
// choosing such a channel turns the switch off.
TEST_F(FemloxBoxWindowTest, RpmAndImuSwitchesTakeTheirChannelsFromThePorts)
{
    FemloxConfigurationWidget box(ChannelSet(), 7, nullptr);
    FemloxBoxConfiguration start(7);
    // Flex A holds the RPM channel, Flex B one of the IMU channels, and Flex C channel 20, which
    // neither switch claims.
    start.setConfiguration(PORT_FLEX_A, portLogging(PORT_FLEX_A, 4, INPUT_FLEX_RPM));
    start.setConfiguration(PORT_FLEX_B, portLogging(PORT_FLEX_B, 45, INPUT_ANALOG_LOW));
    start.setConfiguration(PORT_FLEX_C, portLogging(PORT_FLEX_C, 20, INPUT_ANALOG_LOW));
    box.setBox(start);
    ASSERT_EQ(box.getSensorConfigurations().size(), 3);

    box.rpmButton()->click();
    EXPECT_TRUE(box.isRPMConnected());
    EXPECT_FALSE(box.getConfiguration(PORT_FLEX_A).isConfigured(SPLITTER_WHOLE_PORT));
    box.imuButton()->click();
    EXPECT_FALSE(box.getConfiguration(PORT_FLEX_B).isConfigured(SPLITTER_WHOLE_PORT));
    // Flex C survives both clicks, which shows that just the ports in conflict are cleared.
    EXPECT_TRUE(box.getConfiguration(PORT_FLEX_C).isConfigured(SPLITTER_WHOLE_PORT));

    // The port, then the RPM channel, then the six IMU channels.
    QList<unsigned short> channels;
    for (SensorConfiguration const& record : box.getSensorConfigurations())
        channels.append(record.channelId);
    // Three records became eight: Flex A and Flex B lost theirs, Flex C kept 20, and the switches
    // added one and six.
    EXPECT_EQ(channels, (QList<unsigned short>{20, 4, 44, 45, 46, 47, 48, 49}));

    // A port that chooses channel 4 or an IMU channel turns the switch off again.
    emit box.portButton(PORT_FLEX_D)->channelSelected(4);
    EXPECT_FALSE(box.isRPMConnected());
    emit box.portButton(PORT_FLEX_D)->channelSelected(47);
    EXPECT_FALSE(box.isIMUConnected());
}

TEST_F(FemloxBoxWindowTest, WritesAndReadsTheBoxFileAndCopiesPorts)
{
    FemloxConfigurationWidget box(ChannelSet(), 9, nullptr);
    FemloxBoxConfiguration start(9);
    start.setConfiguration(PORT_FLEX_C, portLogging(PORT_FLEX_C, 20, INPUT_ANALOG_LOW));
    // Inactive and with the IMU on: both differ from what a new box has, so a value lost on the
    // way through the file would show.
    start.setActive(false);
    start.setIMUConnected(true);
    box.setBox(start);
    QByteArray bytes;
    {
        // The stream writes into bytes through a pointer. Its scope ends before the bytes are
        // compared.
        JyxDataStream out(&bytes, QIODevice::WriteOnly);
        ASSERT_TRUE(box.writeConfiguration(out));
    }
    // Written by hand: "FMcf", version 1, not active, then 244-byte records stamped with box 9,
    // big-endian: Flex C's record (channel 20, 10 Hz, port 6, whole port, input 4, 3.3 V, range 1,
    // sensor type 4), then the six IMU records (30 Hz, port 10, whole port; the accelerometers with
    // data type 5, input 10, sensor types 19 to 21; the gyroscopes data type 6, input 11, types 22
    // to 24).
    QByteArray expected = QByteArray("FMcf") + QByteArray::fromHex("00000001" "00000000");
    // The fourth group packs several fields. In AE80 the top four bits are port 10 (1010), the
    // next two (11) the whole port and the next four input 10 (1010). In 6D14 the same places give
    // 6, 11 and 4. Channels 002C to 0031 are 44 to 49.
    for (char const* head : {"0014 0A 00 0009 6D14 0004 0000 00000000", "002C 1E 05 0009 AE80 0013 0000 00000000",
             "002D 1E 05 0009 AE80 0014 0000 00000000", "002E 1E 05 0009 AE80 0015 0000 00000000",
             "002F 1E 06 0009 AEC0 0016 0000 00000000", "0030 1E 06 0009 AEC0 0017 0000 00000000",
             "0031 1E 06 0009 AEC0 0018 0000 00000000"}) {
        QByteArray record = QByteArray::fromHex(QByteArray(head).replace(' ', ""));
        // 16 bytes of head and 228 zeros make the 244 bytes of a record. A slip in the
        // hand-written hex is caught here rather than as a shift in the whole comparison. The
        // complete file has 12 + 7 * 244 = 1720 bytes.
        ASSERT_EQ(record.size(), 16);
        expected += record + QByteArray(228, '\0');
    }
    // Compared as hex text so that a failure prints bytes that can be read.
    EXPECT_EQ(bytes.toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    FemloxConfigurationWidget read(ChannelSet(), 9, nullptr);
    JyxDataStream in(bytes);
    // The box number is passed in by the caller, and the field shows it padded to five digits.
    ASSERT_TRUE(read.readConfiguration(in, 9));
    EXPECT_EQ(read.serialField()->text(), QStringLiteral("00009"));
    EXPECT_FALSE(read.isActive());
    EXPECT_TRUE(read.isIMUConnected());
    EXPECT_EQ(read.getSensorCount(), box.getSensorCount());

    // A window built from another one takes over the ports and the IMU switch, but neither the
    // number nor the inactive state: the copy is active although its source is not.
    FemloxConfigurationWidget copy(ChannelSet(), SERIAL_NONE, &read);
    EXPECT_TRUE(copy.serialField()->text().isEmpty());
    EXPECT_TRUE(copy.isActive());
    EXPECT_TRUE(copy.isIMUConnected());
    EXPECT_TRUE(copy.getConfiguration(PORT_FLEX_C).isConfigured(SPLITTER_WHOLE_PORT));

    // One wrong letter in the four-byte mark is enough for the read to be refused.
    QByteArray junk("FMcX");
    JyxDataStream bad(junk);
    EXPECT_FALSE(read.readConfiguration(bad, 9));
}

// Splitting a Flex port divides its offer. Split 1 gets the five sensors in positions and Split 2
// gets S13 with the modules M2 and M3; together they make up flexWhole. Flex D follows the same
// pattern without the modules.
TEST_F(FemloxPortButtonTest, MenusOfferWhatThePortAccepts)
{
    struct Case
    {
        FemloxPort port;
        bool split;
        FemloxSplitter splitter;
        QStringList ids;
    };
    QStringList const flexWhole{"M2", "M3", "S8", "S10", "S11", "S12", "S13", "S37"};
    QStringList const positions{"S8", "S10", "S11", "S12", "S37"};
    for (Case const& c : {Case{PORT_RECV_SPEED, false, SPLITTER_WHOLE_PORT, {"S1", "S2"}},
             Case{PORT_TEMP_A, false, SPLITTER_WHOLE_PORT, {"S3"}}, Case{PORT_TEMP_B, true, SPLITTER_2, {"S3"}},
             Case{PORT_FLEX_A, false, SPLITTER_WHOLE_PORT, flexWhole}, Case{PORT_FLEX_B, true, SPLITTER_1, positions},
             Case{PORT_FLEX_C, true, SPLITTER_2, {"M2", "M3", "S13"}},
             Case{PORT_FLEX_D, false, SPLITTER_WHOLE_PORT, {"S8", "S10", "S11", "S12", "S13", "S37"}},
             Case{PORT_FLEX_D, true, SPLITTER_1, positions}, Case{PORT_FLEX_D, true, SPLITTER_2, {"S13"}}}) {
        // Each case gets a new button, because a sensor already set on one sub-port can shorten
        // the menu of the other.
        FemloxSensorButton button;
        button.setPort(c.port);
        button.setSplit(c.split);
        EXPECT_EQ(offered(button, c.splitter), c.ids) << c.port << " " << c.splitter;
    }
}

TEST_F(FemloxPortButtonTest, ReceiverIsStoredWithoutDialogAndAnnounced)
{
    FemloxSensorButton button;
    button.setPort(PORT_RECV_SPEED);
    button.setSplit(true);
    QSignalSpy selected(&button, &FemloxSensorButton::channelSelected);
    QMenu menu;
    button.buildSensorMenu(SPLITTER_1, &menu);
    QAction* receiver = entry(menu, "SENSOR_ID", SENSOR_RECEIVER);
    // entry returns null when the receiver is not offered, so the test has to stop before the
    // trigger.
    ASSERT_TRUE(receiver);
    // The trigger has to return by itself and leave the record stored. A modal dialog would hold
    // the test here.
    receiver->trigger();
    PortConfiguration port = button.getPortConfiguration();
    ASSERT_EQ(port.getSensorConfigurations().size(), 1);
    EXPECT_EQ(port.getSensorConfigurations().at(0).channelId, 41);
    EXPECT_EQ(port.getSensorConfigurations().at(0).splitter, SPLITTER_1);
    ASSERT_EQ(selected.count(), 1);
    // The announced channel is the one stored in the record, 41. The box window listens to this
    // signal to settle conflicts with its switches.
    EXPECT_EQ(selected.at(0).at(0).value<unsigned short>(), 41);
    EXPECT_TRUE(button.buttonFor(SPLITTER_1)->isChecked());
    // With the receiver on Split 1, Split 2 offers Speed only.
    EXPECT_EQ(offered(button, SPLITTER_2), QStringList{"S1"});

    // The splitter's Disconnect empties both sub-ports and leaves the whole port.
    button.unsplit();
    EXPECT_FALSE(button.getPortConfiguration().isSplit());
    EXPECT_TRUE(button.getPortConfiguration().getSensorConfigurations().isEmpty());
    EXPECT_FALSE(button.buttonFor(SPLITTER_WHOLE_PORT)->isChecked());
}

TEST_F(FemloxPortButtonTest, ExpansionPortIsAutoconnected)
{
    FemloxSensorButton button;
    button.setPort(PORT_EXP);
    QToolButton* whole = button.buttonFor(SPLITTER_WHOLE_PORT);
    // There is nothing to choose on this port, so the button is locked and shows a text without an
    // icon.
    EXPECT_FALSE(whole->isEnabled());
    EXPECT_EQ(whole->text(), QStringLiteral("Autoconnected\n(Dramo or\nFemlox)"));
    EXPECT_EQ(whole->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

// Five records go in and three come out. The 0 Hz record on channel 20 and the one with an unset
// splitter are left out. The receiver on channel 41 stays although it is at 0 Hz too, so the rate
// rule does not apply to it.
TEST_F(FemloxBoxRowsTest, SensorMenuListsLoggingRecordsAndEndsWithConfigure)
{
    SensorConfigurationMenu menu;
    QList<SensorConfiguration> records = getRecvConfiguration(SPLITTER_WHOLE_PORT).sensors; // 41 at 0 Hz
    SensorConfiguration quiet = SensorConfiguration::make(20, PORT_FLEX_A, SPLITTER_2, INPUT_ANALOG_HIGH, TYPE_ANALOG);
    quiet.loggingFrequency = 0;
    SensorConfiguration split = SensorConfiguration::make(21, PORT_FLEX_A, SPLITTER_2, INPUT_ANALOG_HIGH, TYPE_ANALOG);
    // Copied from split, so the splitter is the only difference and the only reason for leaving it
    // out.
    SensorConfiguration unset = split;
    unset.splitter = SPLITTER_UNSET;
    records << quiet << split << unset << getIMUConfiguration().sensors.first();
    menu.setConfiguration(records, ChannelSet());
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // The entries are reached by fixed index below, so a wrong count has to end the test here.
    ASSERT_EQ(texts.size(), 5);
    EXPECT_TRUE(texts.at(0).endsWith(QStringLiteral(" on Recv/Speed"))) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(1).endsWith(QStringLiteral(" on Flex A Split 2"))) << texts.at(1).toStdString();
    EXPECT_TRUE(texts.at(2).startsWith(QStringLiteral("Internal "))) << texts.at(2).toStdString();
    EXPECT_EQ(texts.mid(3), (QStringList{"-", "Configure..."}));

    QSignalSpy pressed(&menu, &SensorConfigurationMenu::configurePressed);
    menu.actions().at(1)->trigger();
    menu.actions().at(4)->trigger();
    ASSERT_EQ(pressed.count(), 2);
    // A sensor entry reports its own channel, 21 for the second one. "Configure..." reports 136, a
    // value that no record here uses as its channel.
    EXPECT_EQ(pressed.at(0).at(0).value<unsigned short>(), 21);
    EXPECT_EQ(pressed.at(1).at(0).value<unsigned short>(), 136);

    SensorConfigurationMenu empty;
    empty.setConfiguration({}, ChannelSet());
    QSignalSpy asked(&empty, &SensorConfigurationMenu::configurePressed);
    empty.popup(QPoint(0, 0));
    // With no records, popup asks for the configuration by itself. wait counts only emissions that
    // come after it is called, so the signal has to arrive from the event loop once popup has
    // returned. The 30 seconds are an upper limit, not a delay.
    ASSERT_TRUE(asked.wait(30000));
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<unsigned short>(), 136);
}

// Adds a temporary logger volume to the tolerant test, whose TearDown still checks the warnings.
// The list gets nothing but a mount path, which is enough for loading and saving here.
class FemloxBoxListRowsTest : public IconTolerantTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("Setup"));
        m_device.mountPath = m_root.path();
    }

    void write(QString const& name, QByteArray const& bytes)
    {
        QFile file(m_root.path() + QStringLiteral("/Setup/") + name);
        // A failed ASSERT leaves this helper only, and the calling test goes on. The file is
        // flushed and closed when the local QFile goes out of scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QStringList labels(FemloxConfigurationList const& list)
    {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts.append(list.getListItem(row)->serialLabel()->text());
        return texts;
    }

    // Takes any style sheet on the label as the mark and does not look at the colour itself.
    static bool pink(FemloxConfigurationListItem* row) { return !row->serialLabel()->styleSheet().isEmpty(); }

    QTemporaryDir m_root;
    Device m_device;
};

// The header is 12 bytes long and has no record count, so the records simply follow it.
QByteArray boxFile(bool active, QByteArray const& records = QByteArray())
{
    return QByteArray("FMcf") + QByteArray::fromHex("00000001") + QByteArray::fromHex(active ? "00000001" : "00000000")
        + records;
}

TEST_F(FemloxBoxListRowsTest, RowsShowTheBoxesAndMarkClashes)
{
    write(QStringLiteral("Femlox_00007.bin"), boxFile(false));
    write(QStringLiteral("Femlox_12345.bin"), boxFile(true));
    write(QStringLiteral("Femlox_Default.bin"), boxFile(true));
    write(QStringLiteral("Femlox_Factory.bin"), boxFile(true));
    FemloxConfigurationList list;
    list.loadConfigurations(ChannelSet(), m_device);
    // Numbered boxes come first in rising order, then "Any". The factory file gets no row.
    EXPECT_EQ(labels(list), (QStringList{"00007", "12345", "Any"}));
    EXPECT_FALSE(list.showsHint());

    // The inactive box is struck out, with the explaining tool tip.
    ClickableLabel* first = list.getListItem(0)->serialLabel();
    EXPECT_TRUE(first->font().strikeOut());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(first->toolTip().isEmpty());
    EXPECT_EQ(list.getListItem(1)->sensorsButton()->text(), QStringLiteral("0 sensor(s) configured"));

    QLineEdit* typed = list.newSerialRow()->serialField();
    QPushButton* add = list.newSerialRow()->addButton();
    // "7" clashes with the row "00007": the numbers are compared, not the texts. The add button
    // locks and only the clashing row is marked.
    typed->setText(QStringLiteral("7"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(pink(list.getListItem(0)));
    EXPECT_FALSE(pink(list.getListItem(1)));
    typed->setText(QStringLiteral("8"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(pink(list.getListItem(0)));
    typed->clear();
    // An empty field is allowed, because it adds a row whose number can be filled in later.
    EXPECT_TRUE(add->isEnabled());

    // Add New with the typed number, then with an empty field: a row without serial number.
    typed->setText(QStringLiteral("42"));
    add->click();
    // Adding clears the field, so the second click below works on an empty one.
    EXPECT_TRUE(typed->text().isEmpty());
    add->click();
    // New rows are appended and not sorted in, so "00042" stands after "Any".
    EXPECT_EQ(labels(list), (QStringList{"00007", "12345", "Any", "00042", ""}));
    EXPECT_TRUE(pink(list.getListItem(4)));
    EXPECT_TRUE(list.hasMissingSerialNumbers());
}

TEST_F(FemloxBoxListRowsTest, CopyDeleteAndTheHintPage)
{
    FemloxConfigurationList list;
    // The Setup folder is empty here, so the list has no rows and shows the hint page instead.
    list.loadConfigurations(ChannelSet(), m_device);
    EXPECT_TRUE(list.showsHint());
    list.newAnyRow()->addButton()->click();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_FALSE(list.showsHint());
    FemloxConfigurationListItem* any = list.getListItem(0);
    // Gives the row one sensor, so the count of 1 on the copy proves that the content was copied
    // too.
    any->configurationWidget()->rpmButton()->click();
    any->copyButton()->click();
    ASSERT_EQ(list.rowCount(), 2);
    FemloxConfigurationListItem* copy = list.getListItem(1);
    // A copy starts without a number, as two rows with the same one would clash. It is marked
    // until a number is entered.
    EXPECT_EQ(copy->getSerialNumber(), SERIAL_NONE);
    EXPECT_TRUE(pink(copy));
    EXPECT_EQ(copy->configurationWidget()->getSensorCount(), 1);

    // A second Any row blocks the save; deleting it clears the way.
    list.newAnyRow()->addButton()->click();
    EXPECT_TRUE(list.hasMultipleWildcardConfigurations());
    // Rows are now any, copy and the second Any at index 2. The later deletes go through the kept
    // row pointers, which do not depend on the index.
    list.getListItem(2)->deleteButton()->click();
    copy->deleteButton()->click();
    any->deleteButton()->click();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.showsHint());
    // Objects released with deleteLater wait for an event loop, and none is running here. Handling
    // the events now destroys them while the list and the message catcher still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FemloxBoxListRowsTest, NewAnyStartsFromTheFactoryFileWhichStaysUntouched)
{
    // One receiver record on Recv/Speed, as the factory ships it.
    QByteArray record;
    {
        JyxDataStream out(&record, QIODevice::WriteOnly);
        // Written with SERIAL_ANY because a new Any row is saved under that number. This is what
        // makes the byte comparison at the end possible.
        getRecvConfiguration(SPLITTER_WHOLE_PORT).writeConfiguration(out, SERIAL_ANY);
    }
    QByteArray const factory = boxFile(true, record);
    write(QStringLiteral("Femlox_Factory.bin"), factory);
    FemloxConfigurationList list;
    list.loadConfigurations(ChannelSet(), m_device);
    // A factory file alone gives no row; it serves as the template for the Any row added next.
    EXPECT_EQ(list.rowCount(), 0);
    list.newAnyRow()->addButton()->click();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.getListItem(0)->getSerialNumber(), SERIAL_ANY);
    EXPECT_EQ(list.getListItem(0)->configurationWidget()->getSensorCount(), 1);
    ASSERT_TRUE(list.saveConfigurations());
    QDir setup(m_root.path() + QStringLiteral("/Setup"));
    // Only the default file is new. It replaced nothing, so there is no ".bak" beside it.
    EXPECT_EQ(setup.entryList(QDir::Files, QDir::Name), (QStringList{"Femlox_Default.bin", "Femlox_Factory.bin"}));
    QFile file(setup.filePath(QStringLiteral("Femlox_Factory.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), factory);
    QFile written(setup.filePath(QStringLiteral("Femlox_Default.bin")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The row was not edited, so what is saved has to equal the template byte for byte.
    EXPECT_EQ(written.readAll(), factory);
}

} // namespace

} // namespace femlox_box_widgets_test
