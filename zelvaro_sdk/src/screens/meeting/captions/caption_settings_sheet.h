#pragma once

#include "core/callkit/transcript/caption_settings.h"
#include "core/callkit/transcript/transcript_entry.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;
class QSlider;
class QVBoxLayout;

namespace zel {

class CaptionLine;
class KitChoiceSegments;

// An on/off switch of the caption settings sheet.
class CaptionSettingSwitch : public ZelWidget
{
    Q_OBJECT
public:
    CaptionSettingSwitch(bool on, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override { return {44, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on;
};

// The caption settings with a sample caption that shows their effect at once;
// every change goes straight to the settings (tracked and saved there).
class CaptionSettingsSheet : public ZelWidget
{
    Q_OBJECT
public:
    explicit CaptionSettingsSheet(CaptionSettings *settings, QWidget *parent = nullptr);

    QSlider *sizeSlider() const { return m_slider; }
    QString sizeLabel() const;
    KitChoiceSegments *backgroundChoice() const { return m_background; }
    KitChoiceSegments *positionChoice() const { return m_position; }
    KitChoiceSegments *linesChoice() const { return m_lines; }
    CaptionSettingSwitch *onJoinSwitch() const { return m_onJoin; }
    CaptionSettingSwitch *showMineSwitch() const { return m_showMine; }
    CaptionSettingSwitch *chatPopupsSwitch() const { return m_chatPopups; }
    CaptionLine *preview() const { return m_previewLine; }
    bool previewSolid() const;

    // The sample entry of the preview.
    static TranscriptEntry sampleEntry(const QString &text, const QString &speaker);

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void sync();
    void rebuildPreview();

    QPointer<CaptionSettings> m_settings;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_title = nullptr;
    ZelWidget *m_previewBox = nullptr;
    CaptionLine *m_previewLine = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_sizeValue = nullptr;
    KitChoiceSegments *m_background = nullptr;
    KitChoiceSegments *m_position = nullptr;
    KitChoiceSegments *m_lines = nullptr;
    CaptionSettingSwitch *m_onJoin = nullptr;
    CaptionSettingSwitch *m_showMine = nullptr;
    CaptionSettingSwitch *m_chatPopups = nullptr;
    QList<std::pair<QLabel *, QString (*)(const class AppLocalizations &)>> m_labels;
};

// Opens the caption settings of the process-wide settings as a bottom sheet
// over the context's window, once the stored settings are read (so a sheet
// opened before any call shows them and never overwrites them with the
// defaults); completes when the sheet closes.
QCoro::Task<> showCaptionSettings(QWidget *context, CaptionSettings *settings = nullptr);

} // namespace zel
