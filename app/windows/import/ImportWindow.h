#pragma once
// ImportWindow: the modal dialog around one ImportWidget. The caller constructs it, calls
// setStore, setFileNames, show() and loadFirstFile() (the first file is parsed before the modal
// loop starts), connects runsImported and calls exec(); runsImported comes at most once, with
// the runs imported, before exec returns. Closing the window or pressing Escape asks the widget
// to close: a parse in progress is cancelled at its next progress report, an import in progress
// ends first, and the runs imported so far are reported either way.

#include "model/entities/Run.h"
#include "model/storage/Store.h"

#include <QDialog>
#include <QStringList>

class ImportWidget;

class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ImportWindow(QWidget* parent);
    ~ImportWindow() override;

    void setStore(JyxReference<Store> const& store);
    void setFileNames(QStringList const& fileNames);
    void loadFirstFile();

    int exec() override;

    ImportWidget* widget() const { return importWidget; }
    bool isImportFinished() const { return importFinished; }

public slots:
    void reject() override;

signals:
    void runsImported(RunSet const& runs);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void widgetFinished(int result);

    ImportWidget* importWidget;
    bool importFinished = false;
};
