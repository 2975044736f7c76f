#pragma once
// The forms of the split-point windows: the lap trace widget, the set splits dialog, and the
// create-track dialog with its row. Every object carries the object name its handler is connected
// by (on_<name>_<signal>); everything is a child of the form's widget. Items, actions and texts
// that depend on data are added by the windows themselves.

class CommonAxisPlot;
class ElidedLabel;
class LapTraceWidget;
class MapPlot;
class QDialog;
class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

class Ui_LapTraceWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* mapFrame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* buttonPreviousLap = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* pageLabelNoData = nullptr;
    QLabel* labelNoData = nullptr;
    QWidget* pageMap = nullptr;
    MapPlot* trackMap = nullptr;
    QToolButton* buttonNextLap = nullptr;
    CommonAxisPlot* speedTrace = nullptr;

    void setupUi(QWidget* widget);
};

class Ui_SetSplitsDialog
{
public:
    // The designed size; the trace keeps four fifths of the width when the left side grows.
    static constexpr int DESIGNED_WIDTH = 695;
    static constexpr int DESIGNED_HEIGHT = 600;

    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* frameLeft = nullptr;
    QVBoxLayout* verticalLayouLeft = nullptr;
    ElidedLabel* labelTrackName = nullptr;
    QComboBox* comboSelectedRun = nullptr;
    QFrame* verticalFrame = nullptr;
    QStackedWidget* stackedListWidget = nullptr;
    QWidget* pageSplitList = nullptr;
    QVBoxLayout* splitListLayout = nullptr;
    QListWidget* listSplits = nullptr;
    QWidget* pageNoSplitsLabel = nullptr;
    QLabel* labelSpeedPlot = nullptr;
    QStackedWidget* stackedTraceWidget = nullptr;
    QWidget* pageLapTrace = nullptr;
    LapTraceWidget* lapTrace = nullptr;
    QWidget* pageNoDataLabel = nullptr;
    QLabel* labelNoData = nullptr;
    QFrame* line = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class Ui_CreateTrackAndSetSplitsDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QListWidget* listWidget = nullptr;
    QFrame* line = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class Ui_CreateTrackAndSetSplitsRow
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    ElidedLabel* labelRunName = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageButton = nullptr;
    QPushButton* buttonCreateTrack = nullptr;
    QWidget* pageTrackLabel = nullptr;
    QLabel* labelCheckmark = nullptr;
    QLabel* labelTrackName = nullptr;

    void setupUi(QWidget* row);
    void retranslateUi(QWidget* row);
};
