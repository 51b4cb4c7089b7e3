/*
 * Builds a page whose scrolling body holds one smart-form panel for a script. Everything is set up
 * in the constructor, and the accessors hand out the panel and page made there.
 */
#include "screens/pages/pages_screen.h"

#include "widgets/smart_form/smart_form_panel.h"
#include "widgets/zel_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

PagesScreen::PagesScreen(QString scriptActorId, QString accId, QString actorId, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PagesScreen"));
    SmartFormContext context;
    context.appId = scriptActorId;
    // The root actor and the current actor start as the same one.
    context.rootActorId = actorId;
    context.actorId = actorId;
    m_panel = new SmartFormPanel(accId, scriptActorId, ZelAppSettings{}, context, std::nullopt);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(m_panel);
    // Takes up the spare height, so a short form stays at the top.
    column->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pages_scroll"));
    // Lets the body follow the viewport's width instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    ZelPage::Options options;
    m_page = new ZelPage(scroll, options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

} // namespace zel
