#pragma once
// Base classes of the program's own widgets and dialogs: a QWidget and a QDialog that carry a
// ConnectionManager (a virtual base, so a class deriving from both paths holds one manager).

#include "widgets/ConnectionManager.h"

#include <QDialog>
#include <QWidget>

class JyxWidget : public QWidget, public virtual ConnectionManager
{
    Q_OBJECT
public:
    explicit JyxWidget(QWidget* parent = nullptr);
};

class JyxDialog : public QDialog, public virtual ConnectionManager
{
    Q_OBJECT
public:
    explicit JyxDialog(QWidget* parent = nullptr);
};
