// The logger setup window over a simulated logger: a mount table whose "/dev/sdb1" line mounts a
// temporary folder holding "Setup/" with the logger's files.

#include "setup/DevicesMenu.h"
#include "setup/FemloxConfigurationList.h"
#include "setup/SetupPrompts.h"
#include "setup/SetupWindow.h"
#include "setup/SetupWindowForm.h"

#include "devices/dramo/DramoSetup.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/storage/MemoryStore.h"
#include "settings/JyxSettings.h"
#include "widgets/WheelGuard.h"
#include <QToolButton>
#include "model/foundation/JyxDataStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QMenu>
#include <QPointer>
#include <QAbstractItemView>
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <functional>

namespace {

// Answers the window's questions from a script, recording each question's title.
class ScriptedPrompts : public SetupPrompts
{
public:
    // Answers are used up in order. When none is left the answer is Cancel, which ends a chain of
    // retries instead of asking for ever.
    QMessageBox::StandardButton ask(QWidget*, Question const& question) override
    {
        titles.append(question.title);
        // Called with the number of this question, counted from 1, before its answer is handed
        // back. A test can so change the mount table between a failed attempt and the Retry that
        // follows.
        if (beforeAnswer)
            beforeAnswer(titles.size());
        return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
    }

    QList<QMessageBox::StandardButton> answers;
    QStringList titles;
    std::function<void(int)> beforeAnswer;
};

// Each test starts with the volume mounted and its device known. Plugging and unplugging means
// rewriting the mount table file and letting the notifier read it again.
class SetupWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(m_root.isValid());
        m_volume = m_root.path() + QStringLiteral("/volume");
        QDir(m_root.path()).mkpath(QStringLiteral("volume/Setup"));
        m_mountInfo = m_root.path() + QStringLiteral("/mountinfo");
        // The table is written before the notifier is created and registered, because sdb1 has to
        // be known right after registration.
        setMounted(true);
        m_notifier.reset(new DeviceNotifier(m_mountInfo, m_root.path() + QStringLiteral("/labels")));
        m_notifier->registerForUSBNotifications();
        ASSERT_TRUE(m_notifier->devices().contains(QStringLiteral("sdb1")));
        m_device = m_notifier->devices().value(QStringLiteral("sdb1"));
    }

    // The program's icons are not among the test's resources (the box list, built when the checks
    // of OK first ask for it, misses its "add" icon); nothing else may be reported.
    void TearDown() override
    {
        for (QString const& problem : m_catcher.problems())
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Unknown icon: "))) << problem.toStdString();
    }

    // Rewrites the whole table, so there is at most one line for /dev/sdb1. The /dev/loop0 line
    // stays in both states, and an empty path stands for the usual volume folder.
    void setMounted(bool mounted, QString const& path = QString())
    {
        QFile file(m_mountInfo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("22 1 8:1 / / rw shared:1 - ext4 /dev/loop0 rw\n");
        if (mounted)
            file.write("40 1 8:17 / " + QFile::encodeName(path.isEmpty() ? m_volume : path)
                       + " rw shared:2 - vfat /dev/sdb1 rw\n");
    }

    // Changing the file does not reach the notifier by itself; rescan() makes it read the table. A
    // test that is to see a device come or go therefore calls this and not setMounted().
    void replug(bool mounted, QString const& path = QString())
    {
        setMounted(mounted, path);
        m_notifier->rescan();
    }

    // The program's icons are not among the test's resources: the sync button's icon is missing.
    std::unique_ptr<SetupWindow> window(
        QMap<QString, QVariant> const& setup, JyxReference<Store> const& store = JyxReference<Store>())
    {
        // Covers the construction alone and is gone when the window is returned. Tests that expect
        // messages afterwards set up a catcher of their own.
        pellwick::test::MessageCatcher catcher;
        // The window gets plain pointers to the notifier and the prompts of the fixture. It must
        // not outlive them, which holds as long as a test keeps it in a local variable.
        auto made = std::make_unique<SetupWindow>(
            ChannelSet(), m_device, store, setup, nullptr, m_notifier.get(), &m_prompts);
        for (QString const& problem : catcher.problems())
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Unknown icon: "))) << problem.toStdString();
        return made;
    }

    // Sends a mouse click to the OK button. Saving and any questions, answered by the script, are
    // over when this returns, so result() can be read on the next line.
    static void clickOk(SetupWindow& w)
    {
        QTest::mouseClick(w.form()->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    // Declared first and so destroyed last: the folder is still there while the notifier, which
    // was given paths inside it, is taken down.
    QTemporaryDir m_root;
    QString m_volume;
    QString m_mountInfo;
    std::unique_ptr<DeviceNotifier> m_notifier;
    // Taken once in SetUp and kept over later replugs, so each window is opened for the device as
    // it was first seen.
    Device m_device;
    ScriptedPrompts m_prompts;
    // Exists from before SetUp, so it also catches messages from there; TearDown reads it while it
    // is still alive.
    pellwick::test::MessageCatcher m_catcher;
};

// The logger's defaults with an IR/loop delay the form can show (it starts at one second).
QMap<QString, QVariant> defaults()
{
    QMap<QString, QVariant> setup = DramoSetup::getDefaultSetup();
    // A delay the form cannot show would be changed by loading alone, and the tests that compare a
    // setup before and after the form would then report a difference.
    setup.insert(QStringLiteral("IrOrLoopDelay"), QTime(0, 0, 5));
    return setup;
}

// Each case puts one odd value into the defaults, checks what the form shows and then what it
// saves. A number without an entry leaves its box at -1 and is saved as 0; a contrast of -20 is
// pulled to the slider's limit of -15.
TEST_F(SetupWindowTest, LoadsOddValuesAndSavesWhatTheFormShows)
{
    struct Case
    {
        char const* key;
        // An invalid value takes the key out of the setup altogether, as for "Password", which
        // then shows "Off" and is saved as 0.
        QVariant stored;
        std::function<void(Ui_SetupWindow*)> check;
        QVariant saved;
    };
    QList<Case> cases = {
        {"SplitDisp", 5,
            [](Ui_SetupWindow* ui) {
                // One stored number feeds two boxes: 5 means both "Delta Split Time" and the LED
                // being on. Saving has to join the two into 5 again.
                EXPECT_EQ(ui->comboSplitDisplay->currentText(), QStringLiteral("Delta Split Time"));
                EXPECT_EQ(ui->comboSplitLed->currentText(), QStringLiteral("On"));
            },
            5},
        {"SplitDisp", 6, [](Ui_SetupWindow* ui) { EXPECT_EQ(ui->comboSplitDisplay->currentIndex(), -1); }, 0},
        {"RPMFactor", 12, [](Ui_SetupWindow* ui) { EXPECT_EQ(ui->comboRPMFactor->currentIndex(), -1); }, 0},
        {"LCDContrast", -20,
            [](Ui_SetupWindow* ui) {
                EXPECT_EQ(ui->sliderLCDContrast->value(), -15);
                EXPECT_EQ(ui->labelLCDContrast->text(), QStringLiteral("-15"));
            },
            -15},
        {"Password", QVariant(), [](Ui_SetupWindow* ui) { EXPECT_EQ(ui->spinUSBPassword->text(), QStringLiteral("Off")); },
            0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        QMap<QString, QVariant> setup = defaults();
        if (c.stored.isValid())
            setup.insert(QLatin1String(c.key), c.stored);
        else
            setup.remove(QLatin1String(c.key));
        auto w = window(setup);
        c.check(w->form());
        EXPECT_EQ(w->formSetup().value(QLatin1String(c.key)).toInt(), c.saved.toInt());
    }
}

// Three windows are used: one gives the defaults back, one carries an unknown key along, and one
// starts with nothing but an unknown key to show which keys the form writes itself.
TEST_F(SetupWindowTest, SavingSetsTheFormKeysAndPassesTheOthers)
{
    // The defaults come back unchanged: nothing counts as an unsaved change.
    QMap<QString, QVariant> loaded = defaults();
    // Nothing is edited between loading and saving, so any difference would be a change made by
    // the form.
    QMap<QString, QVariant> round = window(loaded)->formSetup();
    for (QString const& key : loaded.keys())
        EXPECT_EQ(round.value(key), loaded.value(key)) << key.toStdString();

    QMap<QString, QVariant> setup = defaults();
    setup.insert(QStringLiteral("SomethingElse"), QStringLiteral("kept"));
    auto w = window(setup);
    QMap<QString, QVariant> saved = w->formSetup();
    EXPECT_EQ(saved.value(QStringLiteral("SomethingElse")).toString(), QStringLiteral("kept"));
    // The tracks are passed on, not made by the form's controls: the key is missing from the list
    // below, and a setup without it is saved without it.
    EXPECT_EQ(saved.value(QStringLiteral("TrackDefinitions")), setup.value(QStringLiteral("TrackDefinitions")));
    // The keys the form writes even when the setup had none of them. A new control that saves a
    // key of its own needs an entry here.
    QStringList formKeys = {"AutoTrackSelect", "TrackName", "MagnetCount", "MagnetDelay", "SplitReceiver",
        "StartFinishReceiver", "IrOrLoopDelay", "WheelSize", "KartNameType", "Gears", "RPMFactor", "RPMShift",
        "RPMDelta", "ShiftType", "RPMBarMax", "LanguageInUse", "LCDContrast", "Password", "AutoClearTransfSessions",
        "FreezeTime", "DistanceType", "TempType", "WheelMagnets", "LEDBrightness", "SplitDisp", "LastLapData",
        "PowerOffTime", "ScreenSaverTime", "BatteryWarning", "DriverName"};
    // With a single foreign key loaded, whatever else is in the result must have come from the
    // form.
    QMap<QString, QVariant> bare = QMap<QString, QVariant>{{QStringLiteral("SomethingElse"), 1}};
    QMap<QString, QVariant> fromBare = window(bare)->formSetup();
    QStringList expected = formKeys;
    expected.append(QStringLiteral("SomethingElse"));
    expected.sort();
    QStringList got = fromBare.keys();
    got.sort();
    EXPECT_EQ(got, expected);
}

TEST_F(SetupWindowTest, WheelSizeFollowsTheUnits)
{
    QMap<QString, QVariant> setup = defaults();
    setup.insert(QStringLiteral("WheelSize"), 1000);
    setup.insert(QStringLiteral("DistanceType"), 0);
    auto w = window(setup);
    Ui_SetupWindow* ui = w->form();
    ui->radioUnitsImperial->click();
    EXPECT_EQ(ui->spinWheelSize->text(), QStringLiteral("39.37 in"));
    // Changing the units must not change the size. It is still 1000, although the displayed 39.37
    // in would make 999 if it were typed in, as the last step here shows.
    EXPECT_EQ(w->wheelSizeMillimetres(), 1000);
    ui->spinWheelSize->setValue(40);
    // An edit does count: 40 x 25.4 = 1016 mm.
    EXPECT_EQ(w->wheelSizeMillimetres(), 1016);
    ui->radioUnitsMetric->click();
    EXPECT_EQ(ui->spinWheelSize->text(), QStringLiteral("1016 mm"));
    ui->radioUnitsImperial->click();
    // Typed by hand, 39.37 x 25.4 = 999.998, and the fraction is cut off and not rounded, which
    // gives 999.
    ui->spinWheelSize->setValue(39.37);
    EXPECT_EQ(w->wheelSizeMillimetres(), 999);

    // An imperial setup keeps its millimetres through a load and a save.
    setup.insert(QStringLiteral("DistanceType"), 1);
    setup.insert(QStringLiteral("WheelSize"), 1020);
    // 1020 mm shows as 40.16 in, and the setup must still come back with 1020 and no rounding left
    // in it.
    EXPECT_EQ(window(setup)->formSetup().value(QStringLiteral("WheelSize")).toInt(), 1020);
}

// A setup is written to the volume, read back, passed through the window and written again by OK.
// Comparing the bytes shows a drift in any field of the files, not just in those a test thinks of.
TEST_F(SetupWindowTest, LoadThenOkWritesTheSameBytesInBothUnitSystems)
{
    QDir folder(m_volume + QStringLiteral("/Setup"));
    // 0 is metric and 1 imperial, as in the wheel size test.
    for (int distanceType : {0, 1}) {
        SCOPED_TRACE(distanceType);
        QMap<QString, QVariant> setup = defaults();
        setup.insert(QStringLiteral("DistanceType"), distanceType);
        setup.insert(QStringLiteral("WheelSize"), 1020);
        // Written anew in each round, so the second one does not start from what OK wrote in the
        // first.
        DramoSetup::saveSetup(folder, setup, DramoSetup::BIT_SETUP_ALL);
        // The bytes are read before the click, because OK writes to the same files.
        QMap<QString, QByteArray> before;
        for (QString const& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            before.insert(name, file.readAll());
        }
        auto w = window(DramoSetup::parseSetupIntoProperties(folder, DramoSetup::BIT_SETUP_ALL, {}));
        clickOk(*w);
        // This has to stop the test: if OK had not saved, the old files would still be there and
        // the comparison below would pass without proving anything.
        ASSERT_EQ(w->result(), QDialog::Accepted);
        for (QString const& name : before.keys()) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before.value(name)) << name.toStdString();
        }
    }
}

QVariantMap storedTrack(QString const& name, int magnets)
{
    QVariantMap track;
    track.insert(QStringLiteral("TrackName"), name);
    track.insert(QStringLiteral("MagnetCount"), magnets);
    return track;
}

// What is on the volume's "Setup" folder, file by file.
QMap<QString, QByteArray> setupFiles(QDir const& folder)
{
    // A file that cannot be opened is left out without a word. It then shows as a difference if
    // the other folder's map has it, and a folder without files gives an empty map.
    QMap<QString, QByteArray> files;
    for (QString const& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// The rows of a tab are built when it is first shown, so a tab never opened has no controls to
// read from. OK must still write the values it would have shown; those are worked out by hand and
// saved to a second folder for comparison.
TEST_F(SetupWindowTest, TabsNeverShownSaveWhatTheyWouldShow)
{
    // Values the Kart, Engine and Dramo tabs change on loading, in imperial units.
    QMap<QString, QVariant> loaded = defaults();
    loaded.insert(QStringLiteral("LCDContrast"), -20);
    loaded.insert(QStringLiteral("SplitDisp"), 6);
    loaded.insert(QStringLiteral("RPMFactor"), 12);
    loaded.remove(QStringLiteral("Password"));
    loaded.insert(QStringLiteral("DistanceType"), 1);
    loaded.insert(QStringLiteral("WheelSize"), 1020);
    loaded.insert(QStringLiteral("KartNameType"), QStringLiteral("A kart name longer than thirty-one letters"));
    loaded.insert(QStringLiteral("DriverName"), QStringLiteral("Alex Smith"));
    // The loaded setup with the corrections the form makes: -20 becomes -15, 6 and 12 have no
    // entry and become 0, the missing password becomes 0 and the kart name is cut to 31
    // characters. The wheel size is not changed, although it is shown in inches.
    QMap<QString, QVariant> shown = loaded;
    shown.insert(QStringLiteral("LCDContrast"), -15);
    shown.insert(QStringLiteral("SplitDisp"), 0);
    shown.insert(QStringLiteral("RPMFactor"), 0);
    shown.insert(QStringLiteral("Password"), 0);
    shown.insert(QStringLiteral("KartNameType"), QStringLiteral("A kart name longer than thirty-"));

    struct Case
    {
        char const* tab; // shown before OK, if any
        std::function<void(SetupWindow&)> edit;
        char const* key;
        QVariant saved;
    };
    // The first case opens no further tab at all. The other two open one tab and edit one value
    // there, so the opened tab's edit and the unopened tabs' corrections have to end up in the
    // same files.
    QList<Case> const cases = {
        {nullptr, nullptr, nullptr, QVariant()},
        {"tabVehicle",
            [](SetupWindow& w) {
                auto* spin = w.findChild<QDoubleSpinBox*>(QStringLiteral("spinWheelSize"));
                EXPECT_EQ(spin->text(), QStringLiteral("40.16 in"));
                // 40 in is 1016 mm, which takes the place of the loaded 1020 now that the box has
                // been edited.
                spin->setValue(40);
            },
            "WheelSize", 1016},
        {"tabDriver",
            [](SetupWindow& w) {
                auto* name = w.findChild<QLineEdit*>(QStringLiteral("lineEditDriverName"));
                EXPECT_EQ(name->text(), QStringLiteral("Alex Smith"));
                name->setText(QStringLiteral("Jamie Lee"));
            },
            "DriverName", QStringLiteral("Jamie Lee")},
    };
    QDir const folder(m_volume + QStringLiteral("/Setup"));
    // The reference files go to a folder of their own, away from the volume the window writes to.
    QTemporaryDir expectedRoot;
    QDir const expectedFolder(expectedRoot.path());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.tab ? c.tab : "no tab");
        // Controls are looked up by object name in this test and form() is avoided. Other tests
        // reach controls of tabs never shown through form(), so calling it would bring in the very
        // rows whose absence is checked here.
        auto w = window(loaded);
        // Only the Track tab's rows exist at opening.
        EXPECT_TRUE(w->findChild<QComboBox*>(QStringLiteral("comboBoxTrackName")));
        for (char const* control : {"spinWheelSize", "comboRPMFactor", "sliderLCDContrast", "lineEditDriverName"})
            EXPECT_FALSE(w->findChild<QWidget*>(QLatin1String(control))) << control;
        if (c.tab) {
            auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
            // The page has to become current before the edit, as the edit looks for a control that
            // does not exist until then.
            tabs->setCurrentWidget(w->findChild<QWidget*>(QLatin1String(c.tab)));
            c.edit(*w);
            // Opening one tab must not build the others; the RPM factor box is on neither of the
            // two tabs opened here.
            EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("comboRPMFactor")));
        }
        QMap<QString, QVariant> expected = shown;
        if (c.key)
            expected.insert(QLatin1String(c.key), c.saved);
        DramoSetup::saveSetup(expectedFolder, expected, DramoSetup::BIT_SETUP_ALL);

        // The button is found by name because clickOk() goes through form(), which this test
        // avoids.
        QTest::mouseClick(w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
            Qt::LeftButton);
        ASSERT_EQ(w->result(), QDialog::Accepted);
        QMap<QString, QByteArray> const written = setupFiles(folder);
        // Keeps two empty folders from passing as equal.
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(written, setupFiles(expectedFolder));
    }
}

