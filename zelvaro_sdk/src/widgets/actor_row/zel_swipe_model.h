#pragma once

namespace zel {

// The arithmetic of a swiped row, apart from any view: the offset, the two
// flags and what a drag and a release do to them. A positive offset moves the
// row towards the end of the reading direction and uncovers the leading side;
// `dir` is -1 in right-to-left text and 1 otherwise.
class ZelSwipeModel
{
public:
    static constexpr double kButtonWidth = 72;
    static constexpr double kGap = 4;
    static constexpr double kFullSwipeExtra = 64;
    static constexpr double kFlingVelocity = 700; // logical px per second

    // n x 72 + (n + 1) x 4 for n >= 1, else 0: one action 80, three 232.
    static double revealWidth(int actions);
    // max(0.6 x width, sideReveal + 64), but at most 0.9 x width.
    static double fullThreshold(double width, double sideReveal);

    // What a drag step asks of the view besides moving the row.
    struct Feedback
    {
        bool selectionClick = false; // the reveal width was reached
        bool mediumImpact = false;   // the full-swipe threshold was crossed, either way
        bool armedChanged = false;   // the strip shows another set of buttons
    };

    enum class Release {
        rest,      // the drag ended at 0: nothing to animate
        open,      // settle at the side's reveal width
        close,     // settle at 0
        fullSwipe, // settle at 0 and run the side's first action
    };
    struct Outcome
    {
        Release kind = Release::rest;
        double target = 0;
        bool leadingSide = false; // the side the full swipe ran on
    };

    ZelSwipeModel(int leadingCount = 0, int trailingCount = 0);

    void setCounts(int leadingCount, int trailingCount);
    int leadingCount() const { return m_leading; }
    int trailingCount() const { return m_trailing; }
    bool hasActions() const { return m_leading + m_trailing > 0; }

    // The row's width; 0 when unbounded.
    void setWidth(double width) { m_width = width; }
    double width() const { return m_width; }

    double offset() const { return m_offset; }
    // Moves the row without touching the flags (animations).
    void setOffset(double offset) { m_offset = offset; }
    bool revealed() const { return m_revealed; }
    bool armed() const { return m_armed; }

    // The reveal width of the leading side for an offset >= 0, else of the trailing side.
    double sideReveal(double offset) const;
    double fullThresholdAt(double offset) const;

    // A drag starts (also catching a row in flight): the flags follow the offset.
    void dragStart();
    // A drag moves by delta logical px on screen.
    Feedback dragUpdate(double delta, int dir);
    // The drag ends with a velocity (logical px per second on screen, 0 for none).
    Outcome dragEnd(double velocity, int dir);
    // Both flags cleared (closing, or a full swipe).
    void clearFlags();

private:
    int m_leading = 0;
    int m_trailing = 0;
    double m_width = 0;
    double m_offset = 0;
    bool m_revealed = false;
    bool m_armed = false;
};

} // namespace zel
