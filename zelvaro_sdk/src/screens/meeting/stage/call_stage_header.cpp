/*
 * Builds the controls and the header of the dark call stage: hand-painted icon buttons, glass
 * pills around them, and the header pill with its title and status. A tap on a glass button or on
 * back goes first to trackMeetingControl() and then to the caller's action. The header makes its
 * labels and optional back button once; setTitle(), setStatus() and setIndicator() then change it
 * in place. Label colours are put on in applyTheme(), while retranslate() supplies the back
 * button's texts. An empty back action means no back button, and a null indicator means the small
 * dot.
 */
#include "screens/meeting/stage/call_stage_header.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "widgets/zel_glass.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr double kPill = 999; // fully rounded
// The stage pills draw no shadow: the glass keeps room around itself for one,
// which would push the header and the buttons off their insets.

// The default indicator: a small muted dot.
class StatusDot : public QWidget
{
public:
    StatusDot()
    {
        setFixedSize(6, 6);
        setObjectName(QStringLiteral("callStatusDot"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(CallStage::muted()));
        p.drawEllipse(QRectF(rect()));
    }
};
} // namespace

CallStageIconButton::CallStageIconButton(QString icon, int size, int iconSize, QString tooltip,
                                         std::function<void()> action, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(std::move(icon))
    , m_iconSize(iconSize)
{
    setFixedSize(size, size);
    setToolTip(tooltip);
    // The button paints an image and has no text of its own, so the tooltip is also what a screen
    // reader gets as its name.
    setAccessibleName(tooltip);
    // StrongFocus takes focus by Tab as well as by click, so the button can be reached from the
    // keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setTapAction(std::move(action));
}

void CallStageIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Rendered for the screen's pixel ratio but drawn into a rectangle in logical units, so the
    // icon stays sharp on dense screens. It is centred: a 44 button with a 20 icon puts it (44 -
    // 20) / 2 = 12 from the left and the top.
    const QImage image =
        ZelIconAssets::render(m_icon, m_iconSize, CallStage::white(), devicePixelRatioF());
    if (!image.isNull())
        p.drawImage(QRectF((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize,
                           m_iconSize),
                    image);
}

CallGlassIconButton::CallGlassIconButton(QString icon, QString tooltip,
                                         std::function<void()> action, QString controlName,
                                         QWidget *parent)
    : ZelWidget(parent)
    , m_control(std::move(controlName))
{
    // A local copy, so the tap handler holds the name itself and does not reach through this.
    const QString control = m_control;
    m_button = new CallStageIconButton(std::move(icon), 44, 20, std::move(tooltip),
                                       [control, action = std::move(action)] {
                                           trackMeetingControl(control);
                                           // An empty action is allowed: the tap is still reported
                                           // and nothing runs after it.
                                           if (action)
                                               action();
                                       });
    auto *glass = new ZelGlass(m_button, kPill, QMargins(), true, false);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(glass);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CallPlate::CallPlate(QWidget *child, QMargins inset, QWidget *parent)
    : ZelWidget(parent)
    , m_child(child)
{
    auto *glass = new ZelGlass(child, kPill, inset, true, false);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(glass);
}

void CallPlate::applyTheme()
{
    if (!m_child)
        return;
    // findChildren() returns descendants and leaves out the child itself, so a plate made directly
    // around a label needs the cast below.
    for (QLabel *label : m_child->findChildren<QLabel *>())
        zelStyleLabel(label, zelText().labelMedium, CallStage::white());
    if (auto *label = qobject_cast<QLabel *>(m_child))
        zelStyleLabel(label, zelText().labelMedium, CallStage::white());
}

CallStageHeader::CallStageHeader(QString title, QString status, QWidget *indicator,
                                 std::function<void()> onBack, QList<QWidget *> actions,
                                 QWidget *parent)
    : ZelWidget(parent)
    , m_title(zelMakeLabel(title))
    , m_status(zelMakeLabel(status))
    , m_actions(std::move(actions))
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (onBack) {
        // The tooltip starts empty; retranslate(), called at the end of this constructor, fills it
        // in.
        m_back = new CallStageIconButton(zelIconPath("arrow__arrow_left_1.svg"), 36, 22, QString(),
                                         [back = std::move(onBack)] {
                                             trackMeetingControl(QStringLiteral("back"));
                                             back();
                                         });
        m_back->setObjectName(QStringLiteral("callStageBack"));
        row->addWidget(m_back);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    m_title->setObjectName(QStringLiteral("callStageTitle"));
    m_title->setAccessibleDescription(QStringLiteral("header"));
    m_status->setObjectName(QStringLiteral("callStageStatus"));
    for (QLabel *label : {m_title, m_status}) {
        // An ignored width keeps a long title or status from widening the header: the labels take
        // whatever width the row has left.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    column->addWidget(m_title);
    m_statusRow = new QHBoxLayout;
    m_statusRow->setSpacing(4);
    m_statusRow->addWidget(m_status, 1);
    column->addLayout(m_statusRow);
    row->addLayout(column, 1);
    // Must come after m_statusRow has its label, as the indicator goes in at index 0, ahead of the
    // status.
    setIndicator(indicator);

    m_pill = new ZelGlass(content, kPill, pillPadding(bool(m_back)), true, false);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(m_pill, 1);
    // The actions stand beside the pill, not in it; the pill's stretch gives it the width they
    // leave.
    for (QWidget *action : m_actions)
        line->addWidget(action, 0, Qt::AlignVCenter);
    retranslate();
}

QMargins CallStageHeader::pillPadding(bool hasBack)
{
    // With a back button 4 is enough, as the button has room of its own: (36 - 22) / 2 = 7 around
    // the icon. Without one the texts start 16 in.
    return QMargins(hasBack ? 4 : 16, 4, 20, 4);
}

void CallStageHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

void CallStageHeader::setStatus(const QString &status)
{
    // Setting the same text again is skipped, so a repeated status does not touch the label.
    if (m_status->text() != status)
        m_status->setText(status);
}

QString CallStageHeader::status() const
{
    return m_status->text();
}

void CallStageHeader::setIndicator(QWidget *indicator)
{
    // The header owns its indicator. The old one leaves the row at once and is deleted when
    // control is back in the event loop, so callers must not keep using it.
    if (m_indicator) {
        m_statusRow->removeWidget(m_indicator);
        m_indicator->deleteLater();
    }
    m_indicator = indicator ? indicator : new StatusDot;
    m_statusRow->insertWidget(0, m_indicator, 0, Qt::AlignVCenter);
}

void CallStageHeader::applyTheme()
{
    zelStyleLabel(m_title, zelText().labelLarge.withWeight(600), CallStage::white());
    zelStyleLabel(m_status, zelText().labelMedium.withWeight(400), CallStage::muted());
}

void CallStageHeader::retranslate()
{
    if (m_back) {
        const QString back = ZelL10nContext::l10n(this).commonBack();
        m_back->setToolTip(back);
        m_back->setAccessibleName(back);
    }
}

} // namespace zel
