#include "screens/meeting/captions/live_captions_overlay.h"

#include "app_localizations.h"
#include "screens/meeting/captions/caption_line.h"
#include "screens/meeting/stage/call_stage.h"
#include "widgets/zel_glass.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace zel {

namespace {

// The solid caption panel: black at 72 %, rounded.
class SolidCaptionPanel : public ZelWidget
{
public:
    explicit SolidCaptionPanel(QWidget *parent = nullptr)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("captionPanelSolid"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, CallStage::captionPanel().q());
    }
};

} // namespace

LiveCaptionsOverlay::LiveCaptionsOverlay(CallTranscriptStore *store, CaptionSettings *settings,
                                         qint64 myUserId, std::function<void()> onTap,
                                         std::function<void()> onLongPress, qint64 holdMs,
                                         Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_myUserId(myUserId)
    , m_onTap(std::move(onTap))
    , m_onLongPress(std::move(onLongPress))
    , m_holdMs(holdMs)
    , m_clock(clock)
    , m_switch(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("LiveCaptionsOverlay"));
    m_switch->setStartValue(0.0);
    m_switch->setEndValue(1.0);
    m_switch->setDuration(kSwitchMs);
    connect(m_switch, &QVariantAnimation::valueChanged, this, [this] { switchStep(); });
    connect(m_switch, &QVariantAnimation::finished, this, [this] { switchStep(); });
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    setStore(store);
    setSettings(settings);
    m_wasVisible = m_settings && m_settings->visible();
    if (parent)
        parent->installEventFilter(this);
    rebuild();
}

LiveCaptionsOverlay::~LiveCaptionsOverlay()
{
    QObject::disconnect(m_storeLink);
    QObject::disconnect(m_settingsLink);
    cancel(m_expiryTimer);
    cancel(m_hintTimer);
    cancel(m_pressTimer);
}

void LiveCaptionsOverlay::cancel(Clock::TimerId &timer)
{
    if (timer)
        m_clock.cancelTimer(timer);
    timer = 0;
}

void LiveCaptionsOverlay::setStore(CallTranscriptStore *store)
{
    QObject::disconnect(m_storeLink);
    m_store = store;
    if (store)
        m_storeLink =
            connect(store, &CallTranscriptStore::changed, this, &LiveCaptionsOverlay::rebuild);
}

void LiveCaptionsOverlay::setSettings(CaptionSettings *settings)
{
    QObject::disconnect(m_settingsLink);
    m_settings = settings;
    if (settings)
        m_settingsLink = connect(settings, &CaptionSettings::changed, this,
                                 &LiveCaptionsOverlay::settingsChanged);
}

void LiveCaptionsOverlay::setSuppressed(bool suppressed)
{
    m_suppressed = suppressed;
    setVisible((m_panel != nullptr || m_leaving) && !m_suppressed);
}

void LiveCaptionsOverlay::settingsChanged()
{
    const bool visible = m_settings && m_settings->visible();
    if (visible && !m_wasVisible) {
        m_showHint = true;
        cancel(m_hintTimer);
        QPointer<LiveCaptionsOverlay> self(this);
        m_hintTimer = m_clock.startTimer(kHintMs, [self] {
            if (!self)
                return;
            self->m_hintTimer = 0;
            self->m_showHint = false;
            self->rebuild();
        });
    }
    m_wasVisible = visible;
    rebuild();
}

