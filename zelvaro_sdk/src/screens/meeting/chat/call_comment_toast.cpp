/*
 * Builds one comment card over the call and turns mouse and touch input on it into opening,
 * dismissing or muting. Both kinds of input run through press(), move() and release(), which share
 * m_pressAt, m_dragging and m_leaving. The animations and the drag only change m_entranceT and
 * m_drag; placeCard() derives the card's position and opacity from those two. The toast reports
 * through its three callbacks and does not remove itself, so the owner has to take it away.
 * ClampedText supplies the wrapped, elided text whose line count feeds the card's height.
 */
#include "screens/meeting/chat/call_comment_toast.h"

#include "app_localizations.h"
#include "screens/meeting/captions/caption_line.h"
#include "screens/meeting/stage/call_stage.h"
#include "theme/zel_media_query.h"
#include "widgets/zel_glass.h"
#include "widgets/zel_icon.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_paint.h"
#include "zel_localization_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyleHints>
#include <QTextLayout>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

constexpr double kRadius = 16;
constexpr double kSlide = 0.4; // of the card's height, above its place

// The standard easing of the design kit.
QEasingCurve standardEasing()
{
    // A Bezier easing curve has to end at (1, 1), so this one segment covers the whole progress.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0), QPointF(0, 1), QPointF(1, 1));
    return curve;
}

// "mentioned you" on the stage's accent.
class MentionPillView : public ZelWidget
{
public:
    explicit MentionPillView(QLabel *label)
    {
        setObjectName(QStringLiteral("callCommentMentionPill"));
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(8, 2, 8, 2);
        box->addWidget(label);
        // Fixed both ways, so the name beside the pill takes the free width of the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Half the height as the radius rounds the ends fully: a pill 20 high gets 10.
        zelPaintBox(p, QRectF(rect()), height() / 2.0, CallStage::accent().solid);
    }
};

} // namespace

// The accent border of a card that mentions the user, over the glass.
class MentionRing : public QWidget
{
public:
    // Kept out of the unnamed namespace because the header declares zel::MentionRing for m_ring;
    // in there it would be a different type.
    explicit MentionRing(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("callCommentMentionRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        zelPaintBox(p, QRectF(rect()), kRadius, ZelColor(0x00000000u), CallStage::accent().solid,
                    1.5);
    }
};

// At least one line is kept: with 0, linesFor() would compare the line count with -1, never match,
// and leave the text unclamped.
ClampedText::ClampedText(QString text, int maxLines, QWidget *parent)
    : ZelWidget(parent)
    , m_text(std::move(text))
    , m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setStyle(const QFont &font, QColor color)
{
    m_font = font;
    m_color = color;
    // The cache is keyed by width alone, so a new font has to drop it. linesFor() looks up widths
    // of 1 and more, so -1 never matches.
    m_cachedWidth = -1;
    updateGeometry();
    update();
}

