#include "model/entities/SortPredicates.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/values/Units.h"
#include "model/entities/Video.h"

#include <QDateTime>

#include <cmath>
#include <limits>

bool stringsLessThanByCaseInsensitiveLocaleAware(QString const& a, QString const& b)
{
    return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
}

namespace {
// Null handles sort after every object in the handle predicates below, so that a list with
// nulls still has one consistent order.
template <class T> bool nullsDecide(JyxReference<T> const& a, JyxReference<T> const& b, bool& result)
{
    if (a && b)
        return false;
    result = a && !b;
    return true;
}

// An invalid start time sorts before every valid one.
qint64 startKey(QDateTime const& time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}
} // namespace

// Runs without a layout come last; then the layouts' normalised names; then start time, then id.
// The start time decides for runs of one layout, as it does for runs of different layouts whose
// names normalise alike, so the order stays a strict weak ordering when such layouts exist.
bool runsLessThanByTrackLayoutsThenStart(JyxReference<Run> const& a, JyxReference<Run> const& b)
{
    bool result = false;
    if (a == b)
        return false;
    if (nullsDecide(a, b, result))
        return result;
    JyxReference<TrackLayout> const layoutA = a->getTrackLayout();
    JyxReference<TrackLayout> const layoutB = b->getTrackLayout();
    if (layoutA != layoutB) {
        if (!layoutA || !layoutB)
            return static_cast<bool>(layoutA);
        int const order = QString::localeAwareCompare(
            layoutA->getNormalizedName().toLower(), layoutB->getNormalizedName().toLower());
        if (order != 0)
            return order < 0;
    }
    qint64 const startA = startKey(a->getStartTime());
    qint64 const startB = startKey(b->getStartTime());
    if (startA != startB)
        return startA < startB;
    return a->getId() < b->getId();
}

bool lapsLessThanByTracksThenStartThenOrder(JyxReference<Lap> const& a, JyxReference<Lap> const& b)
{
    bool result = false;
    if (a == b)
        return false;
    if (nullsDecide(a, b, result))
        return result;
    JyxReference<Run> const runA = a->getRun();
    JyxReference<Run> const runB = b->getRun();
    if (runA != runB) {
        if (runsLessThanByTrackLayoutsThenStart(runA, runB))
            return true;
        if (runsLessThanByTrackLayoutsThenStart(runB, runA))
            return false;
    }
    return a->getLapNumberInRun() < b->getLapNumberInRun();
}

bool lapsLessThanByNotHiddenThenLapTime(JyxReference<Lap> const& a, JyxReference<Lap> const& b)
{
    bool result = false;
    if (a == b)
        return false;
    if (nullsDecide(a, b, result))
        return result;
    bool const hiddenA = a->isHidden();
    bool const hiddenB = b->isHidden();
    if (hiddenA != hiddenB)
        return hiddenB;
    return a->getLapTime() < b->getLapTime();
}

// NaN values sort after every number and are equal among themselves.
bool measurementsLessThanByValue(Measurement const& a, Measurement const& b)
{
    bool const nanA = std::isnan(a.value);
    bool const nanB = std::isnan(b.value);
    if (nanA || nanB)
        return !nanA && nanB;
    return a.value < b.value;
}

bool unitsLessThanBySchemeThenFactorThenName(Unit const* a, Unit const* b)
{
    if (a->scheme != b->scheme)
        return a->scheme < b->scheme;
    bool const nanA = std::isnan(a->factor);
    bool const nanB = std::isnan(b->factor);
    if (nanA != nanB)
        return nanB; // NaN factors after the others
    if (!nanA && a->factor != b->factor)
        return a->factor < b->factor;
    return a->getName() < b->getName();
}

bool tracksLessThanByName(JyxReference<Track> const& a, JyxReference<Track> const& b)
{
    bool result = false;
    if (nullsDecide(a, b, result))
        return result;
    return stringsLessThanByCaseInsensitiveLocaleAware(a->getName(), b->getName());
}

bool trackLayoutsLessThanByName(JyxReference<TrackLayout> const& a, JyxReference<TrackLayout> const& b)
{
    bool result = false;
    if (nullsDecide(a, b, result))
        return result;
    return stringsLessThanByCaseInsensitiveLocaleAware(a->getName(), b->getName());
}

namespace {
// Track records hold their names in Latin-1.
QString leadingName(char const* record, int size)
{
    int length = 0;
    while (length < size && record[length] != '\0')
        ++length;
    return QString::fromLatin1(record, length);
}
} // namespace

bool trackInfoNamesLessThan(char const* a, int sizeA, char const* b, int sizeB)
{
    return stringsLessThanByCaseInsensitiveLocaleAware(leadingName(a, sizeA), leadingName(b, sizeB));
}

bool videosLessThanByOffset(JyxReference<Video> const& a, JyxReference<Video> const& b)
{
    if (!a)
        return false;
    if (!b)
        return true;
    return a->getOffset() < b->getOffset();
}

bool workingVideosLessThanByOffset(WorkingVideo const& a, WorkingVideo const& b)
{
    return a.offset < b.offset;
}

bool videosLessThanByPath(JyxReference<Video> const& a, JyxReference<Video> const& b)
{
    if (!a)
        return false;
    if (!b)
        return true;
    return a->getPath().absoluteFilePath() < b->getPath().absoluteFilePath();
}
