/*
 * Keeps the rows of a lap table in step with a list of runs and answers a view's queries from
 * caches renewed on change, not on paint. setRuns collects the laps, registers the model as
 * monitor on runs and laps and fills the caches. After that, objectChanged compares the runs'
 * current laps with the stored list: a difference goes back through setRuns as a full reset,
 * otherwise the caches are refreshed and the touched rows repainted. data() hands each query to
 * one of three role tables, picked by the view number given at construction.
 */
#include "windows/laps/LapModel.h"

#include "model/channels/ColorManager.h"
#include "model/foundation/TimeConstants.h"
#include "model/values/ValueFormatter.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QSize>

#include <algorithm>

namespace {

QString trLapModel(char const* text, char const* disambiguation = nullptr)
{
    return QCoreApplication::translate("LapModel", text, disambiguation);
}

QFont boldFont()
{
    QFont font;
    font.setWeight(75);
    return font;
}

// An int, because views read the alignment role back from the QVariant as one.
int const rightAligned = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

LapModel::LapModel(QObject* parent, int view)
    : QAbstractTableModel(parent)
    , view(view)
{
}

LapModel::~LapModel()
{
    // The monitors have to go before the model does, but without reset signals: a view must not be
    // told to read again from a model in destruction.
    clearRuns(false);
}

void LapModel::setRuns(RunList const& newRuns)
{
    // The copy also keeps an argument that refers to the model's own list intact when clearRuns
    // empties that list. Runs with equal start times stay in the order they were given.
    RunList sorted = newRuns;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](RunRef const& a, RunRef const& b) { return a->getStartTime() < b->getStartTime(); });
    // One reset spans both emptying and refilling, so clearRuns is called with false; with true it
    // would nest a second reset inside this one.
    beginResetModel();
    clearRuns(false);
    runs = sorted;
    for (RunRef const& run : runs)
        run->addMonitor(this);
    laps = getLapsFromRuns(runs);
    for (LapRef const& lap : laps)
        lap->addMonitor(this);
    refreshCaches();
    // Set directly instead of through updateTagColumn, which would announce a column insertion or
    // removal in the middle of the reset.
    tagColumn = lapsHaveTags();
    endResetModel();
}

void LapModel::clearRuns(bool reset)
{
    if (reset)
        beginResetModel();
    // Monitors are taken off while the lists still name the runs and laps; once the lists are
    // cleared there is nothing left to find them by.
    for (RunRef const& run : runs)
        run->removeMonitor(this);
    for (LapRef const& lap : laps)
        lap->removeMonitor(this);
    runs.clear();
    laps.clear();
    bestLaps.clear();
    lapNumbers.clear();
    tagColumn = false;
    if (reset)
        endResetModel();
}

LapList LapModel::getLapsFromRuns(RunList const& fromRuns) const
{
    LapList result;
    for (RunRef const& run : fromRuns)
        result.append(run->getLaps());
    return result;
}

// Rebuilds both caches from the runs, then compares them with copies of the old ones. If the best
// lap moves from row 3 to row 5, both rows are returned, since one loses and the other gains the
// bold time. setRuns ignores the result because its reset makes views read everything again.
QList<int> LapModel::refreshCaches()
{
    QSet<Lap const*> const oldBest = bestLaps;
    QHash<Lap const*, int> const oldNumbers = lapNumbers;
    bestLaps.clear();
    lapNumbers.clear();
    for (RunRef const& run : runs) {
        if (LapRef const best = run->getBestLap(false))
            bestLaps.insert(best.data());
        // As Lap::getLapNumberInRun: leading out laps count from 0 downwards.
        LapList const runLaps = run->getLaps();
        // With two leading out laps, the first four laps get -1, 0, 1 and 2, so the first lap
        // after them is number 1. An out lap further down the run does not shift the count.
        int leadingOutLaps = 0;
        while (leadingOutLaps < runLaps.size() && runLaps.at(leadingOutLaps)->getLapType() == Lap::OUT_LAP)
            ++leadingOutLaps;
        for (int i = 0; i < runLaps.size(); ++i) {
            if (!lapNumbers.contains(runLaps.at(i).data()))
                lapNumbers.insert(runLaps.at(i).data(), i - leadingOutLaps + 1);
        }
    }
    QList<int> changedRows;
    for (int row = 0; row < laps.size(); ++row) {
        Lap const* const lap = laps.at(row).data();
        if (oldBest.contains(lap) != bestLaps.contains(lap) || oldNumbers.value(lap) != lapNumbers.value(lap))
            changedRows.append(row);
    }
    return changedRows;
}

bool LapModel::isBestLap(LapRef const& lap) const
{
    return bestLaps.contains(lap.data());
}

bool LapModel::lapsHaveTags() const
{
    return std::any_of(laps.begin(), laps.end(), [](LapRef const& lap) { return !lap->getTags().isEmpty(); });
}