// Keeps the result for one width, the latest asked for. Wrapped lines are copied until one place
// is left, which gets all the remaining text, elided. With two lines allowed and text that needs
// three, the first is a normal wrapped line and the second starts at the second wrapped line and
// ends in an ellipsis.
QStringList ClampedText::linesFor(int width) const
{
    width = std::max(1, width);
    if (width == m_cachedWidth)
        return m_cachedLines;
    QStringList lines;
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    // Breaks inside a word that is wider than the line, so a long link cannot run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Has to come before textLength() and the next createLine(): the width decides how many
        // characters the line takes.
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest, elided.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines << QFontMetrics(m_font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    m_cachedWidth = width;
    m_cachedLines = lines;
    return lines;
}

QStringList ClampedText::shownLines() const
{
    return linesFor(width());
}

int ClampedText::heightForWidth(int width) const
{
    // Counts at least one line, so empty text still takes the height of a row.
    const int lines = std::max<int>(1, int(linesFor(width).size()));
    return lines * QFontMetrics(m_font).lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    // The unwrapped width plus one pixel, at most 400: text 250 wide asks for 251, text 900 wide
    // for 400 and the height of its wrapped lines.
    const int natural = std::min(metrics.horizontalAdvance(m_text) + 1, 400);
    return {natural, heightForWidth(natural)};
}

QSize ClampedText::minimumSizeHint() const
{
    // Narrow enough for a long name to shrink and be elided next to the pill.
    return {20, QFontMetrics(m_font).lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color);
    const QFontMetrics metrics(m_font);
    // drawText() takes the baseline, so the first line starts one ascent below the top.
    int y = metrics.ascent();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (const QString &line : linesFor(width())) {
        const int x = rtl ? width() - metrics.horizontalAdvance(line) : 0;
        p.drawText(x, y, line);
        y += metrics.lineSpacing();
    }
}

// Builds only the parts the comment calls for; the members of the others stay null, which the
// later methods test. The clock is kept by reference and has to outlive the toast.
CallCommentToast::CallCommentToast(CallComment comment, std::function<void()> onOpen,
                                   std::function<void()> onDismiss, std::function<void()> onMute,
                                   Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_comment(std::move(comment))
    , m_onOpen(std::move(onOpen))
    , m_onDismiss(std::move(onDismiss))
    , m_onMute(std::move(onMute))
    , m_clock(clock)
    , m_entrance(new QVariantAnimation(this))
    , m_settle(new QVariantAnimation(this))
{
    setObjectName(swipeKey(m_comment.id));
    // Qt sends touch events only to widgets with this attribute; without it event() would get
    // none.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("zelLiveRegion", true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_avatar = new TranscriptAvatar(m_comment.saId, m_comment.nick, 32);
    row->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(6);
    m_nick = new ClampedText(m_comment.nick, 1);
    m_nick->setObjectName(QStringLiteral("callCommentNick"));
    head->addWidget(m_nick, 1);
    if (m_comment.mentionsMe) {
        m_pillLabel = zelMakeLabel(QString());
        m_pill = new MentionPillView(m_pillLabel);
        head->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    column->addLayout(head);
    if (!m_comment.preview.isEmpty()) {
        m_preview = new ClampedText(m_comment.preview, 2);
        m_preview->setObjectName(QStringLiteral("callCommentPreview"));
        column->addWidget(m_preview);
    }
    if (m_comment.attachmentCount > 0) {
        m_attachments = new QWidget;
        m_attachments->setObjectName(QStringLiteral("callCommentAttachments"));
        auto *files = new QHBoxLayout(m_attachments);
        files->setContentsMargins(0, 0, 0, 0);
        files->setSpacing(4);
        files->addWidget(new ZelIcon(zelIconPath("files__attachment.svg"), 14, CallStage::muted()));
        m_attachmentLabel = zelMakeLabel(QString());
        files->addWidget(m_attachmentLabel, 1);
        column->addWidget(m_attachments);
    }
    row->addLayout(column, 1);

    m_card = new ZelGlass(content, kRadius, QMargins(12, 10, 12, 10), true, false, this);
    m_card->setObjectName(QStringLiteral("callCommentCard"));
    // Lets presses on the card and the parts in it reach the toast, where the gestures are
    // handled.
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_comment.mentionsMe)
        m_ring = new MentionRing(m_card);
    // The effect covers the card with its children, so text, avatar and ring fade together.
    m_fade = new QGraphicsOpacityEffect(m_card);
    m_card->setGraphicsEffect(m_fade);

    // The entrance: a linear fade and a slide with the standard easing.
    m_entrance->setDuration(kEntranceMs);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    // The value stays linear; placeCard() uses it as it is for the opacity and eases it for the
    // slide.
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_entranceT = v.toDouble();
        placeCard();
    });
    m_settle->setDuration(kExitMs);
    m_settle->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_drag = v.toDouble();
        placeCard();
    });
    retranslate();
    applyTheme();
    if (ZelMediaQuery::animationsEnabled(this)) {
        m_entrance->start();
    } else {
        // Without animations the card starts in its end state; at 0 it would stay invisible.
        m_entranceT = 1;
    }
    placeCard();
}

