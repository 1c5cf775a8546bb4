#pragma once

// Host-side VST2 interface for the module test. The clean-room header declares the speaker
// list of an arrangement as a flexible array and ends the pin properties at shortLabel, but a
// host hands plug-ins the full binary layout: JUCE's host sizes every arrangement for eight
// fixed speakers, and plug-ins write a terminator past shortLabel. These structs restore the
// full layouts and take over the names that JUCE's host code uses; the shipped plug-in never
// sees this file.
#include <pluginterfaces/fst/aeffectx.h>

struct WfHostSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct WfHostPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};

static_assert (__builtin_offsetof (WfHostSpeakerArrangement, speakers) == __builtin_offsetof (VstSpeakerArrangement, speakers),
               "speaker arrangement layout differs from the plug-in's");
static_assert (sizeof (VstSpeakerProperties) == 112, "speaker properties layout differs from the plug-in's");
static_assert (__builtin_offsetof (WfHostPinProperties, shortLabel) == __builtin_offsetof (VstPinProperties, shortLabel),
               "pin properties layout differs from the plug-in's");
static_assert (sizeof (WfHostPinProperties) == 128, "pin properties must have their full size");

#define VstSpeakerArrangement WfHostSpeakerArrangement
#define VstPinProperties WfHostPinProperties
