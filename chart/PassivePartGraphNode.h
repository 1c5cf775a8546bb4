#pragma once

#include "chart/SectionCircuit.h"
#include "chart/VORN_GraphPartNode.h"
#include "core/WfParamsManager.h"
#include "dsp/ResponseCurve.h"

#include <vector>

/** A passive section's curve: its own copy of the circuit in which only the section's
    components follow its controls. While the section's handle is dragged, the node turns the
    handle's drag value into parameter changes. Follows parameters only while its channel is
    the one the chart shows. Message thread only. */
class PassivePartGraphNode : public VORN_GraphPartNode,
                             public WfParamsManager::AutomatableParamListener,
                             public WfParamsManager::NonAutomatableParamListener
{
public:
    PassivePartGraphNode (WfParamsManager* params, int channel, juce::Colour colour, int sectionBit, int dragId);
    ~PassivePartGraphNode() override;

    void updateFromParameters() override;
    void setActive (bool shouldBeActive) override;
    void computeResponse() override;
    void placeHandle() override;

    void automatableParamChanged (int id, float value) override;
    void nonAutomatableParamChanged (int id, juce::var value) override;

    int getChannel() const noexcept { return channel; }
    const SectionCircuit& getCircuit() const noexcept { return circuit; }
    bool isActive() const noexcept { return active; }

protected:
    enum class ControlKind
    {
        knob,
        curve,
        frequency
    };

    /** One control of the section: its id, what it is, and the fit that applies it. */
    struct Control
    {
        int id;
        ControlKind kind;
        void (SectionCircuit::*apply) (float);
    };

    /** Called by each section's constructor, in the order of the node's remembered values. */
    void addControl (int id, ControlKind kind, void (SectionCircuit::*apply) (float));
    /** The section's frequency in the circuit, where its handle sits. */
    virtual float getHandleFrequency() const noexcept = 0;
    /** Applies a dragged value of the section's shape; anything else is ignored. */
    virtual void applyDragValue (const juce::var& value) = 0;
    /** Tells the handle the values it shows after a full refresh. */
    virtual void sendValuesToHandle() = 0;

    /** The numbers of an array of exactly count numbers; false for anything else. */
    static bool readNumbers (const juce::var& value, int count, float* numbers);
    float lastValueOf (int id) const noexcept;
    void storeLastValue (int id, float value) noexcept;
    void setParameter (int id, float value);
    /** A drag of a low section's handle: [Hz, knob], the knob on knobId through applyKnob. */
    void applyLowSectionDrag (const juce::var& value, int knobId, void (SectionCircuit::*applyKnob) (float));
    void rebuildGrid() override;
    int engageId() const noexcept { return channel == 0 ? 0 : 1; }

    WfParamsManager* params;
    int channel;
    int dragId;
    SectionCircuit circuit;
    ResponseCurve modelResponse;
    std::vector<float> omega;
    int lastSelectedChannel = 0;
    juce::Array<Control> controls;
    std::vector<float> lastValues;
    bool active = false;
};

//==============================================================================
class LoBoostPartGraphNode : public PassivePartGraphNode
{
public:
    LoBoostPartGraphNode (WfParamsManager* params, int channel, juce::Colour colour);
    void createHandle() override;

protected:
    float getHandleFrequency() const noexcept override { return circuit.loFrequency; }
    void applyDragValue (const juce::var& value) override;
    void sendValuesToHandle() override;
};

class LoCutPartGraphNode : public PassivePartGraphNode
{
public:
    LoCutPartGraphNode (WfParamsManager* params, int channel, juce::Colour colour);
    void createHandle() override;

protected:
    float getHandleFrequency() const noexcept override { return circuit.loFrequency; }
    void applyDragValue (const juce::var& value) override;
    void sendValuesToHandle() override;
};

class HiBoostPartGraphNode : public PassivePartGraphNode
{
public:
    HiBoostPartGraphNode (WfParamsManager* params, int channel, juce::Colour colour);
    void createHandle() override;

protected:
    float getHandleFrequency() const noexcept override { return circuit.hiBoostFrequency; }
    void applyDragValue (const juce::var& value) override;
    void sendValuesToHandle() override;
};

class HiCutPartGraphNode : public PassivePartGraphNode
{
public:
    HiCutPartGraphNode (WfParamsManager* params, int channel, juce::Colour colour);
    void createHandle() override;

protected:
    float getHandleFrequency() const noexcept override { return circuit.hiCutFrequency; }
    void applyDragValue (const juce::var& value) override;
    void sendValuesToHandle() override;
};
