// The settings dialog: what it shows, what OK writes (and signals), the custom unit scheme, the
// restore question and the image cache of the data folder.

#include "support_MainWindowFixture.h"

#include "windows/dialogs/EULAWindow.h"
#include "windows/main/GlobalSettingsWindow.h"

#include "plots/map/MapPlot.h"

#include "settings/JyxSettings.h"
#include "settings/JyxUserSettings.h"

#include "model/platform/ProgramIdentity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using namespace pellwick::test;

namespace {

// The tests work the real dialog through its form and buttons, and this subclass answers the
// restore question so that no modal box waits for a user. Each test stores settings first and only
// then builds the dialog, because the dialog takes over the stored choices while it is
// constructed. The result is read back from the settings, the shared state or signal spies.
class ScriptedSettingsWindow : public GlobalSettingsWindow
{
public:
    explicit ScriptedSettingsWindow(bool restore)
        : GlobalSettingsWindow(nullptr)
        , m_restore(restore)
    {
    }
    // Lets a test tell a question that was declined from one that was never asked.
    int asked = 0;

protected:
    bool confirmRestoreDefaults() override
    {
        ++asked;
        return m_restore;
    }

private:
    bool m_restore;
};

class GlobalSettingsWindowTest : public MainWindowFixture
{
protected:
    // The dialog is never shown or executed: click() runs the connected slots before it returns,
    // so the outcome can be checked on the next line. The button has to be in the box, since
    // button() returns null for one that is not.
    static void click(GlobalSettingsWindow& window, QDialogButtonBox::StandardButton which)
    {
        window.form()->buttonBox->button(which)->click();
    }
};

TEST_F(GlobalSettingsWindowTest, ShowsTheCurrentChoicesWithLanguagesSortedByName)
{
    OffscreenMessages messages;
    JyxSettings::setMode(Jyx::MODE_CAR);
    state->setUnitScheme(UNIT_SCHEME_IMPERIAL);
    state->setDeltaInverted(true);
    JyxSettings::setAllowedToHarvestData(true);

    ScriptedSettingsWindow window(false);
    Ui_GlobalSettingsWindow* ui = window.form();
    EXPECT_TRUE(ui->radioCarMode->isChecked());
    EXPECT_TRUE(ui->radioImperial->isChecked());
    EXPECT_TRUE(ui->radioButtonTimeGained->isChecked());
    EXPECT_TRUE(ui->checkboxImproveJyx->isChecked());
    // isHidden() and not isVisible(): in a dialog that was never shown, isVisible() is false for
    // every child, while isHidden() is true only for those hidden on purpose.
    EXPECT_TRUE(ui->radioCustomUnits->isHidden());
    EXPECT_TRUE(ui->labelCustomUnitsMessage->isHidden());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(ui->buttonBox->button(QDialogButtonBox::RestoreDefaults)->text(),
              QStringLiteral("Restore Defaults and Exit"));

    QStringList names;
    for (int i = 0; i < ui->comboLanguage->count(); ++i)
        names.append(ui->comboLanguage->itemText(i));
    // Comparing the lists checks the order too: Polszczyzna stands before Português because l
    // sorts before r.
    EXPECT_EQ(names, (QStringList{"Dansk", "Deutsch", "English", "Español", "Français", "Italiano", "Nederlands",
                                  "Norsk", "Polszczyzna", "Português", "Svenska"}));
    // The entry is compared by its locale and not by its index, so the check holds whatever
    // language is set.
    EXPECT_EQ(ui->comboLanguage->currentData(Qt::UserRole).toLocale().name(),
              JyxUserSettings::getLanguageLocale().name());
    EXPECT_TRUE(ui->labelLanguage->text().contains(QStringLiteral("subject=Missing%20language")));
}

// The consent text of the settings and that of the agreement lead to one page: the maker's.
TEST_F(GlobalSettingsWindowTest, TheConsentLinksThePrivacyPageTheAgreementLinks)
{
    OffscreenMessages messages;
    // Returns the text between the quotes of the label's first href, or an empty string without
    // one. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    auto linkIn = [](QLabel const* label) {
        QRegularExpression const href(QStringLiteral("href=\"([^\"]*)\""));
        QRegularExpressionMatch const found = href.match(label->text());
        EXPECT_TRUE(found.hasMatch()) << qPrintable(label->text());
        EXPECT_TRUE(label->openExternalLinks());
        return found.captured(1);
    };
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    QFile license(resources.filePath(QStringLiteral("LICENSE.txt")));
    ASSERT_TRUE(license.open(QIODevice::WriteOnly));
    license.write("Terms of use\n");
    // Closing writes out what QFile still buffers, so the file is complete before the agreement
    // window is built on this folder.
    license.close();

    ScriptedSettingsWindow settings(false);
    EULAWindow agreement(true, nullptr, resources.path());
    QString const settingsLink = linkIn(settings.form()->label);
    QString const agreementLink = linkIn(agreement.form()->labelSharingInfo);
    EXPECT_EQ(settingsLink, agreementLink);
    // The two labels could agree on the same wrong page, so the link is also held against the
    // constant, and its scheme and host are checked one by one.
    EXPECT_EQ(settingsLink, PRIVACY_POLICY_URL);
    QUrl const page(settingsLink);
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    QString const makersHost = QLatin1String("www.") + ORGANIZATION_DOMAIN;
    EXPECT_EQ(page.host(), makersHost);
}

