#include "core/SharedConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

TEST (SharedConstants, commandIdentifiersEqualIdentifiersMadeLaterFromTheirTexts)
{
    EXPECT_EQ (cmdPasteToAll, juce::Identifier ("pasteToAll"));

    // The menu bar and the processor post and match these by text.
    const std::pair<const juce::Identifier&, const char*> commands[] = {
        { cmdCopy, "copy" },
        { cmdPaste, "paste" },
        { cmdPasteToAll, "pasteToAll" },
        { cmdUndo, "undo" },
        { cmdRedo, "redo" },
        { cmdResetPreset, "resetPreset" },
        { cmdShowDeviceSelector, "showDeviceSelector" },
        { cmdRevertHardwareSettings, "revertHardwareSettings" },
        { cmdChannelConfigChanged, "channelConfigChanged" },
        { cmdSavePreset, "Save preset" },
        { cmdLoadPreset, "Load preset" },
    };

    for (const auto& [identifier, text] : commands)
    {
        EXPECT_EQ (identifier, juce::Identifier (text)) << text;
        // Pooled strings: equal identifiers share one text.
        EXPECT_EQ (identifier.getCharPointer().getAddress(), juce::Identifier (text).getCharPointer().getAddress()) << text;
    }
}

TEST (SharedConstants, theGreyShadesAreTheMidGreyWithItsBrightnessScaled)
{
    struct Case
    {
        const char* name;
        juce::Colour colour;
        double factor;
    };

    for (const auto& c : { Case { "mid", colourGreyMid, 0.8 }, Case { "deep", colourGreyDeep, 0.4 } })
    {
        SCOPED_TRACE (c.name);

        // 0x40 is 64 on every component; a grey's brightness is that component over 255, so the
        // scaled shade is 64 times the factor, rounded to the nearest level (51.2 to 51, 25.6 to 26).
        const auto level = (juce::uint8) std::lround (64.0 * c.factor);

        EXPECT_EQ (c.colour, juce::Colour (level, level, level));
        EXPECT_EQ (c.colour.getAlpha(), 0xff);
    }

    EXPECT_EQ (colourGreyMid.getARGB(), 0xff333333u);
    EXPECT_EQ (colourGreyDeep.getARGB(), 0xff1a1a1au);

    // The translucent whites are written in hex: 0x16 is 22, not 16.
    EXPECT_EQ (colourWhiteAlpha20.getAlpha(), 32);
    EXPECT_EQ (colourWhiteAlpha16.getAlpha(), 22);
}

TEST (SharedConstants, theFontsComeFromTheEmbeddedFacesOfOneFamily)
{
    const auto& bold = getFontBold();
    const auto& regular = getFontRegular();

    ASSERT_NE (bold.getTypefacePtr(), nullptr);
    ASSERT_NE (regular.getTypefacePtr(), nullptr);

    EXPECT_TRUE (bold.getTypefaceName().isNotEmpty());
    EXPECT_EQ (bold.getTypefaceName(), regular.getTypefaceName());
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (regular.isBold());

    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.06f);
    EXPECT_FLOAT_EQ (regular.getExtraKerningFactor(), 0.0f);

    // The faces have real outlines, and the bold one with its kerning runs wider.
    const juce::String text ("SNAPSHOT 17");
    EXPECT_GT (regular.getStringWidthFloat (text), 0.0f);
    EXPECT_GT (bold.withHeight (regular.getHeight()).getStringWidthFloat (text), regular.getStringWidthFloat (text));

    // Built once: every caller shares the same font.
    EXPECT_EQ (&getFontBold(), &bold);
    EXPECT_EQ (&getFontRegular(), &regular);
}
