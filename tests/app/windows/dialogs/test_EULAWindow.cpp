/*
 * Checks the licence dialog: which text and buttons it shows, what each way of closing it means
 * for the program, and what is stored. A window gets the initial state of its consent box and the
 * folder with LICENSE.txt; runWith() shows it modally and performs the user's action, after which
 * applyResult() tells whether the program continues or quits. The settings are shared by the whole
 * process, so the fixture clears them before and after each test. Two further tests cover where
 * the file is looked for and how the shipped text is laid out.
 */
#include "windows/dialogs/EULAWindow.h"

#include "settings/JyxSettings.h"
#include "settings/settingnames.h"

#include "TestSupport.h"
#include "support_OffscreenMessages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

namespace {

class EULAWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With nothing stored, the agreed version reads as -1 and the consent as false, which the
        // tests rely on as their starting point.
        JyxSettings().clear();
        ASSERT_TRUE(m_resources.isValid());
        QFile license(m_resources.filePath(QStringLiteral("LICENSE.txt")));
        ASSERT_TRUE(license.open(QIODevice::WriteOnly));
        license.write("Terms of use\nLine two\n");
    }
    void TearDown() override { JyxSettings().clear(); }

    // Runs the dialog modally and lets `act` press something once it shows.
    static void runWith(EULAWindow& window, std::function<void()> act)
    {
        pellwick::test::OffscreenMessages messages;
        // exec() blocks until the dialog closes, so the action is queued first and runs inside the
        // dialog's own event loop. It has to close the dialog, or exec() would not return.
        QTimer::singleShot(0, &window, act);
        window.exec();
    }

    QTemporaryDir m_resources;
    // Stays without a licence file, for the tests in which the agreement is missing or cannot be
    // read.
    QTemporaryDir m_empty;
};

} // namespace

TEST_F(EULAWindowTest, AcceptWithTheBoxClearedStoresVersionOneAndNoConsent)
{
    // The first argument ticks the consent box at the start; the test clears it before accepting.
    EULAWindow window(true, nullptr, m_resources.path());
    EXPECT_TRUE(window.isLicenseLoaded());
    EXPECT_TRUE(window.form()->textBrowser->toPlainText().startsWith(QStringLiteral("Terms of use")));
    EXPECT_TRUE(window.form()->checkboxShare->isChecked());
    QPushButton* accept = window.form()->buttonBox->button(QDialogButtonBox::Ok);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), QStringLiteral("Accept"));
    EXPECT_EQ(window.form()->buttonBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Reject"));

    runWith(window, [&] {
        window.form()->checkboxShare->setChecked(false);
        QTest::mouseClick(accept, Qt::LeftButton);
    });
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(window.isAccepted());
    EXPECT_EQ(window.applyResult(), EULAWindow::Outcome::Continue);
    EXPECT_EQ(JyxSettings::getAgreedEULAVersion(), 1);
    EXPECT_FALSE(JyxSettings::getAllowedToHarvestData());
    // Reading the consent gives false even if nothing is stored, so contains() is needed to show
    // that the refusal was really written.
    EXPECT_TRUE(JyxSettings().contains(ALLOWED_TO_HARVEST_DATA));
}

