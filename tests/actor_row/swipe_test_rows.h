/*
 * Builds a swipe row around a plain painted content, with default action lists that a caller can
 * replace. A tap ends up in the content's own counter, while a started action goes through the
 * row's callback into a string list that the caller owns, so a test can tell the two apart. The
 * title serves both as painted text and as the suffix of the row's object name.
 */
#pragma once

// Rows for the swipe tests: a tappable content that counts its taps, wrapped
// in ZelSwipeActions with one leading and three trailing actions; every started
// action is logged as "id:trigger".

#include "zel_colors.h"
#include "zel_icon_assets.h"
#include "zel_swipe_actions.h"
#include "zel_widget.h"

#include <QPainter>
#include <QStringList>

namespace zeltest {

class TapContent : public zel::ZelWidget
{
public:
    explicit TapContent(QString title, QWidget *parent = nullptr)
        : ZelWidget(parent)
        , m_title(std::move(title))
    {
        setTapAction([this] { ++taps; });
        // The content takes no keyboard focus, so it is no focus stop of its own inside the row.
        setFocusPolicy(Qt::NoFocus);
    }
    bool hasHeightForWidth() const override { return true; }
    // The height ignores the width, so geometry stays the same however wide the test makes the
    // row.
    int heightForWidth(int) const override { return 64; }
    QSize sizeHint() const override { return QSize(400, 64); }

    int taps = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(zel().textPrimary.q());
        p.setFont(zelText().bodyLarge.font());
        p.drawText(rect().adjusted(20, 0, -20, 0), Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
};

inline QList<zel::ZelSwipeAction> leadingActions()
{
    const auto &c = zel::ZelColors::light();
    return {{QStringLiteral("read"), QStringLiteral("Mark as read"),
             zel::zelIconPath("custom_icons__read_all.svg"), c.primary}};
}

inline QList<zel::ZelSwipeAction> trailingActions()
{
    const auto &c = zel::ZelColors::light();
    return {{QStringLiteral("star"), QStringLiteral("Star"), zel::zelIconPath("general__star.svg"),
             c.warning},
            {QStringLiteral("mute"), QStringLiteral("Mute"),
             zel::zelIconPath("general__notification_off.svg"), c.secondary},
            {QStringLiteral("more"), QStringLiteral("More"),
             zel::zelIconPath("interface__menu_kebab_horizontal.svg"), c.neutral}};
}

inline zel::ZelSwipeActions *makeSwipeRow(const QString &title, QStringList *log,
                                          QList<zel::ZelSwipeAction> leading = leadingActions(),
                                          QList<zel::ZelSwipeAction> trailing = trailingActions())
{
    // The callback keeps the bare log pointer, so the list has to outlive the row.
    auto *row = new zel::ZelSwipeActions(
        new TapContent(title), std::move(leading), std::move(trailing),
        [log](const zel::ZelSwipeAction &a, zel::ZelSwipeTrigger t) {
            *log << a.id + QLatin1Char(':') + zel::swipeTriggerName(t);
        },
        QMargins(8, 2, 8, 2), 12);
    row->setObjectName(QStringLiteral("row-") + title);
    return row;
}

inline TapContent *contentOf(zel::ZelSwipeActions *row)
{
    // An unchecked cast: it holds for rows from makeSwipeRow(), which wrap a TapContent.
    return static_cast<TapContent *>(row->child());
}

} // namespace zeltest
