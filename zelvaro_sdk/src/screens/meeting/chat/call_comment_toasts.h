#pragma once

#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QVBoxLayout;
class QVariantAnimation;

namespace zel {

class CallChatFeed;
class CallCommentToast;

// The call chat feed's toasts over the stage: one card per comment in the
// feed's order, 8 apart, as tall as they need (height changes animate over
// 200 ms from the top). A tap opens the chat, a swipe up dismisses one, a
// long press mutes the toasts until the call ends.
class CallCommentToasts : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kResizeMs = 200;

    CallCommentToasts(std::shared_ptr<CallChatFeed> feed, std::function<void()> onOpen,
                      Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~CallCommentToasts() override;

    // The cards shown, in order.
    QList<CallCommentToast *> toasts() const;
    CallCommentToast *toast(const QString &commentId) const;
    // The height the column is heading for.
    int targetHeight() const { return m_target; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void resizeTo(int height);
    void settleHeight();
    int naturalHeight() const;

    std::shared_ptr<CallChatFeed> m_feed;
    std::function<void()> m_onOpen;
    Clock &m_clock;
    QVBoxLayout *m_column;
    QHash<QString, QPointer<CallCommentToast>> m_cards;
    QVariantAnimation *m_resize;
    int m_target = 0;
};

} // namespace zel
