#pragma once
// ImportErrorDialog: the report of the files an import could not read (errors) or read with
// problems (warnings): one row per problem with its file, a button that copies the list as
// comma-separated text, and OK. It shows what it is given and nothing else.

#include <QDialog>
#include <QMap>
#include <QStringList>

class QPushButton;
class QTableWidget;

class ImportErrorDialog : public QDialog
{
    Q_OBJECT

public:
    ImportErrorDialog(QMap<QString, QString> const& errors, QMap<QString, QStringList> const& warnings,
        QWidget* parent);

    // The text the copy button puts on the clipboard: a header line, then one line per problem.
    QString clipboardText() const;

    QTableWidget* table() const { return tableErrors; }

private slots:
    void on_btnOK_clicked();
    void on_btnCopyToClipboar_clicked();

private:
    void fitToContents();

    QMap<QString, QString> errors;
    QMap<QString, QStringList> warnings;
    QTableWidget* tableErrors;
    QPushButton* btnCopyToClipboar;
    QPushButton* btnOK;
};
