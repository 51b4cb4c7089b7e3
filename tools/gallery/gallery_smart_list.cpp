/*
 * Builds a list page of 300 made-up records that are the same on every run. The records are
 * computed from a fixed clock, handed out in slices by a coroutine, and loaded completely in the
 * constructor before the list view is created. The controller, the list and the scroll-back button
 * all use the page's clock, so it must outlive the views.
 */
#include "gallery_smart_list.h"

#include "kit_list_row.h"
#include "scroll_back_button.h"
#include "smart_list.h"
#include "smart_list_controller.h"
#include "utils/clock.h"
#include "zel_avatar_text.h"

#include <QTimer>

namespace zel::gallery {

// A record of the gallery's list (outside the anonymous namespace: the list's
// coroutines are instantiated with it).
struct GalleryItem : SmartListItem
{
    GalleryItem(QString id, QDateTime at, QString title, QString preview)
        : id(std::move(id))
        , at(std::move(at))
        , title(std::move(title))
        , preview(std::move(preview))
    {}
    QString getID() const override { return id; }

    QString id;
    QDateTime at;
    QString title;
    QString preview;
};

namespace {
constexpr int kItems = 300;
constexpr int kDays = 10;
const QStringList kNames = {"Ada Lovelace",    "Grace Hopper",   "Alan Turing",
                            "Edsger Dijkstra", "Barbara Liskov", "Donald Knuth"};

QList<GalleryItem> galleryItems(const QDateTime &now)
{
    QList<GalleryItem> out;
    const int perDay = kItems / kDays;
    for (int i = 0; i < kItems; ++i) {
        // Newest first, 30 records a day and 25 minutes apart. With now at 18:00, record 0 is at
        // 18:00, record 29 is 725 minutes earlier at 05:55 on the same day, and record 30 starts
        // the day before at 18:00, so no day's records run past midnight.
        const QDateTime at = now.addDays(-(i / perDay)).addSecs(-25 * 60 * (i % perDay));
        out.append(
            GalleryItem{QStringLiteral("g%1").arg(i), at, kNames.at(i % kNames.size()),
                        QStringLiteral("Item %1 at %2").arg(i + 1).arg(at.toString("HH:mm"))});
    }
    return out;
}

// The list is taken by value so that the coroutine owns its copy. An offset at or past the end
// gives an empty list.
QCoro::Task<QList<GalleryItem>> page(QList<GalleryItem> all, int offset, int limit)
{
    co_return all.mid(offset, limit);
}

// Holds the clock that fixes "today", so the pictures are the same on every run.
class SmartListPage : public QWidget
{
public:
    SmartListPage()
    {
        setFixedHeight(760);
        m_clock.setWallTime(QDateTime(QDate(2026, 1, 10), QTime(18, 0)));
        const QList<GalleryItem> all = galleryItems(m_clock.now());
        auto *controller = new SmartListController<GalleryItem>(
            [](const GalleryItem &item, const GalleryItem *, const GalleryItem *) -> QWidget * {
                KitListRow::Options o;
                o.leading = new ZelAvatarText(item.title, 40);
                o.title = item.title;
                o.subtitle = item.preview;
                o.value = item.at.toString("HH:mm");
                return new KitListRow(o);
            },
            [all](int offset, int limit) { return page(all, offset, limit); },
            [](const GalleryItem &item) { return item.at; }, SmartListType::events, {}, this);
        controller->setClock(&m_clock);
        // Waits for each load in turn until the controller reports the end, so the later jump
        // finds every record loaded.
        while (controller->state() != SmartListState::finish)
            QCoro::waitFor(controller->loadMore());
        SmartList::Options options;
        options.padding = QMargins(8, 0, 8, 0);
        options.clock = &m_clock;
        m_list = new SmartList(controller, options, this);
        m_scroll = controller->scrollController();
        new ScrollBackButton(3, m_scroll, this, &m_clock);
    }

    // The views use the clock until they go: they go first.
    ~SmartListPage() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

protected:
    // No layout manages the list, so it is fitted to the page here.
    void resizeEvent(QResizeEvent *) override { m_list->setGeometry(rect()); }
    void showEvent(QShowEvent *) override
    {
        // Into the second day, so its label is pinned over its rows.
        QTimer::singleShot(0, m_list, [this] { m_scroll->jumpTo(1900); });
    }

private:
    // Members are destroyed before QWidget deletes its children, which is why the destructor
    // deletes the views itself.
    ManualClock m_clock;
    SmartList *m_list;
    SmartScrollController *m_scroll;
};
} // namespace

QWidget *smartListPage()
{
    return new SmartListPage;
}

} // namespace zel::gallery
