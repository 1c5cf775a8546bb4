/*
 * Shows the live spectra by joining three parts: the chart builder makes a path for each source,
 * the composer paints these paths between the background and the labels, and the ruler supplies
 * grid and text. Settings arrive through nonAutomatableParamChanged and go on to the builder, the
 * ruler or the refresh attachment. While the analyser is on, each accepted display refresh pulls a
 * frame, composes it and repaints the changed areas. The overlay plot is handed to the processor,
 * so it has to be taken back there when the unit disconnects, the analyser stops or the view goes
 * away.
 */
#include "chart/VORNq_FftAnalyserView.h"

#include "chart/VORNq_FilterSpectralPlot.h"
#include "core/ORNqParamCatalogue.h"

namespace
{
// The registrations of the view, in the order their immediate calls bring the settings in.
const int followedIds[] = { NonAutomatableParamId::isConnected,     NonAutomatableParamId::analyserOnOff,
                            NonAutomatableParamId::analyserResolution, NonAutomatableParamId::analyserSpeed,
                            NonAutomatableParamId::analyserFreeze,  NonAutomatableParamId::analyserSlope,
                            NonAutomatableParamId::analyserZoom,    NonAutomatableParamId::analyserChannel,
                            NonAutomatableParamId::scaleFactor,     NonAutomatableParamId::analyserHeight,
                            NonAutomatableParamId::mouseOverChart,  NonAutomatableParamId::chartCursorXYCoord };

bool isNumber (const juce::var& v) noexcept
{
    // A bool or a string would convert to a float without complaint, so the type is checked before
    // a cursor position is accepted.
    return v.isInt() || v.isInt64() || v.isDouble();
}
} // namespace

int VORNq_FftAnalyserView::fftOrderForResolution (int index) noexcept
{
    // Both ends, 0 and 13, are valid; the check keeps any other index from reaching
    // fftOrderForResolutionIndex.
    return juce::isPositiveAndNotGreaterThan (index, 13) ? fftOrderForResolutionIndex (index) : 11;
}

std::pair<bool, bool> VORNq_FftAnalyserView::sourcesShownForChannelCode (int code) noexcept
{
    // The first flag is source 0, the input, and the second source 1, the output. Code 2 has no
    // case of its own: it shows both, as does an unknown code.
    switch (code)
    {
        case 0:  return { true, false };
        case 1:  return { false, true };
        case 3:  return { false, false };
        default: return { true, true };
    }
}

VORNq_FftAnalyserView::VORNq_FftAnalyserView (WfFftProcessor& p, WfParamsManager* registry)
    : processor (p)
    , chartBuilder (p)
    , params (registry)
{
    // Builder and ruler need the same range, or the grid lines would not stand at the frequencies
    // of the curves.
    chartBuilder.setFrequencyRange (10.0f, 35000.0f);
    ruller.setFrequencyRange (10.0f, 35000.0f);

    masks.setEdgesEnabled (true, false, true, false);
    chartBuilder.resetAnalysisMode();

    // Under the spectra: the background and the grid; over them: the edge masks and the labels.
    composer.setPainters (
        [this] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (backgroundColour));
            ruller.paintGrid (g);
        },
        [this] (juce::Graphics& g)
        {
            masks.paintInArea (g, juce::Colour (maskColour));
            ruller.paintLevelLabels (g);
            ruller.paintFrequencyLabels (g);
        });

    // Registering comes last because it calls back at once, and those calls use the builder, ruler
    // and composer prepared above.
    if (params != nullptr)
        for (auto id : followedIds)
            params->addNonAutomatableParamListener (this, id, false);
}

VORNq_FftAnalyserView::~VORNq_FftAnalyserView()
{
    // The refresh stops first, so no display callback can reach a view that is being taken apart.
    refresh.reset();
    processor.setFilterSpectralPlot (nullptr, 0);

    if (params != nullptr)
        for (auto id : followedIds)
            params->removeNonAutomatableParamListener (this, id);
}

