/*
 * Builds the widgets of two components: a push button that submits its id when pressed, and a
 * horizontal line. For each, props() reads the JSON into a props object and build() makes the
 * widget from it. The button's build() casts the props without a check, so they must come from the
 * same builder. The widgets are created without a parent, so the caller has to place them in one
 * or delete them.
 */
#include "components/pxu_components.h"
#include "core/pxu_props.h"
#include "widgets/pxu_actions.h"
#include "widgets/zel_pxu_icon.h"

#include <QFrame>
#include <QPushButton>

namespace pxu {

namespace {
class ButtonBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override
    {
        return readButtonProps(map);
    }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        auto p = std::static_pointer_cast<ButtonProps>(base);
        auto *button = new QPushButton(buttonText(p->title));
        button->setObjectName(QStringLiteral("pxu_button"));
        button->setProperty("pxuType", p->type);
        const QColor text = button->palette().color(QPalette::ButtonText);
        if (!p->icon.isEmpty())
            button->setIcon(ZelPxuIcon::icon(p->icon, text));
        const QString &type = p->type;
        const bool tonal = type == QLatin1String("quaternary") || type == QLatin1String("tertiary");
        // A type that is in neither group, an empty or unknown one included, gets the full-width
        // button in the highlight colour.
        const bool natural = type == QLatin1String("secondary") || type == QLatin1String("text");
        if (natural) {
            // Maximum keeps the button from growing beyond its size hint, while the other types
            // stretch across the row.
            button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            button->setFlat(type == QLatin1String("text"));
        } else {
            button->setFixedHeight(52);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            const QPalette pal = button->palette();
            const QColor bg =
                tonal ? pal.color(QPalette::Midlight) : pal.color(QPalette::Highlight);
            const QColor fg =
                tonal ? pal.color(QPalette::ButtonText) : pal.color(QPalette::HighlightedText);
            // The palette's colours are written into the sheet as fixed values when the button is
            // built. The three texts go through one arg() call, which fills %1 to %3 together.
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                                 "border: none; border-radius: 12px; "
                                                 "padding: 0 16px; } "
                                                 "QPushButton:disabled { background: %3; }")
                                      .arg(bg.name(), fg.name(),
                                           pal.color(QPalette::Disabled, QPalette::Button).name()));
        }
        // Returns before the click is connected, so enabling this button later would not make it
        // submit anything.
        if (p->disabled) {
            button->setEnabled(false);
            return button;
        }
        // The shared pointer keeps the props alive as long as the connection. The state is held by
        // plain pointer and must outlive the button. With the button as context, the connection
        // ends when it is destroyed.
        QObject::connect(button, &QPushButton::clicked, button, [p, parent, statePtr = &state] {
            pxuLog(QStringLiteral("[PXU][button] pressed id=") + p->id + QStringLiteral(" title=") +
                   p->title + QStringLiteral(" type=") + p->type);
            runActionSubmit(parent, *statePtr, p->id);
        });
        return button;
    }
};

class DividerBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override
    {
        return readDividerProps(map);
    }
    // The line looks the same for all props, so they are ignored.
    QWidget *build(ZelPxuState &, const ZelPxuParent &,
                   const std::shared_ptr<PropsBase> &) const override
    {
        auto *line = new QFrame;
        line->setObjectName(QStringLiteral("pxu_divider"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        return line;
    }
};

} // namespace

std::unique_ptr<PxuWidgetBuilder> makeButtonBuilder()
{
    return std::make_unique<ButtonBuilder>();
}
std::unique_ptr<PxuWidgetBuilder> makeDividerBuilder()
{
    return std::make_unique<DividerBuilder>();
}

} // namespace pxu
