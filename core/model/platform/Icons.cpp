/*
 * Serves icons from two sources: named ones from the program's resources, kept once found, and
 * driver icons read from PNG files in a folder on disk. A driver icon goes by
 * "<subfolder>/<base>"; its name is checked, turned into a 16 and a 32 pixel path, and loaded from
 * both. The folder is either the one set by the caller or one looked up beside the program, and
 * the list of names scanned from it is kept until another folder is set.
 */
#include "model/platform/Icons.h"

#include "model/platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTime>

#include <random>

// Stands outside the unnamed namespaces because Q_INIT_RESOURCE declares a function and does not
// work inside a namespace.
static void initModelIcons()
{
    Q_INIT_RESOURCE(modelicons);
    Q_INIT_RESOURCE(countryflags);
}

// The order matters: getRandomIconPath() draws from the first two entries by index, and
// getAllIconPaths() lists the names in this order.
QStringList const DriverIconFolderNames
    = {QStringLiteral("People"), QStringLiteral("Smileys"), QStringLiteral("Flags")};

namespace {

QString s_iconFolderOverride;
// Empty means not scanned yet, so a folder without icons is scanned again on each call.
QStringList s_allIconPaths;

// Callers append a subfolder or an icon name straight to the result, without a separator of their
// own.
QString withTrailingSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QString findDriverIconFolder(QString const& programFolder)
{
    return withTrailingSlash(findBesideProgram(programFolder,
        {QStringLiteral("../share/pellwick/DriverIcons"), QStringLiteral("../resources/DriverIcons"),
            QStringLiteral("DriverIcons")}));
}

namespace {

// True for "<subfolder>/<base>" with a known subfolder and a base that names a plain file.
bool isDriverIconName(QString const& name)
{
    int const slash = name.indexOf(QLatin1Char('/'));
    // Turns away both a name without a slash (-1) and one that starts with a slash (0).
    if (slash <= 0)
        return false;
    if (!DriverIconFolderNames.contains(name.left(slash)))
        return false;
    QString const base = name.mid(slash + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return false;
    // A second separator would let the base lead into another folder, as in "People/../x".
    for (QChar const c : base) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

namespace {

// The icon of that name read from the resources, and whether the resources have a file of it.
QIcon readIcon(QString const& name, bool& found)
{
    QIcon icon;
    found = false;
    if (name.isEmpty())
        return icon;
    // The three files are independent: any one of them makes the icon found, and those present are
    // combined into one icon.
    QString const anySize = QStringLiteral(":/") + name + QStringLiteral(".png");
    QString const small = QStringLiteral(":/") + name + QStringLiteral("16.png");
    QString const large = QStringLiteral(":/") + name + QStringLiteral("32.png");
    if (QFile::exists(anySize)) {
        icon.addFile(anySize, QSize(), QIcon::Normal, QIcon::Off);
        found = true;
    }
    if (QFile::exists(small)) {
        icon.addFile(small, QSize(16, 16), QIcon::Normal, QIcon::Off);
        found = true;
    }
    if (QFile::exists(large)) {
        icon.addFile(large, QSize(32, 32), QIcon::Normal, QIcon::Off);
        found = true;
    }
    return icon;
}

// readIcon, once per name found: reading an icon decodes its files. A name not found is looked up
// again next time, as a set of resources may be registered later.
QIcon findIcon(QString const& name, bool& found)
{
    // The initialiser of a local static runs once, so the resources are registered before the
    // first lookup and not again.
    static bool const s_resourcesReady = [] {
        initModelIcons();
        return true;
    }();
    Q_UNUSED(s_resourcesReady);

    static QHash<QString, QIcon> s_found;
    auto const known = s_found.constFind(name);
    if (known != s_found.constEnd()) {
        found = true;
        return known.value();
    }
    QIcon const icon = readIcon(name, found);
    if (found)
        s_found.insert(name, icon);
    return icon;
}

} // namespace

QIcon getIcon(QString const& name)
{
    bool found = false;
    QIcon const icon = findIcon(name, found);
    if (!found && !name.isEmpty())
        qWarning().noquote() << "Unknown icon:" << name;
    return icon;
}

QIcon getIconIfPresent(QString const& name)
{
    bool found = false;
    return findIcon(name, found);
}

QString getDriverIconFolder()
{
    if (!s_iconFolderOverride.isEmpty())
        return s_iconFolderOverride;
    return findDriverIconFolder(QCoreApplication::applicationDirPath());
}

void setDriverIconFolder(QString const& folder)
{
    // An empty folder brings back the lookup beside the program. The list goes too, as its names
    // belong to the folder used before.
    s_iconFolderOverride = folder.isEmpty() ? QString() : withTrailingSlash(QDir::cleanPath(folder));
    s_allIconPaths.clear();
}

QStringList getAllIconPaths()
{
    if (s_allIconPaths.isEmpty()) {
        QString const root = getDriverIconFolder();
        for (QString const& subfolder : DriverIconFolderNames) {
            QDir const dir(root + subfolder);
            // The 32 pixel files alone stand for the icons, so each is listed once. Cutting the
            // six characters of "32.png" turns "anna32.png" in People into "People/anna".
            QStringList const files
                = dir.entryList({QStringLiteral("*32.png")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            for (QString const& file : files)
                s_allIconPaths.append(subfolder + QLatin1Char('/') + file.left(file.size() - 6));
        }
    }
    return s_allIconPaths;
}

QString getPathFromName(QString const& name, bool small)
{
    if (name.isEmpty() || !isDriverIconName(name))
        return QString();
    QString const folder = getDriverIconFolder();
    // One arg() call fills all three places at once, so a "%1" within the name stays as it is. For
    // "People/anna" and small this gives the folder followed by "People/anna16.png".
    QString const path
        = QStringLiteral("%1%2%3.png").arg(folder, name, small ? QStringLiteral("16") : QStringLiteral("32"));
    // The name check keeps the path inside the folder; the cleaned path must still agree.
    if (!QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/')))
        return QString();
    return path;
}

QIcon getIconFromName(QString const& name)
{
    if (name.isEmpty())
        return getIcon(QStringLiteral("unknownDriver"));
    QString const small = getPathFromName(name, true);
    QString const large = getPathFromName(name, false);
    // Both sizes must be there; an icon with one of them missing counts as absent and comes back
    // null.
    if (small.isEmpty() || large.isEmpty() || !QFileInfo(small).isFile() || !QFileInfo(large).isFile())
        return QIcon();
    QIcon icon;
    icon.addFile(small, QSize(16, 16));
    icon.addFile(large, QSize(32, 32));
    return icon;
}

QImage getCompositeIconsFromNames(QStringList const& names, bool small)
{
    // Each icon is followed by a gap of 4 pixels: three small ones start at 0, 19 and 38 and end
    // before 53, within a width of 3 * 20 = 60.
    int const side = small ? 15 : 31;
    int const step = small ? 19 : 35;
    int const width = names.size() * (small ? 20 : 36);
    int const height = small ? 16 : 32;
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; zero makes them transparent.
    image.fill(0);
    // Without names the image is null, and a painter cannot begin on it.
    if (image.width() == 0)
        return image;
    QPainter painter(&image);
    int x = 0;
    for (QString const& name : names) {
        QIcon const icon = getIconFromName(name);
        // A name without an icon takes no place: the next one moves up, while the width still
        // counts every name.
        if (icon.isNull())
            continue;
        icon.paint(&painter, QRect(x, 1, side, side), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        x += step;
    }
    return image;
}

QString getRandomIconPath()
{
    // Seeded from the time of day on the first call; later calls continue the same sequence.
    // Adding 1 keeps the seed above zero at midnight.
    static std::minstd_rand s_random(
        static_cast<std::minstd_rand::result_type>(QTime::currentTime().msecsSinceStartOfDay() + 1));
    // Leaves the third subfolder, the flags, out of the draw.
    QRegularExpression const pattern(QStringLiteral("^(%1|%2)/")
                                         .arg(QRegularExpression::escape(DriverIconFolderNames.at(0)),
                                             QRegularExpression::escape(DriverIconFolderNames.at(1))));
    QStringList candidates;
    for (QString const& name : getAllIconPaths()) {
        if (pattern.match(name).hasMatch())
            candidates.append(name);
    }
    if (candidates.isEmpty())
        return QString();
    // The remainder keeps the index in range: a draw of 12 among 5 candidates takes index 2.
    return candidates.at(int(s_random() % std::minstd_rand::result_type(candidates.size())));
}