// Each tab shown once over a logger with 12 tracks: every row of it visible inside the window.
// Saved when PELLWICK_SCREENSHOTS names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb).
TEST_F(SetupWindowTest, EachTabShowsItsRowsWhenFirstShown)
{
    QMap<QString, QVariant> setup = defaults();
    QVariantList tracks;
    for (char const* name : {"Adria", "Brno", "Castelletto", "Genk", "Kerpen", "La Conca", "Lonato", "Mariembourg",
             "PF International", "Salbris", "Sarno", "Zuera"})
        tracks.append(storedTrack(QString::fromLatin1(name), 1));
    setup.insert(QStringLiteral("TrackDefinitions"), tracks);
    setup.insert(QStringLiteral("TrackName"), QStringLiteral("Lonato"));
    setup.insert(QStringLiteral("DriverName"), QStringLiteral("Alex Smith"));
    setup.insert(QStringLiteral("KartNameType"), QStringLiteral("OK-Junior"));
    auto w = window(setup);
    pellwick::test::MessageCatcher offscreen; // the offscreen platform notes it cannot size windows
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    // The loop below visits the tabs by index; a sixth tab or a missing one should be noticed here
    // first.
    ASSERT_EQ(tabs->count(), 5);
    int scrolledBoxes = 0;
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        tabs->setCurrentIndex(i);
        // The page's layout requests, delivered.
        QCoreApplication::sendPostedEvents();
        // The first call delivers the layout requests of the new page, this one handles what
        // follows from them, so the positions read below have settled.
        QCoreApplication::processEvents();
        QWidget* page = tabs->currentWidget();
        QList<QWidget*> controls;
        // Labels and plain containers take no focus, so this leaves the controls a user can reach.
        // Those without a name are passed over, since a failure is reported by the control's name.
        for (QWidget* child : page->findChildren<QWidget*>())
            if (child->focusPolicy() != Qt::NoFocus && !child->objectName().isEmpty())
                controls.append(child);
        // With an empty list the loop below would check nothing and still pass.
        EXPECT_FALSE(controls.isEmpty());
        // Rows may scroll down, never be cut at the side or squeezed.
        for (QWidget* control : controls) {
            std::string const name = control->objectName().toStdString();
            EXPECT_TRUE(control->isVisible()) << name;
            // The position is taken in the window's coordinates, so nested containers and scroll
            // areas are accounted for. A control at x = 400 with a width of 150, for example,
            // needs a window at least 550 wide.
            int const left = control->mapTo(w.get(), QPoint(0, 0)).x();
            EXPECT_GE(left, 0) << name;
            EXPECT_LE(left + control->width(), w->width()) << name;
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
            // Boxes in a scrolled tab leave the wheel to the tab unless clicked into.
            bool scrolled = false;
            // Walks from the control up to the window; one QScrollArea on the way is enough to
            // count the control as scrolled.
            for (QWidget* up = control->parentWidget(); up && up != w.get(); up = up->parentWidget())
                scrolled = scrolled || qobject_cast<QScrollArea*>(up);
            if (scrolled && (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control))) {
                EXPECT_TRUE(WheelGuard::isGuarded(control)) << name;
                ++scrolledBoxes;
            }
        }
        if (!folder.isEmpty())
            w->grab().save(QStringLiteral("%1/setup-window-%2.png").arg(folder).arg(i));
    }
    // At 0 no box would have been found inside a scroll area, and the wheel check above would
    // never have run.
    EXPECT_GT(scrolledBoxes, 0);
    // The loop has shown the driver tab by now, so its field exists and must hold the loaded name.
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("lineEditDriverName"))->text(), QStringLiteral("Alex Smith"));
    for (QString const& problem : offscreen.problems())
        EXPECT_TRUE(problem.contains(QStringLiteral("propagateSizeHints"))) << problem.toStdString();
}

