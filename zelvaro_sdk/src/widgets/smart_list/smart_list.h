#pragma once

#include "smart_list_layout.h"
#include "zel_widget.h"

#include <QHash>
#include <QMargins>
#include <QPointer>

#include <utility>

class QScrollBar;

namespace zel {

class Clock;
class LazyLoadScrollView;
class PinnedDate;
class SmartListControllerBase;
class SmartListElement;
class SmartListErrorFooter;
class SmartListSpinner;

// The paged, lazily loaded list view over a SmartListController: items in day
// groups under sticky day labels, the next page asked for near the far end,
// and placeholders for loading, empty and failed lists.
//
// Built for long lists: a row's view exists only while it is within the cache
// extent of the viewport (views further away are destroyed, with their
// images), each row's height is measured once per width, and a change relays
// out only from the first changed item on.
class SmartList : public ZelWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QMargins padding;
        bool chat = false;      // newest at the bottom, chat skeleton and error text
        bool dayHeaders = true; // a day label above each day group
        QWidget *emptyView = nullptr;
        QWidget *header = nullptr; // shown above the list
        double cacheExtent = 600;  // built beyond the viewport, in px
        Clock *clock = nullptr;
    };

    SmartList(SmartListControllerBase *controller, Options options, QWidget *parent = nullptr);
    ~SmartList() override;

    SmartListControllerBase *controller() const { return m_controller; }
    QWidget *viewport() const { return m_viewport; }
    const SmartListLayout &listLayout() const { return m_layout; }
    LazyLoadScrollView *lazyLoad() const { return m_lazy; }

    // What is on screen (for tests and benchmarks).
    int liveRowCount() const { return int(m_live.size()); }
    SmartListElement *rowFor(const QString &itemId) const;
    QList<PinnedDate *> liveHeaders() const;
    QWidget *placeholder() const { return m_placeholder; }
    SmartListErrorFooter *errorFooter() const { return m_errorFooter; }
    SmartListSpinner *spinner() const { return m_spinner; }
    bool errorReported() const { return m_errorReported; }
    double headerExtent() const;

    // Moves the list's ends (a header or a composer over it changed height).
    void setPadding(const QMargins &padding);
    const QMargins &padding() const { return m_options.padding; }

    // Retries a failed load (the footer and the error placeholders do this).
    void retry();
    // Lays out and places the rows for the current offset at once.
    void relayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    void applyLayoutPadding();

    struct LiveRow
    {
        SmartListElement *element = nullptr;
        int index = 0;
        // The neighbours its view was built with (empty at a group's end).
        QString newer;
        QString older;
    };

    // A row in view and its offset from the scroll position along the axis.
    struct Anchor
    {
        int index = -1;
        QString id;
        double offset = 0;
    };

    void onControllerChanged();
    Anchor anchorInView(double pixels, double extent) const;
    // Scrolls so that the anchor's row is where it was.
    void holdAnchor(const Anchor &anchor);
    void remeasureLiveRows(int width, const Anchor &anchor);
    // Whether a row lies within a screen of the view, where built rows are
    // measured at the current width.
    bool nearView(int index) const;
    void onScrollChanged();
    void onHighlight(const QString &itemId);
    void trackErrorState();
    void chooseBody();
    void rebuildErrorPlaceholder();
    void updateFooter();
    void resizeBody();
    void placeRows();
    void placeHeaders();
    void dropRow(const QString &id);
    // Measures a shown row again after its view changed its size.
    void remeasure(const QString &id);
    // The ids of an item's neighbours inside its day group.
    std::pair<QString, QString> neighboursOf(int index) const;
    // Where an item that moved by a few places now is; -1 when not near.
    int movedIndex(const QString &id, int oldIndex) const;
    void disposeRow(QWidget *row);
    // A row that left the cache extent goes in the pass after the frame when it
    // stands out of view; at once otherwise.
    void retireRow(QWidget *row);
    // Runs the work that waits for the frame: far rows built, retired rows deleted.
    void scheduleAfterFrame();
    void scrollBy(double delta);
    double screenY(double axisTop, double extent) const;
    QWidget *makeErrorPlaceholder();
    QWidget *makeLoadingPlaceholder();
    QString surface() const;

    QPointer<SmartListControllerBase> m_controller;
    Options m_options;
    QWidget *m_body;
    QWidget *m_viewport;
    QScrollBar *m_scrollBar;
    LazyLoadScrollView *m_lazy;
    SmartListLayout m_layout;
    QHash<QString, LiveRow> m_live;
    // By day, and which group of that day in the list (one, when sorted by date):
    // a label stays when its group gains a first item.
    QHash<std::pair<qint64, int>, PinnedDate *> m_headers;
    QWidget *m_placeholder = nullptr;
    SmartListErrorFooter *m_errorFooter = nullptr;
    SmartListSpinner *m_spinner = nullptr;
    QString m_pendingFlash;
    bool m_errorReported = false;
    bool m_inLayout = false;
    // Rows of the cache extent away from the view wait for a pass of their own.
    bool m_afterFrameScheduled = false;
    bool m_farPending = false;
    bool m_buildingFar = false;
    QList<QPointer<QWidget>> m_retired;
    bool m_syncingBar = false;
};

} // namespace zel
