/*
 * Puts one built component into a wrapper whose layout makes it a child widget, so Qt deletes both
 * together.
 */
#include "widgets/base_component.h"

#include <QVBoxLayout>

namespace pxu {

BaseComponent::BaseComponent(const ZelPxuState &state, std::shared_ptr<PropsBase> props,
                             QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_props(std::move(props))
    , m_child(child)
{
    setObjectName(state.uniqueKey + QLatin1Char('-') + m_props->id);
    setProperty("pxuKind", m_props->kind);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kBottomMargin);
    layout->setSpacing(0);
    layout->addWidget(child);
    // An explicit hide lasts: showing the parent later does not bring the wrapper back.
    if (state.css.isHidden(m_props->styleClass)) {
        m_hiddenByStyle = true;
        setVisible(false);
    }
}

} // namespace pxu
