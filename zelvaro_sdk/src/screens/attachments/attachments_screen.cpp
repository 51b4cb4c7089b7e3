/*
 * Wraps the attachment list in a ZelPage that supplies the localized title and the width limit,
 * and stretches that page over the whole route; loading and file actions stay in the inner widget,
 * which receives the actor.
 */
#include "screens/attachments/attachments_screen.h"

#include "app_localizations.h"
#include "screens/attachments/attachments_widget.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QVBoxLayout>

namespace zel {

AttachmentsScreen::AttachmentsScreen(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("AttachmentsScreen"));
    m_body = new AttachmentsWidget(std::move(actor));
    ZelPage::Options options;
    options.title = ZelL10nContext::l10n(parent).attachmentsTitle();
    options.maxWidth = 760;
    auto *page = new ZelPage(m_body, std::move(options), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

} // namespace zel
