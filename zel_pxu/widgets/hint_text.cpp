/*
 * Shows or hides one line of text and colours it through the palette; a matching frame style for
 * the field comes from the same error colour.
 */
#include "widgets/hint_text.h"

namespace pxu {

HintText::HintText(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("pxu_hint"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    hide();
}

QColor HintText::errorColor()
{
    return QColor(0xB3, 0x26, 0x1E);
}

QString HintText::outline(const QString &selector, bool error, int radius)
{
    if (!error)
        return QStringLiteral("%1 { border: 1px solid palette(mid); border-radius: %2px; }")
            .arg(selector)
            .arg(radius);
    return QStringLiteral("%1 { border: 1px solid %2; border-radius: %3px; }")
        .arg(selector, errorColor().name())
        .arg(radius);
}

void HintText::setHint(const std::optional<PxuHint> &hint)
{
    // Set before the early return, so clearing the hint also resets isError().
    m_error = hint && hint->error;
    if (!hint) {
        clear();
        hide();
        return;
    }
    setText(hint->text);
    QPalette pal = palette();
    // Only WindowText is changed, so PlaceholderText still holds the muted colour when an error
    // gives way to help text.
    pal.setColor(QPalette::WindowText,
                 hint->error ? errorColor() : pal.color(QPalette::PlaceholderText));
    setPalette(pal);
    show();
}

} // namespace pxu
