#pragma once

#include <QMarginsF>
#include <QObject>
#include <QSizeF>

#include <optional>

class QWidget;

namespace engine {
class Engine;
}

namespace zel {

// What a view knows of its window and the platform: the window's logical size,
// its safe-area insets and the accessibility requests.
struct ZelMediaData
{
    QSizeF size;
    QMarginsF padding;
    bool disableAnimations = false;
    bool highContrast = false;
};

// The platform's accessibility requests, process-wide. The host hands the
// engine's reports over with follow(); tests set them directly.
class ZelPlatformSettings : public QObject
{
    Q_OBJECT
public:
    static ZelPlatformSettings &instance();

    bool disableAnimations() const { return m_disableAnimations; }
    bool highContrast() const { return m_highContrast; }
    void setDisableAnimations(bool on);
    void setHighContrast(bool on);
    void follow(engine::Engine *engine);

Q_SIGNALS:
    void changed();

private:
    ZelPlatformSettings() = default;
    bool m_disableAnimations = false;
    bool m_highContrast = false;
};

namespace ZelMediaQuery {
// None for no widget; otherwise the data of the widget's window.
std::optional<ZelMediaData> of(const QWidget *widget);
// Whether a view should run its decorative animations now.
bool animationsEnabled(const QWidget *widget);
} // namespace ZelMediaQuery

} // namespace zel
