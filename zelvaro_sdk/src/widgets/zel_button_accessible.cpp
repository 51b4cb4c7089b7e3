/*
 * Makes a custom-painted widget known to Qt's accessibility layer through two dynamic properties.
 * zelReportAsButton writes them, and the interface built by the factory reads them at each query,
 * so a later change needs no new interface. The factory must be installed and the pressable
 * property set before Qt asks for the interface, which is why the first call for a widget discards
 * one of another kind.
 */
#include "zel_button_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

namespace zel {

namespace {
const char *const kPressable = "zelAccessiblePressable";
const char *const kExpanded = "zelAccessibleExpanded";

class ButtonAccessible : public QAccessibleWidget
{
public:
    explicit ButtonAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    {}

    bool pressable() const { return widget()->property(kPressable).toBool(); }

    QAccessible::Role role() const override
    {
        return pressable() ? QAccessible::Button : QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant expanded = widget()->property(kExpanded);
        // Without the property the control opens nothing, and the base state goes out unchanged.
        if (expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
            s.collapsed = !expanded.toBool();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        return pressable() ? QStringList{pressAction()} : QStringList();
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || !pressable() || !widget()->isEnabled())
            return;
        const QPointF centre = QRectF(widget()->rect()).center();
        const QPointF global = widget()->mapToGlobal(centre);
        // The action is played as a left press and release at the centre, so the widget's own
        // mouse handling runs as for a real click.
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface *buttonFactory(const QString &, QObject *object)
{
    // Validity is tested, not the value: a widget reported as not pressable still gets this
    // interface, which then answers with static text.
    if (!object || !object->isWidgetType() || !object->property(kPressable).isValid())
        return nullptr;
    return new ButtonAccessible(static_cast<QWidget *>(object));
}
} // namespace

void zelReportAsButton(QWidget *widget, bool pressable, std::optional<bool> expanded)
{
    static const bool installed = [] {
        QAccessible::installFactory(&buttonFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Both values must be read before the properties are overwritten below.
    const bool wasExpanded = widget->property(kExpanded).toBool();
    const bool first = !widget->property(kPressable).isValid();
    widget->setProperty(kPressable, pressable);
    if (first) {
        // An interface made before (a name set earlier announces itself) is
        // of the plain kind: it is dropped so that the next one is ours.
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<ButtonAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    widget->setProperty(kExpanded, expanded ? QVariant(*expanded) : QVariant());
    // A state never given counts as collapsed, so a first report of true is announced and a first
    // report of false is not.
    if (expanded && *expanded != wasExpanded && QAccessible::isActive()) {
        QAccessible::State changed;
        // In this event the set bits name the states that changed, not their new values.
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace zel
