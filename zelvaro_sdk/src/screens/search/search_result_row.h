#pragma once

#include "zel_widget.h"

#include <QTextLayout>

#include <functional>

namespace zel {

// One hit of the search screen: a leading view 40 wide, the title on one line
// with every match of the query highlighted (bold, accent colour) and an
// optional subtitle under it. The whole row is one button, at least 60 high.
class SearchResultRow : public ZelWidget
{
    Q_OBJECT
public:
    SearchResultRow(QWidget *leading, QString title, QString query, QString subtitle,
                    std::function<void()> onTap, QString elementKey, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &subtitle() const { return m_subtitle; }
    QWidget *leading() const { return m_leading; }
    // The title as shown for the current width (cut with an ellipsis) and
    // its format ranges.
    QString shownTitle() const;
    QList<QTextLayout::FormatRange> titleFormats() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect textRect() const;
    void layoutTitle() const;

    QWidget *m_leading;
    QString m_title;
    QString m_query;
    QString m_subtitle;
    bool m_hovered = false;
    // The title's layout for one width and theme; rebuilt when either changes.
    mutable QTextLayout m_layout;
    mutable int m_layoutWidth = -1;
    mutable QString m_shown;
    mutable QList<QTextLayout::FormatRange> m_formats;
};

} // namespace zel
