#pragma once

#include "core/callkit/chat/call_comment.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QPointF>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace zel {

class ClampedText;
class MentionRing;
class TranscriptAvatar;

// One comment over the call: a rounded glass card with the author's avatar,
// name, a "mentioned you" pill, the message on at most two lines and the
// attachment count. It slides in from above; a tap opens the chat, a swipe
// upwards (mouse drag or touch) dismisses it, a press held for the platform's
// long-press time mutes the call's toasts.
class CallCommentToast : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kEntranceMs = 300;
    static constexpr int kExitMs = 150;
    // A swipe further up than this share of the card's height dismisses it.
    static constexpr double kDismissShare = 0.4;

    CallCommentToast(CallComment comment, std::function<void()> onOpen,
                     std::function<void()> onDismiss, std::function<void()> onMute,
                     Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~CallCommentToast() override;

    // "d:" followed by the comment's id.
    static QString swipeKey(const QString &commentId);

    const CallComment &comment() const { return m_comment; }
    QWidget *card() const { return m_card; }
    TranscriptAvatar *avatar() const { return m_avatar; }
    ClampedText *nick() const { return m_nick; }
    // None when the comment has no text, attachments or mention.
    ClampedText *preview() const { return m_preview; }
    QWidget *attachments() const { return m_attachments; }
    QWidget *mentionPill() const { return m_pill; }
    QString attachmentText() const;
    // How far the card is dragged up (negative) or away.
    double dragOffset() const { return m_drag; }
    bool leaving() const { return m_leaving; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    void press(QPointF global);
    void move(QPointF global);
    void release();
    void cancelLongPress();
    void settle(double to, std::function<void()> then);
    void placeCard();
    void updateAccessibility();

    CallComment m_comment;
    std::function<void()> m_onOpen;
    std::function<void()> m_onDismiss;
    std::function<void()> m_onMute;
    Clock &m_clock;
    QWidget *m_card;
    TranscriptAvatar *m_avatar;
    ClampedText *m_nick;
    ClampedText *m_preview = nullptr;
    QWidget *m_pill = nullptr;
    QWidget *m_attachments = nullptr;
    QLabel *m_attachmentLabel = nullptr;
    QLabel *m_pillLabel = nullptr;
    MentionRing *m_ring = nullptr;
    QGraphicsOpacityEffect *m_fade;
    QVariantAnimation *m_entrance;
    QVariantAnimation *m_settle;
    double m_entranceT = 0;
    double m_drag = 0;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    bool m_leaving = false;
    Clock::TimerId m_longPress = 0;
    bool m_longPressed = false;
};

// Plain text in one style and colour on at most maxLines lines, the last one
// ending in an ellipsis when the text does not fit; laid out once per width.
class ClampedText : public ZelWidget
{
    Q_OBJECT
public:
    ClampedText(QString text, int maxLines, QWidget *parent = nullptr);
    void setStyle(const QFont &font, QColor color);
    QString text() const { return m_text; }
    // The lines as shown at the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString m_text;
    int m_maxLines;
    QFont m_font;
    QColor m_color;
    mutable int m_cachedWidth = -1;
    mutable QStringList m_cachedLines;
};

} // namespace zel
