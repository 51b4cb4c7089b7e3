#pragma once

#include "widgets/zel_widget.h"

#include <functional>
#include <memory>

class QLabel;

namespace zel {

class CallChatFeed;
class CallGlassIconButton;
class ChatBadge;

// The chat button of the call stage's header: the round glass icon button
// (control name "chat") with, while the feed counts unread comments, a round
// badge in the stage's danger colour over its top end corner ("99+" from 100
// on). One accessible button labelled with the unread count.
class CallChatButton : public ZelWidget
{
    Q_OBJECT
public:
    CallChatButton(std::shared_ptr<CallChatFeed> feed, std::function<void()> onTap,
                   QWidget *parent = nullptr);
    ~CallChatButton() override;

    // The badge's text for a count: none for 0 or less, "99+" from 100 on.
    static QString badgeText(int unread);

    CallGlassIconButton *button() const { return m_button; }
    // None while nothing is unread.
    QWidget *badge() const;
    QString shownBadge() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void retranslate() override;

private:
    void sync();
    void placeBadge();
    int unread() const;

    std::shared_ptr<CallChatFeed> m_feed;
    CallGlassIconButton *m_button;
    ChatBadge *m_badge;
};

} // namespace zel
