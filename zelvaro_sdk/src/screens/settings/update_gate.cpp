#include "screens/settings/update_gate.h"

#include "screens/settings/update_gate_controller.h"
#include "utils/detached.h"

#include <QVBoxLayout>

namespace zel {

UpdateGate::UpdateGate(QWidget *page, QWidget *parent)
    : UpdateGate(appUpdateGate(), page, parent)
{}

UpdateGate::UpdateGate(UpdateGateController &controller, QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("UpdateGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    setFocusProxy(page);
    connect(&controller, &UpdateGateController::changed, this, &UpdateGate::sync);
    // Only the first gate starts the controller; later ones find it started.
    if (!controller.isStarted())
        detached(controller.start(), QStringLiteral("update_gate_start"));
}

void UpdateGate::sync()
{
    // Mode none: the page alone, visible and focusable as it was; nothing to
    // put in front of it.
    update();
}

} // namespace zel
