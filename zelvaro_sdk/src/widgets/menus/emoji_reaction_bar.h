#pragma once

#include "zel_widget.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>

#include <functional>

class QScrollArea;

namespace zel {

// One reaction of the bar: a round 44 px button showing the emoji.
class EmojiReactionButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 44;
    static constexpr int kEmojiSize = 24;

    explicit EmojiReactionButton(QString emoji, QWidget *parent = nullptr);
    QString emoji() const { return m_emoji; }
    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_emoji;
};

// The bar of reaction emojis: a pill as wide as the window holding a row of
// the 27 reactions that scrolls sideways. Left and Right move between them.
class EmojiReactionBar : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kOuterH = 12;
    static constexpr int kOuterV = 4;
    static constexpr int kInner = 4;

    // The reactions in the order the bar shows them.
    static const QStringList &emojis();

    explicit EmojiReactionBar(std::function<void(const QString &emoji)> onReact,
                              QWidget *parent = nullptr);

    QList<EmojiReactionButton *> buttons() const { return m_buttons; }
    QScrollArea *scrollArea() const { return m_scroll; }
    void moveFocus(int delta);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &)> m_onReact;
    QScrollArea *m_scroll;
    QList<EmojiReactionButton *> m_buttons;
};

} // namespace zel
