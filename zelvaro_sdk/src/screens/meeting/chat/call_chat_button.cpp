#include "screens/meeting/chat/call_chat_button.h"

#include "app_localizations.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_paint.h"
#include "zel_counter.h"
#include "zel_localization_scope.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zel {

// The unread count in a round badge of the stage's danger colour.
class ChatBadge : public ZelWidget
{
public:
    static constexpr int kHeight = 18;

    ChatBadge(QWidget *parent)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("callChatBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setText(const QString &text)
    {
        m_text = text;
        const QFontMetrics metrics(font());
        resize(std::max(kHeight, metrics.horizontalAdvance(m_text) + 10), kHeight);
        update();
    }
    QString text() const { return m_text; }

protected:
    void applyTheme() override
    {
        setFont(zelText().labelSmall.withWeight(700).font());
        setText(m_text);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        zelPaintBox(p, QRectF(rect()), height() / 2.0, CallStage::danger().solid);
        p.setPen(CallStage::danger().onFill.q());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

CallChatButton::CallChatButton(std::shared_ptr<CallChatFeed> feed, std::function<void()> onTap,
                               QWidget *parent)
    : ZelWidget(parent)
    , m_feed(std::move(feed))
    , m_button(new CallGlassIconButton(zelIconPath("communication__comment_dots.svg"),
                                       ZelL10nContext::l10n(this).callChat(), std::move(onTap),
                                       QStringLiteral("chat")))
    , m_badge(new ChatBadge(this))
{
    setObjectName(QStringLiteral("CallChatButton"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_feed)
        connect(m_feed.get(), &CallChatFeed::changed, this, &CallChatButton::sync);
    sync();
}

CallChatButton::~CallChatButton() = default;

QString CallChatButton::badgeText(int unread)
{
    if (unread <= 0)
        return {};
    return ZelCounter::textFor(unread);
}

QWidget *CallChatButton::badge() const
{
    return m_badge->isVisibleTo(this) ? m_badge : nullptr;
}

QString CallChatButton::shownBadge() const
{
    return badge() ? m_badge->text() : QString();
}

int CallChatButton::unread() const
{
    return m_feed ? m_feed->unread() : 0;
}

void CallChatButton::sync()
{
    const QString text = badgeText(unread());
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
    placeBadge();
    retranslate();
}

void CallChatButton::retranslate()
{
    // One button for accessibility: its label carries the count.
    const QString label = ZelL10nContext::l10n(this).callChatUnread(unread());
    setAccessibleName(label);
    m_button->setAccessibleName(label);
    m_button->button()->setAccessibleName(label);
    m_badge->setAccessibleName(QString());
}

void CallChatButton::placeBadge()
{
    // Over the top end corner, inside the button's box.
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - m_badge->width();
    m_badge->move(std::max(0, x), 0);
    m_badge->raise();
}

void CallChatButton::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeBadge();
}

void CallChatButton::changeEvent(QEvent *event)
{
    ZelWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeBadge();
}

} // namespace zel
