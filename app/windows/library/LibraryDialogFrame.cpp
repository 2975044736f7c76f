/*
 * Builds the shared skeleton of widgets in one call and keeps plain pointers to its parts, through
 * which the dialog fills the right frame and reaches the buttons. The widgets belong to the dialog
 * through their Qt parents, so this class deletes nothing.
 */
#include "windows/library/LibraryDialogFrame.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QSplitter>
#include <QVBoxLayout>

void LibraryDialogFrame::setupFrame(QDialog* dialog, QSize const& size, QListView* listView)
{
    dialog->resize(size);
    // This comes before setModal(true), which makes a non-modal dialog application-modal but keeps
    // a modality already set.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setModal(true);
    dialog->setSizeGripEnabled(true);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    mainLayout = new QVBoxLayout(dialog);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    splitter = new QSplitter(Qt::Horizontal, dialog);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);

    frameLeft = new QFrame(splitter);
    frameLeft->setObjectName(QStringLiteral("frameLeft"));
    frameLeft->setFrameShape(QFrame::StyledPanel);
    frameLeft->setFrameShadow(QFrame::Plain);
    verticalLayoutLeft = new QVBoxLayout(frameLeft);
    verticalLayoutLeft->setObjectName(QStringLiteral("verticalLayoutLeft"));
    verticalLayoutLeft->setSpacing(0);
    verticalLayoutLeft->setContentsMargins(0, 0, 0, 0);
    // The caller's list view becomes a child of the left frame, which owns it from here on.
    listView->setParent(frameLeft);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setFrameShape(QFrame::NoFrame);
    listView->setAlternatingRowColors(true);
    listView->setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalLayoutLeft->addWidget(listView);
    splitter->addWidget(frameLeft);

    frameRight = new QFrame(splitter);
    frameRight->setObjectName(QStringLiteral("frameRight"));
    splitter->addWidget(frameRight);
    // Index 1 is the right frame, as the left one was added first; it takes the extra width when
    // the dialog grows.
    splitter->setStretchFactor(1, 1);
    mainLayout->addWidget(splitter, 1);

    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    mainLayout->addWidget(line);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addStretch(1);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout->addWidget(buttonBox);
    mainLayout->addLayout(horizontalLayout);
    // Apply emits neither accepted nor rejected, so these connections do not cover it; the dialog
    // has to connect that button itself.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}
