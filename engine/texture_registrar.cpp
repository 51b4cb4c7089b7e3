/*
 * Maps texture ids to callbacks that produce frames. Signals only announce that a frame is ready
 * or a texture is gone; the image itself is pulled through frame().
 */
#include "texture_registrar.h"

namespace engine {

TextureRegistrar::TextureRegistrar(QObject *parent) : QObject(parent) {}

int64_t TextureRegistrar::registerTexture(FrameSource source)
{
    const int64_t id = m_nextId++;
    m_sources.insert(id, std::move(source));
    return id;
}

bool TextureRegistrar::markFrameAvailable(int64_t id)
{
    if (!m_sources.contains(id))
        return false;
    Q_EMIT frameAvailable(id);
    return true;
}

void TextureRegistrar::unregisterTexture(int64_t id)
{
    if (m_sources.remove(id))
        Q_EMIT textureUnregistered(id);
}

QImage TextureRegistrar::frame(int64_t id) const
{
    auto it = m_sources.constFind(id);
    // Calling an empty std::function would throw, so an empty source gives a null image too.
    if (it == m_sources.constEnd() || !*it)
        return {};
    return (*it)();
}

} // namespace engine