//==============================================================================
void VORNq_FftAnalyserView::nonAutomatableParamChanged (int id, juce::var value)
{
    switch (id)
    {
        case NonAutomatableParamId::isConnected:
            installOverlay ((bool) value);
            break;

        case NonAutomatableParamId::mouseOverChart:
            ruller.setCursorVisible ((bool) value);
            repaint();
            break;

        case NonAutomatableParamId::analyserResolution:
            chartBuilder.setFftOrder (fftOrderForResolution ((int) value));
            break;

        case NonAutomatableParamId::analyserSpeed:
            chartBuilder.setSpeed ((float) value);
            break;

        case NonAutomatableParamId::analyserSlope:
            chartBuilder.setTilt ((float) value);
            break;

        case NonAutomatableParamId::analyserZoom:
        {
            const auto z = (float) value;
            // With a zoom of -90 both scales run from -90 to 0. The composer is invalidated
            // because the ruler's drawing changes here even when the spectra stand still, and its
            // update reports only what the spectra changed.
            ruller.setLevelRange (z, 0.0f);
            chartBuilder.setLevelRange (z, juce::jmax (0.0f, z));
            composer.invalidate();
            repaint();
            break;
        }

        case NonAutomatableParamId::analyserFreeze:
            chartBuilder.setFreeze ((bool) value);
            break;

        case NonAutomatableParamId::analyserOnOff:
        {
            // The registry's present value decides; the value passed in serves only when there is
            // no registry.
            const bool on = params != nullptr ? (bool) params->getNonAutomatableValue (NonAutomatableParamId::analyserOnOff)
                                              : (bool) value;
            chartBuilder.setAnalyserOn (on);
            setVisible (on);
            setAnalyserActive (on);
            break;
        }

        case NonAutomatableParamId::analyserChannel:
        {
            const auto shown = sourcesShownForChannelCode ((int) value);
            chartBuilder.setSourceVisible (0, shown.first);
            chartBuilder.setSourceVisible (1, shown.second);
            break;
        }

        case NonAutomatableParamId::chartCursorXYCoord:
            // Anything but a pair of numbers is ignored, and the cursor keeps its last position.
            if (auto* xy = value.getArray(); xy != nullptr && xy->size() == 2 && isNumber ((*xy)[0]) && isNumber ((*xy)[1]))
            {
                ruller.setCursorPosition ((float) (*xy)[0], (float) (*xy)[1]);
                repaint();
            }
            break;

        default:
            // The scale and the panel height reach the view through the editor's layout.
            break;
    }
}

void VORNq_FftAnalyserView::installOverlay (bool connected)
{
    if (! connected)
    {
        processor.setFilterSpectralPlot (nullptr, 0);
        return;
    }

    // One overlay object per connection: a pending or installed one is kept.
    if (auto* current = processor.getFilterSpectralPlot(); current != nullptr && ! current->isPlaceholderPlot())
        return;

    processor.setFilterSpectralPlot (std::make_unique<VORNq_FilterSpectralPlot> (params), 0);
}

void VORNq_FftAnalyserView::setAnalyserActive (bool on)
{
    if (on)
    {
        // The overlay may have been removed while the analyser was off, so it is installed again
        // if the unit is still connected. Without a registry the unit counts as not connected.
        installOverlay (params != nullptr && (bool) params->getNonAutomatableValue (NonAutomatableParamId::isConnected));

        // Switching on twice keeps the running attachment and its curves. Only a real start clears
        // the builder, so that spectra from before the pause do not reappear.
        if (refresh == nullptr)
        {
            chartBuilder.clear();
            refresh = std::make_unique<juce::VBlankAttachment> (this, [this]
            {
                if (framePacer.isFrameDue (chartBuilder.getTimeMs(), displayReportsItsRefreshRate()))
                    onVerticalBlank();
            });
        }
    }
    else
    {
        refresh.reset();
        processor.setFilterSpectralPlot (nullptr, 0);
    }

    // The background fills the whole view with an opaque colour, so JUCE need not paint what lies
    // behind it.
    setOpaque (true);
}

