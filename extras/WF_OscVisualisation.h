#pragma once

#include "controls/SparkEmitter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

/** The shadow layer behind a neumorphic component: three shadow settings and a flag that
    asks for the shadow to be rendered again. */
struct WfNeuMorphShadowLayer : public juce::Component
{
    int shadowX = 0, shadowY = 0, shadowRadius = 0;
    bool needsUpdate = true;
};

/** A component with a shadow layer just behind it and an overlay layer in front of it, both
    living in its parent. */
template <typename ComponentType = juce::Component>
class WfNeuMorphComponent : public ComponentType
{
public:
    ~WfNeuMorphComponent() override
    {
        frontLayer.reset();
        backLayer.reset();
    }

    /** The component's shape at the given scale. */
    virtual juce::Path getOutlinePath (float scale) = 0;

    void parentHierarchyChanged() override
    {
        auto* parent = this->getParentComponent();

        if (parent == nullptr)
            return;

        if (backLayer != nullptr)
        {
            parent->addAndMakeVisible (*backLayer);
            backLayer->toBehind (this);
        }

        if (frontLayer != nullptr)
        {
            parent->addAndMakeVisible (*frontLayer);
            frontLayer->setInterceptsMouseClicks (false, false);
        }
    }

    std::unique_ptr<WfNeuMorphShadowLayer> backLayer;
    std::unique_ptr<juce::Component> frontLayer;
};

class WF_OscVisualisation;

/** What feeds the oscilloscope: the audio side writes channel 0 samples into the FIFO while
    `enabled` and `viewActive` are set; the view reads one frame per display refresh. */
struct WF_OscSource
{
    explicit WF_OscSource (int fifoSize = 8192, int samplesPerFrame = 1024);

    /** Audio thread: queues what fits. */
    void push (const float* samples, int numSamples) noexcept;
    /** Message thread: reads up to `frameLength` samples into channel 0 of dest. */
    void readFrame (juce::AudioBuffer<float>& dest) noexcept;

    WF_OscVisualisation* view = nullptr;
    std::atomic<bool> enabled { false }, viewActive { false };
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;
    int frameLength;
};

/** An oscilloscope of 100 points inside an ellipse, refreshed on every vertical blank; the
    trace is clipped at a level and throws sparks from the clipped points. */
class WF_OscVisualisation : public WfNeuMorphComponent<juce::Component>
{
public:
    static constexpr int numPoints = 100;

    WF_OscVisualisation (WF_OscSource* source, juce::AudioBuffer<float>* frameBuffer, bool withSparks = true);
    ~WF_OscVisualisation() override;

    void setActive (bool shouldBeActive);
    juce::Path getOutlinePath (float scale) override;
    void buildTracePath();
    void buildTracePathWithoutSparks();
    /** One display refresh: takes a frame when one is queued, rebuilds the trace, repaints. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    bool isRefreshAttached() noexcept { return ! vblank.isEmpty(); }
    const juce::Path& getTracePath() const noexcept { return tracePath; }
    const std::array<float, numPoints>& getPeaks() const noexcept { return peaks; }
    SparkEmitter* getSparks() noexcept { return sparks.get(); }

    float clipLevel = 0.8f;
    juce::Colour backgroundColour { 0xff181419 }, traceColour { 0xff98cfc9 };
    std::array<float, numPoints> taper;

private:
    bool active = false;
    juce::Path outlinePath;
    float scale = 1.0f, lineThickness = 2.0f;
    WF_OscSource* source;
    juce::AudioBuffer<float>* frameBuffer;
    std::unique_ptr<SparkEmitter> sparks;
    std::array<float, numPoints> peaks {};
    juce::Path tracePath;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WF_OscVisualisation)
};
