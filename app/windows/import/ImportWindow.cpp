/*
 * Wraps one ImportWidget in a modal dialog and leaves it to the widget when the dialog ends. Until
 * importFinished is set, closeEvent() and reject() just pass the request on as a close() of the
 * widget. The widget's finished signal leads to widgetFinished(), which sets the flag, hands out
 * the runs and ends the dialog.
 */
#include "windows/import/ImportWindow.h"

#include "windows/import/ImportWidget.h"

#include "settings/JyxUserSettings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QtDebug>

ImportWindow::ImportWindow(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setSizeGripEnabled(true);
    resize(550, 770);
    setWindowTitle(tr("Import Window"));
    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    importWidget = new ImportWidget(this);
    horizontalLayout->addWidget(importWidget);
    // Restored after resize(), so a saved geometry replaces the default size.
    QByteArray const geometry = JyxUserSettings::getImportWindowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    connect(importWidget, &ImportWidget::finished, this, &ImportWindow::widgetFinished);
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::setStore(JyxReference<Store> const& store)
{
    importWidget->setActualStore(store);
}

void ImportWindow::setFileNames(QStringList const& fileNames)
{
    importWidget->setFileNames(fileNames);
}

void ImportWindow::loadFirstFile()
{
    importWidget->loadFirstFile();
}

int ImportWindow::exec()
{
    // The widget can finish before the modal loop starts; opening the dialog then would wait for a
    // signal that has already come.
    if (importFinished)
        return 1;
    qInfo() << "Opening import window";
    return QDialog::exec();
}

void ImportWindow::reject()
{
    // Escape: the widget decides when it can end (after the parse or import in progress).
    if (!importFinished)
        importWidget->close();
    else
        QDialog::reject();
}

void ImportWindow::closeEvent(QCloseEvent* event)
{
    JyxUserSettings::setImportWindowGeometry(saveGeometry());
    if (importFinished) {
        event->accept();
        return;
    }
    // The title-bar close goes the widget's way; the dialog ends when the widget finishes.
    event->ignore();
    importWidget->close();
}

void ImportWindow::widgetFinished(int result)
{
    // Set before done(), so that a close or reject from here on ends the dialog itself.
    importFinished = true;
    RunSet const runs = importWidget->getImportedRuns();
    if (!runs.isEmpty())
        emit runsImported(runs);
    done(result);
}