bool VORNq_FftAnalyserView::displayReportsItsRefreshRate() const
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    // As JUCE's peer decides whether to use its fallback rate.
    return display != nullptr && juce::roundToInt (display->verticalFrequencyHz.value_or (0.0)) != 0;
}

bool VORNq_FftAnalyserView::FramePacer::isFrameDue (double nowMs, bool displayKnowsItsRate) noexcept
{
    if (displayKnowsItsRate)
        return true;

    // The display's own rate is unknown and JUCE calls at its fallback of 100 times a second: take
    // a frame whenever a 60 Hz refresh would have come, never falling behind by more than one.
    if (nowMs + 0.5 < nextDueMs)
        return false;

    // The due time advances from the previous due time and not from the call, which keeps the
    // average rate exact. After a long gap the larger value, the present time, wins, so missed
    // frames are not made up in a burst.
    nextDueMs = juce::jmax (nextDueMs + fallbackFrameMs, nowMs);
    return true;
}

void VORNq_FftAnalyserView::onVerticalBlank()
{
    // The frame has to be pulled before composing, which reads the builder's paths.
    chartBuilder.pullFrame();

    for (const auto& area : composeFrame())
        repaint (area);
}

juce::RectangleList<int> VORNq_FftAnalyserView::composeFrame()
{
    const juce::Path* paths[WfSpectrumComposer::numSources] {};
    shownPaths (paths);
    // The scale the view was last painted at; before its first paint, the one its window is likely at.
    const auto scale = composer.getScale() > 0.0f ? composer.getScale() : juce::Component::getApproximateScaleFactorForComponent (this);
    return composer.update (paths, scale);
}

void VORNq_FftAnalyserView::shownPaths (const juce::Path* (&paths)[WfSpectrumComposer::numSources]) const
{
    const auto& built = chartBuilder.getPaths();

    // A hidden source, or one the builder has no path for yet, is passed as null. The pointers
    // refer to the builder's own paths, so they are used at once and not kept.
    for (int i = 0; i < WfSpectrumComposer::numSources; ++i)
        paths[i] = i < (int) built.size() && chartBuilder.isSourceVisible (i) ? &built[(size_t) i] : nullptr;
}

void VORNq_FftAnalyserView::updateComposerStyle()
{
    // The input is a plain fill with no outline; the output also gets an outline whose thickness
    // follows the interface scale.
    composer.setStyle (0, { inputFillColour, {}, 0.0f });
    composer.setStyle (1, { outputFillColour, outputOutlineColour, outlineThickness });
}

//==============================================================================
void VORNq_FftAnalyserView::resized()
{
    const int w = getWidth(), h = getHeight();
    const auto s = params != nullptr ? (float) params->getNonAutomatableValue (NonAutomatableParamId::scaleFactor) : 1.0f;

    chartBuilder.setSize (w, h);
    // Has to be set before updateComposerStyle below, which hands it to the composer.
    outlineThickness = s;

    masks.setFadeWidth (juce::roundToInt (80.0f * s));
    masks.updateGradients();
    masks.setMargins (juce::roundToInt (30.0f * s));
    masks.updateGradients();
    masks.setSize (w, h);
    masks.updateGradients();

    ruller.setSize (0, 0, w, h);

    // The lower limit keeps the font height above zero for a tiny scale; at a scale of 1.5 the
    // height is 16.9.
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, 11.27f * s));
    ruller.setLabelFont (font);
    ruller.setFontAndRender (font, juce::Colour (0xff000000));
    ruller.setLineThickness (0.2254f * s);

    updateComposerStyle();
    composer.setSize (w, h);
}

void VORNq_FftAnalyserView::paint (juce::Graphics& g)
{
    // The paths are fetched afresh, since a paint can also be caused by the window and not by a
    // new frame.
    const juce::Path* paths[WfSpectrumComposer::numSources] {};
    shownPaths (paths);
    composer.paint (g, paths);
}