// Three tracks are stored but two are listed: "Éste" and "Este" are the same name once the accent
// is dropped, and the entry shown is "Este", the later of the two. It stands before "Norte",
// although "Norte" is stored first.
TEST_F(SetupWindowTest, TracksAreSortedByNormalisedName)
{
    QMap<QString, QVariant> setup = defaults();
    QVariantList tracks;
    for (QString name : {QStringLiteral("Norte"), QString::fromUtf8("Éste"), QStringLiteral("Este")}) {
        QVariantMap track;
        track.insert(QStringLiteral("TrackName"), name);
        tracks.append(track);
    }
    setup.insert(QStringLiteral("TrackDefinitions"), tracks);
    auto w = window(setup);
    QComboBox* combo = w->form()->comboBoxTrackName;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Este"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Norte"));
}

// The track box's drop-down list and completion are built when first used; they offer the sorted
// tracks. The open list is saved when PELLWICK_SCREENSHOTS names a folder (run under Xvfb with
// QT_QPA_PLATFORM=xcb).
TEST_F(SetupWindowTest, TrackDropDownAndCompletionOfferTheSortedTracks)
{
    QMap<QString, QVariant> setup = defaults();
    QVariantList tracks;
    // The names are stored out of order; "Castelletto" is last here and has to be third in the
    // list.
    for (QString name : {"Norte", "\u00C9ste", "Sur", "Zuera", "Adria", "Brno", "Genk", "Kerpen", "La Conca", "Lonato",
             "Salbris", "Castelletto"}) {
        QVariantMap track;
        track.insert(QStringLiteral("TrackName"), name);
        tracks.append(track);
    }
    setup.insert(QStringLiteral("TrackDefinitions"), tracks);
    auto w = window(setup);
    pellwick::test::MessageCatcher offscreen; // the offscreen platform neither sizes, raises nor grabs
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QComboBox* combo = w->form()->comboBoxTrackName;
    // The completion part below types into lineEdit(), which is null for a box that is not
    // editable.
    ASSERT_TRUE(combo->isEditable());

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        shown.append(list->model()->index(row, 0).data().toString());
    // "Éste" stands between "Castelletto" and "Genk": it is sorted like a plain E and not behind
    // Z, but it is shown with its accent.
    EXPECT_EQ(shown, (QStringList{"Adria", "Brno", "Castelletto", "\u00C9ste", "Genk", "Kerpen", "La Conca", "Lonato",
                         "Norte", "Salbris", "Sur", "Zuera"}));
    QString const folder = qEnvironmentVariable("PELLWICK_SCREENSHOTS");
    if (!folder.isEmpty()) {
        // Gives the screen time to draw the open list; this is for the picture and no check
        // depends on it.
        QTest::qWait(200);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QStringLiteral("/setup-track-list.png"));
    }
    // Down moves from "Adria" to "Brno", and Return picks that row and closes the list.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Brno"));
    EXPECT_TRUE(w->form()->toolButtonRemove->isEnabled());

    // Typing the start of a name completes it in the field, the rest selected.
    combo->lineEdit()->clear();
    // Inline completion needs the field to have the focus in an active window, so both are
    // arranged before the keys are sent.
    QApplication::setActiveWindow(w.get());
    combo->setFocus();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("su"));
    // "su" finds "Sur" without regard to case. The typed letters stay as they are and just the "r"
    // is added; being selected, it is replaced by the next key.
    EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("sur"));
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("r"));
    for (QString const& problem : offscreen.problems())
        EXPECT_TRUE(problem.startsWith(QStringLiteral("This plugin does not support"))) << problem.toStdString();
}

