/*
 * Keeps the whole text in m_full and hands the base QLabel only what fits in m_maxLines lines.
 * cappedText() works out that text for a width, refit() applies it after a resize or a font
 * change, and heightForWidth() measures the same result.
 */
#include "kit_capped_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

namespace zel {

KitCappedLabel::KitCappedLabel(QString text, int maxLines, QWidget *parent)
    : QLabel(parent)
    , m_full(std::move(text))
    , m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Screen readers get the whole text even when the shown one is cut.
    setAccessibleName(m_full);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    QLabel::setText(m_full);
}

QString KitCappedLabel::cappedText(int width) const
{
    if (width <= 0 || m_full.isEmpty())
        return m_full;
    QString text = m_full;
    // QTextLayout breaks lines at LineSeparator, not at a newline. The swap is one character for
    // one, so textStart() is still a valid index into m_full.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    int lastStart = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // One line past the cap is created just to learn that text is left over. With a cap of 2
        // and lines starting at 0, 10 and 21, the loop stops at the third with lastStart still 10.
        if (lines == m_maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!more)
        return m_full;
    // The lines before the last as they wrapped; the last takes the rest, cut.
    QString rest = m_full.mid(lastStart);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString last = QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
    QString head = m_full.left(lastStart);
    // The break fixes the head where it wrapped; a head that already ends in a newline gets no
    // second one, which would show as an empty line.
    if (!head.isEmpty() && !head.endsWith(QLatin1Char('\n')))
        head += QLatin1Char('\n');
    return head + last;
}

int KitCappedLabel::heightForWidth(int width) const
{
    const QString shown = cappedText(width);
    return QFontMetrics(font())
               .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20),
                             Qt::TextWordWrap | Qt::TextWrapAnywhere, shown)
               .height() +
           contentsMargins().top() + contentsMargins().bottom();
}

QSize KitCappedLabel::sizeHint() const
{
    const int width = QLabel::sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize KitCappedLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout make the label narrower than its text.
    return {0, QFontMetrics(font()).height()};
}

void KitCappedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void KitCappedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refit();
}

void KitCappedLabel::refit()
{
    const QString shown = cappedText(contentsRect().width());
    if (shown != text())
        QLabel::setText(shown);
}

} // namespace zel
