// The shared sort predicates: a table of cases per predicate, and a check that each one is a
// strict weak ordering that std::sort can use on shuffled lists with duplicates and nulls.

#include "support_StoreFixture.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/SortPredicates.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/values/Units.h"
#include "model/entities/Video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// Irreflexivity, asymmetry, transitivity and transitivity of incomparability over every triple.
template <class T, class Less> void expectStrictWeakOrdering(QList<T> const& items, Less less)
{
    // Three nested loops cost n³ rounds, which suits short lists only: 11 items take 1,331 rounds
    // and 59 items about 205,000.
    int const n = items.size();
    for (int i = 0; i < n; ++i) {
        // A failed ASSERT returns from this helper and not from the calling test, so the caller
        // goes on with its next statement.
        ASSERT_FALSE(less(items[i], items[i])) << "irreflexive at " << i;
        for (int j = 0; j < n; ++j) {
            if (less(items[i], items[j])) {
                ASSERT_FALSE(less(items[j], items[i])) << "asymmetric at " << i << "," << j;
            }
            for (int k = 0; k < n; ++k) {
                if (less(items[i], items[j]) && less(items[j], items[k])) {
                    ASSERT_TRUE(less(items[i], items[k])) << "transitive at " << i << "," << j << "," << k;
                }
                // Two items are equivalent when neither comes before the other. Sorting needs
                // equivalence to carry over: if i ties with j and j with k, then i must tie with
                // k, or the place of an item would depend on which neighbours it was compared
                // with.
                bool const ij = !less(items[i], items[j]) && !less(items[j], items[i]);
                bool const jk = !less(items[j], items[k]) && !less(items[k], items[j]);
                bool const ik = !less(items[i], items[k]) && !less(items[k], items[i]);
                if (ij && jk) {
                    ASSERT_TRUE(ik) << "equivalence transitive at " << i << "," << j << "," << k;
                }
            }
        }
    }
    // std::sort over shuffled copies gives sorted lists.
    std::mt19937 random(42);
    // The generator starts from a fixed seed, so a failing shuffle comes back on the next run with
    // the same standard library.
    for (int round = 0; round < 20; ++round) {
        std::vector<T> shuffled(items.begin(), items.end());
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // Reached only when the checks above have passed, because each failed one returns.
        // std::sort with an inconsistent comparison is undefined behaviour and could read outside
        // the vector.
        std::sort(shuffled.begin(), shuffled.end(), less);
        ASSERT_TRUE(std::is_sorted(shuffled.begin(), shuffled.end(), less));
    }
}

TEST(SortPredicates, CaseInsensitiveStrings)
{
    // False in both directions means that the two strings tie; case is not used as a tie-breaker.
    EXPECT_FALSE(stringsLessThanByCaseInsensitiveLocaleAware("abc", "ABC"));
    EXPECT_FALSE(stringsLessThanByCaseInsensitiveLocaleAware("ABC", "abc"));
    // By character code "B" (66) would come before "a" (97), so this holds only when case is
    // ignored.
    EXPECT_TRUE(stringsLessThanByCaseInsensitiveLocaleAware("a", "B"));
    EXPECT_TRUE(stringsLessThanByCaseInsensitiveLocaleAware("B", "c"));
    expectStrictWeakOrdering(QList<QString>{"b", "A", "a", "c", "", "B", "z", "Zebra", "zebra"},
        stringsLessThanByCaseInsensitiveLocaleAware);
}

struct RunFixture : ::testing::Test
{
    JyxReference<Store> store{new MemoryStore};
    // Makes a new track for every layout. Two layouts with the same name are therefore still
    // different objects on different tracks.
    JyxReference<TrackLayout> named(QString const& name)
    {
        JyxReference<TrackLayout> const layout = store->newTrack()->newTrackLayout();
        layout->setName(name);
        return layout;
    }
};