// The names in stored order, which is not the sorted order of the box, so a test can see where new
// tracks were added. A setup without tracks gives an empty list.
QStringList storedNames(QMap<QString, QVariant> const& setup)
{
    QStringList names;
    for (QVariant const& track : setup.value(QStringLiteral("TrackDefinitions")).toList())
        names.append(track.toMap().value(QStringLiteral("TrackName")).toString());
    return names;
}

// The store has "Norte" and two layouts called "Sur"; the logger has "Solo" and "Norte". "Norte"
// is not added a second time, the second "Sur" becomes "Sur2" to keep the names apart, and the new
// tracks go to the end.
TEST_F(SetupWindowTest, SynchronizeMergesTheStoresLayoutsAndRemoveFollowsTheName)
{
    JyxReference<Store> store(new MemoryStore);
    for (QString name : {"Norte", "Sur", "Sur"})
        store->newTrack()->newTrackLayout()->setName(name);
    QMap<QString, QVariant> setup = defaults();
    setup.insert(QStringLiteral("TrackDefinitions"),
        QVariantList{storedTrack(QStringLiteral("Solo"), 3), storedTrack(QStringLiteral("Norte"), 4)});
    setup.insert(QStringLiteral("TrackName"), QStringLiteral("Solo"));
    auto w = window(setup, store);
    Ui_SetupWindow* ui = w->form();
    EXPECT_EQ(ui->toolButtonSynchronize->toolTip(), QStringLiteral("Copy tracks from Jyx to the Dramo"));

    pellwick::test::MessageCatcher catcher; // the program's icons are not in the test
    ui->toolButtonSynchronize->click();
    EXPECT_EQ(storedNames(w->currentSetup()), (QStringList{"Solo", "Norte", "Sur", "Sur2"}));
    // The track chosen on the logger stays chosen while the list grows around it.
    EXPECT_EQ(w->currentSetup().value(QStringLiteral("TrackName")).toString(), QStringLiteral("Solo"));
    // The two "Sur" layouts are alike, so each has its equal on the logger.
    EXPECT_EQ(ui->toolButtonSynchronize->toolTip(), QStringLiteral("All tracks have been copied to the Dramo."));
    // Tracks copied by the button do not count as an unsaved edit of the form.
    EXPECT_FALSE(w->hasUnsavedChanges());

    // Remove is enabled only while the name is the chosen entry's.
    int sur = ui->comboBoxTrackName->findText(QStringLiteral("Sur2"));
    ASSERT_GE(sur, 0);
    ui->comboBoxTrackName->setCurrentIndex(sur);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the signal is sent by hand to play that part.
    emit ui->comboBoxTrackName->activated(sur);
    EXPECT_TRUE(ui->toolButtonRemove->isEnabled());
    ui->comboBoxTrackName->setEditText(QStringLiteral("Sur2x"));
    EXPECT_FALSE(ui->toolButtonRemove->isEnabled());
    // Typing the exact name again is enough to enable the button: the text counts, not the way it
    // got there.
    ui->comboBoxTrackName->setEditText(QStringLiteral("Sur2"));
    ASSERT_TRUE(ui->toolButtonRemove->isEnabled());
    ui->toolButtonRemove->click();
    EXPECT_EQ(storedNames(w->currentSetup()), (QStringList{"Solo", "Norte", "Sur"}));
    // "Sur2" is gone from the logger, yet the "Sur" that is left equals both layouts of the store,
    // so nothing is waiting to be copied.
    EXPECT_EQ(ui->toolButtonSynchronize->toolTip(), QStringLiteral("All tracks have been copied to the Dramo."));
}

