#pragma once

#include "desktop_capturer.h"
#include "utils/clock.h"

#include <QAbstractButton>
#include <QHash>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace zel {

// One capture source: its thumbnail (empty area without one) and its name; a
// tap selects it.
class ScreenShareTile : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kPictureHeight = 96;

    ScreenShareTile(DesktopCapturerSource source, bool selected, QWidget *parent = nullptr);
    const DesktopCapturerSource &source() const { return m_source; }
    bool isSelectedSource() const { return m_selected; }
    bool hasPicture() const { return !m_picture.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    DesktopCapturerSource m_source;
    bool m_selected;
    QImage m_picture;
};

// The sources of one kind in three columns, in a rounded box.
class ScreenShareGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenShareGrid(QWidget *parent = nullptr);
    void setSources(const QList<DesktopCapturerSource> &sources,
                    const std::optional<DesktopCapturerSource> &selected);
    QList<ScreenShareTile *> tiles() const { return m_tiles; }

Q_SIGNALS:
    void sourceTapped(const zel::DesktopCapturerSource &source);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QGridLayout *m_grid;
    QList<ScreenShareTile *> m_tiles;
};

// Asks which screen or window to share: windows and screens on two tabs, kept
// current from the capture facility (first fetch after 100 ms, a rescan every
// 3 s, and its added, removed and thumbnail events), one selection for both.
class DesktopScreenShareDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kFirstFetchMs = 100;
    static constexpr qint64 kRescanMs = 3000;
    static constexpr QSize kSize = QSize(640, 560);

    explicit DesktopScreenShareDialog(QWidget *parent = nullptr);
    ~DesktopScreenShareDialog() override;

    // The clock of the fetch and rescan timers; none restores the system clock.
    static void setClock(Clock *clock);

    QList<DesktopCapturerSource> sources() const;
    std::optional<DesktopCapturerSource> selected() const { return m_selected; }
    ScreenShareGrid *windowGrid() const { return m_windows; }
    ScreenShareGrid *screenGrid() const { return m_screens; }
    QTabBar *tabBar() const { return m_tabs; }
    QPushButton *shareButton() const { return m_share; }
    QPushButton *cancelButton() const { return m_cancel; }
    QAbstractButton *closeButton() const { return m_close; }
    bool isEnded() const { return m_ended; }

    void select(const DesktopCapturerSource &source);
    void confirm();
    void cancel();
    // Stops the timers and the event subscriptions; events after it are ignored.
    void end();

Q_SIGNALS:
    void finished(std::optional<zel::DesktopCapturerSource> source);

private:
    void fetch();
    static QCoro::Task<> fetchInto(QPointer<DesktopScreenShareDialog> self);
    void scheduleRescan();
    void rebuild();
    void put(const DesktopCapturerSource &source);

    QList<QString> m_order;
    QHash<QString, DesktopCapturerSource> m_sources;
    std::optional<DesktopCapturerSource> m_selected;
    QList<QMetaObject::Connection> m_subscriptions;
    Clock &m_clock;
    Clock::TimerId m_fetchTimer = 0;
    Clock::TimerId m_rescanTimer = 0;
    bool m_ended = false;

    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    ScreenShareGrid *m_windows;
    ScreenShareGrid *m_screens;
    QPushButton *m_share;
    QPushButton *m_cancel;
    QAbstractButton *m_close;
};

// Shows the dialog over the context's window and hands the chosen source to
// the publisher (by default the call engine's setScreenShareSource). Nothing
// chosen logs "cancelled screenshare"; a failure logs "could not publish
// screen sharing: " and the error; neither is shown to the user.
QCoro::Task<> showDesktopScreenShare(QWidget *context,
                                     std::function<QCoro::Task<>(QString)> publish = {});

} // namespace zel
