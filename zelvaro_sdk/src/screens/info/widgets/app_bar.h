#pragma once

#include "zel_widget.h"

#include <QColor>

#include <functional>

class QLabel;
class QToolButton;

namespace zel {

// One tile of the information header: an icon above its label, one button.
class HeaderAction : public ZelWidget
{
    Q_OBJECT
public:
    HeaderAction(QString label, QString iconPath, std::function<void()> onTap,
                 QWidget *parent = nullptr);
    QSize sizeHint() const override { return {84, 64}; }
    const QString &label() const { return m_label; }
    void setLabel(const QString &label);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_icon;
};

// The header of the information screens: a back button and the title on the
// toolbar, the avatar and the chat, meeting and call tiles over a tint that
// fades into the page.
class PageInfoAppBar : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kExpandedHeight = 264;
    static constexpr int kToolbarHeight = 56;

    PageInfoAppBar(QString title, QColor tint, QWidget *avatar, std::function<void()> onChat,
                   std::function<void()> onMeeting, std::function<void()> onCall,
                   QWidget *parent = nullptr);

    QColor tint() const { return m_tint; }
    QLabel *titleLabel() const { return m_title; }
    QToolButton *backButton() const { return m_back; }
    // The tiles in order: chat, meeting, call.
    QList<HeaderAction *> actions() const { return m_actions; }

    // The tint of a text: its stable colour, lightened by 0.1.
    static QColor tintFor(const QString &text);

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    QLabel *m_title;
    QToolButton *m_back;
    QList<HeaderAction *> m_actions;
    std::function<void()> m_onChat, m_onMeeting, m_onCall;
};

} // namespace zel