// Three layouts belong to the current user, to somebody else and to nobody. Just the second is
// left out; a layout without an owner is copied like the user's own.
TEST_F(SetupWindowTest, LoggedInSynchronizeSkipsOtherUsersSharedLayouts)
{
    JyxReference<Store> store(new MemoryStore);
    // Owners and names are paired by position. An empty owner leaves the property unset in the
    // loop below instead of storing an empty text.
    QStringList const owners{QStringLiteral("me"), QStringLiteral("someone-else"), QString()};
    QStringList const names{QStringLiteral("Mine"), QStringLiteral("Shared"), QStringLiteral("Local")};
    for (int i = 0; i < names.size(); ++i) {
        JyxReference<TrackLayout> layout = store->newTrack()->newTrackLayout();
        layout->setName(names.at(i));
        if (!owners.at(i).isEmpty())
            dynamic_cast<WithProperties*>(layout.data())->setProperty(WithProperties::OWNER_ID, owners.at(i));
    }
    JyxSettings::User me;
    me.id = QStringLiteral("me");
    // The recent user is shared by the whole program and not held by the window. It is cleared
    // again after the click, so nothing between the two calls may leave the test early, or later
    // tests would run as logged in.
    JyxSettings::setMostRecentUser(me);
    auto w = window(defaults(), store);
    pellwick::test::MessageCatcher catcher; // the program's icons are not in the test
    w->form()->toolButtonSynchronize->click();
    JyxSettings::clearMostRecentUser();
    EXPECT_EQ(storedNames(w->currentSetup()), (QStringList{"Mine", "Local"}));
    // The skipped layout does not count as waiting to be copied, so the button reports that all is
    // done.
    EXPECT_EQ(w->form()->toolButtonSynchronize->toolTip(), QStringLiteral("All tracks have been copied to the Dramo."));
}

