/*
 * Sorts the installed icons into three grids by the folder at the start of their names and reports
 * the one selected. The grids map leads from a folder value to its grid, and the index of the
 * current tab is cast to that same folder value, so the tabs must be added in the order of the
 * DriverIconFolders values. Changes of the current item or tab both lead to selectionIndexChanged,
 * which reads the selection anew through selectedIcon() and refreshes the previews.
 */
#include "windows/library/DriverIconManagementDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString tr(char const* text)
{
    return QCoreApplication::translate("DriverIconManagementDialog", text);
}

// The grid fills the page and is its child; the constructor relies on that when it gets from a
// grid to its tab through parentWidget(). Static movement keeps the user from dragging icons
// about, and Adjust lays them out again when the dialog is resized.
QListWidget* makeGrid(QWidget* page, char const* name)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QListWidget(page);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setViewMode(QListView::IconMode);
    grid->setMovement(QListView::Static);
    grid->setResizeMode(QListView::Adjust);
    layout->addWidget(grid);
    return grid;
}

} // namespace

// 32 pixels of icon plus a margin of 5 on each side, which paint() takes off again.
QSize DriverIconDelegate::sizeHint(QStyleOptionViewItem const&, QModelIndex const&) const
{
    return QSize(42, 42);
}

// Draws the whole cell itself without calling the base class, so a selected cell is marked by the
// highlight fill alone, in the active or inactive palette colour.
void DriverIconDelegate::paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const
{
    if (option.state & QStyle::State_Selected) {
        QPalette::ColorGroup const group
            = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    }
    QPixmap const pixmap = index.data(DriverIconManagementDialog::IconRole).value<QIcon>().pixmap(32, 32);
    // A 42 x 42 cell less 5 pixels per side leaves 32 x 32. QIcon may return a smaller pixmap than
    // asked for; drawing into a rectangle stretches it to fit.
    if (!pixmap.isNull())
        painter->drawPixmap(option.rect.adjusted(5, 5, -5, -5), pixmap);
}

void Ui_DriverIconManagementDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("DriverIconManagementDialog"));
    dialog->resize(400, 300);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    tabWidget = new QTabWidget(dialog);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    listPeople = makeGrid(tab, "listPeople");
    listPeople->setGridSize(QSize(42, 42));
    // Tabs are added without a title; retranslateUi() finds each one by its page and names it.
    tabWidget->addTab(tab, QString());
    tab_3 = new QWidget();
    tab_3->setObjectName(QStringLiteral("tab_3"));
    listSmileys = makeGrid(tab_3, "listSmileys");
    tabWidget->addTab(tab_3, QString());
    tab_2 = new QWidget();
    tab_2->setObjectName(QStringLiteral("tab_2"));
    listFlags = makeGrid(tab_2, "listFlags");
    listFlags->setFlow(QListView::LeftToRight);
    listFlags->setWrapping(true);
    tabWidget->addTab(tab_2, QString());
    verticalLayout->addWidget(tabWidget);
    horizontalLayout = new QHBoxLayout();
    labelBigIcon = new QLabel(dialog);
    labelBigIcon->setObjectName(QStringLiteral("labelBigIcon"));
    horizontalLayout->addWidget(labelBigIcon);
    labelSmallIcon = new QLabel(dialog);
    labelSmallIcon->setObjectName(QStringLiteral("labelSmallIcon"));
    horizontalLayout->addWidget(labelSmallIcon);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout->addWidget(buttonBox, 1);
    verticalLayout->addLayout(horizontalLayout);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    retranslateUi(dialog);
}

void Ui_DriverIconManagementDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(tr("Choose Icon... "));
    tabWidget->setTabText(tabWidget->indexOf(tab), tr("People"));
    tabWidget->setTabText(tabWidget->indexOf(tab_3), tr("Smileys"));
    tabWidget->setTabText(tabWidget->indexOf(tab_2), tr("Flags"));
}

