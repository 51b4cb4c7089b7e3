#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <nlohmann/json.hpp>

#include <optional>

class QSettings;

namespace zel {

enum class CaptionPosition { top, bottom };

// How the user wants live captions and chat toasts over a call, and whether
// captions show right now. The choices persist under "caption_settings_v1";
// `visible` does not. Tells its listeners (changed) after every change.
class CaptionSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kPreference = "caption_settings_v1";
    static constexpr double kScales[] = {0.85, 1.0, 1.15, 1.3, 1.5};

    // The process-wide settings, made on first use with the defaults.
    static CaptionSettings &instance();
    // A settings object over its own preferences store (tests, gallery);
    // none fetches the process-wide one on first use.
    explicit CaptionSettings(QSettings *prefs = nullptr, QObject *parent = nullptr);

    bool loaded() const { return m_loaded; }
    bool onJoin() const { return m_onJoin; }
    bool showMine() const { return m_showMine; }
    bool chatPopups() const { return m_chatPopups; }
    bool solidBackground() const { return m_solidBackground; }
    CaptionPosition position() const { return m_position; }
    int lines() const { return m_lines; }
    double scale() const { return m_scale; }
    bool visible() const { return m_visible; }

    // Reads the preference once per object; later calls return at once.
    QCoro::Task<> load();

    struct Update
    {
        std::optional<bool> chatPopups;
        std::optional<int> lines;
        std::optional<bool> onJoin;
        std::optional<CaptionPosition> position;
        std::optional<double> scale;
        std::optional<bool> showMine;
        std::optional<bool> solidBackground;
    };
    void update(const Update &values);
    void toggleVisible();
    // At a call's start: captions show when the user wants them on joining.
    void startCall();

    nlohmann::ordered_json toJson() const;
    // The index of a scale among kScales, or none.
    static std::optional<int> scaleIndex(double scale);
    // "0.85", "1.0", "1.15", "1.3", "1.5".
    static QString scaleText(double scale);

Q_SIGNALS:
    void changed();

private:
    void apply(const nlohmann::ordered_json &json);
    void save();
    QSettings *prefs();

    QSettings *m_prefs = nullptr;
    bool m_loaded = false;
    bool m_onJoin = true;
    bool m_showMine = false;
    bool m_chatPopups = true;
    bool m_solidBackground = true;
    CaptionPosition m_position = CaptionPosition::bottom;
    int m_lines = 2;
    double m_scale = 1.0;
    bool m_visible = false;
};

} // namespace zel
