#pragma once

#include "engine_export.h"

#include <QHash>
#include <QImage>
#include <QObject>

#include <functional>

namespace engine {

// Frames that native code (camera, video, meeting tiles) hands to views. A
// source is asked for its current frame when a view draws it after
// markFrameAvailable.
class ENGINE_EXPORT TextureRegistrar : public QObject
{
    Q_OBJECT
public:
    using FrameSource = std::function<QImage()>;

    explicit TextureRegistrar(QObject *parent = nullptr);

    // Returns the texture's identifier, never 0 or reused.
    int64_t registerTexture(FrameSource source);
    bool markFrameAvailable(int64_t id);
    void unregisterTexture(int64_t id);
    bool contains(int64_t id) const { return m_sources.contains(id); }
    // The source's latest frame; null for an unknown texture.
    QImage frame(int64_t id) const;

Q_SIGNALS:
    void frameAvailable(int64_t id);
    void textureUnregistered(int64_t id);

private:
    QHash<int64_t, FrameSource> m_sources;
    int64_t m_nextId = 1;
};

} // namespace engine
