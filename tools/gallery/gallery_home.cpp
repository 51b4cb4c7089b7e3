/*
 * Runs the real events list over an in-memory source. HomePage installs GallerySource in the
 * shared ActorsService and then creates the list for a workspace called "gallery", the id the
 * generated events carry too. The source answers page requests, returns null for single look-ups
 * and refuses writes.
 */
#include "gallery_home.h"

#include "core/services/actors_service.h"
#include "screens/home/events_list.h"
#include "screens/home/home_nav_bar.h"

#include <QResizeEvent>
#include <stdexcept>

namespace zel::gallery {

namespace {
// Demo events of one workspace, newest first, served at once.
class GallerySource : public ActorSource
{
public:
    QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString, QString) override { co_return {}; }
    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString, qint64, QString) override
    {
        co_return {};
    }
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> actorsFiltersGet(ActorFilter filter) override
    {
        static const char *const titles[] = {
            "Quarterly planning", "Design review",   "Customer onboarding", "Release 4.2 go/no-go",
            "Hiring sync",        "Budget sign-off", "Offsite logistics",   "Security audit"};
        static const char *const lines[] = {
            "Agenda: goals, risks, next steps.", "Please sign the updated contract by Friday.",
            "Notes from the call are attached.", "Moved to Thursday 10:00."};
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QList<std::shared_ptr<ZelActor>> page;
        // Serves the part of 24 events that the filter asks for: offset 20 with limit 10 gives
        // events 20 to 23, and offset 24 gives an empty page. Titles repeat every eight events and
        // descriptions every four. Each event is four hours older than the one before, so event 6
        // is a day old.
        for (qint64 i = filter.offset; i < std::min<qint64>(24, filter.offset + filter.limit); ++i)
            page.append(ZelActor::fromJson(Json{{"id", "gallery-event-" + std::to_string(i)},
                                                {"title", titles[i % 8]},
                                                {"description", lines[i % 4]},
                                                {"updatedAt", now - i * 4 * 3600}},
                                           Json("gallery")));
        // Hands on what the service returns for these actors, not the fresh objects themselves.
        co_return ActorsService::instance().actors(page);
    }
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate) override
    {
        throw std::logic_error("the gallery does not write actors");
        // Not reached, but it makes the function a coroutine. The exception is therefore kept in
        // the task and surfaces when that is awaited, not at the call.
        co_return std::shared_ptr<ZelActor>();
    }
    QCoro::Task<std::shared_ptr<ZelActor>> updateActor(ActorUpdate) override
    {
        throw std::logic_error("the gallery does not write actors");
        co_return std::shared_ptr<ZelActor>();
    }
};

class HomePage : public QWidget
{
public:
    HomePage()
    {
        setFixedHeight(760);
        // Comes before the list is created, so that its first request already finds this source.
        ActorsService::instance().setSource(std::make_shared<GallerySource>());
        ZelSelectedWorkspace workspace;
        workspace.id = QStringLiteral("gallery");
        workspace.name = QStringLiteral("Acme Studio");
        SystemForm events;
        events.id = 1;
        events.title = QStringLiteral("Events");
        workspace.systemForms = {events};
        m_list =
            new EventsList(workspace, new HomeNavBar(0, [](int) {}), SmartListType::events, this);
    }

protected:
    // There is no layout, so the list is fitted to the page by hand. Qt holds back the resize of a
    // hidden widget until it is shown, by which time the constructor has set m_list.
    void resizeEvent(QResizeEvent *) override { m_list->setGeometry(rect()); }

private:
    EventsList *m_list;
};
} // namespace

QWidget *homePage()
{
    return new HomePage;
}

} // namespace zel::gallery
