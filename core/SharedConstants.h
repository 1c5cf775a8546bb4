#pragma once

#include <juce_graphics/juce_graphics.h>

// The identifiers and colours are inline variables: every translation unit that includes this
// header before defining its own globals is guaranteed to see them initialised, so a global
// elsewhere may be built from them at load time. An identifier made anywhere from the same
// text compares equal to these, since identifiers are pooled strings.

//==============================================================================
// Commands posted to the CommandManager.
inline const juce::Identifier cmdCopy { "copy" };
inline const juce::Identifier cmdPaste { "paste" };
inline const juce::Identifier cmdPasteToAll { "pasteToAll" };
inline const juce::Identifier cmdUndo { "undo" };
inline const juce::Identifier cmdRedo { "redo" };
/** Resets every parameter to its default. */
inline const juce::Identifier cmdResetPreset { "resetPreset" };
/** Opens the device menu. */
inline const juce::Identifier cmdShowDeviceSelector { "showDeviceSelector" };
/** Gives the unit its own settings back. */
inline const juce::Identifier cmdRevertHardwareSettings { "revertHardwareSettings" };
/** Posted by nobody in this product; the registry reacts to it without taking it. */
inline const juce::Identifier cmdChannelConfigChanged { "channelConfigChanged" };
// The preset menu's commands: their texts are the menu's wording.
inline const juce::Identifier cmdSavePreset { "Save preset" };
inline const juce::Identifier cmdLoadPreset { "Load preset" };

//==============================================================================
// The palette.
inline const juce::Colour colourDark { 0xff181419 };
inline const juce::Colour colourLight { 0xffe8e8e8 };
inline const juce::Colour colourGreyMid = juce::Colour (0xff404040).withMultipliedBrightness (0.8f);
inline const juce::Colour colourWhiteAlpha20 { 0x20ffffff };
inline const juce::Colour colourWhiteAlpha16 { 0x16ffffff };
inline const juce::Colour colourGreyDeep = juce::Colour (0xff404040).withMultipliedBrightness (0.4f);
inline const juce::Colour colourRed { 0xffff0000 };
inline const juce::Colour colourRedLight { 0xffff595e };

//==============================================================================
// The fonts, made from faces embedded in the plug-in. They are built on first use rather than
// at load: making a typeface needs JUCE's font engine, which should not be started while the
// module is still being loaded, and a host that only scans the plug-in need not pay for it.
// They are released when JUCE shuts down: keep no reference past the processor's life.

/** The embedded bold face, with an extra kerning factor of 0.06. */
const juce::Font& getFontBold();

/** The embedded regular face of the same family. */
const juce::Font& getFontRegular();

/** The embedded condensed bold face, used by the menu strip's text buttons. */
const juce::Font& getFontCondensedBold();
