/*
 * Puts a translated label and a copy chip for one identifier in a row. The chip's callback does
 * the copying: it writes m_id to the clipboard and then shows the toast.
 */
#include "kit_actor_id_chip.h"

#include "app_localizations.h"
#include "kit_copy_chip.h"
#include "kit_toast_presenter.h"
#include "zel_localization_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace zel {

KitActorIdChip::KitActorIdChip(QString actorId, QWidget *parent)
    : ZelWidget(parent)
    , m_id(std::move(actorId))
    , m_label(zelMakeLabel(QString()))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_label);
    // The callback is stored in the chip, so it checks a QPointer instead of relying on a raw
    // this.
    QPointer<KitActorIdChip> self(this);
    m_chip = new KitCopyChip(
        m_id,
        [self] {
            if (!self)
                return;
            QGuiApplication::clipboard()->setText(self->m_id);
            KitToastPresenter::show(self, ZelL10nContext::l10n(self).eventCopied());
        },
        ZelL10nContext::l10n(this).eventActorIdCopy(m_id));
    // The stretch of 1 gives the chip the width the label leaves over.
    row->addWidget(m_chip, 1);
    retranslate();
}

void KitActorIdChip::retranslate()
{
    m_label->setText(ZelL10nContext::l10n(this).eventActorIdLabel());
}

void KitActorIdChip::applyTheme()
{
    zelStyleLabel(m_label, zelText().bodyMedium, zel().textSecondary);
}

} // namespace zel
