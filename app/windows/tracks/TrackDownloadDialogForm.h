#pragma once
// Ui_TrackDownloadDialog: the download dialog's form; every object carries its object name, the
// handlers are connected by name (on_<name>_<signal>).

class CheckableComboBox;
class QDialog;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

class Ui_TrackDownloadDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageTable = nullptr;
    CheckableComboBox* comboCountryFilter = nullptr;
    QTableView* tableTracks = nullptr;
    QLabel* labelSpecialThanks = nullptr;
    QLabel* labelMissing = nullptr;
    QWidget* pageError = nullptr;
    QLabel* labelError = nullptr;
    QFrame* line = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
};
