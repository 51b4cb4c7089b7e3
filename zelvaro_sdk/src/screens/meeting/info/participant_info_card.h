#pragma once

// The participant info sheet's content: the card that samples a remote
// participant's media every 2 s, the view of one reading and its rows.

#include "core/callkit/room/room_types.h"
#include "core/callkit/support/participant_info.h"
#include "core/callkit/support/participant_media_stats.h"
#include "theme/zel_color.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zel {

class AppLocalizations;
class Participant;

// The icon asset path of a device, empty for an unknown one.
QString participantDeviceIcon(ParticipantDevice device);

// One line of the sheet: an 18 px icon and the label in the stage's muted
// colour, the value at the end in its own colour (white when none is given),
// at most two lines. Screen readers get one node: "label: value".
class ParticipantInfoRow : public ZelWidget
{
    Q_OBJECT
public:
    ParticipantInfoRow(QString icon, QString label, QString value,
                       std::optional<ZelColor> valueColor = std::nullopt,
                       QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    ZelColor valueColor() const;
    // The label and the value as painted at the row's width (the label cut
    // with "…" past half the row, the value past two lines).
    QString labelShown() const { return layoutAt(width()).label; }
    QStringList valueLines() const { return layoutAt(width()).lines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kIconSize = 18;
    static constexpr int kGap = 16;
    static constexpr int kPadding = 12;
    static constexpr int kMaxValueLines = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
    void applyTheme() override;

private:
    struct Layout
    {
        int labelWidth = 0;
        QString label; // as painted
        QRect valueBox;
        QStringList lines;
        int height = 0;
    };
    Layout layoutAt(int width) const;

    QString m_icon;
    QString m_label;
    QString m_value;
    std::optional<ZelColor> m_valueColor;
};

// Everything the view shows, read by the card at each build.
struct ParticipantInfoReading
{
    QString name;
    ParticipantInfo info;
    ConnectionQuality quality = ConnectionQuality::Unknown;
    std::optional<ParticipantMediaStats> stats;
    QDateTime joinedAt;
    bool local = false;
};

// The sheet's title and rows for one reading, top to bottom: connection;
// audio and video when the stats give them; device unless unknown; region
// when known; joined.
class ParticipantInfoView : public ZelWidget
{
    Q_OBJECT
public:
    explicit ParticipantInfoView(ParticipantInfoReading reading, QWidget *parent = nullptr);

    void setReading(ParticipantInfoReading reading);
    const ParticipantInfoReading &reading() const { return m_reading; }
    QString title() const;
    QList<ParticipantInfoRow *> rows() const { return m_rows; }
    // The row with this label, or none.
    ParticipantInfoRow *row(const QString &label) const;

    struct Quality
    {
        QString text;
        ZelColor color;
    };
    static Quality quality(ConnectionQuality quality, const AppLocalizations &t);
    static QString deviceName(ParticipantDevice device, const AppLocalizations &t);
    // The joined time in local time as the locale's hour and minute.
    static QString joinedText(const QDateTime &joinedAt);

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    void rebuild();

    ParticipantInfoReading m_reading;
    QVBoxLayout *m_column = nullptr;
    ZelWidget *m_title = nullptr;
    QList<ParticipantInfoRow *> m_rows;
};

// The sheet's content for one participant: paints the sheet's surface and
// handle and holds the view. For another participant it samples the media
// statistics at once and then every 2 s on the clock; a sample that gives
// none removes the audio and video rows, a failed one keeps what was shown.
// It keeps showing the last reading after the participant has left.
class ParticipantInfoCard : public ZelWidget
{
    Q_OBJECT
public:
    ParticipantInfoCard(Participant *participant, bool local, Clock &clock,
                        QWidget *parent = nullptr);
    ~ParticipantInfoCard() override;

    ParticipantInfoView *view() const { return m_view; }
    const std::optional<ParticipantMediaStats> &stats() const { return m_stats; }
    // Samples started so far (the first at creation for another participant).
    int samplesStarted() const { return m_samplesStarted; }

    static constexpr qint64 kSampleEveryMs = 2000;

Q_SIGNALS:
    // A sample finished and its result is shown.
    void sampled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sample();
    QCoro::Task<> sampleOnce();
    void scheduleTick();
    void build();

    QPointer<Participant> m_participant;
    bool m_local;
    Clock *m_clock;
    // Shared with running samples, which may outlive the card.
    std::shared_ptr<ParticipantStatsSampler> m_sampler;
    std::optional<ParticipantMediaStats> m_stats;
    Clock::TimerId m_timer = 0;
    int m_samplesStarted = 0;
    // The participant as last read, shown after it has left.
    ParticipantInfoReading m_last;
    ParticipantInfoView *m_view = nullptr;
};

} // namespace zel
