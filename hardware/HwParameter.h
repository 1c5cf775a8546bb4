#pragma once

#include "core/WfStereoParameterLinker.h"

/** The base of every value that mirrors a field of the unit. A registry change whose source is
    one of these came from the unit itself, which already holds it on both channels, so the
    stereo linker does not repeat it. */
class HwParameter : public ExternalChangeSource
{
public:
    ~HwParameter() override = default;
};