void LiveCaptionsOverlay::rebuild()
{
    const bool visible = m_settings && m_settings->visible();
    QList<TranscriptEntry> entries;
    if (!visible) {
        cancel(m_expiryTimer);
    } else if (m_store) {
        const std::optional<qint64> exclude =
            m_settings->showMine() ? std::nullopt : std::optional<qint64>(m_myUserId);
        entries = m_store->recentCaptions(exclude, m_settings->lines());
        scheduleExpiry(entries);
    }

    // What is on screen now: the rows' opacities carry over to the rows that
    // show the same entries, the height is where a switch starts from.
    QHash<QString, double> shownOpacity;
    for (CaptionLine *line : std::as_const(m_lines))
        shownOpacity.insert(line->entry().id, line->opacity());
    const int fromHeight = isVisible() ? height() : 0;
    const Content before = m_content;
    const bool withLines = visible && !entries.isEmpty();
    const bool withHint = visible && !withLines && m_showHint;
    const Content next = withLines ? Content::lines : withHint ? Content::hint : Content::nothing;

    delete m_leaving;
    if (m_panel && next == Content::nothing && before != Content::nothing &&
        !ZelPlatformSettings::instance().disableAnimations()) {
        // Kept to fade out; it takes no input meanwhile.
        m_leaving = m_panel;
    } else {
        delete m_panel;
    }
    m_panel = nullptr;
    m_lines.clear();
    m_hint = nullptr;
    if (withLines || withHint) {
        m_solid = m_settings->solidBackground();
        auto *content = new QWidget;
        m_column = new QVBoxLayout(content);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
        if (withLines) {
            for (int i = 0; i < entries.size(); ++i) {
                const TranscriptEntry &e = entries.at(i);
                auto *line = new CaptionLine(e, m_settings->scale(), i + 1 < entries.size(),
                                             e.userId == m_myUserId);
                line->setObjectName(QStringLiteral("caption:") + e.id);
                if (const auto shown = shownOpacity.constFind(e.id); shown != shownOpacity.cend())
                    line->fadeFrom(*shown);
                m_column->addWidget(line);
                m_lines << line;
            }
        } else {
            m_hint = zelMakeLabel(QString());
            m_hint->setObjectName(QStringLiteral("captionsWaiting"));
            m_hint->setWordWrap(true);
            m_column->addWidget(m_hint);
        }
        if (m_solid) {
            m_panel = new SolidCaptionPanel;
            auto *box = new QVBoxLayout(m_panel);
            box->setContentsMargins(16, 12, 16, 12);
            box->addWidget(content);
        } else {
            m_panel = new ZelGlass(content, 16, QMargins(16, 12, 16, 12));
            m_panel->setObjectName(QStringLiteral("captionPanelGlass"));
        }
        // The whole overlay is one control: taps and presses land on it.
        m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->addWidget(m_panel);
        m_panel->show(); // a layout shows new children only on the next turn
        retranslate();
        applyTheme();
    }
    m_content = next;
    setAccessibleName(withLines ? ZelL10nContext::l10n(this).captionsOpenTranscript() : QString());
    if (next != before)
        switchTo(next, fromHeight);
    else
        switchStep();
}

void LiveCaptionsOverlay::switchTo(Content next, int fromHeight)
{
    m_switch->stop();
    m_fromHeight = fromHeight;
    if (ZelPlatformSettings::instance().disableAnimations() ||
        (fromHeight == 0 && next == Content::nothing)) {
        switchStep();
        return;
    }
    // Standard easing when something comes in, accelerating when it goes.
    m_switch->setEasingCurve(next == Content::nothing ? QEasingCurve::InCubic
                                                      : QEasingCurve::OutCubic);
    m_switch->start();
    switchStep();
}

