/*
 * Builds the panel that leads a user back into a running call: a centred column of badge, heading,
 * line and two buttons inside a scroll area. The constructor creates the labels and buttons
 * without text, retranslate() fills in the words, and applyTheme() gives the labels their styles
 * and the buttons their icons. A click is first reported as telemetry and then handed to the
 * callback given at construction, so the panel itself knows nothing about navigation or the call.
 */
#include "screens/meeting/preview/return_to_call_panel.h"

#include "app_localizations.h"
#include "screens/event/event_telemetry.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr int kBadge = 72;

// The round badge behind the phone icon.
class PhoneBadge : public ZelWidget
{
public:
    PhoneBadge()
    {
        setFixedSize(kBadge, kBadge);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        m_icon = new ZelIcon(zelIconPath("communication__phone.svg"), 32);
        box->addWidget(m_icon, 0, Qt::AlignCenter);
    }

protected:
    void applyTheme() override { m_icon->setColor(zel().primary.text); }
    // The circle fills the fixed 72 by 72 square. The icon is a child widget, so Qt paints it
    // after this and it lands on top of the circle.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(zel().primary.container.q());
        p.drawEllipse(QRectF(rect()));
    }

private:
    ZelIcon *m_icon;
};

// The colour is baked into the pixmap, so an icon made here does not follow a theme change;
// applyTheme() has to build a new one.
QIcon iconOf(const char *name, const ZelColor &color)
{
    return QIcon(QPixmap::fromImage(ZelIconAssets::render(zelIconPath(name), 20, color.q(), 2.0)));
}
} // namespace

// Either callback may be empty; its button then still reports the click and does nothing more.
ReturnToCallPanel::ReturnToCallPanel(std::function<void()> onReturn,
                                     std::function<void()> onTranscript, QWidget *parent)
    : ZelWidget(parent)
    , m_onReturn(std::move(onReturn))
    , m_onTranscript(std::move(onTranscript))
{
    setObjectName(QStringLiteral("ReturnToCallPanel"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // This stretch and the one at the end share the spare height, which keeps the column
    // vertically centred in a tall panel. In a low one they shrink to nothing and the content
    // scrolls.
    column->addStretch(1);
    m_badge = new PhoneBadge;
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    m_heading = zelMakeLabel(QString());
    m_heading->setObjectName(QStringLiteral("returnToCallHeading"));
    // Assistive technology reads it as a heading.
    m_heading->setProperty("zelHeading", true);
    m_heading->setAlignment(Qt::AlignHCenter);
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);
    m_line = zelMakeLabel(QString());
    m_line->setAlignment(Qt::AlignHCenter);
    m_line->setWordWrap(true);
    column->addWidget(m_line);
    column->addSpacing(8);

    m_return = new QPushButton;
    m_return->setObjectName(QStringLiteral("returnToCallButton"));
    m_return->setProperty("zelFilled", true);
    m_return->setMinimumSize(200, 48);
    m_return->setCursor(Qt::PointingHandCursor);
    connect(m_return, &QPushButton::clicked, this, [this] {
        EventTelemetry::control(QStringLiteral("return_to_call"));
        if (m_onReturn)
            m_onReturn();
    });
    column->addWidget(m_return, 0, Qt::AlignHCenter);

    m_transcript = new QPushButton;
    m_transcript->setObjectName(QStringLiteral("returnToCallTranscript"));
    m_transcript->setProperty("zelFlat", true);
    m_transcript->setCursor(Qt::PointingHandCursor);
    connect(m_transcript, &QPushButton::clicked, this, [this] {
        trackMeetingControl(QStringLiteral("transcript"));
        if (m_onTranscript)
            m_onTranscript();
    });
    column->addWidget(m_transcript, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport. Without it the content would stay at its own size,
    // and the stretches and centred alignment would have no spare room to work with.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the content's background filling on. With both
    // fills off, whatever lies behind the panel shows through.
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The labels and buttons have no text until this call. It must stay below their creation,
    // since retranslate() uses all four pointers.
    retranslate();
}

void ReturnToCallPanel::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_heading->setText(t.meetingYouAreIn());
    m_line->setText(t.meetingCallContinues());
    m_return->setText(t.callReturnToCall());
    m_transcript->setText(t.callLiveTranscript());
}

// Runs the icon rendering again with the current colours, as the pixmaps already set on the
// buttons keep the old ones.
void ReturnToCallPanel::applyTheme()
{
    const ZelColors &c = zel();
    zelStyleLabel(m_heading, zelText().titleLarge.withWeight(600), c.textStrong);
    zelStyleLabel(m_line, zelText().bodyMedium, c.textSecondary);
    m_return->setIcon(iconOf("communication__phone.svg", c.primary.onFill));
    m_return->setIconSize(QSize(20, 20));
    m_transcript->setIcon(iconOf("custom_icons__closed_captions.svg", c.primary.text));
    m_transcript->setIconSize(QSize(20, 20));
}

} // namespace zel
