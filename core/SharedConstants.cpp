#include "core/SharedConstants.h"

#include <BinaryData.h>

namespace
{
juce::Font makeEmbeddedFont (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

/** Owns the fonts. A typeface caches the outlines of the glyphs it has drawn; as a static it
    would outlive JUCE's leak checks and be reported at unload. Deleted with JUCE's other
    singletons at shutdown instead, and made again if the plug-in is started again. */
class EmbeddedFonts : private juce::DeletedAtShutdown
{
public:
    EmbeddedFonts() = default;
    ~EmbeddedFonts() override { clearSingletonInstance(); }

    const juce::Font bold = makeEmbeddedFont (WfResources::DejaVuSansBold_ttf, WfResources::DejaVuSansBold_ttfSize)
                                .withExtraKerningFactor (0.06f);
    const juce::Font regular = makeEmbeddedFont (WfResources::DejaVuSans_ttf, WfResources::DejaVuSans_ttfSize);
    const juce::Font condensedBold = makeEmbeddedFont (WfResources::DejaVuSansCondensedBold_ttf,
                                                       WfResources::DejaVuSansCondensedBold_ttfSize);

    JUCE_DECLARE_SINGLETON (EmbeddedFonts, false)
    JUCE_DECLARE_NON_COPYABLE (EmbeddedFonts)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFonts)
} // namespace

const juce::Font& getFontBold()
{
    return EmbeddedFonts::getInstance()->bold;
}

const juce::Font& getFontRegular()
{
    return EmbeddedFonts::getInstance()->regular;
}

const juce::Font& getFontCondensedBold()
{
    return EmbeddedFonts::getInstance()->condensedBold;
}
