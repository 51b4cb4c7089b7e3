#pragma once

#include "core/callkit/room/room_types.h"
#include "widgets/zel_widget.h"

#include <functional>

namespace zel {

class CallTileText;

// The name plate of a tile: the microphone-off mark, the name, the device
// icon (or the info hint of a tappable plate), and the level bars while
// speaking or the network mark on a poor or lost connection. A tappable plate
// lies bottom-start in a target of at least 44 x 44.
class CallNamePlate : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kTapTarget = 44;

    struct Config
    {
        QString title;
        bool microphoneOff = false;
        bool you = false;
        double audioLevel = 0;
        bool speaking = false;
        QString deviceIcon; // empty: none
        ConnectionQuality quality = ConnectionQuality::Unknown;
        std::function<void()> onTap;
    };

    explicit CallNamePlate(Config config, QWidget *parent = nullptr);

    // The title as shown (through " (you)" for the user's own plate).
    QString shownTitle() const;
    bool tappable() const { return bool(m_config.onTap); }
    bool showsLevel() const { return m_level != nullptr; }
    bool showsQuality() const { return m_quality != nullptr; }
    const Config &config() const { return m_config; }
    // The label screen readers get: the title and the marks, joined with ", ".
    QString semanticsLabel() const;
    QSize sizeHint() const override;

    static bool poorConnection(ConnectionQuality quality)
    {
        return quality == ConnectionQuality::Poor || quality == ConnectionQuality::Lost;
    }

protected:
    void retranslate() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Config m_config;
    QWidget *m_plate;
    CallTileText *m_title;
    QWidget *m_microphone = nullptr;
    QWidget *m_level = nullptr;
    QWidget *m_quality = nullptr;
};

} // namespace zel
