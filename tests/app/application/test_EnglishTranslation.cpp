// The program's English translation, compiled as the program loads it: the texts that count
// something take their singular and plural forms instead of showing "(s)".

#include "model/foundation/TextUtilities.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

namespace {

// Checks English texts by looking them up through QCoreApplication, as the program's own code
// does. The fixture loads the compiled translation and installs it for the length of one test,
// then removes it so that other tests see untranslated texts. One test runs a table of counted
// texts through translate, the other checks the ages that agoText words.
class EnglishTranslation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed load is fatal and skips the test body, so a missing file is not reported as a
        // series of wrong texts.
        ASSERT_TRUE(m_english.load(QStringLiteral("pellwick_en_GB"), QStringLiteral(PELLWICK_TRANSLATIONS)));
        QCoreApplication::installTranslator(&m_english);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&m_english); }

    QTranslator m_english;
};

TEST_F(EnglishTranslation, CountedTextsAtOneAndAtSeveral)
{
    struct Case
    {
        char const* context;
        // Context and source must equal the program's own exactly, "(s)" included, or the lookup
        // misses and the source text comes back.
        char const* source;
        // The count picks the plural form and replaces %n. Zero takes the plural, as in "Unmapped
        // Channels (0)", and a text without %n still changes its form: "Delete Session(s)" becomes
        // "Delete Session" at 1.
        int n;
        char const* shown;
    };
    Case const cases[] = {
        {"RunSelectionDialog", "%n old sessions(s)", 1, "1 old session"},
        {"RunSelectionDialog", "(%n old lap(s))", 12, "(12 old laps)"},
        {"RunSelectionDialog", "Filtering by %n vehicle(s)", 2, "Filtering by 2 vehicles"},
        {"RunSelectionDialog", "Delete Session(s)", 1, "Delete Session"},
        {"GlobalState",
            "You are about to delete %n session(s). The only way to get it(s) back is to re-import the original "
            "file(s).\n\nAre you sure you want to continue?",
            1,
            "You are about to delete 1 session. The only way to get it back is to re-import the original file.\n\n"
            "Are you sure you want to continue?"},
        {"GlobalState",
            "You are about to delete %n session(s). The only way to get it(s) back is to re-import the original "
            "file(s).\n\nAre you sure you want to continue?",
            3,
            "You are about to delete 3 sessions. The only way to get them back is to re-import the original "
            "files.\n\nAre you sure you want to continue?"},
        {"CreateTrackAndSetSplitsDialog",
            "The following session(s) you imported has(s) no laps. Would you like to create laps for it(s) using GPS?",
            2, "The following sessions you imported have no laps. Would you like to create laps for them using GPS?"},
        {"ImportWidget", "Unmapped Channel(s) (%n)", 0, "Unmapped Channels (0)"},
        {"ImportWidget", "Unmapped Channel(s) (%n)", 1, "Unmapped Channel (1)"},
        {"TrackManagementWindow", "Filtering by %n country(s)", 2, "Filtering by 2 countries"},
        {"TrackDownloadDialog", "Sorry, I was unable to read %n track(s).", 1, "Sorry, I was unable to read 1 track."},
        {"SessionWidget", "Export Lap(s)", 4, "Export Laps"},
        {"StoreSyncButton", "%n session(s) still not synced.", 1, "1 session still not synced."},
    };
    for (Case const& c : cases) {
        QString const shown = QCoreApplication::translate(c.context, c.source, nullptr, c.n);
        // The context and count are printed because several rows share the same source text.
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.context << ", " << c.n << ": " << shown.toStdString();
    }
}

TEST_F(EnglishTranslation, AgesOfTheLastSync)
{
    qint64 const day = 86400;
    // The arguments are the age in whole days and in seconds, and callers here keep the two
    // consistent: 3 days go with 259200 seconds.
    EXPECT_EQ(agoText(0, 1), QStringLiteral("just now"));
    EXPECT_EQ(agoText(0, 11), QStringLiteral("11 seconds ago"));
    EXPECT_EQ(agoText(0, 60), QStringLiteral("about 1 minute ago"));
    EXPECT_EQ(agoText(1, day), QStringLiteral("about 1 day ago"));
    EXPECT_EQ(agoText(3, 3 * day), QStringLiteral("about 3 days ago"));
    // 400 days are more than one year and less than two, so the singular is expected.
    EXPECT_EQ(agoText(400, 400 * day), QStringLiteral("about 1 year ago"));
}

} // namespace
