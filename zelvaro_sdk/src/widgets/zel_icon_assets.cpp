/*
 * Turns an icon's asset path into a tinted image. The last part of the path is looked up in a
 * fixed table, which gives a file in the compiled-in resources; that SVG is parsed, drawn at
 * device resolution and recoloured. Finished images go into a process-wide cache guarded by a
 * mutex, so a repeated request skips both parsing and drawing. Unknown names end as an empty
 * resource path and then a null image, which callers must expect.
 */
#include "zel_icon_assets.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>

// Stands outside the namespace because Q_INIT_RESOURCE declares the resource's init function where
// it is used; inside zel the declaration would name a zel function that does not exist, and
// linking would fail.
static void initIconResource()
{
    Q_INIT_RESOURCE(zel_icons);
}

namespace zel {

namespace {
// The client's icon names and the vendored files that draw them.
constexpr std::pair<const char *, const char *> kZelIconFiles[] = {
    {"arrow__arrow_down_1.svg", "arrow-down.svg"},
    {"arrow__arrow_down_2.svg", "chevron-down.svg"},
    {"arrow__arrow_left_1.svg", "arrow-left.svg"},
    {"arrow__arrow_left_2.svg", "chevron-left.svg"},
    {"arrow__arrow_right_1.svg", "arrow-right.svg"},
    {"arrow__arrow_right_2.svg", "chevron-right.svg"},
    {"arrow__arrow_up_1.svg", "arrow-up.svg"},
    {"communication__comment.svg", "message-circle.svg"},
    {"communication__comment_add.svg", "message-circle-plus.svg"},
    {"communication__comment_dots.svg", "message-circle-more.svg"},
    {"communication__email.svg", "mail.svg"},
    {"communication__phone.svg", "phone.svg"},
    {"communication__profile.svg", "user.svg"},
    {"communication__send.svg", "send.svg"},
    {"communication__share_1.svg", "share-2.svg"},
    {"custom_icons__ai.svg", "sparkles.svg"},
    {"custom_icons__camera_off.svg", "video-off.svg"},
    {"custom_icons__closed_captions.svg", "captions.svg"},
    {"custom_icons__code.svg", "code.svg"},
    {"custom_icons__columns.svg", "columns-2.svg"},
    {"custom_icons__globe.svg", "globe.svg"},
    {"custom_icons__hand_raise.svg", "hand.svg"},
    {"custom_icons__layers.svg", "layers.svg"},
    {"custom_icons__live.svg", "radio.svg"},
    {"custom_icons__mobile_phone.svg", "smartphone.svg"},
    {"custom_icons__phone_hang_up.svg", "phone-off.svg"},
    {"custom_icons__phone_outgoing.svg", "phone-outgoing.svg"},
    {"custom_icons__profile.svg", "user.svg"},
    {"custom_icons__profile_plus.svg", "user-plus.svg"},
    {"custom_icons__read_all.svg", "check-check.svg"},
    {"custom_icons__reply.svg", "reply.svg"},
    {"custom_icons__robot.svg", "bot.svg"},
    {"custom_icons__share_screen.svg", "screen-share.svg"},
    {"custom_icons__share_screen_stop.svg", "screen-share-off.svg"},
    {"custom_icons__team.svg", "users.svg"},
    {"custom_icons__timer.svg", "timer.svg"},
    {"custom_icons__zelvaro.svg", "hexagon.svg"},
    {"ecommerce__box.svg", "package.svg"},
    {"files__attachment.svg", "paperclip.svg"},
    {"files__cloud_off.svg", "cloud-off.svg"},
    {"files__copy.svg", "copy.svg"},
    {"files__digital_signature.svg", "signature.svg"},
    {"files__file.svg", "file.svg"},
    {"files__file_audio.svg", "file-audio.svg"},
    {"files__file_document.svg", "file-text.svg"},
    {"files__file_image.svg", "file-image.svg"},
    {"files__file_video.svg", "file-video-camera.svg"},
    {"files__printer.svg", "zel-printer.svg"},
    {"custom_icons__thumb_up.svg", "zel-thumb-up.svg"},
    {"custom_icons__thumb_down.svg", "zel-thumb-down.svg"},
    {"general__calendar_check.svg", "calendar-check.svg"},
    {"general__eye.svg", "eye.svg"},
    {"general__history.svg", "zel-history.svg"},
    {"files__upload.svg", "zel-upload.svg"},
    {"general__apps.svg", "layout-grid.svg"},
    {"general__briefcase.svg", "briefcase.svg"},
    {"general__calendar_1.svg", "calendar.svg"},
    {"general__calendar_add.svg", "calendar-plus.svg"},
    {"general__edit.svg", "pencil.svg"},
    {"general__gift.svg", "gift.svg"},
    {"general__lock.svg", "lock.svg"},
    {"general__lock_off.svg", "zel-lock-open.svg"},
    {"general__mode_dark.svg", "moon.svg"},
    {"general__mode_light.svg", "sun.svg"},
    {"general__notification.svg", "bell.svg"},
    {"general__notification_off.svg", "bell-off.svg"},
    {"general__react.svg", "smile-plus.svg"},
    {"general__search.svg", "search.svg"},
    {"general__settings.svg", "settings.svg"},
    {"general__star.svg", "star.svg"},
    {"general__star_off.svg", "star-off.svg"},
    {"general__trash.svg", "trash-2.svg"},
    {"interface__attention_circle.svg", "circle-alert.svg"},
    {"interface__check.svg", "check.svg"},
    {"interface__check_circle_1.svg", "circle-check.svg"},
    {"interface__close.svg", "x.svg"},
    {"interface__close_circle_1.svg", "circle-x.svg"},
    {"interface__exit.svg", "log-out.svg"},
    {"interface__information_circle.svg", "info.svg"},
    {"interface__link.svg", "link.svg"},
    {"interface__list_bulleted.svg", "list.svg"},
    {"interface__menu_burger_horizontal.svg", "menu.svg"},
    {"interface__menu_kebab_horizontal.svg", "ellipsis.svg"},
    {"interface__menu_kebab_vertical_filled.svg", "ellipsis-vertical.svg"},
    {"interface__pen.svg", "pen.svg"},
    {"interface__restart.svg", "rotate-ccw.svg"},
    {"interface__screen_full.svg", "maximize.svg"},
    {"interface__screen_normal.svg", "minimize.svg"},
    {"interface__swap.svg", "arrow-left-right.svg"},
    {"material__arrow_downward.svg", "arrow-down.svg"},
    {"material__arrow_upward.svg", "arrow-up.svg"},
    {"material__attach_file.svg", "paperclip.svg"},
    {"material__auto_awesome.svg", "sparkles.svg"},
    {"material__call.svg", "phone.svg"},
    {"material__chat_bubble_outline.svg", "message-square.svg"},
    {"material__cloud_off.svg", "cloud-off.svg"},
    {"material__comment.svg", "message-square-text.svg"},
    {"material__computer.svg", "computer.svg"},
    {"material__content_copy.svg", "copy.svg"},
    {"material__desktop_windows.svg", "monitor.svg"},
    {"material__directions_walk.svg", "person-walking.svg"},
    {"material__graphic_eq.svg", "audio-lines.svg"},
    {"material__info_outline.svg", "info.svg"},
    {"material__language.svg", "globe.svg"},
    {"material__laptop_mac.svg", "laptop.svg"},
    {"material__network_cell.svg", "zel-signal.svg"},
    {"material__network_check.svg", "gauge.svg"},
    {"material__phone_android.svg", "smartphone.svg"},
    {"material__phone_iphone.svg", "smartphone.svg"},
    {"material__public.svg", "globe.svg"},
    {"material__schedule.svg", "clock.svg"},
    {"material__search.svg", "search.svg"},
    {"material__send.svg", "send.svg"},
    {"material__share.svg", "share-2.svg"},
    {"material__speaker_notes_off.svg", "message-square-off.svg"},
    {"material__tablet_android.svg", "tablet.svg"},
    {"material__tablet_mac.svg", "tablet.svg"},
    {"material__thermostat.svg", "thermometer.svg"},
    {"material__videocam_outlined.svg", "video.svg"},
    {"math__sign_plus.svg", "plus.svg"},
    {"media__camera_video.svg", "video.svg"},
    {"media__headphone.svg", "headphones.svg"},
    {"media__microphone.svg", "mic.svg"},
    {"media__microphone_off.svg", "mic-off.svg"},
    {"media__player_next.svg", "skip-forward.svg"},
    {"media__player_pause.svg", "pause.svg"},
    {"media__player_play.svg", "play.svg"},
    {"media__player_previous.svg", "skip-back.svg"},
    {"media__volume_up.svg", "volume-2.svg"}};

const QString kPackagePrefix = QStringLiteral("packages/zelvaro_sdk/assets/icons/");
} // namespace

// Only joins the strings: the name is not checked against the table, so a misspelt one shows up
// later as a null image from render().
QString ZelIconAssets::packagePath(const QString &iconName)
{
    return kPackagePrefix + iconName;
}

// Lists the names in table order. Names that share a file, such as the two profile icons drawn by
// user.svg, each appear.
QStringList ZelIconAssets::iconNames()
{
    QStringList names;
    for (const auto &[name, file] : kZelIconFiles)
        names << QString::fromLatin1(name);
    return names;
}

QString ZelIconAssets::resourceFor(const QString &assetPath)
{
    // Built once, on the first lookup; C++ makes other threads wait until the initializer is done.
    // Registering the resources in here means they are available before the first path is handed
    // out.
    static const QHash<QString, QString> files = [] {
        initIconResource();
        QHash<QString, QString> map;
        for (const auto &[name, file] : kZelIconFiles)
            map.insert(QString::fromLatin1(name),
                       QStringLiteral(":/zelvaro_sdk/icons/") + QString::fromLatin1(file));
        return map;
    }();
    // Only the text after the last slash counts, so
    // "packages/zelvaro_sdk/assets/icons/general__search.svg" and plain "general__search.svg" both
    // give ":/zelvaro_sdk/icons/search.svg". The folder is never compared.
    const QString name = assetPath.section(QLatin1Char('/'), -1);
    return files.value(name);
}

QImage ZelIconAssets::render(const QString &assetPath, double size, const QColor &color, double dpr)
{
    const QString resource = resourceFor(assetPath);
    if (resource.isEmpty())
        return QImage();
    // Device pixels: size 24 at a ratio of 1.5 gives 36. The lower bound of 1 keeps a size of zero
    // from producing an empty image, on which no painter could work.
    const int px = qMax(1, qRound(size * dpr));
    // Rows, swipe buttons and pulsing icons draw the same few icons on every
    // frame: parse and raster each size and colour once.
    static QMutex mutex;
    // The limit is in bytes, since each entry is inserted with its image's byte count as cost. A
    // 24 px icon at ratio 2 is 48 x 48 x 4 = 9216 bytes, so about 455 of them fit before the least
    // recently used are dropped.
    static QCache<QString, QImage> rendered(4 * 1024 * 1024);
    // Keyed by resource file, not by icon name, so names that share a file share the image. The
    // ratio is needed besides the pixel size: 24 at ratio 2 and 48 at ratio 1 both give 48 px, but
    // the images carry different ratios and would draw at different sizes.
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(resource).arg(px).arg(color.rgba()).arg(dpr);
    {
        // Even a lookup changes the cache's order of use, so it needs the lock. The copy is
        // returned while the lock is held, because an insert from another thread may delete the
        // cached object; it shares the pixels and costs little.
        QMutexLocker lock(&mutex);
        if (const QImage *hit = rendered.object(key))
            return *hit;
    }
    // Parsing and drawing run without the lock, so a slow icon does not hold up other threads. Two
    // threads may then draw the same icon at once; the later insert replaces the earlier entry
    // with an equal image.
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return QImage();
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. They must start transparent because the tint below goes
    // by the alpha left in the image.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed and copied below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, px, px));
        // Every painted pixel takes the icon colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the drawing's alpha and replaces its colours, so smooth edges survive and
        // the SVG's own colours do not matter. A translucent colour multiplies in: half-opaque
        // over a half-covered edge pixel leaves about a quarter.
        p.fillRect(image.rect(), color);
    }
    // Set only after drawing. Were it set earlier, the painter would work in logical units, and a
    // 48-unit drawing at ratio 2 would cover 96 pixels and be cut off.
    image.setDevicePixelRatio(dpr);
    QMutexLocker lock(&mutex);
    // The cache owns the new copy. The cost is capped at 1 MiB because QCache deletes at once an
    // object that costs more than its whole limit; with the cap a very large icon is still kept,
    // though it counts for less than its real size.
    rendered.insert(key, new QImage(image), int(qMin<qsizetype>(image.sizeInBytes(), 1 << 20)));
    return image;
}

} // namespace zel
