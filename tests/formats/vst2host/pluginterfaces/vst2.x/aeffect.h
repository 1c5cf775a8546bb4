#pragma once

// Host-side VST2 interface for the module test: the clean-room declarations as they are.
// The struct sizes that a host must get right are fixed in aeffectx.h.
#include <pluginterfaces/fst/aeffect.h>
