/*
 * Draws the audio-only screen: a title row with the exit button, one line of speaking names, a
 * large microphone circle with its hint, and the leave button if one is given. The view keeps the
 * microphone state and the names it was last handed, and a tap just runs the caller's action; the
 * picture changes when setMicrophoneOn() or setSpeakingNames() is called. Texts, fonts and sizes
 * depend on each other, so a change of language or theme also cuts the names line again and places
 * the circle and hint anew.
 */
#include "screens/meeting/on_the_go/on_the_go_view.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_stage.h"
#include "utils/string_extensions.h"
#include "widgets/zel_icon.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zel {

namespace {
constexpr int kHintGap = 20;
constexpr int kSpeakingLine = 48;
// The icon's side as a share of the circle's width: a circle of 200 gets an icon of 72.
constexpr double kIconShare = 0.36;

// The exit text button of the title row: at least 44 x 44, its text in the
// stage's white.
class OnTheGoTextButton : public ZelWidget
{
public:
    OnTheGoTextButton(QLabel *label, std::function<void()> action)
    {
        setObjectName(QStringLiteral("on_the_go_exit"));
        setMinimumSize(44, 44);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(12, 0, 12, 0);
        box->addWidget(label, 0, Qt::AlignCenter);
        setTapAction(std::move(action));
    }
};
} // namespace

// The microphone circle: the state's colours, the matching icon, a tap that
// toggles the microphone.
class OnTheGoMicCircle : public ZelWidget
{
public:
    explicit OnTheGoMicCircle(std::function<void()> action)
    {
        setObjectName(QStringLiteral("on_the_go_mic"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // A desktop has no haptics: the tap only toggles.
        setTapAction(std::move(action));
    }
    // A plain flag: writing it repaints nothing, so whoever changes it on a visible circle must
    // also call update().
    bool on = true;

    ZelColor fill() const { return on ? ZelColors::dark().success.fill : CallStage::danger().fill; }
    ZelColor iconColor() const
    {
        return on ? ZelColors::dark().success.onFill : CallStage::danger().onFill;
    }
    QString icon() const
    {
        return zelIconPath(on ? "media__microphone.svg" : "media__microphone_off.svg");
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill().q());
        p.drawEllipse(QRectF(rect()));
        const double size = width() * kIconShare;
        const QImage image = ZelIconAssets::render(icon(), size, iconColor(), devicePixelRatioF());
        // Centred in the circle: at a width of 200 the icon of 72 starts at 64. If no image could
        // be rendered, the bare coloured circle remains.
        if (!image.isNull())
            p.drawImage(QRectF((width() - size) / 2.0, (height() - size) / 2.0, size, size), image);
    }
};

// The rest of the screen: the circle and its hint, centred together.
class OnTheGoMicArea : public ZelWidget
{
public:
    explicit OnTheGoMicArea(std::function<void()> action)
        : circle(new OnTheGoMicCircle(std::move(action)))
        , hint(zelMakeLabel(QString()))
    {
        circle->setParent(this);
        hint->setParent(this);
        hint->setAlignment(Qt::AlignCenter);
        hint->setObjectName(QStringLiteral("on_the_go_hint"));
    }

    // Centres circle, gap and hint as one block. In an area of 400 x 600 with a hint 30 high, the
    // circle is 320, the block 370 and the top 115, which puts the hint at 455. The hint's height
    // counts here, so this must run again after its text or font changes, not just on a resize.
    void place()
    {
        const int d = OnTheGoView::circleDiameter(width(), height());
        const int hintHeight = hint->sizeHint().height();
        // A block taller than the area starts at the top edge instead of above it.
        const int top = std::max(0, (height() - (d + kHintGap + hintHeight)) / 2);
        circle->setGeometry((width() - d) / 2, top, d, d);
        hint->setGeometry(0, top + d + kHintGap, width(), hintHeight);
    }

