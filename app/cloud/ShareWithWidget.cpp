/*
 * Turns typed text into a recipient and a type for whoever listens to shareClicked. Each text
 * change is judged at once against the handles known so far and also handed to the handle model,
 * whose later answer triggers the same check again and opens the completion popup. The button,
 * Return and a chosen completion all meet in activate(), which emits the signal and schedules the
 * emptying of the entry. The entry stays disabled until initialize() supplies a store.
 */
#include "cloud/ShareWithWidget.h"

#include "cloud/ExistingQjHandleModel.h"
#include "cloud/sync/QjStore.h"
#include "model/entities/Driver.h"
#include "model/entities/Team.h"
#include "model/storage/Store.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

ShareWithWidget::ShareWithWidget(QWidget* parent)
    : QWidget(parent)
    , lineEdit(new QLineEdit(this))
    , shareButton(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lineEdit);
    layout->addWidget(shareButton);
    lineEdit->setPlaceholderText(tr("Enter handle or email here"));
    lineEdit->setEnabled(false);
    shareButton->setText(tr("Share"));
    shareButton->setEnabled(false);
    connect(shareButton, &QToolButton::clicked, this, [this] {
        QString const text = lineEdit ? lineEdit->text() : QString();
        if (!text.isEmpty())
            activate(text);
    });
    connect(lineEdit, &QLineEdit::textChanged, this, [this](QString const& text) {
        validateCurrentRecipient();
        if (handleModel)
            handleModel->setHandlePart(text);
    });
}

ShareWithWidget::~ShareWithWidget()
{
    if (lineEdit)
        lineEdit->deleteLater();
    if (shareButton)
        shareButton->deleteLater();
}

void ShareWithWidget::initialize(JyxReference<Store> const& newStore)
{
    store = newStore;
    if (handleModel) {
        handleModel->deleteLater();
        handleModel = nullptr;
    }
    // QLineEdit deletes a replaced completer only when it is its parent. This one belongs to the
    // widget, so it is scheduled for deletion here before being detached.
    if (QCompleter* old = lineEdit->completer()) {
        old->deleteLater();
        lineEdit->setCompleter(nullptr);
    }
    lineEdit->setPlaceholderText(tr("Enter handle or email here"));
    lineEdit->setEnabled(true);
    handleModel = new ExistingQjHandleModel(store, this);
    connect(handleModel, &ExistingQjHandleModel::handlesReceived, this, &ShareWithWidget::validateCurrentRecipient);
    auto* completer = new QCompleter(handleModel, this);
    // The popup is asked for again because handles arrive after the keystroke that requested them.
    // The completer is the context object, so the connection ends with it.
    connect(handleModel, &ExistingQjHandleModel::handlesReceived, completer, [completer] { completer->complete(); });
    lineEdit->setCompleter(completer);
    connect(completer, qOverload<QString const&>(&QCompleter::activated), this, &ShareWithWidget::activate);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
}

void ShareWithWidget::validateCurrentRecipient()
{
    if (!shareButton || !lineEdit)
        return;
    shareButton->setEnabled(false);
    QString const text = lineEdit->text();
    static QRegularExpression const emailPattern(QStringLiteral(".+@.+\\..+"));
    bool const looksLikeEmail = emailPattern.match(text).hasMatch();
    if (text.isEmpty())
        return;
    if (isLocallyValid(text) || (handleModel && handleModel->getHandles().contains(text)))
        shareButton->setEnabled(true);
    else
        shareButton->setEnabled(looksLikeEmail);
}

bool ShareWithWidget::isLocallyValid(QString const& text) const
{
    if (!store)
        return false;
    for (JyxReference<Driver> const& driver : store->getDrivers())
        if (QjStore::getQjHandle(driver.data()) == text)
            return true;
    for (JyxReference<Team> const& team : store->getTeams())
        if (QjStore::getQjHandle(team.data()) == text)
            return true;
    return false;
}

// Like setInvalid() and setValid(), sets the button directly; the result lasts until the next text
// change or handle answer runs validateCurrentRecipient() again.
void ShareWithWidget::setProcessing()
{
    shareButton->setEnabled(false);
}

void ShareWithWidget::setInvalid()
{
    shareButton->setEnabled(false);
}

void ShareWithWidget::setValid()
{
    shareButton->setEnabled(true);
}

void ShareWithWidget::activate(QString const& text)
{
    // A text the model does not hold, such as an e-mail address, yields an empty info and goes out
    // as typed with the type "user".
    Quorvane::HandleInfo const info = handleModel ? handleModel->getHandles().value(text) : Quorvane::HandleInfo();
    QString const recipient = info.handle.isEmpty() ? text : info.handle;
    QString const type = info.type.isEmpty() ? QStringLiteral("user") : info.type;
    emit shareClicked(recipient, type);
    clear();
}

void ShareWithWidget::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && lineEdit && !lineEdit->text().isEmpty()) {
        activate(lineEdit->text());
        // Accepting keeps Return from reaching an enclosing dialog, where it would press the
        // default button.
        event->accept();
        return;
    }
    event->ignore();
}

void ShareWithWidget::clear()
{
    QPointer<QLineEdit> const edit = lineEdit;
    // Deferred because the line edit also writes a chosen completion into itself during the same
    // activation, which could undo an immediate clear.
    QTimer::singleShot(0, this, [edit] {
        if (edit)
            edit->clear();
    });
}
