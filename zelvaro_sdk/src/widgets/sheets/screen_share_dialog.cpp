/*
 * Lets the user pick a window or screen and hands the id of the pick to a publisher. The dialog
 * subscribes to the capturer's signals, lists the sources after a short delay and then keeps
 * asking for rescans. Additions, removals and new thumbnails are stored in m_order and m_sources
 * and end in rebuild, which creates fresh tiles for both grids. A tap travels from tile to grid to
 * select. Confirm and cancel call end before they emit finished, and showDesktopScreenShare waits
 * for that signal inside a modal sheet before it publishes.
 */
#include "screen_share_dialog.h"

#include "core/callkit/engine/call_kit.h"
#include "core/ui/one_shot.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"
#include "zel_paint.h"
#include "zel_theme_context.h"

#include "app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {
Clock *g_clock = nullptr;
// The clock set through setClock wins; without one the system clock is used.
Clock &clock()
{
    return g_clock ? *g_clock : Clock::system();
}

const QList<DesktopSourceType> kBothKinds = {DesktopSourceType::window, DesktopSourceType::screen};

// Returns nothing to the dialog, which learns of changes through the capturer's signals. A failure
// is logged and swallowed, so the next rescan still takes place.
QCoro::Task<> rescanSources()
{
    try {
        co_await DesktopCapturer::instance().updateSources(kBothKinds);
    } catch (const std::exception &e) {
        slog().warning(QStringLiteral("could not rescan capture sources"),
                       QString::fromUtf8(e.what()));
    }
}

QIcon svgIcon(const char *name, int size, const QColor &color)
{
    // The pixel ratio is fixed at 2 because there is no widget here to ask for its own.
    return QIcon(QPixmap::fromImage(ZelIconAssets::render(zelIconPath(name), size, color, 2.0)));
}
} // namespace

// Tile ---------------------------------------------------------------------------------------

ScreenShareTile::ScreenShareTile(DesktopCapturerSource source, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_source(std::move(source))
    , m_selected(selected)
{
    setObjectName(QStringLiteral("ScreenShareTile"));
    setText(m_source.name);
    setAccessibleName(m_source.name);
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // With no thumbnail, or data that cannot be decoded, m_picture stays null and paintEvent
    // leaves the muted box empty.
    if (!m_source.thumbnail.isEmpty())
        m_picture = QImage::fromData(m_source.thumbnail);
}

QSize ScreenShareTile::sizeHint() const
{
    const QFontMetrics fm(ZelThemeContext::zelText(this).labelMedium.font());
    // The 4 px between picture and name are repeated in paintEvent's nameBox; change both
    // together.
    return QSize(160, kPictureHeight + 4 + fm.height());
}

void ScreenShareTile::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Inset by 1 px on each side so that the border drawn around it is not cut off at the widget's
    // edge.
    const QRectF picture(1, 1, width() - 2, kPictureHeight - 2);
    zelPaintBox(p, picture, 12, c.surfaceMuted);
    if (!m_picture.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(picture, 12, 12);
        p.save();
        p.setClipPath(clip);
        // Fits the whole picture in without distortion and centres it. In a 160 px wide tile the
        // area is 158 x 94, so a 1920 x 1080 thumbnail becomes about 158 x 89 with some 2.5 px of
        // muted box above and below.
        const QSizeF fit = QSizeF(m_picture.size()).scaled(picture.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(picture.center().x() - fit.width() / 2,
                           picture.center().y() - fit.height() / 2, fit.width(), fit.height()),
                    m_picture);
        p.restore();
    }
    const double border = m_selected ? 2 : 1;
    p.setPen(QPen(m_selected ? c.primary.accent.q() : c.divider.q(), border));
    p.setBrush(Qt::NoBrush);
    // Keeps the outer edge of the stroke in place for both widths. A 1 px pen runs along the box
    // at x 1 and covers 0.5 to 1.5; a 2 px pen is moved in by 0.5 and covers 0.5 to 2.5, so
    // selecting a tile thickens its border inwards.
    p.drawRoundedRect(
        picture.adjusted(border / 2 - 0.5, border / 2 - 0.5, 0.5 - border / 2, 0.5 - border / 2),
        12, 12);
    // Separate from the selection border, because a tile can have the focus without being the
    // selected source.
    if (hasFocus()) {
        p.setPen(QPen(c.primary.accent.q(), 1, Qt::DotLine));
        p.drawRoundedRect(picture.adjusted(4, 4, -4, -4), 9, 9);
    }
    const ZelTextStyle style =
        ZelThemeContext::zelText(this).labelMedium.withWeight(m_selected ? 600 : 500);
    p.setFont(style.font());
    p.setPen(m_selected ? c.primary.text.q() : c.textSecondary.q());
    const QRect nameBox(0, kPictureHeight + 4, width(), height() - kPictureHeight - 4);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignTop,
               QFontMetrics(style.font()).elidedText(m_source.name, Qt::ElideRight, width()));
}

