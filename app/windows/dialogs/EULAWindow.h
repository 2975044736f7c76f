#pragma once
// EULAWindow: the end-user agreement and the data-collection consent, shown at start before any
// store is opened for as long as the stored agreement version is below 1.
//
// The agreement text is the file "LICENSE.txt" in the program's resource folder (found the way the
// driver icons are found). Without a readable file the dialog says so and offers only Close;
// nothing is stored then and the dialog comes again at the next start.

#include <QDialog>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QTextBrowser;
class QVBoxLayout;

class Ui_EULAWindow
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QTextBrowser* textBrowser = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* labelSharingInfo = nullptr;
    QCheckBox* checkboxShare = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

class EULAWindow : public QDialog
{
    Q_OBJECT

public:
    // What program start does after the dialog closed.
    enum class Outcome { Continue, Quit };

    // resourceFolder empty: the program's resource folder.
    explicit EULAWindow(bool allowedToCollectData, QWidget* parent = nullptr, QString const& resourceFolder = QString());
    ~EULAWindow() override;

    // "LICENSE.txt" in the first existing of ../share/pellwick, ../resources and the program folder.
    static QString findLicenseFile(QString const& programFolder);

    bool isLicenseLoaded() const { return m_licenseLoaded; }
    bool isAccepted() const { return m_accepted; }
    bool isAllowedToCollectData() const { return m_allowedToCollectData; }

    // Stores the agreement (version 1) and the consent when the agreement was loaded and
    // accepted; Quit when it was loaded and not accepted.
    Outcome applyResult() const;

    Ui_EULAWindow* form() const { return ui; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    void loadLicense(QString const& path);
    void setConsentText();

    Ui_EULAWindow* ui;
    QString m_problem; // why the agreement could not be shown; empty when it was
    bool m_licenseLoaded = false;
    bool m_accepted = false;
    bool m_allowedToCollectData;
};
