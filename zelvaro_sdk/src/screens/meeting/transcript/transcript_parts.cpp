/*
 * Provides the smaller widgets around the transcript: an empty state with an optional retry, a
 * speaker chip, a round icon button, the actions for a line and a text field that grows with its
 * text. They act on nothing themselves but report through the callbacks they were given or, for
 * the text field, a signal. An empty callback is allowed: the tap then does nothing, or the retry
 * button is left out.
 */
#include "screens/meeting/transcript/transcript_parts.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_paint.h"
#include "zel_localization_scope.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace zel {

namespace {

// `failed` leaves the switch instead of returning, so there is a result on every path, and a kind
// added later without a case gets the failure title.
QString titleOf(const AppLocalizations &t, TranscriptEmptyKind kind)
{
    switch (kind) {
    case TranscriptEmptyKind::noCall:
        return t.transcriptNoCallTitle();
    case TranscriptEmptyKind::waiting:
        return t.transcriptWaitingTitle();
    case TranscriptEmptyKind::failed:
        break;
    }
    return t.transcriptFailedTitle();
}

QString descriptionOf(const AppLocalizations &t, TranscriptEmptyKind kind)
{
    switch (kind) {
    case TranscriptEmptyKind::noCall:
        return t.transcriptNoCallDescription();
    case TranscriptEmptyKind::waiting:
        return t.transcriptWaitingDescription();
    case TranscriptEmptyKind::failed:
        break;
    }
    return t.transcriptFailedDescription();
}

// Gives no button without a handler. The button has no parent yet and is found again by its object
// name, so the name here and in the TranscriptEmptyState constructor must agree.
QPushButton *makeRetryButton(const AppLocalizations &t, const std::function<void()> &retry)
{
    if (!retry)
        return nullptr;
    auto *button = new QPushButton(t.commonTryAgain());
    button->setObjectName(QStringLiteral("transcriptRetry"));
    QObject::connect(button, &QPushButton::clicked, button, [retry] {
        // Tracked before retry() runs, so that the click is counted whatever retry() does to the
        // screen.
        ZelAnalytics::instance().track(
            ZelEvents::uiErrorState(QStringLiteral("transcript"), QStringLiteral("retry")));
        retry();
    });
    return button;
}

} // namespace

TranscriptEmptyState::TranscriptEmptyState(const AppLocalizations &t, QString iconPath,
                                           TranscriptEmptyKind kind, std::function<void()> retry,
                                           QWidget *parent)
    : KitEmptyState(std::move(iconPath), titleOf(t, kind), descriptionOf(t, kind),
                    makeRetryButton(t, retry), false, false, parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("TranscriptEmptyState"));
    // Relies on the base class having taken the button in as a child; null when there is no retry
    // handler.
    m_retry = findChild<QPushButton *>(QStringLiteral("transcriptRetry"));
}

TranscriptSpeakerChip::TranscriptSpeakerChip(QString label, std::optional<qint64> userId,
                                             bool selected, std::function<void()> onTap,
                                             QWidget *parent)
    : ZelWidget(parent)
    , m_label(std::move(label))
    , m_userId(userId)
    , m_selected(selected)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("transcriptSpeakerChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_label);
    setTapAction([this] { choose(); });
}

void TranscriptSpeakerChip::choose()
{
    if (m_onTap)
        m_onTap();
}

// 14 px on either side of the label, at most 200 px in all: a 100 px label gives 128, a 300 px one
// gives 200 and is elided to 172 when painted. The 28 here and in paintEvent() must stay equal.
QSize TranscriptSpeakerChip::sizeHint() const
{
    const QFontMetrics metrics(zelText().labelLarge.font());
    return {qMin(200, metrics.horizontalAdvance(m_label) + 28), 32};
}

void TranscriptSpeakerChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the 1 px border falls on whole pixels and is not clipped at the
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const ZelColor fill = m_selected ? zel().primary.accent.withOpacity(0.22) : zel().surfaceSubtle;
    zelPaintBox(p, box, 8, fill);
    p.setPen(QPen((m_selected ? zel().primary.accent : zel().border).q(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
    p.setFont(zelText().labelLarge.font());
    p.setPen((m_selected ? zel().textStrong : zel().textPrimary).q());
    const QString shown = QFontMetrics(p.font()).elidedText(m_label, Qt::ElideRight, width() - 28);
    p.drawText(rect(), Qt::AlignCenter, shown);
}

TranscriptIconButton::TranscriptIconButton(QString iconPath, QString tooltip,
                                           std::function<void()> onTap, bool filled,
                                           QWidget *parent)
    : ZelWidget(parent)
    , m_icon(std::move(iconPath))
    , m_filled(filled)
    , m_onTap(std::move(onTap))
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(44, 44);
    setTapAction([this] { click(); });
}

void TranscriptIconButton::click()
{
    if (isEnabled() && m_onTap)
        m_onTap();
}

// The colours depend on the enabled state, so a change of it has to repaint.
void TranscriptIconButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    ZelWidget::changeEvent(event);
}

// The 36 px circle sits 4 px inside the 44 px widget, and the 20 px icon is centred at (44 - 20) /
// 2 = 12. When disabled, a filled button fades its circle and keeps the icon colour, while a plain
// one changes the icon colour. The hover circle is for plain buttons.
void TranscriptIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor iconColor = zel().icon.q();
    if (m_filled) {
        const QRectF circle(4, 4, 36, 36);
        zelPaintBox(p, circle, 18,
                    isEnabled() ? zel().primary.fill : zel().primary.fill.withOpacity(0.35));
        iconColor = zel().primary.onFill.q();
    } else if (isPressed() || underMouse()) {
        zelPaintBox(p, QRectF(4, 4, 36, 36), 18, zel().hoverOverlay);
    }
    if (!isEnabled() && !m_filled)
        iconColor = zel().textDisabled.q();
    const QImage icon = ZelIconAssets::render(m_icon, 20, iconColor, devicePixelRatioF());
    p.drawImage(QPointF(12, 12), icon);
}

TranscriptLineActions::TranscriptLineActions(std::function<void(const QString &)> onChoice,
                                             QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("TranscriptLineActions"));
    const AppLocalizations &t = ZelL10nContext::l10n(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(0);
    // The key ends the button's object name and is also the value handed to onChoice, so changing
    // it affects the receiver too.
    const struct
    {
        const char *icon;
        QString label;
        const char *key;
    } rows[] = {{"material__content_copy.svg", t.transcriptCopyLine(), "copy"},
                {"material__share.svg", t.transcriptShareLine(), "share"}};
    for (const auto &row : rows) {
        auto *button = new QPushButton(row.label);
        button->setObjectName(QStringLiteral("transcriptLineAction_") + QLatin1String(row.key));
        button->setFlat(true);
        button->setMinimumHeight(48);
        button->setIcon(QIcon(QPixmap::fromImage(
            ZelIconAssets::render(zelIconPath(row.icon), 20, zel().icon.q(), 2.0))));
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
        const QString key = QLatin1String(row.key);
        connect(button, &QPushButton::clicked, this, [onChoice, key] {
            if (onChoice)
                onChoice(key);
        });
        column->addWidget(button);
        m_rows << button;
    }
}

GrowingTextField::GrowingTextField(QString hint, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextField::fit);
    fit();
}

// Counts wrapped lines over all paragraphs, with at least one for each, and bounds the sum to 4;
// longer text scrolls without a scroll bar. With a line spacing of 17 and a frame of 22, one line
// gives 39, raised to 40, three give 73, and ten give 4 * 17 + 22 = 90.
QSize GrowingTextField::sizeHint() const
{
    const QFontMetrics metrics(font());
    // One to four lines of the text as it wraps.
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = qBound(1, lines, 4);
    // The document's margins, the style's padding and the frame around the lines.
    const int frame = int(document()->documentMargin() * 2) + contentsMargins().top() +
                      contentsMargins().bottom() + 14;
    return {200, qMax(40, lines * metrics.lineSpacing() + frame)};
}

void GrowingTextField::fit()
{
    setFixedHeight(sizeHint().height());
}

// Return and keypad Enter submit and add no line break; with Shift they go on to the base class,
// which breaks the line. The text is handed over as it is, even when empty, and is not cleared
// here.
void GrowingTextField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        Q_EMIT submitted(toPlainText());
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace zel
