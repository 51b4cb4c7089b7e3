#pragma once

namespace platform {

// The DPI that logical pixels are measured in.
constexpr unsigned kBaseDpi = 96;

struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect &, const WindowRect &) = default;
};

// Logical origin and size scaled to a monitor's DPI: each value times
// dpi / 96, truncated toward zero. 144 DPI turns (10, 10) 1280 x 720 into
// (15, 15) 1920 x 1080.
WindowRect ScaleForDpi(const WindowRect &logical, unsigned dpi);

} // namespace platform