CallCommentToast::~CallCommentToast()
{
    // The timer belongs to the clock, so it would outlast the toast if it were not cancelled.
    cancelLongPress();
}

QString CallCommentToast::swipeKey(const QString &commentId)
{
    return QStringLiteral("d:") + commentId;
}

QString CallCommentToast::attachmentText() const
{
    return m_attachmentLabel ? m_attachmentLabel->text() : QString();
}

int CallCommentToast::heightForWidth(int width) const
{
    return m_card->heightForWidth(width);
}

QSize CallCommentToast::sizeHint() const
{
    // Before the first layout there is no width, so the height is worked out for 320.
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

QSize CallCommentToast::minimumSizeHint() const
{
    return {120, heightForWidth(width() > 0 ? width() : 320)};
}

void CallCommentToast::applyTheme()
{
    const ZelTextTheme &text = zelText();
    m_nick->setStyle(text.labelLarge.withWeight(600).font(), CallStage::white().q());
    if (m_preview)
        m_preview->setStyle(text.bodyMedium.font(), CallStage::white().q());
    if (m_attachmentLabel)
        zelStyleLabel(m_attachmentLabel, text.bodySmall, CallStage::muted());
    if (m_pillLabel)
        zelStyleLabel(m_pillLabel, text.labelSmall.withWeight(600), CallStage::white());
    // New fonts change the card's height, so it is placed again.
    placeCard();
}

void CallCommentToast::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    if (m_pillLabel)
        m_pillLabel->setText(t.callCommentMentionedYou());
    if (m_attachmentLabel)
        m_attachmentLabel->setText(t.callCommentAttachments(m_comment.attachmentCount));
    setAccessibleDescription(t.callCommentOpenHint());
    // Comes last because it reads the label texts set above.
    updateAccessibility();
}

// Joins the parts in reading order: a comment by Ann with the text "Hi" and nothing else is read
// as "Ann, Hi". With assistive technology active it also raises an alert, at creation and again on
// each retranslate().
void CallCommentToast::updateAccessibility()
{
    QStringList parts{m_comment.nick};
    if (m_pillLabel)
        parts << m_pillLabel->text();
    if (!m_comment.preview.isEmpty())
        parts << m_comment.preview;
    if (m_attachmentLabel)
        parts << m_attachmentLabel->text();
    setAccessibleName(parts.join(QStringLiteral(", ")));
    // The inner parts are read as the one button.
    m_avatar->setAccessibleName(QString());
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    }
}

// Combines entrance and drag. For a card 100 high, entrance 0 gives y = -40 and opacity 0,
// entrance 1 gives y = 0 and opacity 1; a drag of -30 after that gives y = -30 and opacity 0.7.
void CallCommentToast::placeCard()
{
    if (!m_card)
        return;
    const int h = heightForWidth(width());
    const double eased = standardEasing().valueForProgress(m_entranceT);
    const double slide = -(1.0 - eased) * kSlide * h;
    m_card->setGeometry(0, int(std::lround(slide + m_drag)), width(), h);
    if (m_ring) {
        m_ring->setGeometry(m_card->rect());
        m_ring->raise();
    }
    // The clamp holds the opacity at 0 once the card is driven past its own height; a height of 0
    // is kept out of the division.
    const double away = h > 0 ? std::clamp(1.0 + m_drag / h, 0.0, 1.0) : 1.0;
    m_fade->setOpacity(m_entranceT * away);
}

void CallCommentToast::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // The card's height follows its width: the layout asks again.
    if (event->oldSize().width() != width())
        updateGeometry();
    placeCard();
}

bool CallCommentToast::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            return true;
        // Only the first touch point counts, in global coordinates as for the mouse.
        const QPointF global = touch->points().first().globalPosition();
        if (event->type() == QEvent::TouchBegin)
            press(global);
        else if (event->type() == QEvent::TouchUpdate)
            move(global);
        else
            release();
        // Qt delivers the updates and the end of a touch only to a widget that accepted its
        // beginning.
        event->accept();
        return true;
    }
    default:
        return ZelWidget::event(event);
    }
}

