#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Keeps a component's drawing in an image, as JUCE's own buffering does, and draws from it only
    the tiles that hold something: a layer of thin curves and small handles over a picture that
    changes every frame costs the pixels it covers, not its whole area. The component is drawn
    again only where it was invalidated; the tiles there are looked at again afterwards. For
    components that are not opaque. Message thread only. */
class WfSparseComponentCache : public juce::CachedComponentImage
{
public:
    /** Tiles are this many physical pixels on a side. */
    static constexpr int tileSize = 16;

    explicit WfSparseComponentCache (juce::Component& owner) noexcept : owner (owner) {}

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** The area drawn from the image, in the component's coordinates (tiles holding a pixel that
        is not fully transparent). */
    const juce::RectangleList<int>& getDrawnArea() const noexcept { return drawnArea; }

private:
    void findOccupiedTiles (juce::Rectangle<int> physical);
    void updateDrawnArea();

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    juce::RectangleList<int> drawnArea;
    std::vector<bool> occupied;
    int tilesAcross = 0, tilesDown = 0;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (WfSparseComponentCache)
};
