/*
 * Builds the "/event" route's page and, when the actor has a description, adds the rendered text
 * to the page's layout.
 */
#include "widgets/rich_text/event_description_page.h"

#include "core/routing/placeholder_page.h"
#include "widgets/rich_text/details_content.h"

#include <QVBoxLayout>

namespace zel {

QWidget *buildEventDescriptionPage(const QString &detail, std::shared_ptr<ZelActor> actor)
{
    auto *page = new PlaceholderPage(QStringLiteral("EventScreen"), detail);
    if (!actor || actor->description.isEmpty())
        return page;
    auto *details = new DetailsContent(actor->description, false, page);
    details->setObjectName(QStringLiteral("EventDescription"));
    details->setMaximumWidth(720);
    // Index count() - 1 puts the text before the layout's last item; an empty layout gives -1,
    // which Qt appends.
    if (auto *layout = qobject_cast<QVBoxLayout *>(page->layout()))
        layout->insertWidget(layout->count() - 1, details, 1);
    return page;
}

} // namespace zel
