#include "controls/SectionMasks.h"

namespace
{
constexpr int firstId = 0;
constexpr int lastId = 30;

/** The same control in the other channel, or -1. The front-panel pairs put the first channel
    on even ids, the digital filter pairs (21..28) on odd ones. */
int partnerOf (int id)
{
    if (id >= 0 && id <= 19)
        return id ^ 1;

    if (id >= 21 && id <= 28)
        return (id % 2 == 1) ? id + 1 : id - 1;

    return -1;
}

/** The first channel's sections, and whether the id belongs to the second channel. */
struct Sections
{
    int firstChannelBits;
    bool secondChannel;
};

constexpr int hpf = 0x1, lpf = 0x2, loBoost = 0x4, loCut = 0x8, hiBoost = 0x10, hiCut = 0x20;
constexpr int secondChannelShift = 6;

Sections sectionsOf (int id)
{
    switch (id)
    {
        case 2: case 3:                                 return { loBoost, id == 3 };
        case 4: case 5:                                 return { loCut, id == 5 };
        case 6: case 7:                                 return { loBoost | loCut, id == 7 };
        case 8: case 9: case 10: case 11: case 12: case 13: return { hiBoost, id % 2 == 1 };
        case 14: case 15: case 16: case 17:             return { hiCut, id % 2 == 1 };
        case 21: case 22: case 23: case 24:             return { hpf, id % 2 == 0 };
        case 25: case 26: case 27: case 28:             return { lpf, id % 2 == 0 };
        default:                                        return { 0, false };
    }
}
} // namespace

int parameterIdToMask (int id, bool bothChannels)
{
    if (id < firstId || id > lastId)
        return noParameterMask;

    auto mask = (int) (1u << id);

    if (bothChannels)
        if (const auto partner = partnerOf (id); partner >= 0)
            mask |= (int) (1u << partner);

    return mask;
}

int parameterIdToFilterSectionMask (int id, bool bothChannels)
{
    const auto sections = sectionsOf (id);

    if (sections.firstChannelBits == 0)
        return noFilterSectionMask;

    if (bothChannels)
        return sections.firstChannelBits | (sections.firstChannelBits << secondChannelShift);

    return sections.secondChannel ? sections.firstChannelBits << secondChannelShift : sections.firstChannelBits;
}