TEST_F(RunFixture, RunsByLayoutThenStart)
{
    JyxReference<TrackLayout> const alpha = named("Alpha");
    JyxReference<TrackLayout> const beta = named("beta");
    JyxReference<TrackLayout> const betaAgain = named("Bêta");
    // The later run is created first, so the order of start times is opposite to the order of
    // creation.
    RunRef const alphaLate = makeRun(store, {}, alpha, at(20));
    RunRef const alphaEarly = makeRun(store, {}, alpha, at(10));
    // Has the earliest start of all these runs, yet must sort last: a missing layout counts before
    // the start time is looked at.
    RunRef const noLayout = makeRun(store, {}, JyxReference<TrackLayout>(), at(0));
    RunRef const betaFirst = makeRun(store, {}, beta, at(5));
    RunRef const betaSecond = makeRun(store, {}, betaAgain, at(6));
    // The same layout: by start time.
    EXPECT_TRUE(runsLessThanByTrackLayoutsThenStart(alphaEarly, alphaLate));
    EXPECT_FALSE(runsLessThanByTrackLayoutsThenStart(alphaLate, alphaEarly));
    // Runs without a layout after all others.
    EXPECT_TRUE(runsLessThanByTrackLayoutsThenStart(betaSecond, noLayout));
    EXPECT_FALSE(runsLessThanByTrackLayoutsThenStart(noLayout, alphaLate));
    // Layout names decide, case and accents aside.
    EXPECT_TRUE(runsLessThanByTrackLayoutsThenStart(alphaLate, betaFirst));
    // Two layouts whose names normalise alike: here by start time, which agrees with the ids.
    EXPECT_TRUE(runsLessThanByTrackLayoutsThenStart(betaFirst, betaSecond));
    // The opposite direction must be false as well, since a predicate that returned true both ways
    // would pass the check above.
    EXPECT_FALSE(runsLessThanByTrackLayoutsThenStart(betaSecond, betaFirst));
    EXPECT_FALSE(runsLessThanByTrackLayoutsThenStart(alphaLate, alphaLate));

    // Runs on two same-named layouts with start times against their ids, equal start times and
    // null handles still form one consistent order.
    RunRef const betaEarlier = makeRun(store, {}, betaAgain, at(1));
    // Same layout and same start as alphaEarly, which gives the ordering check a tie between two
    // different runs.
    RunRef const alphaTwin = makeRun(store, {}, alpha, at(10));
    RunRef const noStart = makeRun(store, {}, alpha);
    // alphaLate and the null handle are each listed twice, so equal items meet each other at
    // different positions too.
    expectStrictWeakOrdering(QList<RunRef>{alphaLate, alphaEarly, noLayout, betaFirst, betaSecond, betaEarlier,
                                 alphaTwin, noStart, RunRef(), RunRef(), alphaLate},
        runsLessThanByTrackLayoutsThenStart);
}

TEST_F(RunFixture, LapsByRunThenLapNumber)
{
    JyxReference<TrackLayout> const alpha = named("Alpha");
    // The second lap (50) is faster than the first (90), so an order by lap time would contradict
    // the order by lap number.
    RunRef const first = makeRun(store, {90, 50, 70}, alpha, at(0));
    RunRef const second = makeRun(store, {40, 60}, alpha, at(10));
    LapList laps = first->getLaps();
    // Indexes 0 to 2 are now the laps of the first run, and 3 and 4 those of the second. The
    // comparison of 2 with 3 below sets the last lap of one run against the first lap of the next,
    // although that one is faster (40 against 70).
    laps.append(second->getLaps());
    // Laps of one run by number even when a later lap was faster.
    EXPECT_TRUE(lapsLessThanByTracksThenStartThenOrder(laps.at(0), laps.at(1)));
    EXPECT_FALSE(lapsLessThanByTracksThenStartThenOrder(laps.at(1), laps.at(0)));
    // Laps of different runs in the order of their runs.
    EXPECT_TRUE(lapsLessThanByTracksThenStartThenOrder(laps.at(2), laps.at(3)));
    EXPECT_FALSE(lapsLessThanByTracksThenStartThenOrder(laps.at(0), laps.at(0)));
    QList<LapRef> items = laps;
    // Adds two null handles and a second handle to a lap that is already listed.
    items << LapRef() << laps.at(1) << LapRef();
    expectStrictWeakOrdering(items, lapsLessThanByTracksThenStartThenOrder);
}

