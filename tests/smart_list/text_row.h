#pragma once

// A plain text row for list tests and benchmarks: a title and `lines` lines of
// text, painted from the theme, its height depending on the width.

#include "zel_widget.h"

#include <QPainter>

#include <cmath>

namespace zeltest {

class TextRow : public zel::ZelWidget
{
public:
    TextRow(QString title, int lines, QWidget *parent = nullptr)
        : ZelWidget(parent)
        , m_title(std::move(title))
        , m_lines(lines)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Narrow rows wrap their text onto more lines.
        const int lines = m_lines * (width < 300 ? 2 : 1);
        return 16 + 20 + lines * 18;
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const zel::ZelColors &c = zel();
        p.fillRect(rect().adjusted(0, 0, 0, -1), c.surface.q());
        p.fillRect(QRect(0, height() - 1, width(), 1), c.divider.q());
        p.setFont(zelText().titleSmall.font());
        p.setPen(c.textPrimary.q());
        p.drawText(QRect(16, 8, width() - 32, 20), Qt::AlignVCenter, m_title);
        p.setFont(zelText().bodySmall.font());
        p.setPen(c.textSecondary.q());
        for (int i = 0; i < m_lines; ++i)
            p.drawText(QRect(16, 28 + 18 * i, width() - 32, 18), Qt::AlignVCenter,
                       QStringLiteral("Line %1 of the message %2").arg(i + 1).arg(m_title));
    }

private:
    QString m_title;
    int m_lines;
};

} // namespace zeltest