    OnTheGoMicCircle *circle;
    QLabel *hint;

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
};

OnTheGoView::OnTheGoView(bool microphoneOn, std::function<void()> onToggleMicrophone,
                         std::function<void()> onExit, QStringList speakingNames, QWidget *leave,
                         QWidget *parent)
    : ZelWidget(parent)
    , m_micOn(microphoneOn)
    , m_names(std::move(speakingNames))
    , m_title(zelMakeLabel(QString()))
    , m_exitLabel(zelMakeLabel(QString()))
    , m_exit(new OnTheGoTextButton(m_exitLabel, std::move(onExit)))
    , m_speaking(zelMakeLabel(QString()))
    , m_mic(new OnTheGoMicArea(std::move(onToggleMicrophone)))
    , m_leave(leave)
{
    setObjectName(QStringLiteral("OnTheGoView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        new ZelIcon(zelIconPath("material__directions_walk.svg"), 22, CallStage::white()));
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_exit);
    column->addLayout(titleRow);

    m_speaking->setObjectName(QStringLiteral("on_the_go_speaking"));
    m_speaking->setFixedHeight(kSpeakingLine);
    m_speaking->setAlignment(Qt::AlignCenter);
    // The ignored width keeps a long list of names from widening the whole view; the text is cut
    // to the width the line gets.
    m_speaking->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_speaking);
    column->addWidget(m_mic, 1);
    if (m_leave)
        column->addWidget(m_leave, 0, Qt::AlignHCenter);
    // Set before retranslate(), which handles the texts but not the circle's own flag.
    m_mic->circle->on = m_micOn;
    retranslate();
}

int OnTheGoView::circleDiameter(int width, int height)
{
    // Limits the diameter to 120 through 320. An area of 360 x 300 gives 236, one of 500 x 700 is
    // held at 320, and one of 200 x 150 gives 86, which is raised to 120.
    return std::clamp(std::min(width, height - 64), 120, 320);
}

QWidget *OnTheGoView::microphoneCircle() const
{
    return m_mic->circle;
}

QLabel *OnTheGoView::hint() const
{
    return m_mic->hint;
}

void OnTheGoView::setMicrophoneOn(bool on)
{
    if (m_micOn == on)
        return;
    m_micOn = on;
    // The circle keeps its own copy of the state for its colours and icon, so both copies must
    // change together. The hint and accessible name follow through retranslate().
    m_mic->circle->on = on;
    m_mic->circle->update();
    retranslate();
}

void OnTheGoView::setSpeakingNames(const QStringList &names)
{
    if (m_names == names)
        return;
    m_names = names;
    showSpeaking();
}

QString OnTheGoView::speakingText() const
{
    if (m_names.isEmpty())
        return QString();
    return ZelL10nContext::l10n(this).callSpeakingNow(m_names.join(QStringLiteral(", ")));
}

void OnTheGoView::showSpeaking()
{
    // One line, cut with an ellipsis.
    const QString text = speakingText();
    // The cut always starts from the full list in m_names, not from the label's present text, so
    // names return when the line grows wider. At width 0 there is nothing to measure against and
    // the full text is set.
    const int room = std::max(0, m_speaking->width());
    m_speaking->setText(room > 0 ? m_speaking->fontMetrics().elidedText(text, Qt::ElideRight, room)
                                 : text);
    // The tooltip carries the uncut text, so names lost to the ellipsis can still be read.
    m_speaking->setToolTip(plainToolTip(text));
}

void OnTheGoView::applyTheme()
{
    const ZelColor white = CallStage::white();
    zelStyleLabel(m_title, zelText().titleMedium.withWeight(600), white);
    zelStyleLabel(m_exitLabel, zelText().labelLarge.withWeight(600), white);
    zelStyleLabel(m_speaking, zelText().bodyMedium, white);
    zelStyleLabel(m_mic->hint, zelText().headlineSmall.withWeight(600), white);
    // New fonts change how many names fit and how high the hint is, so both are worked out again
    // after the styling.
    showSpeaking();
    m_mic->place();
}

void OnTheGoView::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_title->setText(t.callOnTheGo());
    m_exitLabel->setText(t.callOnTheGoExit());
    m_exit->setAccessibleName(t.callOnTheGoExit());
    const QString hint = m_micOn ? t.callTapToMute() : t.callTapToSpeak();
    m_mic->hint->setText(hint);
    // A toggle button whose label is the hint below it.
    m_mic->circle->setAccessibleName(hint);
    m_mic->circle->setProperty("checked", m_micOn);
    showSpeaking();
    // Runs after the hint has its new text, because place() asks the label for its height.
    m_mic->place();
}

void OnTheGoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), CallStage::background().q());
}

void OnTheGoView::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // The names were cut for the previous width.
    showSpeaking();
}

} // namespace zel
