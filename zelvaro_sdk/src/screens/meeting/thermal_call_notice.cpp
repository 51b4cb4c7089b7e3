/*
 * Shows or hides a glass box with a heat warning, following the level in a ThermalLevelHolder. The
 * holder's changed signal runs follow(), which shows the notice and sends an accessibility alert
 * at the minimal level and hides it at any other. The text comes from retranslate() and its style
 * from applyTheme(). The holder is kept by reference and not owned.
 */
#include "screens/meeting/thermal_call_notice.h"

#include "app_localizations.h"
#include "core/analytics/call/thermal_call_policy.h"
#include "screens/meeting/stage/call_stage.h"
#include "widgets/zel_glass.h"
#include "widgets/zel_icon.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>

namespace zel {

ThermalCallNotice::ThermalCallNotice(QWidget *parent)
    : ThermalCallNotice(ThermalCallPolicy::level(), parent)
{}

ThermalCallNotice::ThermalCallNotice(ThermalLevelHolder &level, QWidget *parent)
    : ZelWidget(parent)
    , m_level(level)
    , m_text(zelMakeLabel(QString()))
{
    setObjectName(QStringLiteral("ThermalCallNotice"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ZelIcon(zelIconPath("material__thermostat.svg"), 18, CallStage::white()), 0,
                   Qt::AlignTop);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    auto *glass = new ZelGlass(content, 14, QMargins(12, 10, 12, 10), true, false);
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(glass);
    // A live region: a reader announces the notice when it appears.
    setAccessibleDescription(QStringLiteral("live"));
    connect(&m_level, &ThermalLevelHolder::changed, this, &ThermalCallNotice::follow);
    // The text comes first: follow() may send its alert right away, and a reader needs the
    // accessible name that retranslate() sets.
    retranslate();
    follow();
}

void ThermalCallNotice::follow()
{
    const bool hot = m_level.value() == ThermalCallLevel::minimal;
    if (!hot) {
        hide();
        return;
    }
    // Without a parent yet, the layout that takes the notice shows it.
    if (parentWidget())
        show();
    {
        // Hiding returned above, so the alert goes out for a hot level and not when the device has
        // cooled down.
        QAccessibleEvent shown(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    }
}

void ThermalCallNotice::applyTheme()
{
    zelStyleLabel(m_text, zelText().bodyMedium, CallStage::white());
}

void ThermalCallNotice::retranslate()
{
    const QString text = ZelL10nContext::l10n(this).callDeviceHot();
    m_text->setText(text);
    setAccessibleName(text);
}

} // namespace zel
