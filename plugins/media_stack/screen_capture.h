#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QScreen;

namespace engine {
class TextureRegistrar;
}

namespace zel_plugins {

// One desktop capture: a screen ("screen:<index>") or, on X11, a top-level
// window ("window:<id>"), the sources the capture listing names. It grabs a
// picture at the asked rate, scaled down to fit the asked size, and publishes
// the latest as a texture. A source that can no longer be grabbed keeps its
// last picture.
class ScreenCapture : public QObject
{
    Q_OBJECT
public:
    ScreenCapture(engine::TextureRegistrar *textures, QObject *parent = nullptr);
    ~ScreenCapture() override;

    // False when the identifier names no source or the first grab gives
    // nothing (a platform that cannot grab).
    bool open(const QString &sourceId, QSize maxSize, int fps);

    QString sourceId() const { return m_sourceId; }
    int64_t textureId() const { return m_textureId; }
    int framesGrabbed() const { return m_frames; }

private:
    QImage grab() const;
    void grabFrame();

    engine::TextureRegistrar *m_textures;
    int64_t m_textureId = 0;
    QString m_sourceId;
    QPointer<QScreen> m_screen;
    quintptr m_window = 0;
    QSize m_maxSize;
    QImage m_latest;
    QTimer m_timer;
    int m_frames = 0;
};

} // namespace zel_plugins
