/*
 * Expands one chosen video file into the ordered files of its recording and turns them into videos
 * laid end to end on a run. getSimilarVideos() tries the naming schemes in turn: the older GoPro
 * search probes for exact file names, while the other two share one lazily read folder listing.
 * chaptersOf() measures each file through libavformat and adds up the offsets, and
 * addChaptersToRun() copies the result into new videos of the run. The file chooser is separate
 * and keeps the only state that outlives a call, a replaceable function in a static.
 */
#include "video/VideoManagement.h"

#include "autosync/media/MediaFile.h"

#include "model/foundation/TimeConstants.h"
#include "settings/JyxUserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

extern "C" {
#include <libavformat/avformat.h>
}

namespace VideoManagement {

namespace {

// Name patterns: "." stands for any character, as in the camera's own documentation of them.
QRegularExpressionMatch matchName(QString const& pattern, QString const& name)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).match(name);
}

// The number of a captured group of digits, or -1.
int numberOf(QRegularExpressionMatch const& match)
{
    bool ok = false;
    int const value = match.captured(1).toInt(&ok);
    return ok ? value : -1;
}

// The width is a minimum: 7 with width 4 gives "0007", but 100 with width 2 stays "100".
QString withDigits(int number, int width)
{
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

// The chosen name only supplies the recording number: GP020123.MP4 gives 0123, and the search then
// starts again at GOPR0123.MP4 and GP010123.MP4. The result may therefore lack the chosen file,
// which the caller checks.
QStringList olderGoPro(QDir const& dir, QString const& name, QString const& ext)
{
    QString const escaped = QRegularExpression::escape(ext);
    QRegularExpressionMatch match = matchName(QStringLiteral("^GOPR([0-9]{4}).%1$").arg(escaped), name);
    if (!match.hasMatch())
        match = matchName(QStringLiteral("^GP[0-9]{2}([0-9]{4}).%1$").arg(escaped), name);
    if (!match.hasMatch() || numberOf(match) < 0)
        return {};
    QString const rec = withDigits(numberOf(match), 4);
    QStringList found;
    QFileInfo const first(dir, QStringLiteral("GOPR%1.%2").arg(rec, ext));
    // A missing first file does not end the search; the list then starts with chapter 1.
    if (first.exists())
        found.append(first.absoluteFilePath());
    for (int chapter = 1; chapter <= 9999; ++chapter) {
        QFileInfo const file(dir, QStringLiteral("GP%1%2.%3").arg(withDigits(chapter, 2), rec, ext));
        if (!file.exists())
            break;
        found.append(file.absoluteFilePath());
    }
    return found;
}

// The folder's entries by name ignoring case, listed once for the schemes that need them.
class Listing
{
public:
    explicit Listing(QDir const& dir)
        : m_dir(dir)
    {
    }
    QFileInfoList const& entries()
    {
        // A separate flag, not an empty list, marks the listing as done, so an empty folder is not
        // read again.
        if (!m_listed) {
            m_entries = m_dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
            m_listed = true;
        }
        return m_entries;
    }

private:
    QDir m_dir;
    QFileInfoList m_entries;
    bool m_listed = false;
};

// With GH02, GH03 and GH05 of one recording present, this returns chapters 2 and 3, whichever of
// the three was chosen.
QStringList newerGoPro(Listing& listing, QString const& name)
{
    QRegularExpressionMatch const match = matchName(QStringLiteral("^GH[0-9]{2}([0-9]{4}).mp4$"), name);
    if (!match.hasMatch() || numberOf(match) < 0)
        return {};
    QString const rec = withDigits(numberOf(match), 4);
    // Chapter number -> the first entry (in listing order) named GH<chapter><rec>.mp4, the chapter
    // written with at least two digits.
    QRegularExpression const chapterName(QStringLiteral("^GH([0-9]{2,})%1\\.mp4$").arg(rec),
                                         QRegularExpression::CaseInsensitiveOption);
    QMap<int, QString> chapters;
    for (QFileInfo const& entry : listing.entries()) {
        QRegularExpressionMatch const chapterMatch = chapterName.match(entry.fileName());
        if (!chapterMatch.hasMatch())
            continue;
        QString const digits = chapterMatch.captured(1);
        int const chapter = digits.toInt();
        // Padding the number again rejects surplus zeros: "012" reads as 12, which pads to "12"
        // and differs. Digits too long for an int read as 0 and fail the lower bound.
        if (chapter < 1 || chapter > 9999 || withDigits(chapter, 2) != digits || chapters.contains(chapter))
            continue;
        chapters.insert(chapter, entry.absoluteFilePath());
    }
    // From the first chapter present up to the first gap.
    QStringList found;
    // -1 means no chapter has been taken yet, so the list may start at any number; the map's
    // ascending keys make the gap test below valid.
    int expected = -1;
    for (auto it = chapters.cbegin(); it != chapters.cend(); ++it) {
        if (expected != -1 && it.key() != expected)
            break;
        found.append(it.value());
        expected = it.key() + 1;
    }
    return found;
}

// M0120007.mp4 selects every M012 file with four more digits. Gaps do not matter here, and the
// order is that of the listing.
QStringList mScheme(Listing& listing, QString const& name)
{
    QRegularExpressionMatch const match = matchName(QStringLiteral("^M([0-9]{3})[0-9]{4}.mp4$"), name);
    if (!match.hasMatch() || numberOf(match) < 0)
        return {};
    QRegularExpression const groupName(QStringLiteral("^M%1[0-9]{4}\\.mp4$").arg(withDigits(numberOf(match), 3)),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (QFileInfo const& entry : listing.entries()) {
        // The listing also contains folders, so an entry must be a readable file as well as fit
        // the name.
        if (entry.isFile() && entry.isReadable() && groupName.match(entry.fileName()).hasMatch())
            found.append(entry.absoluteFilePath());
    }
    return found;
}

} // namespace

QString getGoProExtension(QString const& name)
{
    if (name.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".lrv"), Qt::CaseInsensitive))
        return name.right(3);
    return QString();
}

