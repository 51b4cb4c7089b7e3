#pragma once

namespace zel {

// What an item's view built by a list controller's item builder depends on
// besides its own record. A SmartList keeps a live view whose item only moved
// while the neighbours it uses stay the same; views that do not say take
// both neighbours into account.
class SmartListItemView
{
public:
    virtual ~SmartListItemView() = default;
    // The newer (previous) item in the day group.
    virtual bool usesNewerNeighbour() const { return true; }
    // The older (next) item in the day group.
    virtual bool usesOlderNeighbour() const { return true; }
};

} // namespace zel