TEST_F(GlobalSettingsWindowTest, OkSignalsOnlyTheValuesThatChanged)
{
    OffscreenMessages messages;
    JyxSettings::setMode(Jyx::MODE_KART);
    state->setUnitScheme(UNIT_SCHEME_METRIC);
    state->setDeltaInverted(false);
    // The spies come after the set-up calls, so that signals from those are not counted.
    QSignalSpy modes(state, &GlobalState::modeChanged);
    QSignalSpy schemes(state, &GlobalState::unitSchemeChanged);
    QSignalSpy deltas(state, &GlobalState::deltaInversionChanged);

    {
        ScriptedSettingsWindow window(false);
        click(window, QDialogButtonBox::Ok);
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    EXPECT_EQ(modes.count(), 0);
    EXPECT_EQ(schemes.count(), 0);
    EXPECT_EQ(deltas.count(), 0);

    {
        // The spies count on from the first dialog, which left them at 0. The unit scheme is not
        // touched here, so its count has to stay 0.
        ScriptedSettingsWindow window(false);
        window.form()->radioSpeedwayMode->setChecked(true);
        window.form()->radioButtonTimeGained->setChecked(true);
        window.form()->checkboxImproveJyx->setChecked(true);
        click(window, QDialogButtonBox::Ok);
    }
    // ASSERT, because the next line reads the first emission, which an empty spy does not have.
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).value<Jyx::Mode>(), Jyx::MODE_SPEEDWAY);
    EXPECT_EQ(schemes.count(), 0);
    EXPECT_EQ(deltas.count(), 1);
    EXPECT_TRUE(JyxSettings::getAllowedToHarvestData());

    // Cancel writes nothing.
    {
        ScriptedSettingsWindow window(false);
        // Kart differs from the stored speedway mode, so a Cancel that wrote the choice would
        // show.
        window.form()->radioKartMode->setChecked(true);
        click(window, QDialogButtonBox::Cancel);
    }
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_SPEEDWAY);
}

TEST_F(GlobalSettingsWindowTest, TheCustomSchemeShowsItsMessageAndStaysUntilMetricOrImperialIsChosen)
{
    OffscreenMessages messages;
    state->setUnitScheme(UNIT_SCHEME_CUSTOM);
    {
        ScriptedSettingsWindow window(false);
        EXPECT_FALSE(window.form()->labelCustomUnitsMessage->isHidden());
        EXPECT_FALSE(window.form()->radioMetric->isChecked());
        EXPECT_FALSE(window.form()->radioImperial->isChecked());
        // OK with neither metric nor imperial checked has to leave the custom scheme stored; the
        // second dialog starts from it.
        click(window, QDialogButtonBox::Ok);
    }
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_CUSTOM);
    {
        ScriptedSettingsWindow window(false);
        window.form()->radioImperial->setChecked(true);
        click(window, QDialogButtonBox::Ok);
    }
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_IMPERIAL);
}

TEST_F(GlobalSettingsWindowTest, DecliningTheRestoreQuestionChangesNothing)
{
    OffscreenMessages messages;
    JyxSettings::setMode(Jyx::MODE_CAR);
    state->setUnitScheme(UNIT_SCHEME_IMPERIAL);
    ScriptedSettingsWindow window(false);
    click(window, QDialogButtonBox::RestoreDefaults);
    // Shows that the click reached the question, so the unchanged values below are due to the
    // answer.
    EXPECT_EQ(window.asked, 1);
    EXPECT_EQ(JyxSettings::getMode(), Jyx::MODE_CAR);
    EXPECT_EQ(state->getUnitScheme(), UNIT_SCHEME_IMPERIAL);
}

TEST_F(GlobalSettingsWindowTest, ClearingTheImageCacheEmptiesTheDataFoldersCacheOnly)
{
    OffscreenMessages messages;
    QString const cache = MapPlot::getCacheFolder();
    ASSERT_TRUE(QDir().mkpath(cache));
    // The file name is appended directly, so the cache folder's path has to end with a separator
    // for the file to lie inside it.
    QFile cached(cache + QStringLiteral("tile.png"));
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.close();

    // A folder of that name in the working folder is not the cache.
    QTemporaryDir working;
    QString const previous = QDir::currentPath();
    // The fixture made the data folder the working folder. Moving elsewhere separates the two, so
    // that clearing a relative "imageCache" would hit the file below instead of the real cache.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("imageCache")));
    QFile stranger(QStringLiteral("imageCache/mine.txt"));
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    stranger.close();

    {
        ScriptedSettingsWindow window(false);
        window.form()->pushButtonDeleteCache->click();
        // The cache is emptied by its own button at once; leaving with Cancel does not hold it
        // back.
        click(window, QDialogButtonBox::Cancel);
    }
    // The folder itself has to remain, and isEmpty() would also be true for a missing one.
    EXPECT_TRUE(QDir(cache).exists());
    EXPECT_TRUE(QDir(cache).isEmpty());
    EXPECT_TRUE(QFile::exists(QStringLiteral("imageCache/mine.txt")));
    // Leaves the temporary folder before it is deleted at the end of the test: Windows does not
    // remove a folder that is some process's working folder.
    QDir::setCurrent(previous);
}

} // namespace
