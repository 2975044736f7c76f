#pragma once
// ShareWithWidget: the one-line entry naming whom a session is shared with (a user's or team's
// cloud handle, or an e-mail address), with completion over the handles the store knows and the
// cloud's handle search returns, and a "Share" button. Confirming a recipient (the button,
// Return, or a completion) emits shareClicked(recipient, type) and empties the entry on the next
// event-loop turn; what happens to the recipient is the caller's business.
//
// Share is enabled for a handle of a local driver or team (exact, case-sensitive), a handle the
// search returned, or a text matching the e-mail pattern ".+@.+\..+" (unanchored). Disabled until
// initialize(). GUI thread only.

#include "cloud/ExistingQjHandleModel.h"
#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QString>
#include <QWidget>

class QKeyEvent;

class ShareWithWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ShareWithWidget(QWidget* parent = nullptr);
    ~ShareWithWidget() override;

    // Binds the entry to the store (again after a store change: the old model and completer
    // are deleted later, the typed text stays) and enables it.
    void initialize(JyxReference<Store> const& store);

    bool isLocallyValid(QString const& text) const;
    void setProcessing();
    void setInvalid();
    void setValid();
    // Empties the line edit on the next event-loop turn.
    void clear();

    QLineEdit* lineEditWidget() const { return lineEdit; }
    QToolButton* shareButtonWidget() const { return shareButton; }
    ExistingQjHandleModel* model() const { return handleModel; }

public slots:
    void validateCurrentRecipient();

signals:
    void shareClicked(QString recipient, QString type);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void activate(QString const& text);

private:
    QPointer<QLineEdit> lineEdit;
    QPointer<QToolButton> shareButton;
    JyxReference<Store> store;
    QPointer<ExistingQjHandleModel> handleModel;
};