TEST_F(RunFixture, HiddenLapsAfterVisibleOnes)
{
    RunRef const run = makeRun(store, {90, 50, 70, 70});
    LapList const laps = run->getLaps();
    laps.at(1)->setHidden(true); // the fastest lap, hidden
    // 90 comes before 50 here because the faster lap is hidden; visibility is compared before
    // time.
    EXPECT_TRUE(lapsLessThanByNotHiddenThenLapTime(laps.at(0), laps.at(1)));
    EXPECT_FALSE(lapsLessThanByNotHiddenThenLapTime(laps.at(1), laps.at(0)));
    EXPECT_TRUE(lapsLessThanByNotHiddenThenLapTime(laps.at(2), laps.at(0)));
    // Both laps take 70 and both are visible, so neither comes first; the lap number does not
    // break the tie.
    EXPECT_FALSE(lapsLessThanByNotHiddenThenLapTime(laps.at(2), laps.at(3)));
    QList<LapRef> items = laps;
    items << LapRef() << laps.at(2) << LapRef();
    expectStrictWeakOrdering(items, lapsLessThanByNotHiddenThenLapTime);
}

TEST(SortPredicates, MeasurementsByValueWithNaN)
{
    double const nan = std::nan("");
    // The first number is the time and the second the value. The later measurement comes first
    // because its value is lower.
    EXPECT_TRUE(measurementsLessThanByValue(Measurement(5, 1.0), Measurement(0, 2.0)));
    EXPECT_FALSE(measurementsLessThanByValue(Measurement(0, 2.0), Measurement(5, 2.0)));
    // NaN is the hard case. With a plain < it would tie with both -1.0 and 3.0, although -1.0 is
    // less than 3.0, and the check for transitive ties would fail. The predicate has to give NaN a
    // fixed place.
    expectStrictWeakOrdering(
        QList<Measurement>{{0, 3.0}, {1, nan}, {2, -1.0}, {3, 3.0}, {4, nan}, {5, 0.0}}, measurementsLessThanByValue);
}

TEST(SortPredicates, UnitsBySchemeFactorAndName)
{
    QList<Unit const*> units;
    // Casts each number from 0 to 58 to the enum. Numbers for which no unit comes back are
    // skipped, because the predicate and the loops below read through the pointers.
    for (int specific = 0; specific < 59; ++specific) {
        Unit const* unit = Unit::getSpecificUnit(static_cast<Unit::Specific>(specific));
        if (unit)
            units.append(unit);
    }
    // With an empty list the loops below would pass without checking anything.
    ASSERT_FALSE(units.isEmpty());
    expectStrictWeakOrdering(units, unitsLessThanBySchemeThenFactorThenName);
    for (Unit const* a : units) {
        for (Unit const* b : units) {
            // Only pairs with different schemes are judged here: the lower scheme must win
            // whatever the factor and name are. Pairs within one scheme are covered by the
            // ordering check above.
            if (a->scheme < b->scheme) {
                EXPECT_TRUE(unitsLessThanBySchemeThenFactorThenName(a, b));
            }
        }
    }
}

