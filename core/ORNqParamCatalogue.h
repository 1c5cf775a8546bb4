#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The 31 host-automatable ids; CH1 and CH2 ids form consecutive pairs. The id is also the
    host parameter index, the column of an undo state and the column of a snapshot row. */
enum AutomatableParamId
{
    engageCh1 = 0,
    engageCh2,
    loBoostCh1,
    loBoostCh2,
    loCutCh1,
    loCutCh2,
    loHzCh1,
    loHzCh2,
    hiBoostCurveCh1,
    hiBoostCurveCh2,
    hiBoostCh1,
    hiBoostCh2,
    hiBoostKHzCh1,
    hiBoostKHzCh2,
    hiCutCh1,
    hiCutCh2,
    hiCutKHzCh1,
    hiCutKHzCh2,
    gainCh1,
    gainCh2,
    valveEngage,
    dspHpfFrequencyCh1,
    dspHpfFrequencyCh2,
    dspHpfSlopeCh1,
    dspHpfSlopeCh2,
    dspLpfFrequencyCh1,
    dspLpfFrequencyCh2,
    dspLpfSlopeCh1,
    dspLpfSlopeCh2,
    snapshot,
    channelLinked,
    numAutomatableParams
};

/** The 65 plug-in-internal values, each one juce::var. */
enum NonAutomatableParamId
{
    isConnected = 0,
    connectedDevSn,
    connectedDevChannel,
    shouldBeConnected,
    connectedDeviceInfo,
    processorBusCount,
    quantizeKnobs,
    scaleFactor,
    snapshotVisible,
    canUndo,
    canRedo,
    canPaste,
    selectedPreset,
    hardwareInLevelL,
    hardwareInLevelR,
    hardwareOutLevelL,
    hardwareOutLevelR,
    mouseOverEditor,
    mouseOverFilter,
    mouseDragFilter,
    mouseOverChart,
    mouseOverParam,
    snapshotEngage,
    snapshotLoBoost,
    snapshotLoCut,
    snapshotLoHz,
    snapshotBandwidth,
    snapshotHiBoost,
    snapshotHiBoostKHz,
    snapshotHiCut,
    snapshotHiCutKHz,
    snapshotGain,
    snapshotHpfFreq,
    snapshotHpfEngage,
    analyserResolution,
    analyserSpeed,
    analyserSlope,
    analyserZoom,
    analyserFreeze,
    analyserOnOff,
    analyserChannel,
    analyserHeight,
    analyserSettingsWindowOpen,
    selectedChannel,
    doubleWindow,
    auditingOption,
    filterAuditionLeft,
    filterAuditionRight,
    handleXDragHpfLeft,
    handleXDragHpfRight,
    handleXDragLpfLeft,
    handleXDragLpfRight,
    handleXYDragLoCutLeft,
    handleXYDragLoCutRight,
    handleXYDragLoBoostLeft,
    handleXYDragLoBoostRight,
    handleXYDragHiCutLeft,
    handleXYDragHiCutRight,
    handleXYQDragHiBoostLeft,
    handleXYQDragHiBoostRight,
    hintsVisible,
    hintDescription,
    automatableParamId,
    nonAutomatableParamId,
    chartCursorXYCoord,
    numNonAutomatableParams
};

/** Decides the class of an id's host parameter. */
enum class AutomatableParamKind
{
    snapshot = 0,
    continuous = 1,
    rangedChoice = 2,
    plainChoice = 3,
    boolean = 4
};

/** The automatable default in the parameter's own units; 0 outside 0 to 30. */
double getParamDefaultValue (int id);

/** Choice labels of ids of kinds 0, 2 and 4; "CHOICE 1", "CHOICE 2" for every other id. */
juce::StringArray getChoiceLabels (int id);

float choiceIndexToValue (int id, int choiceIndex);
int valueToChoiceIndex (int id, float value);

/** Range of a knob id, with detent functions when quantised ("HI CUT" is stepped either way). */
juce::NormalisableRange<double> getKnobRange (int id, bool quantised);

/** The range of an automatable id for a given "QUANTIZE KNOBS" setting. */
juce::NormalisableRange<double> getAutomatableRange (int id, bool quantised);

bool isKnobParam (int id) noexcept;

/** Host names: with " (CH1)"/" (CH2)" for two channels, bare (or empty) for one. */
juce::String getAutomatableParamName (int id, bool oneChannel);

juce::String getNonAutomatableParamName (int id);

/** The default value and var type of a non-automatable id; the int -1 outside 0 to 64. */
juce::var getNonAutomatableDefault (int id);
