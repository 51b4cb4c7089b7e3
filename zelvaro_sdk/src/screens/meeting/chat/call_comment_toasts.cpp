/*
 * Keeps a column of comment cards in step with the call's chat feed. Each change of the feed runs
 * rebuild(), which matches cards to comments by id and then has resizeTo() bring the widget to the
 * height the cards need. Gestures go back to the feed through callbacks, and a card disappears
 * once the feed no longer lists its comment. m_target holds the height aimed at, while the
 * widget's fixed height follows it, animated or at once.
 */
#include "screens/meeting/chat/call_comment_toasts.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "screens/meeting/chat/call_comment_toast.h"
#include "theme/zel_media_query.h"
#include "utils/app_toast.h"
#include "zel_localization_scope.h"

#include <QEasingCurve>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace zel {

CallCommentToasts::CallCommentToasts(std::shared_ptr<CallChatFeed> feed,
                                     std::function<void()> onOpen, Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_feed(std::move(feed))
    , m_onOpen(std::move(onOpen))
    , m_clock(clock)
    , m_column(new QVBoxLayout(this))
    , m_resize(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CallCommentToasts"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kSpacing);
    m_column->setAlignment(Qt::AlignTop);
    QEasingCurve standard(QEasingCurve::BezierSpline);
    standard.addCubicBezierSegment(QPointF(0.2, 0), QPointF(0, 1), QPointF(1, 1));
    m_resize->setDuration(kResizeMs);
    m_resize->setEasingCurve(standard);
    connect(m_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setFixedHeight(v.toInt()); });
    // The cards may have been laid out at another width meanwhile.
    connect(m_resize, &QVariantAnimation::finished, this, &CallCommentToasts::settleHeight);
    setFixedHeight(0);
    if (m_feed)
        connect(m_feed.get(), &CallChatFeed::changed, this, &CallCommentToasts::rebuild);
    // Shows what the feed already holds; the signal only brings later changes.
    rebuild();
}

CallCommentToasts::~CallCommentToasts() = default;

QList<CallCommentToast *> CallCommentToasts::toasts() const
{
    QList<CallCommentToast *> out;
    // Read from the layout because the hash keeps no order.
    for (int i = 0; i < m_column->count(); ++i)
        if (auto *card = qobject_cast<CallCommentToast *>(m_column->itemAt(i)->widget()))
            out << card;
    return out;
}

CallCommentToast *CallCommentToasts::toast(const QString &commentId) const
{
    return m_cards.value(commentId);
}

QSize CallCommentToasts::sizeHint() const
{
    return {std::max(width(), 320), m_target};
}

// Removes cards whose comment is gone, then walks the feed's order so that after step i the first
// i + 1 places are right. From A, B to B, C: A is removed, B already stands at 0 and is left
// alone, C is created at 1. Cards that stay keep their entrance and drag.
void CallCommentToasts::rebuild()
{
    const QList<CallComment> comments = m_feed ? m_feed->toasts() : QList<CallComment>();
    QSet<QString> keep;
    for (const CallComment &comment : comments)
        keep.insert(comment.id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        if (CallCommentToast *card = *it) {
            m_column->removeWidget(card);
            card->hide();
            // It may be the card whose gesture is running.
            card->deleteLater();
        }
        it = m_cards.erase(it);
    }
    // The callbacks hold the feed weakly, so a card does not keep it alive.
    const std::weak_ptr<CallChatFeed> weak = m_feed;
    for (int i = 0; i < comments.size(); ++i) {
        const CallComment &comment = comments.at(i);
        CallCommentToast *card = m_cards.value(comment.id);
        // Also the case when a card was deleted elsewhere: its QPointer is null by then, and
        // insert() replaces the entry.
        if (!card) {
            const QString id = comment.id;
            const QPointer<CallCommentToasts> self(this);
            card = new CallCommentToast(
                comment,
                [self] {
                    ZelAnalytics::instance().track(
                        ZelEvents::callCommentAction(QStringLiteral("open")));
                    if (self && self->m_onOpen)
                        self->m_onOpen();
                },
                [weak, id] {
                    ZelAnalytics::instance().track(
                        ZelEvents::callCommentAction(QStringLiteral("dismiss")));
                    if (const auto feed = weak.lock())
                        feed->dismiss(id);
                },
                [weak, self] {
                    if (const auto feed = weak.lock())
                        feed->mute();
                    if (self)
                        AppToast::toast(self, ZelL10nContext::l10n(self).callCommentsMuted());
                },
                m_clock);
            m_cards.insert(comment.id, card);
        } else if (m_column->indexOf(card) == i) {
            continue;
        } else {
            // The card stands at another place; it is taken out and inserted again at i.
            m_column->removeWidget(card);
        }
        m_column->insertWidget(i, card);
        card->show();
    }
    resizeTo(naturalHeight());
}

int CallCommentToasts::naturalHeight() const
{
    const QList<CallCommentToast *> cards = toasts();
    if (cards.isEmpty())
        return 0;
    // A width of at least 1 keeps the question valid before the first layout.
    const int w = std::max(width(), 1);
    // Gaps lie only between cards: two cards of 60 and 80 make 148.
    int h = kSpacing * int(cards.size() - 1);
    for (CallCommentToast *card : cards)
        h += card->heightForWidth(w);
    return h;
}

// Starts from the height shown now, so a change during an animation does not jump: at 40 on the
// way to 100, a new target of 60 runs from 40 to 60.
void CallCommentToasts::resizeTo(int target)
{
    if (target == m_target && !m_resize->state())
        return;
    m_target = target;
    m_resize->stop();
    // sizeHint() reports m_target, so the parent layout has to ask again.
    updateGeometry();
    if (!isVisible() || !ZelMediaQuery::animationsEnabled(this) || height() == target) {
        setFixedHeight(target);
        return;
    }
    m_resize->setStartValue(height());
    m_resize->setEndValue(target);
    m_resize->start();
}

void CallCommentToasts::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // A new width lays the cards out again.
    if (event->oldSize().width() != width())
        settleHeight();
}

// Corrects the target when the cards need another height than planned, after a new width or at the
// end of an animation.
void CallCommentToasts::settleHeight()
{
    const int natural = naturalHeight();
    if (natural == m_target)
        return;
    m_target = natural;
    if (m_resize->state() == QAbstractAnimation::Running) {
        // Moves the end of the running animation instead of setting the height, which the next
        // frame would overwrite.
        m_resize->setEndValue(natural);
        return;
    }
    setFixedHeight(natural);
}

} // namespace zel
