/*
 * Lays a label over the window, outside its layouts, and lets a timer delete it; each call makes
 * its own label.
 */
#include "widgets/platform_utils.h"

#include <QLabel>
#include <QTimer>

namespace pxu {

void PlatformUtils::toast(QWidget *context, const QString &text)
{
    if (!context)
        return;
    QWidget *window = context->window();
    auto *label = new QLabel(text, window);
    label->setObjectName(QStringLiteral("pxu_toast"));
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inverted against the page: the text colour as background.
    const QPalette pal = window->palette();
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; padding: 8px 14px; "
                       "border-radius: 8px; }")
            .arg(pal.color(QPalette::WindowText).name(), pal.color(QPalette::Window).name()));
    label->adjustSize();
    // Needs the size set by adjustSize(). A 200 by 40 label in an 800 by 600 window lands at 300,
    // 540.
    label->move((window->width() - label->width()) / 2, window->height() - label->height() - 20);
    label->show();
    label->raise();
    // With the label as context, the timer call is dropped if the window deletes the label first.
    QTimer::singleShot(kToastMs, label, &QObject::deleteLater);
}

} // namespace pxu
