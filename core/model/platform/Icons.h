#pragma once
// Icons of the user interface and the driver icons.
//
// getIcon looks an icon up among the program's compiled-in resources by name (":/<name>.png",
// ":/<name>16.png", ":/<name>32.png"); an icon found is read once and kept.
//
// Driver icons are pairs of PNG files <base>16.png and <base>32.png in one of the subfolders
// "People", "Smileys" and "Flags" of the folder "DriverIcons" beside the program: in an installed
// program <program folder>/../share/pellwick/DriverIcons, in the build tree
// <program folder>/../resources/DriverIcons or <program folder>/DriverIcons (the first that
// exists). An icon's name, as a driver stores it, is "<subfolder>/<base>". Names come from the
// store and the cloud, so only names of that form are turned into paths: nothing outside the
// driver-icon folder is ever read.
//
// The list of driver icons is built on first use and kept; everything here belongs to the GUI
// thread.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

enum DriverIconFolders : int {
    DRIVER_ICONS_PEOPLE = 0,
    DRIVER_ICONS_SMILEYS = 1,
    DRIVER_ICONS_FLAGS = 2,
};

// "People", "Smileys", "Flags", in DriverIconFolders order.
extern QStringList const DriverIconFolderNames;

// The icon of that name from the resources; empty (and a warning "Unknown icon:") when the
// resources have no file of that name.
QIcon getIcon(QString const& name);
// The same without the warning, for names that may have no icon (country flags by code).
QIcon getIconIfPresent(QString const& name);

// The driver-icon folder beside a program in that folder, with a trailing slash: the first that
// exists of ../share/pellwick/DriverIcons, ../resources/DriverIcons and DriverIcons; the first
// when none does.
QString findDriverIconFolder(QString const& programFolder);
// The driver-icon folder with a trailing slash.
QString getDriverIconFolder();
// Uses another driver-icon folder (an empty text goes back to the folder beside the program) and
// forgets the list of icons.
void setDriverIconFolder(QString const& folder);

// The names of all driver icons: per subfolder in DriverIconFolderNames order, the bases of the
// files "*32.png" sorted by name.
QStringList getAllIconPaths();
// The 16 (small) or 32 pixel file of a driver icon; a null string for an empty name and for a
// name that is not "<subfolder>/<base>" with a known subfolder and a plain file base.
QString getPathFromName(QString const& name, bool small);
// A driver's icon with its 16 and 32 pixel files; getIcon("unknownDriver") for an empty name;
// an empty icon when either file is missing.
QIcon getIconFromName(QString const& name);
// The drivers' icons side by side (16 high with a step of 19 pixels, or 32 high with a step of
// 35), transparent where a name has no icon.
QImage getCompositeIconsFromNames(QStringList const& names, bool small);
// The name of a random person or smiley icon for a new driver; a null string when there is none.
QString getRandomIconPath();
