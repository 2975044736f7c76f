/*
 * Shows import problems in a two-column table fitted to its content, and gives the same list as
 * text. The constructor builds the widgets, fills in errors before warnings and calls
 * fitToContents last, because that measures the filled table. The maps are kept as copies, so the
 * clipboard text is made from them on demand and not read back from the table.
 */
#include "windows/import/ImportErrorDialog.h"

#include "model/platform/Icons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

ImportErrorDialog::ImportErrorDialog(
    QMap<QString, QString> const& errors, QMap<QString, QStringList> const& warnings, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , errors(errors)
    , warnings(warnings)
{
    setObjectName("ImportErrorDialog");
    resize(494, 305);
    setWindowTitle(tr("Some errors occured"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->addWidget(
        new QLabel(tr("I'm sorry, I had some problems importing some of the files you selected."), this));
    tableErrors = new QTableWidget(this);
    tableErrors->setObjectName("tableErrors");
    tableErrors->horizontalHeader()->setStretchLastSection(true);
    tableErrors->verticalHeader()->hide();
    verticalLayout->addWidget(tableErrors);
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->addStretch();
    btnCopyToClipboar = new QPushButton(tr("&Copy to Clipboard"), this);
    btnCopyToClipboar->setObjectName("btnCopyToClipboar");
    btnOK = new QPushButton(tr("&OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setAutoDefault(true);
    btnOK->setDefault(true);
    horizontalLayout->addWidget(btnCopyToClipboar);
    horizontalLayout->addWidget(btnOK);
    verticalLayout->addLayout(horizontalLayout);
    connect(btnOK, &QPushButton::clicked, this, &ImportErrorDialog::on_btnOK_clicked);
    connect(btnCopyToClipboar, &QPushButton::clicked, this, &ImportErrorDialog::on_btnCopyToClipboar_clicked);

    // An error takes one row per file, a warning one row per text: 2 errors and two files with 3
    // and 1 warnings give 6 rows.
    int rows = errors.size();
    for (QStringList const& list : warnings)
        rows += list.size();
    tableErrors->setRowCount(rows);
    tableErrors->setColumnCount(2);
    tableErrors->setHorizontalHeaderLabels({tr("Problem"), tr("File Name")});
    tableErrors->horizontalHeader()->show();
    int row = 0;
    // row is captured by reference and moves on with each call, so warnings continue where the
    // errors stop. The table takes ownership of the items.
    auto addRow = [&](QString const& icon, QString const& text, QString const& file) {
        auto* problem = new QTableWidgetItem(getIcon(icon), text);
        problem->setToolTip(text);
        auto* fileName = new QTableWidgetItem(file);
        fileName->setToolTip(file);
        tableErrors->setItem(row, 0, problem);
        tableErrors->setItem(row, 1, fileName);
        ++row;
    };
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        addRow("error", it.value(), it.key());
    for (auto it = warnings.cbegin(); it != warnings.cend(); ++it) {
        for (QString const& warning : it.value())
            addRow("warning", warning, it.key());
    }
    // fitToContents reads this column's width, so it has to be settled first.
    tableErrors->resizeColumnToContents(0);
    fitToContents();
}

void ImportErrorDialog::fitToContents()
{
    // The report grows to show both columns whole, as far as the screen allows; a file name that
    // still does not fit loses the middle of its path (its tool tip holds it whole), and the
    // problem column keeps at least half of the table.
    tableErrors->setTextElideMode(Qt::ElideMiddle);
    QScreen const* const screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // At most nine tenths of the available width, 1728 of 1920. With no screen the present width
    // is the limit and the dialog does not grow.
    int const most = screen ? screen->availableGeometry().width() * 9 / 10 : width();
    QMargins const margins = layout()->contentsMargins();
    // The width that the columns cannot use. Room for the vertical scroll bar is counted whether
    // or not it shows.
    int const chrome = margins.left() + margins.right() + 2 * tableErrors->frameWidth()
                       + tableErrors->verticalScrollBar()->sizeHint().width();
    QHeaderView* const header = tableErrors->horizontalHeader();
    // A stretched last column would report the space left over and not what the file names need,
    // so stretching is off while it is measured.
    header->setStretchLastSection(false);
    tableErrors->resizeColumnToContents(1);
    int const fileColumn = tableErrors->columnWidth(1);
    header->setStretchLastSection(true);
    int const wanted = tableErrors->columnWidth(0) + fileColumn + chrome;
    // The dialog only grows: from 494 with a limit of 1728, a wanted 900 gives 900 and 2500 gives
    // 1728. The inner max keeps the upper bound from falling below the lower one.
    resize(qBound(width(), wanted, std::max(width(), most)), height());
    int const table = width() - chrome;
    // With 1000 for the table, 700 for the file column and 600 for the problem column, the latter
    // shrinks to max(500, 300) = 500.
    if (tableErrors->columnWidth(0) > table - fileColumn)
        tableErrors->setColumnWidth(0, std::max(table / 2, table - fileColumn));
    // Wrapped text makes row heights depend on the column widths, so this comes last.
    tableErrors->resizeRowsToContents();
}

QString ImportErrorDialog::clipboardText() const
{
    QString text = tr("File Name") + "," + tr("Problem") + "\n";
    // The table tells errors from warnings by icon; plain text needs the prefix.
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        text += it.key() + "," + tr("Error: ") + it.value() + "\n";
    for (auto it = warnings.cbegin(); it != warnings.cend(); ++it) {
        for (QString const& warning : it.value())
            text += it.key() + "," + tr("Warning: ") + warning + "\n";
    }
    return text;
}

void ImportErrorDialog::on_btnOK_clicked()
{
    done(0);
}

void ImportErrorDialog::on_btnCopyToClipboar_clicked()
{
    QApplication::clipboard()->setText(clipboardText());
}
