/*
 * Keeps a label's reading direction apart from its place in the row: the text decides the
 * direction, the parent decides the edge. zelFollowText stores the wanted edge as a property on
 * the label, attaches a watcher and applies both at once. The watcher then repeats that step when
 * the label paints or changes parent, or when the row turns round. The digit conversion is
 * independent of this and works on plain strings.
 */
#include "zel_bidi.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>

namespace zel {

Qt::LayoutDirection zelOwnDirection(const QString &text, Qt::LayoutDirection fallback)
{
    for (QChar ch : text) {
        switch (ch.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return fallback;
}

Qt::Alignment zelLeadingEdge(Qt::LayoutDirection row)
{
    // Without AlignAbsolute Qt would swap left and right for a label whose own direction is
    // right-to-left, and the text would land at the wrong edge.
    return Qt::AlignAbsolute | (row == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

namespace {

constexpr const char *kAtEnd = "zelTextAtEnd";

void applyTextDirection(QLabel *label)
{
    const QWidget *host = label->parentWidget();
    const Qt::LayoutDirection row = host ? host->layoutDirection() : qApp->layoutDirection();
    // Only real changes: this runs before every paint of the label.
    const Qt::LayoutDirection own = zelOwnDirection(label->text(), row);
    // An equal direction may only be inherited; setting it explicitly pins it, so the parent's
    // later changes no longer reach the label.
    if (label->layoutDirection() != own || !label->testAttribute(Qt::WA_SetLayoutDirection))
        label->setLayoutDirection(own);
    const bool atEnd = label->property(kAtEnd).toBool();
    // Trailing is the leading edge of the opposite direction: at the end of a right-to-left row,
    // edge becomes left-to-right and gives AlignLeft.
    const Qt::LayoutDirection edge =
        atEnd ? (row == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft) : row;
    const Qt::Alignment alignment =
        zelLeadingEdge(edge) | (label->alignment() & Qt::AlignVertical_Mask);
    if (label->alignment() != alignment)
        label->setAlignment(alignment);
}

// The label's own direction stops it from following its row: the row's
// changes of direction (a language switch) are watched here instead. The
// label is checked again before each paint, so a new text, a new parent or
// an elided copy of the text never leaves it at the wrong edge.
class RowDirectionWatch : public QObject
{
public:
    explicit RowDirectionWatch(QLabel *label)
        : QObject(label)
        , m_label(label)
    {
        setObjectName(QStringLiteral("zelRowDirectionWatch"));
        label->installEventFilter(this);
        watchRow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            if (watched == m_label)
                applyTextDirection(m_label);
            break;
        case QEvent::ParentChange:
            if (watched == m_label) {
                watchRow();
                applyTextDirection(m_label);
            }
            break;
        case QEvent::LayoutDirectionChange:
            if (watched == m_row)
                applyTextDirection(m_label);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchRow()
    {
        QWidget *row = m_label->parentWidget();
        if (row == m_row)
            return;
        if (m_row)
            m_row->removeEventFilter(this);
        m_row = row;
        if (m_row)
            m_row->installEventFilter(this);
    }

    QLabel *m_label;
    QPointer<QWidget> m_row;
};

} // namespace

void zelFollowText(QLabel *label, TextEdge edge)
{
    if (!label)
        return;
    label->setProperty(kAtEnd, edge == TextEdge::trailing);
    // The name identifies the watcher, whose class has no meta-object of its own. A repeated call
    // reuses it, and the new edge still counts because the property is read on every application.
    if (!label->findChild<RowDirectionWatch *>(QStringLiteral("zelRowDirectionWatch"),
                                               Qt::FindDirectChildrenOnly))
        new RowDirectionWatch(label);
    applyTextDirection(label);
}

QString zelLocaleDigits(const QString &text)
{
    const QString zero = QLocale().zeroDigit();
    // A zero that takes two UTF-16 units cannot be reached by replacing single characters, so such
    // text stays as it is.
    if (zero.size() != 1 || zero.at(0) == u'0')
        return text;
    const char16_t base = zero.at(0).unicode();
    QString out = text;
    for (QChar &ch : out) {
        // With a base of U+0660, the digit 7 becomes U+0660 + 7 = U+0667.
        if (ch >= u'0' && ch <= u'9')
            ch = QChar(char16_t(base + (ch.unicode() - u'0')));
    }
    return out;
}

} // namespace zel
