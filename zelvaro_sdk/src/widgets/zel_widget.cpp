/*
 * Turns widget events into restyling, text refresh and taps. Theme and language events reach the
 * virtual hooks a subclass overrides, while left clicks and activation keys both end in the one
 * stored action. Without an action, mouse and key input goes to QWidget. Two helpers create and
 * colour labels.
 */
#include "zel_widget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace zel {

ZelWidget::ZelWidget(QWidget *parent)
    : QWidget(parent)
{}

bool ZelWidget::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == QEvent::ParentChange ||
        type == ZelThemeScope::changeEventType()) {
        applyTheme();
        update();
    } else if (type == QEvent::LanguageChange) {
        retranslate();
    }
    // The base class still gets the event; it dispatches to the mouse and key handlers below.
    return QWidget::event(event);
}

void ZelWidget::setTapAction(std::function<void()> action)
{
    // An empty function removes the action, and with it the hand cursor and keyboard focus.
    m_tap = std::move(action);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_tap ? Qt::StrongFocus : Qt::NoFocus);
}

void ZelWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_tap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZelWidget::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool activates = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, which would otherwise fail the
    // NoModifier test.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (m_tap && activates && mods == Qt::NoModifier && !event->isAutoRepeat()) {
        event->accept();
        m_tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ZelWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tap && m_pressed && event->button() == Qt::LeftButton) {
        // The pressed state is cleared before the action runs, and also when the release falls
        // outside and cancels the tap.
        m_pressed = false;
        update();
        event->accept();
        if (rect().contains(event->position().toPoint()))
            m_tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void zelStyleLabel(QLabel *label, const ZelTextStyle &style, ZelColor color)
{
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color.q());
    p.setColor(QPalette::Text, color.q());
    // Alpha becomes a fraction for the style sheet: 51 / 255.0 gives 0.2.
    label->setPalette(p);
    // A style sheet on an ancestor would otherwise win over the palette.
    label->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4); background: transparent;")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha() / 255.0));
}

QLabel *zelMakeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Under the default AutoText, a text such as "<b>x</b>" would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace zel
