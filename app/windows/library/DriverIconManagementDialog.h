#pragma once
// DriverIconManagementDialog: picks one of the installed driver icons (People, Smileys and
// Flags, one tab and grid each) for a driver. It opens on the driver's icon, or on a random
// person or smiley when the driver has none that loads; every grid has its first item current,
// and the selection is the current item of the grid on the current tab. Two previews show the
// selection at 32 and 16 pixels.
//
// DriverIconDelegate draws a grid item: its icon (role 276) at 32 pixels in a 42 x 42 cell.

#include "model/platform/Icons.h"

#include <QDialog>
#include <QMap>
#include <QStyledItemDelegate>

class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QTabWidget;
class QVBoxLayout;

class DriverIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(QStyleOptionViewItem const& option, QModelIndex const& index) const override;
    void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override;
};

class Ui_DriverIconManagementDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tab = nullptr;
    QListWidget* listPeople = nullptr;
    QWidget* tab_3 = nullptr;
    QListWidget* listSmileys = nullptr;
    QWidget* tab_2 = nullptr;
    QListWidget* listFlags = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelBigIcon = nullptr;
    QLabel* labelSmallIcon = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class DriverIconManagementDialog : public QDialog
{
    Q_OBJECT

public:
    enum Roles : int {
        IconRole = 276,
        IconNameRole = 277,
    };

    DriverIconManagementDialog(QString const& driverName, QString const& iconName, QWidget* parent);
    ~DriverIconManagementDialog() override;

    Ui_DriverIconManagementDialog* form() const { return ui; }
    QListWidget* grid(DriverIconFolders folder) const { return grids.value(folder); }
    // The icon name of the current item of the grid on the current tab; null when it has none.
    QString selectedIcon() const;

public slots:
    void selectionIndexChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui_DriverIconManagementDialog* ui;
    QMap<DriverIconFolders, QListWidget*> grids;
};
