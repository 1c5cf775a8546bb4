/*
 * Derives the font from the shared condensed bold face, changing its height.
 */
#include "controls/PanelLettering.h"

#include "core/SharedConstants.h"

juce::Font getPanelLetteringFont (float height)
{
    return getFontCondensedBold().withHeight (juce::jlimit (0.1f, 10000.0f, height));
}
