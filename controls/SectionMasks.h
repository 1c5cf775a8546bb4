#pragma once

/** The mask of automatable parameters a control stands for: bit id, plus its partner in the
    other channel when bothChannels is set. 0x80000000 for an id outside 0..30. Any thread. */
int parameterIdToMask (int id, bool bothChannels);

/** The equaliser curve sections an automatable parameter acts on (HPF 0x1, LPF 0x2, low boost
    0x4, low cut 0x8, high boost 0x10, high cut 0x20; the second channel's bits shifted left
    by 6), or 0x4000 for none. Any thread. */
int parameterIdToFilterSectionMask (int id, bool bothChannels);

/** The section mask meaning "no section". */
constexpr int noFilterSectionMask = 0x4000;
/** The parameter mask meaning "no parameter". */
constexpr int noParameterMask = (int) 0x80000000u;