TEST_F(RunFixture, TracksAndLayoutsByName)
{
    JyxReference<TrackLayout> const a = named("a");
    JyxReference<TrackLayout> const bigA = named("A");
    JyxReference<TrackLayout> const b = named("B");
    EXPECT_FALSE(trackLayoutsLessThanByName(a, bigA));
    EXPECT_FALSE(trackLayoutsLessThanByName(bigA, a));
    EXPECT_TRUE(trackLayoutsLessThanByName(a, b));
    expectStrictWeakOrdering(
        QList<JyxReference<TrackLayout>>{a, b, bigA, JyxReference<TrackLayout>(), b}, trackLayoutsLessThanByName);
    // Each layout has its own track, so naming one track does not change the other. The track of
    // bigA keeps the name it was created with.
    a->getTrack()->setName("zolder");
    b->getTrack()->setName("Genk");
    EXPECT_TRUE(tracksLessThanByName(b->getTrack(), a->getTrack()));
    expectStrictWeakOrdering(
        QList<JyxReference<Track>>{a->getTrack(), b->getTrack(), bigA->getTrack(), JyxReference<Track>()},
        tracksLessThanByName);
}

TEST_F(RunFixture, VideosByOffsetAndPathNullLast)
{
    RunRef const run = store->newRun();
    // The two videos are set up crosswise: late has the higher offset but the lower path. A
    // predicate that compared the wrong property would give the opposite answer.
    JyxReference<Video> const late = run->newVideo();
    late->setOffset(20);
    late->setPath(QFileInfo("/v/a.mp4"));
    JyxReference<Video> const early = run->newVideo();
    early->setOffset(10);
    early->setPath(QFileInfo("/v/b.mp4"));
    JyxReference<Video> const none;
    EXPECT_TRUE(videosLessThanByOffset(early, late));
    EXPECT_TRUE(videosLessThanByOffset(late, none));
    EXPECT_FALSE(videosLessThanByOffset(none, early));
    // Two nulls tie. If a null came before another null, the predicate would break irreflexivity.
    EXPECT_FALSE(videosLessThanByOffset(none, none));
    EXPECT_TRUE(videosLessThanByPath(late, early));
    EXPECT_TRUE(videosLessThanByPath(early, none));
    EXPECT_FALSE(videosLessThanByPath(none, late));
    expectStrictWeakOrdering(QList<JyxReference<Video>>{late, none, early, none, late}, videosLessThanByOffset);
    expectStrictWeakOrdering(QList<JyxReference<Video>>{late, none, early, none, early}, videosLessThanByPath);

    // A working video built from a stored one takes over its offset and path; the two checks below
    // depend on both.
    WorkingVideo a(late);
    WorkingVideo b(early);
    EXPECT_TRUE(workingVideosLessThanByOffset(b, a));
    EXPECT_EQ(a.path.absoluteFilePath(), QStringLiteral("/v/a.mp4"));
}

TEST(SortPredicates, TrackRecordNames)
{
    // The name ends at the zero byte, and the characters behind it are leftovers that must not
    // count. The buffers read "Zolder" and "genk".
    char first[8] = {'Z', 'o', 'l', 'd', 'e', 'r', 0, 'x'};
    char second[8] = {'g', 'e', 'n', 'k', 0, 'Z', 'Z', 'Z'};
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    // By byte value 'Z' (90) would come before 'g' (103), so this result needs a comparison that
    // ignores case.
    EXPECT_TRUE(trackInfoNamesLessThan(second, 8, first, 8));
    EXPECT_FALSE(trackInfoNamesLessThan(first, 8, second, 8));
    EXPECT_TRUE(trackInfoNamesLessThan(unterminated, 4, second, 8)); // read within its size only

    // The names are Latin-1: "Île" sorts before "ÿ" (read as UTF-8 both would be replacement
    // characters, and the shorter name first).
    char const ile[4] = {char(0xCE), 'l', 'e', 0};
    // The cast is needed where char is signed: 0xFF does not fit, and an initialiser in braces
    // does not accept a narrowing constant.
    char const y[2] = {char(0xFF), 0};
    EXPECT_TRUE(trackInfoNamesLessThan(ile, 4, y, 2));
    EXPECT_FALSE(trackInfoNamesLessThan(y, 2, ile, 4));
}

} // namespace