QStringList getSimilarVideos(QString const& path)
{
    QFileInfo const info(path);
    if (!info.exists())
        return {path};
    QDir const dir = info.absoluteDir();
    QString const name = info.fileName();
    QString const chosen = info.absoluteFilePath();
    // A list that does not hold the chosen file (a chapter after a gap) is not its recording.
    auto const holdsChosen = [&chosen](QStringList const& found) {
        for (QString const& file : found) {
            if (QFileInfo(file).absoluteFilePath() == chosen)
                return true;
        }
        return false;
    };
    QString const ext = getGoProExtension(name);
    if (!ext.isEmpty()) {
        QStringList const found = olderGoPro(dir, name, ext);
        // Once this scheme finds files, the others are not tried. If GP030123 is chosen while
        // GP020123 is missing, the list stops before it and the chosen path is returned alone.
        if (!found.isEmpty())
            return holdsChosen(found) ? found : QStringList{path};
    }
    // Both remaining schemes check the chosen name before asking for entries, so a name that fits
    // neither never causes the folder to be read.
    Listing listing(dir);
    QStringList found = newerGoPro(listing, name);
    if (found.isEmpty())
        found = mScheme(listing, name);
    if (!found.isEmpty())
        return holdsChosen(found) ? found : QStringList{path};
    return {path};
}

namespace {
// Returns a reference, so the setter replaces the very function that chooseVideoFile() calls.
std::function<QString(QWidget*, QString const&)>& chooserSlot()
{
    static std::function<QString(QWidget*, QString const&)> chooser;
    return chooser;
}
} // namespace

QString chooseVideoFile(QWidget* parent, QString const& currentPath)
{
    if (chooserSlot())
        return chooserSlot()(parent, currentPath);
    return JyxUserSettings::getVideoPath(parent, currentPath);
}

void setVideoFileChooser(std::function<QString(QWidget* parent, QString const& currentPath)> chooser)
{
    // The function is kept until it is replaced, so whatever it captures by reference must live
    // that long.
    chooserSlot() = std::move(chooser);
}

WorkingVideoMultiMap chaptersOf(QString const& chosen, ParserType parserType)
{
    WorkingVideoMultiMap chapters;
    qint64 offset = parserType == 12 ? 1 : 0;
    for (QString const& file : getSimilarVideos(chosen)) {
        WorkingVideo chapter;
        chapter.path = QFileInfo(file);
        chapter.duration = getVideoDuration(file);
        chapter.offset = offset;
        chapter.angle = Video::DEFAULT_ANGLE;
        chapter.quality = Video::QUALITY_ORIGINAL;
        // Added after the chapter took its own offset: lengths of 10 s and 5 s give offsets 0 and
        // 10 s, or both 1 ns later for parser type 12. A length of 0 leaves the next chapter at
        // the same offset.
        offset += chapter.duration;
        chapters.insert(chapter);
    }
    return chapters;
}

// Only adds: videos the run already has are left in place.
void addChaptersToRun(JyxReference<Run> const& run, QString const& chosen)
{
    for (WorkingVideo const& chapter : chaptersOf(chosen, run->getParserType()).getSpecificVideos(Video::DEFAULT_SPECIFIER)) {
        JyxReference<Video> const video = run->newVideo();
        video->setSpecifier(Video::DEFAULT_SPECIFIER);
        video->setPath(chapter.path);
        video->setDuration(chapter.duration);
        video->setOffset(chapter.offset);
    }
}

qint64 getVideoDuration(QString const& path)
{
    media::FormatContextPtr const format = media::openMediaFile(path);
    if (!format || format->duration == AV_NOPTS_VALUE || format->duration <= 0)
        return 0;
    // libavformat counts in microseconds here; the division drops the part below a millisecond, so
    // 12,345,678 becomes 12,345 ms before scaling, and anything under 1 ms becomes 0.
    return (format->duration / (AV_TIME_BASE / 1000)) * TD_ONE_MSECOND;
}

} // namespace VideoManagement
