/*
 * Lays out two gallery pages from made-up files: preview tiles above a day-grouped attachment
 * list, and the media viewer beside its text reader. The list page feeds an
 * AttachmentListController from memory, so the paging and grouping of SmartList work as with real
 * data. The viewer page hands its widgets their content directly and places both halves under a
 * dark theme scope.
 */
#include "gallery_attachments.h"

#include "screens/attachments/attachment_row.h"
#include "screens/attachments/attachments_widget.h"
#include "smart_list.h"
#include "theme/zel_theme.h"
#include "widgets/attachments/attachment_preview.h"
#include "widgets/attachments/attachments_list.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/txt_preview_screen.h"
#include "zel_theme_context.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {
// Sample files with fixed times; no download address is ever asked for.
Attachment sample(qint64 id, const char *title, const char *type, qint64 size, int minutesAgo)
{
    // The base moment is 14 December 2026, 16:30 local time, and the age is subtracted in seconds.
    // An age of 130 minutes is still that day at 14:20, while 1500 minutes is 25 hours and lands
    // on 13 December at 15:30.
    Attachment a;
    a.id = id;
    a.title = QString::fromUtf8(title);
    a.type = QString::fromLatin1(type);
    a.size = size;
    a.createdAt =
        QDateTime(QDate(2026, 12, 14), QTime(16, 30)).toSecsSinceEpoch() - minutesAgo * 60;
    return a;
}

// Ordered newest first. The first six fall on one day and the last on the day before, so the list
// gets two day groups; the long spreadsheet title tests how a row copes with too little width.
QList<Attachment> samples()
{
    return {sample(1, "brand-guide.pdf", "application/pdf", 48213, 5),
            sample(2, "cover.jpg", "image/jpeg", 18220, 20),
            sample(3, "meeting-notes.txt", "text/plain", 26, 45),
            sample(4, "chime.wav", "audio/wav", 16044, 70),
            sample(5, "teaser.mp4", "video/mp4", 5242880, 95),
            sample(6, "a rather long title of a quarterly budget spreadsheet export.xlsx",
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 81234, 130),
            sample(7, "scene.zmodel", "application/x-zelvaro-model", 7, 1500)};
}
} // namespace

QWidget *attachmentsPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // Tiles: 96 px of every kind, then 64 and 20 px.
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(4);
    // The .invalid top-level domain is reserved and never resolves, so a tile that did try to load
    // its address could not reach a host.
    const char *const site = "https://files.invalid/api/1.0/download/";
    const QList<QPair<QString, QString>> kinds = {{"guide.pdf", "application/pdf"},
                                                  {"notes.txt", "text/plain"},
                                                  {"b.csv", "text/csv"},
                                                  {"t.mp4", "video/mp4"},
                                                  {"c.wav", "audio/wav"},
                                                  {"s.zmodel", "application/x-zelvaro-model"},
                                                  {"a.zip", "application/zip"}};
    for (const auto &[name, type] : kinds)
        tiles->addWidget(new AttachmentPreview(QLatin1String(site) + name, type, 96));
    tiles->addStretch(1);
    column->addLayout(tiles);
    auto *small = new QHBoxLayout;
    small->setSpacing(4);
    for (const auto &[name, type] : kinds)
        small->addWidget(
            new AttachmentPreview(QLatin1String(site) + name, type, 64, QMargins(0, 0, 4, 0)));
    // A single tile at the smallest size, added outside the loop because one kind is enough to
    // show it.
    small->addWidget(
        new AttachmentPreview(QLatin1String(site) + "notes.txt", QStringLiteral("text/plain"), 20));
    small->addStretch(1);
    column->addLayout(small);

    // An actor's rows under their day header, as the list shows them.
    const QList<Attachment> rows = samples();
    // The controller takes its behaviour as callbacks: one builds a row, one loads a page of
    // files, one gives the time used for grouping. The loader captures its own copy of the rows,
    // since it can be called after this function has returned. The controller is a child of the
    // page and goes with it.
    auto *controller = new AttachmentListController(
        [](const Attachment &a, const Attachment *, const Attachment *) -> QWidget * {
            return new AttachmentRow(a, {}, {});
        },
        [rows](int offset, int) -> QCoro::Task<QList<Attachment>> {
            // The whole set comes back for offset 0 and nothing for a later offset, so a request
            // for more finds an empty page instead of the same seven files again.
            co_return offset == 0 ? rows : QList<Attachment>();
        },
        [](const Attachment &a) { return QDateTime::fromSecsSinceEpoch(a.createdAt); },
        SmartListType::attachments, {}, page);
    SmartList::Options options;
    options.padding = QMargins(0, 8, 0, 8);
    auto *list = new SmartList(controller, options);
    // Room for seven rows of 62 px and two day headers of 40 px: 434 + 80 = 514 px. Adding a
    // sample or a third day to samples() calls for a new sum here.
    list->setFixedHeight(7 * 62 + 2 * 40);
    column->addWidget(list);
    // Asks for the data last, once the list has been built on the controller and placed in the
    // page.
    controller->refresh();
    return page;
}

QWidget *mediaViewerPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The viewer always shows under the dark theme.
    auto *left = new QWidget;
    // The scope is attached to the container before the viewer is created inside it, so the dark
    // theme is in place first and stays confined to this half of the page.
    new ZelThemeScope(left, ZelTheme::dark());
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    Attachment model = sample(7, "scene.zmodel", "application/x-zelvaro-model", 7, 0);
    Attachment other = sample(8, "readme.md", "text/markdown", 7, 0);
    // The model sits between two copies of the readme, and index 1 points at it, so there is a
    // neighbour to move to on either side.
    auto *gallery = new GalleryViewer({other, model, other}, 1);
    leftColumn->addWidget(gallery);
    left->setFixedSize(376, 420);
    row->addWidget(left);

    auto *right = new QWidget;
    new ZelThemeScope(right, ZelTheme::dark());
    // The reader sits on the gallery's black.
    right->setObjectName(QStringLiteral("galleryReaderBackdrop"));
    // Has Qt draw the style sheet's background on this bare container. The selector below names
    // the object, which keeps the black from being applied to the widgets inside it.
    right->setAttribute(Qt::WA_StyledBackground);
    right->setStyleSheet(QStringLiteral("#galleryReaderBackdrop { background: black; }"));
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    auto *text = new TxtPreviewScreen(QString(), QStringLiteral("meeting-notes.txt"));
    // The lines are awkward on purpose: a trailing carriage return is what a CRLF file leaves when
    // split at line feeds, and the tags must appear as typed. Leading spaces, an emoji and
    // Cyrillic test spacing and fonts, and the empty last entry is what follows a final line
    // break.
    text->showLines({QStringLiteral("Agenda\r"), QStringLiteral("  1. Welcome and scope\r"),
                     QStringLiteral("  2. Budget <b>not bold</b>\r"),
                     QStringLiteral("  3. Timeline: ship in Q3 — 🚀\r"),
                     QStringLiteral("Привет, команда!\r"), QString()});
    rightColumn->addWidget(text);
    right->setFixedSize(376, 420);
    row->addWidget(right);
    return page;
}

} // namespace zel::gallery