void LapModel::updateTagColumn()
{
    if (view != SUMMARY_VIEW)
        return;
    bool const wanted = lapsHaveTags();
    if (wanted == tagColumn)
        return;
    if (wanted) {
        // columnCount() reads tagColumn, so the flag must change between the begin and end calls:
        // views count two columns before it and three after it. Column 2 is the tag column.
        beginInsertColumns(QModelIndex(), 2, 2);
        tagColumn = true;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), 2, 2);
        tagColumn = false;
        endRemoveColumns();
    }
}

int LapModel::rowCount(QModelIndex const& parent) const
{
    // A flat table has no rows below a cell, hence 0 for a valid parent.
    return parent.isValid() ? 0 : laps.size();
}

int LapModel::columnCount(QModelIndex const& parent) const
{
    if (parent.isValid())
        return 0;
    switch (view) {
    case JUST_TIME_VIEW:
        return 1;
    case FULL_VIEW:
        return 5;
    default:
        return tagColumn ? 3 : 2;
    }
}

QVariant LapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return QVariant();
    static char const* const summary[] = {"Lap", "Laptime", "Tags"};
    static char const* const full[] = {"Lap", "Color", "Time", "Tags", "Hidden"};
    // Checked against columnCount() and not the array size, so the "Tags" title is given out only
    // while that column exists.
    if (view == SUMMARY_VIEW && section >= 0 && section < columnCount())
        return trLapModel(summary[section]);
    if (view == FULL_VIEW && section >= 0 && section < 5)
        return trLapModel(full[section]);
    if (view == JUST_TIME_VIEW && section == 0)
        return trLapModel("Time");
    return QVariant();
}

Qt::ItemFlags LapModel::flags(QModelIndex const& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    int const column = index.column();
    if (column == 1 || column == 2 || column == 4)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant LapModel::data(QModelIndex const& index, int role) const
{
    // The role tables fetch the lap with laps.at(), which requires a row inside the list, so an
    // index that fails these checks gets an empty value here.
    if (!index.isValid() || index.parent().isValid() || index.row() >= laps.size() || index.row() < 0)
        return QVariant();
    switch (view) {
    case SUMMARY_VIEW:
        return getSummaryData(index, role);
    case FULL_VIEW:
        return getFullData(index, role);
    default:
        return getJustTimeData(index, role);
    }
}

QString LapModel::lapTimeText(LapRef const& lap) const
{
    return formatTimeDeltaWithNull(lap->getPreRoundedLapTime(TD_ONE_MSECOND), false);
}

QVariant LapModel::getSummaryData(QModelIndex const& index, int role) const
{
    LapRef const& lap = laps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return getLapNumberString(lap);
        if (index.column() == 1)
            return lapTimeText(lap);
        if (index.column() == 2)
            return lap->getSortedTags().join(QStringLiteral(", "));
        return QVariant();
    case Qt::FontRole:
        if (index.column() == 1 && !lap->isRemoved() && isBestLap(lap))
            return boldFont();
        return QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() <= 1)
            return rightAligned;
        return QVariant();
    case Qt::ForegroundRole:
        // Hidden laps (a package's stand-ins for laps it does not carry, or laps the user hid)
        // read as in the lap panel.
        if (lap->isHidden())
            return QBrush(Qt::gray);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant LapModel::getFullData(QModelIndex const& index, int role) const
{
    LapRef const& lap = laps.at(index.row());
    int const column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return getLapNumberString(lap);
        case 1:
            return lap->getColor();
        case 2:
            return lapTimeText(lap);
        case 3:
            return lap->getSortedTags().join(QStringLiteral(", "));
        case 4:
            return lap->isHidden();
        default:
            return QVariant();
        }
    case Qt::FontRole:
        if (column == 2 && !lap->isRemoved() && isBestLap(lap))
            return boldFont();
        return QFont();
    case Qt::TextAlignmentRole:
        if (column == 0 || column == 2)
            return rightAligned;
        return QVariant();
    case Qt::ForegroundRole:
        if (lap->isRemoved())
            return QBrush(Qt::lightGray);
        if (lap->isHidden())
            return QBrush(Qt::gray);
        return QVariant();
    case Qt::SizeHintRole: {
        if (column == 1)
            return QVariant();
        QString text;
        // Measured as if the lap took a minute longer, so a lap of 58.321 s reserves the width of
        // 118.321 s and the column has room for longer times.
        if (column == 2)
            text = formatTimeDeltaWithNull(lap->getPreRoundedLapTime(TD_ONE_MSECOND) + 60 * TD_ONE_SECOND, false);
        else
            text = getFullData(index, Qt::DisplayRole).toString();
        QFont font = getFullData(index, Qt::FontRole).value<QFont>();
        // Measured in bold for ordinary laps too, so the width still fits when a lap becomes the
        // best one.
        font.setBold(true);
        QFontMetrics const metrics(font);
        return QSize(metrics.horizontalAdvance(text) + 10, metrics.height());
    }
    case LapRole:
        return QVariant::fromValue(lap);
    default:
        return QVariant();
    }
}