TEST_F(EULAWindowTest, RejectEscapeAndTheCloseButtonEndTheProgramWithoutStoring)
{
    struct Case
    {
        char const* what;
        std::function<void(EULAWindow&)> act;
    };
    // Three ways to turn the agreement down. Each gets a new window, and each must end in Quit
    // with the settings untouched.
    Case const cases[] = {
        {"reject", [](EULAWindow& w) { QTest::mouseClick(w.form()->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton); }},
        {"escape", [](EULAWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close button", [](EULAWindow& w) { w.close(); }},
    };
    for (Case const& c : cases) {
        EULAWindow window(false, nullptr, m_resources.path());
        runWith(window, [&] { c.act(window); });
        EXPECT_EQ(window.result(), QDialog::Rejected) << c.what;
        EXPECT_FALSE(window.isAccepted()) << c.what;
        EXPECT_EQ(window.applyResult(), EULAWindow::Outcome::Quit) << c.what;
        // -1 means that no version has been agreed to.
        EXPECT_EQ(JyxSettings::getAgreedEULAVersion(), -1) << c.what;
        EXPECT_FALSE(JyxSettings().contains(ALLOWED_TO_HARVEST_DATA)) << c.what;
    }
}

TEST_F(EULAWindowTest, WithoutTheAgreementFileOnlyCloseIsOfferedAndNothingIsStored)
{
    EULAWindow window(true, nullptr, m_empty.path());
    EXPECT_FALSE(window.isLicenseLoaded());
    // Compares the whole set of buttons, so a remaining Accept or Reject would fail the test too.
    EXPECT_EQ(window.form()->buttonBox->standardButtons(), QDialogButtonBox::Close);
    // isHidden() tells whether the widget itself was hidden, which also works before the dialog is
    // shown; isVisible() would be false for all its children at this point.
    EXPECT_TRUE(window.form()->textBrowser->isHidden());
    EXPECT_EQ(window.form()->label->text(), QStringLiteral("Unable to find license. Please re-install Pellwick."));
    runWith(window, [&] { QTest::mouseClick(window.form()->buttonBox->button(QDialogButtonBox::Close), Qt::LeftButton); });
    // Closing here is no refusal, as there was nothing to agree to: the program goes on, but no
    // version and no consent are recorded.
    EXPECT_EQ(window.applyResult(), EULAWindow::Outcome::Continue);
    EXPECT_EQ(JyxSettings::getAgreedEULAVersion(), -1);
    EXPECT_FALSE(JyxSettings().contains(ALLOWED_TO_HARVEST_DATA));
}

TEST_F(EULAWindowTest, UnreadableAgreementIsReported)
{
    // A folder by the agreement's name exists but cannot be read as a file.
    ASSERT_TRUE(QDir(m_empty.path()).mkdir(QStringLiteral("LICENSE.txt")));
    EULAWindow window(false, nullptr, m_empty.path());
    EXPECT_FALSE(window.isLicenseLoaded());
    // The text says "open" where the missing file gives "find", so the two causes can be told
    // apart.
    EXPECT_EQ(window.form()->label->text(), QStringLiteral("Unable to open license. Please re-install Pellwick."));
}

TEST_F(EULAWindowTest, TheCheckBoxStartsFromTheStoredConsent)
{
    EXPECT_FALSE(JyxSettings::getAllowedToHarvestData()); // nothing stored: no consent
    EULAWindow fresh(JyxSettings::getAllowedToHarvestData(), nullptr, m_resources.path());
    EXPECT_FALSE(fresh.form()->checkboxShare->isChecked());
    // Set only after the first window was built, so the two windows show the box for missing and
    // for given consent.
    JyxSettings::setAllowedToHarvestData(true);
    EULAWindow given(JyxSettings::getAllowedToHarvestData(), nullptr, m_resources.path());
    EXPECT_TRUE(given.form()->checkboxShare->isChecked());
}

TEST(EULAWindowFile, IsFoundBesideTheProgramLikeTheDriverIcons)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("resources"));
    QString const program = root.filePath(QStringLiteral("bin"));
    // Neither place holds a file yet; the answer is then the path under share, although nothing
    // exists there.
    EXPECT_EQ(EULAWindow::findLicenseFile(program), root.filePath(QStringLiteral("share/pellwick/LICENSE.txt")));
    // Opening for writing creates an empty file, and the temporary object closes it at once. Its
    // existence is enough for the resources folder to be chosen.
    QFile(root.filePath(QStringLiteral("resources/LICENSE.txt"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(EULAWindow::findLicenseFile(program), root.filePath(QStringLiteral("resources/LICENSE.txt")));
}

// The shipped agreement is one paragraph per line: the browser wraps it to its own width, so no
// line of the shown text stops short in the middle of a sentence.
TEST(EULAWindowFile, TheShippedAgreementReadsAsParagraphs)
{
    QDir const resources(pellwick::test::testDataPath(QStringLiteral("../../resources")));
    EULAWindow window(false, nullptr, resources.absolutePath());
    ASSERT_TRUE(window.isLicenseLoaded());
    QTextDocument const* document = window.form()->textBrowser->document();
    int paragraphs = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString const line = block.text().trimmed();
        // Blank lines only separate paragraphs. Skipping them also keeps line.back() below from
        // being called on an empty string.
        if (line.isEmpty())
            continue;
        ++paragraphs;
        SCOPED_TRACE(line.toStdString());
        if (block == document->begin()) {
            // The title stands alone above the first paragraph.
            EXPECT_TRUE(block.next().text().trimmed().isEmpty());
            continue;
        }
        EXPECT_TRUE(QStringLiteral(".!?:").contains(line.back()));
    }
    // The title is counted as well, so at least two real paragraphs must follow it. This also
    // catches an almost empty document, for which the loop alone would pass.
    EXPECT_GE(paragraphs, 3);
}
