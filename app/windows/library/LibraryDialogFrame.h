#pragma once
// The frame the channel, driver and vehicle dialogs share: a list on the left and the selected
// object's properties on the right (a splitter whose parts do not collapse), then a line and the
// OK, Cancel and Apply buttons (OK accepts, Cancel rejects). The dialog is window-modal, has a
// size grip and no context-help button.

#include <QtGlobal>

class QDialog;
class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QListView;
class QSize;
class QSplitter;
class QVBoxLayout;

class LibraryDialogFrame
{
public:
    // Builds the frame with the list view (made by the caller, plain: no frame, alternating row
    // colours, no focus rectangle) in frameLeft; frameRight is empty.
    void setupFrame(QDialog* dialog, QSize const& size, QListView* listView);

    QVBoxLayout* mainLayout = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* frameLeft = nullptr;
    QVBoxLayout* verticalLayoutLeft = nullptr;
    QFrame* frameRight = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