QVariant LapModel::getJustTimeData(QModelIndex const& index, int role) const
{
    LapRef const& lap = laps.at(index.row());
    switch (role) {
    case Qt::FontRole: {
        QFont font;
        if (isBestLap(lap))
            font.setWeight(75);
        return font;
    }
    case Qt::ForegroundRole:
        if (lap->isHidden())
            return QBrush(Qt::gray);
        return QVariant();
    case LapRole:
        return QVariant::fromValue(lap);
    case RightTextRole:
        return lapTimeText(lap);
    case RightIconRole: {
        QColor const color = lap->getColor();
        // A 64-bit key keeps the marker for "no valid colour" apart from real colours: opaque
        // white is 4294967295 here, whereas in a 32-bit int it would be -1 as well. The icons do
        // not depend on the laps, so clearRuns leaves them cached.
        qint64 const key = color.isValid() ? qint64(color.rgba()) : -1;
        auto found = swatches.constFind(key);
        if (found == swatches.constEnd())
            found = swatches.insert(key, ColorManager::newIcon(color, 16, 16));
        return found.value();
    }
    case LeftTextRole:
        return getLapNumberString(lap);
    default:
        return QVariant();
    }
}

bool LapModel::setData(QModelIndex const& index, QVariant const& value, int role)
{
    if (view != FULL_VIEW || !index.isValid() || index.parent().isValid() || index.row() >= laps.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Held by value, so the lap stays valid even if a change notice from a setter below makes
    // objectChanged rebuild the list.
    LapRef const lap = laps.at(index.row());
    if (index.column() == 4) {
        lap->setHidden(value.toBool());
        // The whole row is repainted because the grey text colour of its cells depends on the
        // hidden flag.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 4));
        return true;
    }
    if (index.column() == 1) {
        // A value that cannot become a colour is not refused; the lap is then given an invalid
        // QColor.
        QColor color;
        if (value.canConvert<QColor>())
            color = value.value<QColor>();
        lap->setColor(color);
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

QString LapModel::getLapNumberString(LapRef const& lap) const
{
    if (!lap || lap->isRemoved())
        return QString();
    if (lap->getLapType() == Lap::OUT_LAP)
        return trLapModel("Out", "Eg: The out lap");
    if (lap->getLapType() == Lap::IN_LAP)
        return trLapModel("In", "Eg: The in lap");
    auto const cached = lapNumbers.constFind(lap.data());
    int const number = cached != lapNumbers.constEnd() ? cached.value() : lap->getLapNumberInRun();
    if (runs.size() < 2) {
        // The padding aligns the numbers: with 12 laps the width is 2, so lap 5 gets one figure
        // space in front and lines up with lap 10.
        int const width = laps.isEmpty() ? 0 : QString::number(laps.size()).size();
        return QStringLiteral("%1").arg(number, width, 10, QChar(0x2007));
    }
    // The third lap of the second run reads "2-3". The position depends on the run list, so it
    // shifts when an earlier run leaves.
    int const position = runs.indexOf(lap->getRun()) + 1;
    return QStringLiteral("%1-%2").arg(position).arg(number);
}

void LapModel::objectChanged(JyxReference<JyxMonitorableObject> const& object)
{
    if (RunRef const run = object.dynamicCast<Run>()) {
        int const at = runs.indexOf(run);
        if (at < 0)
            return;
        // The monitor must be removed here, because the run leaves the list at once and clearRuns,
        // called by setRuns below, no longer reaches it.
        if (run->isRemoved()) {
            run->removeMonitor(this);
            runs.removeAt(at);
        }
        if (getLapsFromRuns(runs) != laps) {
            setRuns(RunList(runs));
            return;
        }
        refreshCaches();
        updateTagColumn();
        // All rows are repainted, as a run change can touch best laps, numbers and the run
        // positions in the lap names. An empty table has no valid corner indexes to announce.
        if (!laps.isEmpty())
            emit dataChanged(index(0, 0), index(laps.size() - 1, columnCount() - 1));
        return;
    }
    if (LapRef const lap = object.dynamicCast<Lap>()) {
        // A removed lap forces the reset even if its run still lists it. Comparing the lists also
        // catches laps that were added or reordered.
        if (lap->isRemoved() || getLapsFromRuns(runs) != laps) {
            setRuns(RunList(runs));
            return;
        }
        int const row = laps.indexOf(lap);
        if (row < 0)
            return;
        // A hidden flag or a split time may move a run's best lap to another row, a lap type
        // renumber the laps after it.
        QList<int> const changedRows = refreshCaches();
        // Comes before the repaint signals, whose last column is taken from columnCount() and must
        // match the columns the views know by then.
        updateTagColumn();
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        for (int other : changedRows) {
            if (other != row)
                emit dataChanged(index(other, 0), index(other, columnCount() - 1));
        }
    }
}
