#pragma once

#include "theme/zel_color.h"
#include "theme/zel_text_theme.h"
#include "widgets/zel_widget.h"

#include <QStaticText>
#include <QString>

namespace zel {

// The colours of the participant tiles: fixed on the dark stage whatever the
// application's theme.
struct CallTileColors
{
    // The empty tile's radial gradient, centre to edge.
    static ZelColor gradientCentre();
    static ZelColor gradientEdge();
    // The initials circle's ground.
    static ZelColor avatarGround();
    // Marks of the name plate.
    static ZelColor microphoneOff();
    static ZelColor deviceIcon();
    static ZelColor poorConnection();
    static ZelColor lostConnection();
    // The agenda number.
    static ZelColor agendaNumber();
    // The frame of a tile that does not speak.
    static ZelColor idleFrame();
};

// One line of plain text, cut with an ellipsis when it does not fit.
class CallTileText : public QWidget
{
    Q_OBJECT
public:
    CallTileText(QString text, ZelTextStyle style, ZelColor color, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    ZelColor m_color;
    double m_lineHeight;
    // The text as painted (elided) for m_shownWidth.
    QStaticText m_shown;
    int m_shownWidth = -1;
};

// An icon of the asset table in one colour.
class CallTileIcon : public QWidget
{
    Q_OBJECT
public:
    CallTileIcon(QString icon, int size, ZelColor color, QWidget *parent = nullptr);
    QString icon() const { return m_icon; }
    ZelColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    int m_size;
    ZelColor m_color;
};

// The participant's place in the meeting's agenda, on a stage plate.
class AgendaNumberBadge : public ZelWidget
{
    Q_OBJECT
public:
    explicit AgendaNumberBadge(int number, QWidget *parent = nullptr);
    int number() const { return m_number; }

protected:
    void retranslate() override;

private:
    int m_number;
};

} // namespace zel
