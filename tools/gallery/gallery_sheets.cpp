/*
 * Builds gallery pages that show overlays and file previews in a settled state. OverlayPage keeps
 * a callback and runs it on its first show event, when there is a shown page to open something
 * over; the sheet, popup and screen-share pages are built on it. PreviewsPage writes sample files
 * to a temporary folder instead, and on show waits for its picture to be decoded. Both finish this
 * work before their show event returns. The functions at the end return parentless pages that the
 * caller owns.
 */
#include "gallery_sheets.h"

#include "bottom_action_sheet.h"
#include "file_picker_preview.h"
#include "kit_list_row.h"
#include "kit_section_label.h"
#include "screen_share_dialog.h"
#include "utils/clock.h"
#include "widgets/ui/popup_service.h"
#include "zel_avatar_text.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"
#include "zel_theme_context.h"
#include "zel_widget.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {
// The overlay pages use both measures; PreviewsPage fixes only its width and leaves the height to
// its layout.
constexpr int kWidth = 760;
constexpr int kHeight = 620;

// A list of rows standing for the page the overlay opens over.
QWidget *backgroundRows()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    for (const char *name : {"Quarterly planning", "Design review", "Ada Lovelace", "Release 4.2",
                             "Grace Hopper", "Team offsite"}) {
        KitListRow::Options row;
        row.leading = new ZelAvatarText(QString::fromUtf8(name), 40);
        row.title = QString::fromUtf8(name);
        row.subtitle = QStringLiteral("Updated today");
        column->addWidget(new KitListRow(row));
    }
    column->addStretch();
    return page;
}

// A fixed-size page that opens its overlay once it is on screen.
class OverlayPage : public QWidget
{
public:
    // Stores the callback and does not call it, since the page is not on screen yet and has no
    // final window to open an overlay in.
    explicit OverlayPage(std::function<void(QWidget *page)> open)
        : m_open(std::move(open))
    {
        setFixedSize(kWidth, kHeight);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(backgroundRows());
    }

protected:
    // Opens the overlay from inside the show event. A later show of the same page finds m_open
    // empty and goes straight to the base class.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_open) {
            // The member is emptied before the callback runs, so a show event that arrives while
            // the overlay opens cannot start it twice. The explicit nullptr is needed because a
            // moved-from std::function may still hold a target.
            auto open = std::move(m_open);
            m_open = nullptr;
            // The picture shows the overlay at rest, not rising or sliding.
            ZelPlatformSettings &settings = ZelPlatformSettings::instance();
            // The animation switch belongs to a shared instance, so its earlier value is kept and
            // put back. If it was already true, it stays true.
            const bool still = settings.disableAnimations();
            settings.setDisableAnimations(true);
            open(this);
            settings.setDisableAnimations(still);
            // Runs the events queued while opening, such as layout requests, before the show event
            // ends.
            QCoreApplication::processEvents();
        }
        return QWidget::event(event);
    }

private:
    std::function<void(QWidget *)> m_open;
};

MenuItem item(const QString &title, const char *icon)
{
    MenuItem m;
    m.title = title;
    m.svgIcon = zelIconPath(icon);
    return m;
}

// Paints a 320 by 180 picture with a diagonal gradient from a to b and a centred white label, and
// returns it encoded as PNG.
QByteArray pictureBytes(const QString &label, QColor a, QColor b)
{
    // A new QImage of this kind has undefined pixels; the gradient fill below covers the whole of
    // it.
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 180);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, label);
    // The painter must let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds the picked files of the preview page while it is shown.