// OK is tried with the volume there, with it gone and the question cancelled, and with it gone but
// coming back while the question is open. LocalSetup.bin tells whether anything was written.
TEST_F(SetupWindowTest, OkWritesWhileTheVolumeIsThereAndRetriesOtherwise)
{
    QString localSetup = m_volume + QStringLiteral("/Setup/LocalSetup.bin");
    {
        auto w = window(defaults());
        clickOk(*w);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(QFile::exists(localSetup));
        EXPECT_TRUE(m_prompts.titles.isEmpty());
    }
    // The file from the first round would make the later checks of its existence meaningless.
    QFile::remove(localSetup);

    auto w = window(defaults());
    // The volume goes after the window was opened, so it is OK that finds the device missing.
    replug(false);
    m_prompts.answers = {QMessageBox::Cancel};
    w->setResult(-1);
    clickOk(*w);
    EXPECT_EQ(m_prompts.titles, QStringList{QStringLiteral("Could not save to device.")});
    EXPECT_FALSE(QFile::exists(localSetup));
    // Cancel keeps the window open with its edits: it is neither accepted nor rejected.
    EXPECT_EQ(w->result(), -1);

    // Another mount path keeps failing; the same one writes.
    m_prompts.titles.clear();
    // One Retry for each of the two failures. The titles had to be emptied before, because
    // beforeAnswer is given their number and counts from 1 again.
    m_prompts.answers = {QMessageBox::Retry, QMessageBox::Retry};
    // At question 1 the volume comes back under another path, so the Retry fails and asks again.
    // At question 2 it is back under its own path and the Retry writes, hence exactly two titles
    // below.
    m_prompts.beforeAnswer = [this](int count) {
        if (count == 1)
            replug(true, m_root.path());
        else
            replug(true);
    };
    w->setResult(-1);
    clickOk(*w);
    EXPECT_EQ(m_prompts.titles.size(), 2);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(localSetup));
}

