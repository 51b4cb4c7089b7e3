#pragma once

#include "zel_text_theme.h"

#include <QWidget>

namespace zel {

// Plain text of a row in at most n lines, the last one ending in an ellipsis
// when the text does not fit; an optional lead-in ("Ann: ") in its own style.
class ActorRowLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ActorRowLabel(int maxLines, QWidget *parent = nullptr);

    void setContent(const QString &prefix, const QString &text);
    void setStyles(const ZelTextStyle &prefixStyle, const ZelTextStyle &textStyle);
    void setText(const QString &text) { setContent({}, text); }
    QString text() const { return m_text; }
    QString prefix() const { return m_prefix; }
    // What is on screen at the current width (ellipsis included).
    QStringList shownLines() const;
    // The direction of the text itself, from its first strong character; the
    // lines still start at the widget's leading edge.
    Qt::LayoutDirection textDirection() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line
    {
        QString text;
        int prefixLength = 0; // characters of the line drawn in the prefix style
    };
    QList<Line> layoutLines(double width) const;
    QString whole() const;

    int m_maxLines;
    QString m_prefix;
    QString m_text;
    ZelTextStyle m_prefixStyle;
    ZelTextStyle m_textStyle;
};

} // namespace zel