void ScreenShareTile::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter act as a tap here; the other keys, Space among them, are left to the base
    // class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Grid ---------------------------------------------------------------------------------------

ScreenShareGrid::ScreenShareGrid(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout)
{
    setObjectName(QStringLiteral("ScreenShareGrid"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    // The tiles live in this inner grid; the stretch added below it keeps a few rows at the top
    // instead of spreading them over the height.
    m_grid->setSpacing(12);
    for (int col = 0; col < 3; ++col)
        m_grid->setColumnStretch(col, 1);
    outer->addLayout(m_grid);
    outer->addStretch();
}

// Replaces all tiles, so tile pointers taken from tiles() are invalid after the next call. The
// selected tile is found by id, not by comparing names or thumbnails.
void ScreenShareGrid::setSources(const QList<DesktopCapturerSource> &sources,
                                 const std::optional<DesktopCapturerSource> &selected)
{
    // Deleting a widget also takes it out of its layout, so only the list needs clearing.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    int i = 0;
    for (const DesktopCapturerSource &source : sources) {
        auto *tile = new ScreenShareTile(source, selected && selected->id == source.id);
        // The lambda holds its own copy of the source, since the loop's reference ends with this
        // call.
        connect(tile, &QAbstractButton::clicked, this,
                [this, source] { Q_EMIT sourceTapped(source); });
        // Fills row by row: the fifth tile, i = 4, goes to row 1, column 1.
        m_grid->addWidget(tile, i / 3, i % 3);
        m_tiles << tile;
        ++i;
    }
}

void ScreenShareGrid::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    zelPaintBox(p, QRectF(rect()), 16, c.surfaceSubtle, c.divider);
}

// Dialog -------------------------------------------------------------------------------------

void DesktopScreenShareDialog::setClock(Clock *c)
{
    // Affects dialogs created afterwards; an existing one keeps the clock it was built with, which
    // also issued its timer ids.
    g_clock = c;
}

// Builds the widgets, subscribes to the capturer and arms the first fetch. The lists stay empty
// until that fetch returns or a sourceAdded signal arrives.
DesktopScreenShareDialog::DesktopScreenShareDialog(QWidget *parent)
    : QWidget(parent)
    , m_clock(clock())
{
    setObjectName(QStringLiteral("DesktopScreenShareDialog"));
    const AppLocalizations &t = ZelL10nContext::l10n(parent);
    const ZelColors &c = ZelThemeContext::zel(parent);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(t.callShareChoose());
    title->setObjectName(QStringLiteral("screenShareTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(ZelThemeContext::zelText(parent).titleMedium.font());
    title->setAccessibleDescription(QStringLiteral("heading"));
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("screenShareClose"));
    close->setAutoRaise(true);
    close->setIcon(svgIcon("interface__close.svg", 20, c.textStrong.q()));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    m_close = close;
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("screenShareTabs"));
    m_tabs->addTab(t.callShareWindow());
    m_tabs->addTab(t.callShareEntireScreen());
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    column->addWidget(m_tabs);

    m_pages = new QStackedWidget;
    m_windows = new ScreenShareGrid;
    m_screens = new ScreenShareGrid;
    m_pages->addWidget(m_windows);
    m_pages->addWidget(m_screens);
    column->addWidget(m_pages, 1);
    // Tab and page indexes must match: windows were added first to both, screens second.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    for (ScreenShareGrid *grid : {m_windows, m_screens})
        connect(grid, &ScreenShareGrid::sourceTapped, this, &DesktopScreenShareDialog::select);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    m_cancel = new QPushButton(t.commonCancel());
    m_cancel->setObjectName(QStringLiteral("screenShareCancel"));
    m_share = new QPushButton(t.callShareAction());
    m_share->setObjectName(QStringLiteral("screenShareAction"));
    m_share->setIcon(svgIcon("custom_icons__share_screen.svg", 18, c.primary.onFill.q()));
    m_share->setIconSize(QSize(18, 18));
    m_share->setDefault(true);
    // Stays disabled until rebuild finds a selection.
    m_share->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_share);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &DesktopScreenShareDialog::cancel);
    connect(close, &QToolButton::clicked, this, &DesktopScreenShareDialog::cancel);
    connect(m_share, &QPushButton::clicked, this, &DesktopScreenShareDialog::confirm);

    // The three event streams, kept until the dialog ends.
    DesktopCapturer &capturer = DesktopCapturer::instance();
    // Paired with the unsubscribe in end, which m_ended allows to run just once.
    capturer.subscribe();
    m_subscriptions << connect(&capturer, &DesktopCapturer::sourceAdded, this,
                               [this](const DesktopCapturerSource &s) {
                                   if (m_ended)
                                       return;
                                   put(s);
                                   rebuild();
                               });
    m_subscriptions << connect(&capturer, &DesktopCapturer::sourceRemoved, this,
                               [this](const DesktopCapturerSource &s) {
                                   // Events for an id that is not listed are dropped, so a removal
                                   // of an unknown source does not rebuild the grids for nothing.
                                   if (m_ended || !m_sources.contains(s.id))
                                       return;
                                   m_sources.remove(s.id);
                                   m_order.removeAll(s.id);
                                   rebuild();
                               });
    m_subscriptions << connect(&capturer, &DesktopCapturer::thumbnailChanged, this,
                               [this](const DesktopCapturerSource &s) {
                                   // The lookup matters here: operator[] on an unknown id would
                                   // insert an empty source into m_sources that m_order does not
                                   // know.
                                   if (m_ended || !m_sources.contains(s.id))
                                       return;
                                   m_sources[s.id].thumbnail = s.thumbnail;
                                   rebuild();
                               });
    m_fetchTimer = m_clock.startTimer(kFirstFetchMs, [this] {
        // The timer has fired, so its id is cleared before anything else; end must not cancel a
        // spent id.
        m_fetchTimer = 0;
        fetch();
    });
}