DriverIconManagementDialog::DriverIconManagementDialog(
    QString const& driverName, QString const& iconName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(new Ui_DriverIconManagementDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Choose Icon for %1").arg(driverName));
    ui->labelBigIcon->hide();
    ui->labelSmallIcon->hide();
    // Must be filled before any signal is connected, since selectionIndexChanged looks up the
    // current grid here.
    grids = {{DRIVER_ICONS_PEOPLE, ui->listPeople}, {DRIVER_ICONS_SMILEYS, ui->listSmileys},
        {DRIVER_ICONS_FLAGS, ui->listFlags}};
    for (QListWidget* grid : grids) {
        // A view does not take ownership of its delegate, so the grid is made its parent.
        grid->setItemDelegate(new DriverIconDelegate(grid));
        connect(grid, &QListWidget::currentItemChanged, this, &DriverIconManagementDialog::selectionIndexChanged);
    }

    // The previews follow what OK would return, also across tabs.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &DriverIconManagementDialog::selectionIndexChanged);

    QStringList const all = getAllIconPaths();
    // With no icons the grids stay empty, selectedIcon() returns a null string and the previews
    // stay hidden.
    if (all.isEmpty())
        return;
    // A name that is empty or whose icon does not load is replaced by a random one, so the search
    // below looks for a usable icon.
    QString const chosen = !iconName.isEmpty() && !getIconFromName(iconName).isNull() ? iconName : getRandomIconPath();
    QListWidget* chosenGrid = nullptr;
    QListWidgetItem* chosenItem = nullptr;
    for (int folder = DRIVER_ICONS_PEOPLE; folder <= DRIVER_ICONS_FLAGS; ++folder) {
        // The anchor and the slash make the folder match as a whole first path part: a folder "ab"
        // takes "ab/x" but neither "abc/x" nor "c/ab/x". Escaping keeps special characters in the
        // folder name literal.
        QRegularExpression const inFolder(
            QStringLiteral("^%1/").arg(QRegularExpression::escape(DriverIconFolderNames.at(folder))));
        ui->tabWidget->setCurrentIndex(folder);
        QListWidget* grid = grids.value(DriverIconFolders(folder));
        for (QString const& name : all) {
            if (!inFolder.match(name).hasMatch())
                continue;
            // Constructing the item with the grid appends it and gives the grid ownership.
            auto* item = new QListWidgetItem(grid);
            item->setData(IconNameRole, name);
            item->setData(IconRole, getIconFromName(name));
            if (name == chosen) {
                chosenGrid = grid;
                chosenItem = item;
            }
        }
        // Gives each non-empty grid a current item, so switching tabs finds a selection there.
        if (grid->count() > 0)
            grid->setCurrentRow(0);
    }
    // The loop has left the last tab in front, so the tab of the chosen icon is brought forward
    // here. If the chosen name was in none of the folders, the dialog stays on Flags with its
    // first icon current.
    if (chosenItem) {
        ui->tabWidget->setCurrentIndex(ui->tabWidget->indexOf(chosenGrid->parentWidget()));
        chosenGrid->setCurrentItem(chosenItem);
    }
}

DriverIconManagementDialog::~DriverIconManagementDialog()
{
    delete ui;
}

// QMap::value gives a null pointer for a key it lacks, such as the tab index -1, which the next
// line handles.
QString DriverIconManagementDialog::selectedIcon() const
{
    QListWidget* grid = grids.value(DriverIconFolders(ui->tabWidget->currentIndex()));
    QListWidgetItem* item = grid ? grid->currentItem() : nullptr;
    return item ? item->data(IconNameRole).toString() : QString();
}

// Takes no arguments, so it can serve both the item signals and the tab signal. Since it asks for
// the current tab's selection, a change in a grid on a hidden tab leaves the previews as they are.
void DriverIconManagementDialog::selectionIndexChanged()
{
    QIcon const icon = getIconFromName(selectedIcon());
    bool const shown = !selectedIcon().isEmpty() && !icon.isNull();
    ui->labelBigIcon->setPixmap(shown ? icon.pixmap(32, 32) : QPixmap());
    ui->labelSmallIcon->setPixmap(shown ? icon.pixmap(16, 16) : QPixmap());
    ui->labelBigIcon->setVisible(shown);
    ui->labelSmallIcon->setVisible(shown);
}

void DriverIconManagementDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ensurePolished();
    for (QListWidget* grid : grids) {
        if (QListWidgetItem* item = grid->currentItem()) {
            // Scrolling waits for the show event because it depends on the laid-out view. Starting
            // from the top makes the result independent of any earlier scroll position.
            grid->scrollToTop();
            grid->scrollToItem(item);
        }
    }
}
