#include "zel_bidi.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>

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
    return Qt::AlignAbsolute | (row == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

namespace {

void applyTextDirection(QLabel *label)
{
    const QWidget *host = label->parentWidget();
    const Qt::LayoutDirection row = host ? host->layoutDirection() : qApp->layoutDirection();
    label->setLayoutDirection(zelOwnDirection(label->text(), row));
    label->setAlignment(zelLeadingEdge(row) | (label->alignment() & Qt::AlignVertical_Mask));
}

// The label's own direction stops it from following its row: the row's
// changes of direction (a language switch) are watched here instead.
class RowDirectionWatch : public QObject
{
public:
    RowDirectionWatch(QLabel *label, QWidget *row)
        : QObject(label)
        , m_label(label)
    {
        setObjectName(QStringLiteral("zelRowDirectionWatch"));
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            applyTextDirection(m_label);
        return false;
    }

private:
    QLabel *m_label;
};

} // namespace

void zelFollowText(QLabel *label)
{
    if (!label)
        return;
    QWidget *host = label->parentWidget();
    if (host && !label->findChild<RowDirectionWatch *>(QStringLiteral("zelRowDirectionWatch"),
                                                       Qt::FindDirectChildrenOnly))
        new RowDirectionWatch(label, host);
    applyTextDirection(label);
}

QString zelLocaleDigits(const QString &text)
{
    const QString zero = QLocale().zeroDigit();
    if (zero.size() != 1 || zero.at(0) == u'0')
        return text;
    const char16_t base = zero.at(0).unicode();
    QString out = text;
    for (QChar &ch : out) {
        if (ch >= u'0' && ch <= u'9')
            ch = QChar(char16_t(base + (ch.unicode() - u'0')));
    }
    return out;
}

} // namespace zel
