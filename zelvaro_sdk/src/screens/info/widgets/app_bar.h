#pragma once

#include "zel_widget.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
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
// fades into the page. It folds up to its toolbar as the page's content
// scrolls and stays pinned there.
class PageInfoAppBar : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kExpandedHeight = 264;
    static constexpr int kToolbarHeight = 56;
    static constexpr int kCollapseRange = kExpandedHeight - kToolbarHeight;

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

    // How far the header is folded, from 0 (expanded) to kCollapseRange
    // (only the toolbar left); the header's height follows.
    int collapse() const { return m_collapse; }
    void setCollapse(int collapse);
    // Folds with the content of an area, as one page: scrolling down first
    // folds the header to its toolbar and then scrolls the content; scrolling
    // up at the content's top unfolds it again.
    void collapseWith(QAbstractScrollArea *area);

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeParts();
    // Takes a wheel turn over the page; true when the header used it.
    bool foldByWheel(QAbstractScrollArea *area, QWheelEvent *event);
    QAbstractScrollArea *shownArea() const;

    QColor m_tint;
    int m_collapse = 0;
    bool m_movingContent = false;
    QWidget *m_toolbar;
    QWidget *m_clip;     // the part below the toolbar, cut as the header folds
    QWidget *m_expanded; // the avatar and the tiles, moving up as it folds
    QList<QPointer<QAbstractScrollArea>> m_areas;
    QLabel *m_title;
    QToolButton *m_back;
    QList<HeaderAction *> m_actions;
    std::function<void()> m_onChat, m_onMeeting, m_onCall;
};

} // namespace zel
