#pragma once

#include "core/ai/ai_reply_watch.h"
#include "zel_widget.h"

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zel {

class AiMarkdownText;

// What an answer card shows and can do; the chat view fills it.
struct AiAnswerData
{
    AiReply reply;
    // The answer so far, in the message markup.
    QString text;
    AiReplyHealth health = AiReplyHealth::working;
    AiReplyControl control = AiReplyControl::none;
    std::function<void()> onStop;
    std::function<void()> onRefresh;
    // Set only when the answer may be asked for again.
    std::function<void()> onRetry;
};

// The steps pill: progress or done, the last step or the count, and the
// chevron that opens the step list.
class AiStepsPill : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 36;
    AiStepsPill(QString label, bool running, bool expandable, bool expanded,
                std::function<void()> onToggle, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    bool running() const { return m_running; }
    bool expanded() const { return m_expanded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_running;
    bool m_expandable;
    bool m_expanded;
};

// One reasoning step: a progress or check mark, then up to two lines of the
// step's text, its subtitle and its count.
class AiStepRow : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kMark = 16;
    AiStepRow(const AiStep &step, bool current, QWidget *parent = nullptr);
    bool current() const { return m_current; }
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_current;
    QString m_main;
    QString m_detail;
    QString m_text;
};

// An icon action of the card with its tooltip; selected ones are drawn in the
// primary colour.
class AiActionButton : public ZelWidget
{
    Q_OBJECT
public:
    AiActionButton(const char *icon, QString tooltip, bool selected, std::function<void()> onTap,
                   QWidget *parent = nullptr);
    bool selected() const { return m_selected; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const char *m_icon;
    bool m_selected;
};

// The card of an AI answer in a chat, without a bubble: who answers, whether
// it is still being written (with its steps), a notice when it stalled, the
// text with its Markdown, and copy, share, ask again and rating. The open step
// list and the rating belong to the card and go with it.
class AiAnswer : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiAnswer(AiAnswerData data, QWidget *parent = nullptr);

    // New state for the same answer: expanded and rating stay.
    void setData(AiAnswerData data);
    const AiAnswerData &data() const { return m_data; }

    bool running() const;
    bool stalled() const;
    bool expanded() const { return m_expanded; }
    int rating() const { return m_rating; }

    void toggleExpanded();
    void copy();
    void share();
    void retry();
    // 1 good, -1 bad: the same value again clears it.
    void rate(int value);

    // The text without md tags and with "[br]" as line breaks, trimmed.
    static QString plainText(const QString &text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    void rebuild();

    AiAnswerData m_data;
    bool m_expanded = false;
    int m_rating = 0;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
};

} // namespace zel