double LiveCaptionsOverlay::panelOpacity() const
{
    const ZelWidget *panel = m_panel ? m_panel : m_leaving.data();
    const auto *effect =
        panel ? qobject_cast<const QGraphicsOpacityEffect *>(panel->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

void LiveCaptionsOverlay::switchStep()
{
    const bool running = m_switch->state() != QAbstractAnimation::Stopped;
    const double progress = running ? m_switch->currentValue().toDouble() : 1.0;
    const auto fade = [](ZelWidget *panel, double opacity) {
        if (!panel)
            return;
        if (opacity >= 1.0) {
            panel->setGraphicsEffect(nullptr);
            return;
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(panel->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(panel);
            panel->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    };
    fade(m_panel, progress);
    if (m_leaving && progress >= 1.0)
        delete m_leaving;
    fade(m_leaving, 1.0 - progress);
    setVisible((m_panel != nullptr || m_leaving) && !m_suppressed);
    place();
}

int LiveCaptionsOverlay::naturalHeight(int width) const
{
    if (!m_panel)
        return 0;
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                         : sizeHint().height();
}

void LiveCaptionsOverlay::scheduleExpiry(const QList<TranscriptEntry> &lines)
{
    cancel(m_expiryTimer);
    if (lines.isEmpty() || lines.constLast().partial)
        return;
    const qint64 elapsed = m_clock.now().toMSecsSinceEpoch() - lines.constLast().timeMs;
    const qint64 delay = elapsed > m_holdMs ? 0 : m_holdMs + 50 - elapsed;
    QPointer<LiveCaptionsOverlay> self(this);
    m_expiryTimer = m_clock.startTimer(delay, [self] {
        if (!self)
            return;
        self->m_expiryTimer = 0;
        self->rebuild();
    });
}

QRect LiveCaptionsOverlay::placement(const QSize &stage, CaptionPosition position, int height)
{
    const int width = qMax(0, qMin(kMaxWidth, stage.width() - 2 * kMargin));
    const int x = (stage.width() - width) / 2;
    const int y = position == CaptionPosition::top ? kMargin : stage.height() - kMargin - height;
    return {x, qMax(0, y), width, height};
}

void LiveCaptionsOverlay::setPlacer(Placer placer)
{
    m_placer = std::move(placer);
    place();
}

void LiveCaptionsOverlay::place()
{
    // The overlay lies at the top or the bottom of the stage it lies on, by
    // the user's position setting; the stage's placer decides the distances.
    if (!parentWidget() || !(m_panel || m_leaving) || !m_settings)
        return;
    const QSize stage = parentWidget()->size();
    auto box = [this, &stage](int height) {
        return m_placer ? m_placer(stage, height)
                        : placement(stage, m_settings->position(), height);
    };
    const int width = box(0).width();
    int height = naturalHeight(width);
    if (m_switch->state() != QAbstractAnimation::Stopped) {
        // The height moves from where it was; the edge the overlay sits at stays.
        const double progress = m_switch->currentValue().toDouble();
        height = int(std::lround(m_fromHeight + (height - m_fromHeight) * progress));
    }
    setGeometry(box(height));
    raise();
}

bool LiveCaptionsOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return ZelWidget::eventFilter(watched, event);
}

void LiveCaptionsOverlay::applyTheme()
{
    if (m_hint)
        zelStyleLabel(m_hint, zelText().bodyMedium, CallStage::muted());
}

void LiveCaptionsOverlay::retranslate()
{
    if (m_hint)
        m_hint->setText(ZelL10nContext::l10n(this).captionsWaiting());
}

void LiveCaptionsOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_lines.isEmpty())
        return ZelWidget::mousePressEvent(event);
    m_longPressed = false;
    cancel(m_pressTimer);
    QPointer<LiveCaptionsOverlay> self(this);
    m_pressTimer = m_clock.startTimer(kLongPressMs, [self] {
        if (!self)
            return;
        self->m_pressTimer = 0;
        self->m_longPressed = true;
        if (self->m_onLongPress)
            self->m_onLongPress();
    });
    event->accept();
}

void LiveCaptionsOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return ZelWidget::mouseReleaseEvent(event);
    const bool wasPressing = m_pressTimer != 0;
    cancel(m_pressTimer);
    if (wasPressing && !m_longPressed && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    m_longPressed = false;
    event->accept();
}

QList<CaptionLine *> LiveCaptionsOverlay::lines() const
{
    return m_lines;
}

bool LiveCaptionsOverlay::showsHint() const
{
    return m_hint != nullptr;
}

bool LiveCaptionsOverlay::showsNothing() const
{
    return m_panel == nullptr;
}

bool LiveCaptionsOverlay::solidPanel() const
{
    return m_panel && m_solid;
}

CaptionsToggleButton::CaptionsToggleButton(CaptionSettings *settings, QWidget *parent)
    : ZelWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("CaptionsToggleButton"));
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPointer<CaptionSettings> target(settings);
    setTapAction([target] {
        if (target)
            target->toggleVisible();
    });
    if (settings)
        connect(settings, &CaptionSettings::changed, this, [this] {
            retranslate();
            update();
        });
    retranslate();
}

bool CaptionsToggleButton::isOn() const
{
    return m_settings && m_settings->visible();
}

void CaptionsToggleButton::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const QString tip = isOn() ? t.captionsTurnOff() : t.captionsTurnOn();
    setToolTip(tip);
    setAccessibleName(tip);
    if (QAccessible::isActive()) {
        QAccessible::State state;
        state.checked = true;
        QAccessibleStateChangeEvent change(this, state);
        QAccessible::updateAccessibility(&change);
    }
}

void CaptionsToggleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(isOn() ? Qt::NoPen : QPen(CallStage::hairline().q(), 1));
    p.setBrush(isOn() ? CallStage::accent().solid.q() : CallStage::control().q());
    p.drawEllipse(circle);
    const QImage icon = ZelIconAssets::render(zelIconPath("custom_icons__closed_captions.svg"), 20,
                                              CallStage::white(), devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20), icon);
}

} // namespace zel