class PreviewsPage : public QWidget
{
public:
    // Writes the sample files, makes one tile for each, then lays the tiles out in a row with
    // their names below. The photo has to be the first tile, because the show handler waits on
    // m_tiles.first().
    PreviewsPage()
    {
        setFixedWidth(kWidth);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(new KitSectionLabel(QStringLiteral("Picked files")));
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        QImage photo(96, 96, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the photo is saved.
            QPainter p(&photo);
            QLinearGradient g(0, 0, 96, 96);
            g.setColorAt(0, QColor(0x3B, 0x82, 0xF6));
            g.setColorAt(1, QColor(0xF5, 0x9E, 0x0B));
            p.fillRect(photo.rect(), g);
        }
        const QString png = m_dir.filePath(QStringLiteral("photo.png"));
        photo.save(png);
        // The files beside the photo. broken.jpg has the name of a picture but holds plain text,
        // so it cannot be decoded as one.
        const QList<std::pair<QString, QByteArray>> files = {
            {QStringLiteral("report.pdf"), "%PDF-1.4"},
            {QStringLiteral("clip.mp4"), QByteArray(64, 'v')},
            {QStringLiteral("notes.txt"), "notes"},
            {QStringLiteral("broken.jpg"), "not an image"},
            {QStringLiteral("archive.zip"), "PK"},
        };
        // The size is read back from disk because the length of the encoded PNG is not known here;
        // the other files use the length of their bytes.
        m_tiles << new FilePickerPreview(FilePickerResult::of(png, QFileInfo(png).size()));
        for (const auto &[name, bytes] : files) {
            const QString path = m_dir.filePath(name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            f.close();
            m_tiles << new FilePickerPreview(FilePickerResult::of(path, bytes.size()));
        }
        // This tile has no file behind it, so its type is set by hand and its label below falls
        // back to a fixed word.
        auto audio = FilePickerResult::of(std::nullopt, 0);
        audio.type = FilePickerType::audio;
        m_tiles << new FilePickerPreview(audio);
        for (FilePickerPreview *tile : m_tiles) {
            auto *cell = new QVBoxLayout;
            cell->addWidget(tile, 0, Qt::AlignHCenter);
            auto *name =
                zelMakeLabel(tile->result().file ? tile->result().name() : QStringLiteral("audio"));
            cell->addWidget(name, 0, Qt::AlignHCenter);
            row->addLayout(cell);
        }
        row->addStretch();
        column->addLayout(row);
        column->addStretch();
    }

protected:
    // Holds the show event until the photo tile reports its image or three seconds have passed.
    // After a timeout the page is shown as it stands.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // The picture decodes on a worker: wait for it so the image is in.
            QDeadlineTimer deadline(3000);
            // Events are processed inside the loop so that the worker's result can be delivered on
            // this thread; a plain sleep would block it. Each pass is limited to about 20 ms, then
            // the deadline is checked again.
            while (!m_tiles.first()->showsImage() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return QWidget::event(event);
    }

private:
    // The folder and its files are removed with the page. Members are destroyed before QWidget
    // deletes its children, so the files go while the tiles still exist.
    QTemporaryDir m_dir;
    QList<FilePickerPreview *> m_tiles;
};

// The dialog's timers stand still: the sources come from the page itself.
class ScreenSharePage : public OverlayPage
{
public:
    // The base class receives the callback first but runs it only on show, so the clock set in the
    // body is in place by the time the dialog is built.
    ScreenSharePage()
        : OverlayPage([](QWidget *page) {
            auto *dialog = new DesktopScreenShareDialog(page->window());
            ZelModalSheet::Options options;
            options.surface = false;
            options.centeredSize = DesktopScreenShareDialog::kSize;
            ZelModalSheet::open(page, dialog, options);
            // The dialog must exist before the signals go out, since a signal is not kept for
            // objects that connect later.
            DesktopCapturer &capturer = DesktopCapturer::instance();
            const QList<DesktopCapturerSource> sources = {
                {QStringLiteral("window:1"), QStringLiteral("Planning — Notes"),
                 pictureBytes(QStringLiteral("Notes"), QColor(0x10, 0xB9, 0x81),
                              QColor(0x06, 0x5F, 0x46)),
                 DesktopSourceType::window},
                {QStringLiteral("window:2"), QStringLiteral("Quarterly report.pdf"),
                 pictureBytes(QStringLiteral("Report"), QColor(0x63, 0x66, 0xF1),
                              QColor(0x31, 0x2E, 0x81)),
                 DesktopSourceType::window},
                {QStringLiteral("window:3"), QStringLiteral("Terminal"), QByteArray(),
                 DesktopSourceType::window},
                {QStringLiteral("screen:0"), QStringLiteral("Built-in display"),
                 pictureBytes(QStringLiteral("Screen 1"), QColor(0x0E, 0xA5, 0xE9),
                              QColor(0x1E, 0x3A, 0x8A)),
                 DesktopSourceType::screen},
            };
            for (const DesktopCapturerSource &s : sources)
                Q_EMIT capturer.sourceAdded(s);
            // Index 1 is the source "window:2". It is selected after all four sources have been
            // announced.
            dialog->select(sources.at(1));
        })
    {
        DesktopScreenShareDialog::setClock(&stillClock());
    }
    // Takes the still clock away from dialogs built after this page has gone.
    ~ScreenSharePage() override { DesktopScreenShareDialog::setClock(nullptr); }

private:
    // A dialog keeps the clock it was built with until it goes, and its sheet
    // belongs to the window, which outlives this page: the clock lives on.
    static ManualClock &stillClock()
    {
        static ManualClock clock;
        return clock;
    }
};
} // namespace

QWidget *bottomSheetPage()
{
    return new OverlayPage([](QWidget *page) {
        MenuItem mute = item(QStringLiteral("Mute"), "general__notification_off.svg");
        mute.submenu =
            QList<MenuItem>{item(QStringLiteral("Mute forever"), "general__notification_off.svg"),
                            item(QStringLiteral("1 hour"), "custom_icons__timer.svg"),
                            item(QStringLiteral("8 hours"), "custom_icons__timer.svg"),
                            item(QStringLiteral("1 day"), "custom_icons__timer.svg")};
        MenuItem leave = item(QStringLiteral("Leave"), "interface__exit.svg");
        // The error colour is looked up through the page when the overlay opens, not when the page
        // is built.
        leave.color = ZelThemeContext::zel(page).error.text;
        // The braced list copies mute, so its submenu and title can still be read after the sheet
        // is built.
        auto *sheet = new BottomActionSheet(
            {item(QStringLiteral("Copy link"), "files__copy.svg"),
             item(QStringLiteral("Share actor"), "custom_icons__profile_plus.svg"), mute, leave},
            QStringLiteral("Quarterly planning"), zelIconPath("general__calendar_1.svg"));
        ZelModalSheet::open(page, sheet, ZelModalSheet::Options{});
        // The submenu in, as a tap on "Mute" would bring it.
        sheet->pushSubmenu(*mute.submenu, mute.title);
    });
}

QWidget *modalPopupPage()
{
    return new OverlayPage([](QWidget *page) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        for (const char *name : {"Ada Lovelace", "Grace Hopper", "Alan Turing"}) {
            KitListRow::Options row;
            row.leading = new ZelAvatarText(QString::fromUtf8(name), 36);
            row.title = QString::fromUtf8(name);
            row.subtitle = QStringLiteral("Can edit");
            column->addWidget(new KitListRow(row));
        }
        column->addStretch();
        PopupService::showModalPopup(content, page, QStringLiteral("Shared with users"));
    });
}

QWidget *filePreviewsPage()
{
    return new PreviewsPage;
}

QWidget *screenSharePage()
{
    return new ScreenSharePage;
}

} // namespace zel::gallery
