#pragma once

#include "core/ai/ai_conversation.h"
#include "zel_widget.h"

#include <QList>

#include <functional>

class QPlainTextEdit;

class QVariantAnimation;

namespace zel {

// A starter of the console: its icon in a small gradient box, a title and the
// prompt it sends, each on at most two lines.
class AiStarterCard : public ZelWidget
{
    Q_OBJECT
public:
    AiStarterCard(const char *icon, QString title, QString prompt, std::function<void()> onTap,
                  QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString prompt() const { return m_prompt; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const char *m_icon;
    QString m_title;
    QString m_prompt;
};

// The starter cards in a wrap: two columns from 320 px of width, else one,
// 16 px between cards and rows.
class AiStarterGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 16;
    static constexpr int kTwoColumnsFrom = 320;
    explicit AiStarterGrid(QWidget *parent = nullptr);
    void addCard(AiStarterCard *card);
    const QList<AiStarterCard *> &cards() const { return m_cards; }
    static int columnsFor(int width) { return width >= kTwoColumnsFrom ? 2 : 1; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    QList<AiStarterCard *> m_cards;
};

// The round send button on the AI gradient; inert and faded while disabled.
class AiSendButton : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 44;
    static constexpr int kFadeMs = 150;
    static constexpr double kDisabledOpacity = 0.4;
    explicit AiSendButton(std::function<void()> onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }
    // The opacity it is drawn at now (it fades between 1 and 0.4 when its
    // enabled state changes).
    double opacity() const { return m_opacity; }
    QVariantAnimation *fade() const { return m_fade; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_fade;
    double m_opacity = 1.0;
};

// The prompt bar: a rounded capsule with a field of one to five lines and the
// send button. Enter sends, Shift+Enter breaks the line.
class AiPromptBar : public ZelWidget
{
    Q_OBJECT
public:
    explicit AiPromptBar(std::function<void(const QString &)> onSend, QWidget *parent = nullptr);
    QPlainTextEdit *field() const { return m_field; }
    AiSendButton *sendButton() const { return m_send; }
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    void textChanged();
    void fitHeight();
    void send();

    std::function<void(const QString &)> m_onSend;
    QPlainTextEdit *m_field;
    AiSendButton *m_send;
};

// The recent conversations: a heading and one row per conversation (sparkle,
// title on one line, its medium date).
class AiHistorySheet : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    AiHistorySheet(QList<AiConversation> items, std::function<void(const QString &id)> onPick,
                   QWidget *parent = nullptr);
    QList<QWidget *> rows() const { return m_rows; }

private:
    QList<QWidget *> m_rows;
};

} // namespace zel