DesktopScreenShareDialog::~DesktopScreenShareDialog()
{
    end();
}

// Can be called repeatedly: confirm, cancel and the destructor all come here, and the flag lets
// the first call alone do the work. It is set before the clean-up so that a fetch still waiting
// for its answer sees it and leaves the dialog untouched.
void DesktopScreenShareDialog::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_fetchTimer)
        m_clock.cancelTimer(m_fetchTimer);
    if (m_rescanTimer)
        m_clock.cancelTimer(m_rescanTimer);
    m_fetchTimer = m_rescanTimer = 0;
    // The dialog can live on for a while after it has ended, so the connections are cut here and
    // not left to its destruction.
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    DesktopCapturer::instance().unsubscribe();
}

// Walks m_order because a QHash has no stable order of its own; without it the tiles could change
// places between rebuilds.
QList<DesktopCapturerSource> DesktopScreenShareDialog::sources() const
{
    QList<DesktopCapturerSource> out;
    for (const QString &id : m_order)
        out << m_sources.value(id);
    return out;
}

// A new id goes to the end of the order; a known one keeps its place and has its data replaced.
// Every id in m_order must have an entry in m_sources.
void DesktopScreenShareDialog::put(const DesktopCapturerSource &source)
{
    if (!m_sources.contains(source.id))
        m_order << source.id;
    m_sources.insert(source.id, source);
}

void DesktopScreenShareDialog::fetch()
{
    if (m_ended)
        return;
    detached(fetchInto(this), QStringLiteral("screen_share_sources"));
}

