/*
 * Lays out an actor's facts as rows of label and value in a scroll area, with the id as a chip
 * that copies itself when tapped. The values are read from the actor once, while the constructor
 * builds the rows.
 */
#include "screens/info/widgets/actor_info.h"
#include "zel_bidi.h"

#include "app_localizations.h"
#include "kit_capped_label.h"
#include "kit_copy_chip.h"
#include "kit_label_value.h"
#include "screens/info/widgets/info.h"
#include "utils/app_toast.h"
#include "utils/zel_date_formats.h"
#include "zel_avatar.h"
#include "zel_localization_scope.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

ActorInfo::ActorInfo(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
{
    setObjectName(QStringLiteral("ActorInfo"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const ZelActor empty;
    // A missing actor is read as an empty one, so the rows are built either way. The empty one
    // ends with the constructor, so the chip's callback captures its own copy of the id, not this
    // reference.
    const ZelActor &a = m_actor ? *m_actor : empty;
    const QString id = a.id;
    QPointer<ActorInfo> self(this);
    // The whole id: its part before a "-" is often the workspace's name and
    // would read as that, not as the actor's id.
    m_idChip = new KitCopyChip(id, [self, id] {
        // Copying does not need the widget, but the toast does, so only the toast depends on the
        // guarded pointer.
        QApplication::clipboard()->setText(id);
        if (self)
            AppToast::toast(self, ZelL10nContext::l10n(self).infoCopied());
    });
    m_idChip->setObjectName(QStringLiteral("actorIdChip"));
    const ZelDateFormat &format = ZelDateFormats::of(QString::fromLatin1(kDatePattern));
    auto *owner = new QWidget;
    auto *ownerRow = new QHBoxLayout(owner);
    ownerRow->setContentsMargins(0, 0, 0, 0);
    ownerRow->setSpacing(8);
    ownerRow->addWidget(new ZelAvatar(a.user.saId, 24));
    // One line cut with an ellipsis, in the same style as the other values.
    auto *ownerNick = new KitCappedLabel(a.user.nick, 1);
    ownerNick->setObjectName(QStringLiteral("actorOwner"));
    ownerNick->setProperty("zelValueText", true);
    QSizePolicy nickPolicy = ownerNick->sizePolicy();
    // With the Ignored policy the nick's own width no longer counts: a long one is cut to the
    // space beside the avatar instead of widening the row.
    nickPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    ownerNick->setSizePolicy(nickPolicy);
    ownerRow->addWidget(ownerNick, 1);
    zelFollowText(ownerNick);
    QLabel *title = KitLabelValue::valueText(a.title());
    // A title is free text; without this, one that looks like markup could be rendered.
    title->setTextFormat(Qt::PlainText);
    m_box = new InfoBox({
        new InfoRow(t.infoActorId(), m_idChip),
        new InfoRow(t.infoTitle(), title),
        new InfoRow(t.infoCreated(), KitLabelValue::valueText(format.format(a.created()))),
        new InfoRow(t.infoModified(), KitLabelValue::valueText(format.format(a.updated()))),
        new InfoRow(t.infoOwner(), owner),
    });
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_box);
    column->addStretch();
    scroll->setWidget(body);
    // QScrollArea::setWidget turns the widget's background filling on, so switching it off before
    // that call would have no effect.
    body->setAutoFillBackground(false); // the page shows through
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace zel
