/*
 * Lays out six jump buttons around a label, turns each click into one jumped signal with a size
 * and a direction, and formats seconds for the label. A click leaves the read-out as it is; the
 * text changes when setCurrentPosition() is called, which passes the value through positionText().
 * The tool tips are set apart from the layout so that a change of language can set them again.
 */
#include "video/widgets/VideoAlignmentWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>

#include <algorithm>
#include <cmath>

void Ui_VideoAlignmentWidget::setupUi(QWidget* widget)
{
    widget->setObjectName(QStringLiteral("VideoAlignmentWidget"));
    widget->resize(468, 26);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // This expanding spacer and its twin at the end share the spare width, which keeps the row
    // centred.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto button = [widget](char const* name, char const* icon, QSize const& size) {
        auto* made = new QToolButton(widget);
        made->setObjectName(QLatin1String(name));
        made->setIcon(QIcon(QLatin1String(icon)));
        // A default QSize is invalid, so the single-step buttons keep the style's own icon size.
        if (size.isValid())
            made->setIconSize(size);
        return made;
    };
    buttonRRR = button("buttonRRR", ":/backward3.png", QSize(31, 16));
    buttonRR = button("buttonRR", ":/backward2.png", QSize(25, 16));
    buttonR = button("buttonR", ":/backward1.png", QSize());
    labelPosition = new QLabel(widget);
    labelPosition->setObjectName(QStringLiteral("labelPosition"));
    // A fixed-pitch font keeps the digits from shifting as the time runs.
    QFont font = labelPosition->font();
    font.setFamily(QStringLiteral("Courier New"));
    labelPosition->setFont(font);
    labelPosition->setAlignment(Qt::AlignCenter);
    labelPosition->setText(QStringLiteral("0.0"));
    buttonF = button("buttonF", ":/forward1.png", QSize());
    buttonFF = button("buttonFF", ":/forward2.png", QSize(25, 16));
    buttonFFF = button("buttonFFF", ":/forward3.png", QSize(31, 16));
    for (QWidget* item : {static_cast<QWidget*>(buttonRRR), static_cast<QWidget*>(buttonRR),
                          static_cast<QWidget*>(buttonR), static_cast<QWidget*>(labelPosition),
                          static_cast<QWidget*>(buttonF), static_cast<QWidget*>(buttonFF),
                          static_cast<QWidget*>(buttonFFF)})
        horizontalLayout->addWidget(item);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    retranslateUi(widget);
}

void Ui_VideoAlignmentWidget::retranslateUi(QWidget*)
{
    buttonRRR->setToolTip(QCoreApplication::translate("VideoAlignmentWidget", "backward by 10 s"));
    buttonRR->setToolTip(QCoreApplication::translate("VideoAlignmentWidget", "backward by 1 s"));
    buttonR->setToolTip(QCoreApplication::translate("VideoAlignmentWidget", "backward by 0.1 s"));
    buttonF->setToolTip(QCoreApplication::translate("VideoAlignmentWidget", "forward by 0.1 s"));
    buttonFF->setToolTip(QCoreApplication::translate("VideoAlignmentWidget", "forward by 1 s"));
    buttonFFF->setToolTip(QCoreApplication::translate("VideoAlignmentWidget", "forward by 10 s"));
}

// Kept as a global function because Q_INIT_RESOURCE cannot be used within a namespace.
static void registerAlignmentResources()
{
    Q_INIT_RESOURCE(videoicons);
}

VideoAlignmentWidget::VideoAlignmentWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_VideoAlignmentWidget)
{
    registerAlignmentResources();
    // Registered so that jumped can also travel through queued connections, which need to copy its
    // arguments by type.
    qRegisterMetaType<JumpSize>();
    qRegisterMetaType<JumpDirection>();
    ui->setupUi(this);
    // Reserves room for a sign and three digits of minutes, so the buttons stay in place while the
    // text grows up to that length. It has to follow setupUi(), which creates the label and sets
    // the font measured here.
    ui->labelPosition->setMinimumWidth(
        QFontMetrics(ui->labelPosition->font()).horizontalAdvance(QStringLiteral("-000:00.0")));
    connect(ui->buttonF, &QToolButton::clicked, this, [this] { emit jumped(JumpTenthSecond, JumpForward); });
    connect(ui->buttonFF, &QToolButton::clicked, this, [this] { emit jumped(JumpOneSecond, JumpForward); });
    connect(ui->buttonFFF, &QToolButton::clicked, this, [this] { emit jumped(JumpTenSeconds, JumpForward); });
    connect(ui->buttonR, &QToolButton::clicked, this, [this] { emit jumped(JumpTenthSecond, JumpBackward); });
    connect(ui->buttonRR, &QToolButton::clicked, this, [this] { emit jumped(JumpOneSecond, JumpBackward); });
    connect(ui->buttonRRR, &QToolButton::clicked, this, [this] { emit jumped(JumpTenSeconds, JumpBackward); });
}

VideoAlignmentWidget::~VideoAlignmentWidget()
{
    // Frees only the struct of pointers; the buttons and the label are children of this widget and
    // go with it.
    delete ui;
}

QString VideoAlignmentWidget::positionText(double seconds)
{
    // NaN and the infinities have no digits to show, and converting them to an integer below would
    // be undefined.
    if (!std::isfinite(seconds))
        return QStringLiteral("--.-");
    QString text;
    // Beyond any video's length; keeps the count of tenths within range.
    double magnitude = std::min(std::fabs(seconds), 1e12);
    // The sign is set apart from the magnitude, so halves round away from zero on both sides: 1.25
    // reads 1.3 and -1.25 reads -1.3.
    if (seconds < 0)
        text = QStringLiteral("-");
    // Whole tenths, half up; a tenth that rounds up carries into seconds and minutes.
    auto const tenths = qint64(std::floor(magnitude * 10.0 + 0.5));
    // All parts come from the one rounded count, so they cannot disagree: 59.96 s makes 600
    // tenths, hence 1 minute, 0 seconds and 0 tenths, shown as 1:00.0 and not as 60.0.
    qint64 const minutes = tenths / 600;
    qint64 const secs = (tenths / 10) % 60;
    qint64 const tenth = tenths % 10;
    // Seconds are padded to two digits only behind minutes: 5 s reads 5.0, while 3605 s reads
    // 60:05.0.
    if (minutes > 0)
        text += QStringLiteral("%1:").arg(minutes) + QStringLiteral("%1").arg(secs, 2, 10, QLatin1Char('0'));
    else
        text += QString::number(secs);
    text += QStringLiteral(".%1").arg(tenth);
    return text;
}

void VideoAlignmentWidget::setCurrentPosition(double pos)
{
    ui->labelPosition->setText(positionText(pos));
}

void VideoAlignmentWidget::changeEvent(QEvent* event)
{
    // Only the tool tips hold translated text; the read-out needs no refresh.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