// Static, with a guarded pointer held in the coroutine frame, because the dialog may be destroyed
// while the listing is awaited. No member may be touched before the check after the await.
QCoro::Task<> DesktopScreenShareDialog::fetchInto(QPointer<DesktopScreenShareDialog> self)
{
    QList<DesktopCapturerSource> fetched;
    try {
        fetched = co_await DesktopCapturer::instance().getSources(kBothKinds);
    } catch (const std::exception &e) {
        // No retry and no rescans after a failed listing.
        slog().warning(QStringLiteral("could not list capture sources"),
                       QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self || self->m_ended)
        co_return;
    // Drops a pending rescan first, otherwise a second fetch would leave two rescan chains running
    // and only the newer id would be known to end.
    if (self->m_rescanTimer)
        self->m_clock.cancelTimer(self->m_rescanTimer);
    self->scheduleRescan();
    // The listing replaces what earlier events had collected, including its order. m_selected is
    // kept apart and survives.
    self->m_order.clear();
    self->m_sources.clear();
    for (const DesktopCapturerSource &s : fetched)
        self->put(s);
    self->rebuild();
}

// Arms a single shot that arms the next one itself. The rescan is started without waiting for it,
// so the next is due 3000 ms later however long the current one takes.
void DesktopScreenShareDialog::scheduleRescan()
{
    m_rescanTimer = m_clock.startTimer(kRescanMs, [this] {
        m_rescanTimer = 0;
        if (m_ended)
            return;
        detached(rescanSources(), QStringLiteral("screen_share_rescan"));
        scheduleRescan();
    });
}

// Splits the ordered sources by type, anything that is not a window going to the screens page.
// Both grids get the same selection, so choosing a screen clears the highlight of a window.
void DesktopScreenShareDialog::rebuild()
{
    QList<DesktopCapturerSource> windows;
    QList<DesktopCapturerSource> screens;
    for (const DesktopCapturerSource &s : sources())
        (s.type == DesktopSourceType::window ? windows : screens) << s;
    m_windows->setSources(windows, m_selected);
    m_screens->setSources(screens, m_selected);
    m_share->setEnabled(m_selected.has_value());
}

void DesktopScreenShareDialog::select(const DesktopCapturerSource &source)
{
    // Stored before rebuild, which reads m_selected for the highlight and for the Share button.
    m_selected = source;
    rebuild();
}

// Does nothing without a selection or after the dialog has ended, so finished is emitted at most
// once.
void DesktopScreenShareDialog::confirm()
{
    if (!m_selected || m_ended)
        return;
    const auto chosen = m_selected;
    // Must come before the signal: the receiver closes the sheet, which calls cancel, and only an
    // ended dialog ignores that call instead of reporting an empty choice.
    end();
    Q_EMIT finished(chosen);
}

void DesktopScreenShareDialog::cancel()
{
    if (m_ended)
        return;
    end();
    Q_EMIT finished(std::nullopt);
}

// Completes when the dialog has been cancelled or the publisher has finished. Standard exceptions
// on the way are caught and logged, so a caller cannot tell failure from success by the result.
QCoro::Task<> showDesktopScreenShare(QWidget *context,
                                     std::function<QCoro::Task<>(QString)> publish)
{
    try {
        auto *dialog = new DesktopScreenShareDialog(context ? context->window() : nullptr);
        ZelModalSheet::Options options;
        options.surface = false;
        options.centeredSize = DesktopScreenShareDialog::kSize;
        QPointer<ZelModalSheet> sheet = ZelModalSheet::open(context, dialog, options);
        // Caught at the end of this function, so it becomes a log line.
        if (!sheet)
            throw std::runtime_error("no window to show the dialog in");
        // Shared between the slot below and this coroutine; it stays empty unless a source was
        // confirmed.
        auto chosen = std::make_shared<std::optional<DesktopCapturerSource>>();
        OneShot done;
        QObject::connect(
            dialog, &DesktopScreenShareDialog::finished, sheet,
            [chosen, done, sheet](std::optional<DesktopCapturerSource> source) mutable {
                *chosen = std::move(source);
                done.fire();
                if (sheet)
                    sheet->dismiss();
            });
        // Dismissed by the barrier or Escape: the same as cancelling.
        QObject::connect(sheet.data(), &ZelModalSheet::closed, dialog, [dialog, done]() mutable {
            // After a confirm the dialog has already ended, so this returns at once and the choice
            // stands. Otherwise it emits finished without a source. The fire after it wakes the
            // waiting coroutine in either case.
            dialog->cancel();
            done.fire();
        });
        co_await done.wait();
        if (!*chosen) {
            slog().info(QStringLiteral("cancelled screenshare"));
            co_return;
        }
        if (publish)
            co_await publish((*chosen)->id);
        else
            co_await CallKit::instance().setScreenShareSource((*chosen)->id);
    } catch (const std::exception &e) {
        slog().info(QStringLiteral("could not publish screen sharing: ") +
                    QString::fromUtf8(e.what()));
    }
}

} // namespace zel
