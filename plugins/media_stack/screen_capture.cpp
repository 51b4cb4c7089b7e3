/*
 * Shares one screen or window as a live texture. Opening parses the source, takes a first picture,
 * registers the texture and starts a timer. Each tick grabs again, replaces m_latest and marks the
 * texture, whose callback hands out m_latest.
 */
#include "screen_capture.h"

#include "engine/texture_registrar.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace zel_plugins {

ScreenCapture::ScreenCapture(engine::TextureRegistrar *textures, QObject *parent)
    : QObject(parent)
    , m_textures(textures)
{
    connect(&m_timer, &QTimer::timeout, this, &ScreenCapture::grabFrame);
}

ScreenCapture::~ScreenCapture()
{
    // The texture callback captures this, so it must be unregistered before the object goes. An id
    // of 0 means none was registered.
    if (m_textures && m_textureId)
        m_textures->unregisterTexture(m_textureId);
}

bool ScreenCapture::open(const QString &sourceId, QSize maxSize, int fps)
{
    const qsizetype colon = sourceId.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QStringView kind = QStringView(sourceId).left(colon);
    bool ok = false;
    // "screen:1" gives kind "screen" and number 1, which needs at least two screens. A missing or
    // non-numeric part is refused.
    const qulonglong number = QStringView(sourceId).mid(colon + 1).toULongLong(&ok);
    if (!ok)
        return false;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (kind == QLatin1String("screen")) {
        if (number >= qulonglong(screens.size()))
            return false;
        m_screen = screens.at(qsizetype(number));
        m_window = 0;
    } else if (kind == QLatin1String("window") &&
               QGuiApplication::platformName() == QLatin1String("xcb") && number != 0) {
        // A window is grabbed through the screen it is on; the primary one
        // serves, as X11 grabs by window identifier.
        m_screen = QGuiApplication::primaryScreen();
        m_window = quintptr(number);
    } else {
        return false;
    }
    m_sourceId = sourceId;
    // Sizes and rates from the caller are kept within what a share uses.
    m_maxSize = maxSize.isValid() && !maxSize.isEmpty() ? maxSize.boundedTo(QSize(7680, 4320))
                                                        : QSize(1920, 1080);
    // Grabbing before registering means a source that yields no picture leaves no texture or timer
    // behind.
    const QImage first = grab();
    if (first.isNull())
        return false;
    m_latest = first;
    m_frames = 1;
    if (m_textures) {
        m_textureId = m_textures->registerTexture([this] { return m_latest; });
        m_textures->markFrameAvailable(m_textureId);
    }
    // The rate is held to 1..60, so the interval runs from 1000 ms down to 16 ms.
    m_timer.start(1000 / qBound(1, fps, 60));
    return true;
}

QImage ScreenCapture::grab() const
{
    if (!m_screen)
        return {};
    const QPixmap shot = m_screen->grabWindow(WId(m_window));
    if (shot.isNull())
        return {};
    QImage image = shot.toImage();
    // Only larger pictures are scaled: 3840x2400 within 1920x1080 becomes 1728x1080.
    if (image.width() > m_maxSize.width() || image.height() > m_maxSize.height())
        image = image.scaled(m_maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ScreenCapture::grabFrame()
{
    QImage next = grab();
    // A failed grab keeps the last picture on show and is not counted.
    if (next.isNull())
        return;
    m_latest = std::move(next);
    ++m_frames;
    if (m_textures && m_textureId)
        m_textures->markFrameAvailable(m_textureId);
}

} // namespace zel_plugins