void CallCommentToast::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(event->globalPosition());
    event->accept();
}

void CallCommentToast::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition());
    event->accept();
}

void CallCommentToast::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        release();
    event->accept();
}

// Starts a gesture and the long-press timer. A card on its way out takes no new gesture.
void CallCommentToast::press(QPointF global)
{
    if (m_leaving)
        return;
    m_settle->stop();
    m_pressAt = global;
    m_dragging = false;
    m_longPressed = false;
    cancelLongPress();
    const QPointer<CallCommentToast> self(this);
    m_longPress =
        m_clock.startTimer(QGuiApplication::styleHints()->mousePressAndHoldInterval(), [self] {
            if (!self)
                return;
            // The timer has fired, so its id is dropped and cancelLongPress() has nothing left to
            // cancel.
            self->m_longPress = 0;
            if (!self->m_pressAt || self->m_dragging)
                return;
            self->m_longPressed = true;
            // Without a press point later moves are ignored, and release() does not take the press
            // for a tap.
            self->m_pressAt.reset();
            // The mute may remove this toast: nothing of it is used after.
            if (auto mute = self->m_onMute)
                mute();
        });
}

void CallCommentToast::move(QPointF global)
{
    if (!m_pressAt || m_leaving)
        return;
    const double dy = global.y() - m_pressAt->y();
    const QPointF delta = global - *m_pressAt;
    // Movement in any direction ends the tap and the long press. With a drag distance of 10, an
    // offset of (4, 5) adds up to 9 and is still a tap; (6, 6) adds up to 12 and drags.
    if (!m_dragging && delta.manhattanLength() > QApplication::startDragDistance()) {
        m_dragging = true;
        cancelLongPress();
    }
    if (!m_dragging)
        return;
    // Only upwards: a drag down leaves the card in place.
    m_drag = std::min(0.0, dy);
    placeCard();
}

void CallCommentToast::release()
{
    cancelLongPress();
    if (!m_pressAt || m_leaving) {
        m_pressAt.reset();
        return;
    }
    m_pressAt.reset();
    if (m_longPressed)
        return;
    if (!m_dragging) {
        // Called through a copy, since opening the chat may remove this toast and its members.
        if (auto open = m_onOpen)
            open();
        return;
    }
    m_dragging = false;
    const int h = heightForWidth(width());
    // m_drag is negative upwards. On a card 80 high the limit is 32: released at -33 it leaves, at
    // -30 it slides back.
    if (-m_drag > kDismissShare * h) {
        // Is not reset again: the card ignores presses from here until its owner removes it.
        m_leaving = true;
        const QPointer<CallCommentToast> self(this);
        // A card 80 high travels to -88, fully transparent by then, and the dismissal is reported
        // only at the end of the way.
        settle(-(h + 8.0), [self] {
            if (self && self->m_onDismiss) {
                auto dismiss = self->m_onDismiss;
                dismiss();
            }
        });
    } else {
        settle(0, {});
    }
}

// Brings m_drag to the given offset and then runs the callback, if there is one. With animations
// off or less than half a pixel to go, both happen at once, inside this call.
void CallCommentToast::settle(double to, std::function<void()> then)
{
    m_settle->stop();
    // Drops the connections of the former run; its finished callback would otherwise fire again
    // after this one. The value connection goes too and is made anew.
    m_settle->disconnect(this);
    connect(m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_drag = v.toDouble();
        placeCard();
    });
    if (!ZelMediaQuery::animationsEnabled(this) || std::abs(m_drag - to) < 0.5) {
        m_drag = to;
        placeCard();
        if (then)
            then();
        return;
    }
    m_settle->setStartValue(m_drag);
    m_settle->setEndValue(to);
    if (then)
        connect(m_settle, &QVariantAnimation::finished, this, std::move(then));
    m_settle->start();
}

void CallCommentToast::cancelLongPress()
{
    // 0 stands for no timer, so a repeated call does nothing.
    if (m_longPress) {
        m_clock.cancelTimer(m_longPress);
        m_longPress = 0;
    }
}

} // namespace zel
