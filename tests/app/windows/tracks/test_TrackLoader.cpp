/*
 * Checks how a loader decides which loaded layouts may overwrite those the user already has. Each
 * test hands determineNewTracksOverwrites a list of packages and scripts the answers, while the
 * question hook records the names asked about and the buttons offered. The result is then compared
 * on three points: the packages that remain, whether an overwrite was accepted, and whether the
 * user cancelled. Answers are used up in order, so a test has to set them before the call.
 */
#include "support_TracksFixture.h"

#include "windows/tracks/TrackLoader.h"

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace track_loader_test {

namespace {

using namespace pellwick::test;

using Package = TrackLoader::NewTrackLayoutPackage;
using Buttons = QMessageBox::StandardButtons;

// Makes the decision method callable from the tests and changes nothing in its behaviour.
class Loader : public TrackLoader
{
public:
    using TrackLoader::determineNewTracksOverwrites;
};

class TrackLoaderTest : public TracksFixture
{
protected:
    void SetUp() override
    {
        TracksFixture::SetUp();
        TrackPrompts::setOverwriteQuestion([this](QWidget* parent, QString const& name, Buttons buttons) {
            EXPECT_EQ(parent, &loader);
            asked.append(name);
            offered.append(buttons);
            // When the scripted answers run out the reply is Cancel, so an unexpected extra
            // question shows up as a cancelled result.
            return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
        });
    }

    // A loaded layout named so, overwriting a layout of the user's store when `existing`.
    Package package(QString const& name, bool existing)
    {
        // The loaded layout comes first and the one to overwrite second; a null second reference
        // means that there is nothing to ask.
        return {layout(name), existing ? layout(name) : JyxReference<TrackLayout>()};
    }

    Loader loader;
    QList<QMessageBox::StandardButton> answers;
    QStringList asked;
    QList<Buttons> offered;
};

Buttons const THREE = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
Buttons const FIVE = THREE | QMessageBox::YesToAll | QMessageBox::NoToAll;

TEST_F(TrackLoaderTest, NothingExistingAsksNothing)
{
    QList<Package> const packages{package("A", false), package("B", false)};
    TrackLoader::TrackLoaderResult const result = loader.determineNewTracksOverwrites(packages);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(result.packages, packages);
    EXPECT_FALSE(result.overwriteAccepted);
    EXPECT_FALSE(result.cancelled);

    TrackLoader::TrackLoaderResult const empty = loader.determineNewTracksOverwrites({});
    EXPECT_TRUE(empty.packages.isEmpty());
    EXPECT_FALSE(empty.overwriteAccepted || empty.cancelled);
}

TEST_F(TrackLoaderTest, OneExistingLayoutIsAskedWithThreeButtons)
{
    // The buttons depend on the number of existing layouts, not of packages: two packages with one
    // clash still get three buttons.
    QList<Package> const packages{package("New", false), package("Spa", true)};
    answers = {QMessageBox::Yes};
    TrackLoader::TrackLoaderResult const result = loader.determineNewTracksOverwrites(packages);
    EXPECT_EQ(asked, QStringList{"Spa"});
    EXPECT_EQ(offered, QList<Buttons>{THREE});
    EXPECT_EQ(result.packages, packages);
    EXPECT_TRUE(result.overwriteAccepted);
}

TEST_F(TrackLoaderTest, AnswersForSeveralExistingLayouts)
{
    struct Case
    {
        char const* label;
        QList<QMessageBox::StandardButton> answers;
        QStringList asked;
        QList<int> kept; // indices of the input
        bool accepted;
        bool cancelled;
    };
    // Input: existing A, new N, existing B, existing C.
    Case const cases[] = {
        {"NoToAll first", {QMessageBox::NoToAll}, {"A"}, {1}, false, false},
        {"No, then YesToAll", {QMessageBox::No, QMessageBox::YesToAll}, {"A", "B"}, {1, 2, 3}, true, false},
        {"Yes, then Cancel", {QMessageBox::Yes, QMessageBox::Cancel}, {"A", "B"}, {}, true, true},
        {"Yes, No, Yes", {QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes}, {"A", "B", "C"}, {0, 1, 3}, true,
         false},
    };
    // In "No, then YesToAll" A is dropped, N passes unasked, B is accepted and C follows without a
    // question, which keeps 1, 2 and 3. Cancel empties the list even after a Yes, yet
    // overwriteAccepted stays true, so a caller has to look at `cancelled` as well.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        QList<Package> const packages{package("A", true), package("N", false), package("B", true),
                                      package("C", true)};
        answers = c.answers;
        asked.clear();
        offered.clear();
        TrackLoader::TrackLoaderResult const result = loader.determineNewTracksOverwrites(packages);
        EXPECT_EQ(asked, c.asked);
        // Five buttons on every question, the last one too.
        for (Buttons const buttons : qAsConst(offered))
            EXPECT_EQ(buttons, FIVE);
        QList<Package> expected;
        for (int index : c.kept)
            expected.append(packages.at(index));
        EXPECT_EQ(result.packages, expected);
        EXPECT_EQ(result.overwriteAccepted, c.accepted);
        EXPECT_EQ(result.cancelled, c.cancelled);
    }
}

TEST_F(TrackLoaderTest, LastOfTwoQuestionsStillOffersFiveButtons)
{
    answers = {QMessageBox::No, QMessageBox::No};
    TrackLoader::TrackLoaderResult const result
        = loader.determineNewTracksOverwrites({package("A", true), package("B", true)});
    EXPECT_EQ(offered, (QList<Buttons>{FIVE, FIVE}));
    EXPECT_TRUE(result.packages.isEmpty());
    // Refusing every overwrite is not the same as cancelling: the list is empty, but neither flag
    // is set.
    EXPECT_FALSE(result.overwriteAccepted || result.cancelled);
}

} // namespace

} // namespace track_loader_test