// Discard gives up the edits and ends the window as rejected, while Cancel in the test before left
// the result at -1 and the window open.
TEST_F(SetupWindowTest, DiscardRejects)
{
    auto w = window(defaults());
    replug(false);
    m_prompts.answers = {QMessageBox::Discard};
    w->setResult(-1);
    clickOk(*w);
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

// A window without edits closes without a word when its device goes. One with an edit asks first,
// and must ask once even though the loss is reported twice.
TEST_F(SetupWindowTest, UnplugClosesOrAsksOnce)
{
    {
        auto w = window(defaults());
        w->setResult(-1);
        replug(false);
        // Events are run before the result is read, so a close that is merely queued by the
        // unplugging is counted as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_TRUE(m_prompts.titles.isEmpty());
    }
    // The device has to be back before the second window is opened, so that it can be unplugged
    // again.
    replug(true);
    auto w = window(defaults());
    // The name now differs from the loaded setup; this one edit is what calls for the question.
    w->form()->lineEditDriverName->setText(QStringLiteral("Changed"));
    w->setResult(-1);
    m_prompts.answers = {QMessageBox::Discard};
    replug(false);
    emit m_notifier->deviceUnplugged(QStringLiteral("sdb1")); // reported twice
    QCoreApplication::processEvents();
    EXPECT_EQ(m_prompts.titles, QStringList{QStringLiteral("No connection to device")});
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

// The menu is hidden while no volume with a setup is there. The test then opens the settings
// window once from good files and once from a damaged one.
TEST_F(SetupWindowTest, DevicesMenuFollowsTheVolumeAndReportsUnreadableSetups)
{
    pellwick::test::MessageCatcher catcher; // the program's icons are not in the test
    QMenu menu;
    DevicesMenu devices(&menu, JyxReference<Store>(), m_notifier.get(), &m_prompts, nullptr);
    EXPECT_FALSE(menu.menuAction()->isVisible()); // a volume without a setup
    QDir folder(m_volume + QStringLiteral("/Setup"));
    // The files are written while the menu is hidden; the unplugging and the new mount below then
    // let it meet a volume that holds a setup.
    DramoSetup::saveSetup(folder, DramoSetup::getDefaultSetup(), DramoSetup::BIT_SETUP_ALL);
    replug(false);
    EXPECT_FALSE(menu.menuAction()->isVisible());
    replug(true);
    EXPECT_TRUE(menu.menuAction()->isVisible());
    ASSERT_EQ(menu.actions().size(), 1);
    ASSERT_EQ(devices.setupDevices().size(), 1);

    // The window is deleted on closing, so it is held by a QPointer, which turns null at that
    // moment instead of dangling.
    QPointer<SetupWindow> opened = devices.openDeviceSettings(devices.setupDevices().first());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->currentSetup().value(QStringLiteral("DriverName")),
        DramoSetup::getDefaultSetup().value(QStringLiteral("DriverName")));
    opened->close();
    // close() leaves the deletion to the event loop. Sending the DeferredDelete events carries it
    // out here, so the next line can check it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened);

    // A damaged setup opens nothing and says why.
    QFile local(folder.filePath(DramoSetup::getSetupFileName(DramoSetup::SETUP_LOCAL)));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly | QIODevice::Truncate));
    local.write("damaged");
    // Closing writes the text out to the file, so the attempt to open the settings below reads the
    // damaged content.
    local.close();
    // The device is still listed although its setup is damaged. The fault is found on opening,
    // which gives null, so a caller has to check the returned window.
    EXPECT_EQ(devices.openDeviceSettings(devices.setupDevices().first()), nullptr);
    EXPECT_EQ(m_prompts.titles, QStringList{QStringLiteral("Logger Setup")});
}

} // namespace
