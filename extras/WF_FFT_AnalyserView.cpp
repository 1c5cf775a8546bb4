/*
 * Draws a spectrum together with a level grid and faded edges, and refreshes it on the display's
 * vertical blank while the view is visible. The layout mode decides which of these parts are
 * painted and in what order, and also which of them receive a size. It therefore has to be set
 * before the view is resized, or a newly chosen part keeps its old size. Most settings go straight
 * to the analyser, while zoom also changes the range and spacing of the grid.
 */
#include "extras/WF_FFT_AnalyserView.h"

void WF_FFT_Ruler::setLevelRange (const float& min, const float& max)
{
    minDb = min;
    maxDb = max;
    range = max - min;
}

void WF_FFT_Ruler::setSize (const int& w, const int& h)
{
    width = w;
    height = h;
}

void WF_FFT_Ruler::paint (juce::Graphics& g, const int& layer)
{
    // Guards the division by range in yOf and the loop below, which would not end with a step of
    // 0.
    if (range <= 0.0f || gridStep <= 0 || height <= 0)
        return;

    // maxDb lies at the top and minDb at the full height: with -120 to 0 dB over 240 pixels, -20
    // dB falls on y = 40.
    const auto yOf = [this] (float db) { return (maxDb - db) * (float) height / range; };
    // The first multiple of gridStep at or above minDb: -50 with a step of 20 gives -40, so lines
    // stay on round values whatever the range.
    const auto first = std::ceil (minDb / (float) gridStep) * (float) gridStep;

    for (auto db = first; db <= maxDb; db += (float) gridStep)
    {
        const auto y = yOf (db);

        if (layer == 1 || layer == 2)
        {
            g.setColour (lineColour);
            g.drawHorizontalLine (juce::roundToInt (y), 0.0f, (float) width);
        }

        if (layer == 0 || layer == 2)
        {
            g.setColour (textColour);
            g.setFont (11.0f);
            // The box ends at the line and the text is aligned to its bottom, so a label stands on
            // its own grid line.
            g.drawText (juce::String (juce::roundToInt (db)), 2, juce::roundToInt (y) - 12, 40, 12, juce::Justification::bottomLeft);
        }
    }
}

//==============================================================================
void WF_FFT_EdgeFade::paint (juce::Graphics& g, const juce::Colour& c) const
{
    // The same colour without opacity, so the gradients change only in transparency and not in
    // hue.
    const auto c0 = c.withAlpha (0.0f);
    const auto fw = (float) width, fh = (float) height;

    if (leftOn)
    {
        if (solidLeft > 0)
        {
            g.setColour (c);
            g.fillRect (0, 0, solidLeft, height);
        }

        g.setGradientFill (juce::ColourGradient (c, (float) solidLeft, 0.0f, c0, (float) (solidLeft + fadeLeft), 0.0f, false));
        g.fillRect (solidLeft, 0, fadeLeft, height);
    }

    if (topOn)
    {
        g.setColour (c);
        g.fillRect (0, 0, width, solidTop);
        g.setGradientFill (juce::ColourGradient (c, 0.0f, (float) solidTop, c0, 0.0f, (float) (solidTop + fadeTop), false));
        g.fillRect (0, solidTop, width, fadeTop);
    }

    if (rightOn)
    {
        g.setColour (c);
        g.fillRect (width - solidRight, 0, solidRight, height);
        // The fade ends where the solid margin begins: with width 400, solidRight 10 and fadeRight
        // 20, the gradient covers 370 to 390 and the margin 390 to 400.
        g.setGradientFill (juce::ColourGradient (c0, fw - (float) (solidRight + fadeRight), 0.0f, c, fw - (float) solidRight, 0.0f, false));
        g.fillRect (width - solidRight - fadeRight, 0, fadeRight, height);
    }

    if (bottomOn)
    {
        g.setColour (c);
        g.fillRect (0, height - solidBottom, width, solidBottom);
        g.setGradientFill (juce::ColourGradient (c0, 0.0f, fh - (float) (solidBottom + fadeBottom), c, 0.0f, fh - (float) solidBottom, false));
        g.fillRect (0, height - solidBottom - fadeBottom, width, fadeBottom);
    }
}

//==============================================================================
WF_FFT_AnalyserView::WF_FFT_AnalyserView (WF_FFT_Processor& processor, std::function<double()> clock)
    : analyser (std::make_unique<WF_FFT_Analyser> (processor, std::move (clock))),
      ruler (std::make_unique<WF_FFT_Ruler>())
{
    ruler->setLevelRange (-120.0f, 0.0f);
}

// The blank callback is detached first because it uses the analyser through this; only then may
// the parts it draws be destroyed.
WF_FFT_AnalyserView::~WF_FFT_AnalyserView()
{
    vblank = {};
    frameCallback = nullptr;
    ruler.reset();
    analyser.reset();
}

// Attaches to the vertical blank on becoming visible and detaches on being hidden. The attached
// flag keeps a repeated notification from resetting the analyser or attaching twice.
void WF_FFT_AnalyserView::visibilityChanged()
{
    if (isVisible() && ! attached)
    {
        analyser->reset();

        if (frameCallback != nullptr)
            vblank = juce::VBlankAttachment (this, frameCallback);
        else
            vblank = juce::VBlankAttachment (this, [this]
                                             {
                                                 analyser->update();
                                                 repaint();
                                             });

        attached = true;
    }
    else if (! isVisible() && attached)
    {
        vblank = {};
        attached = false;
    }

    // Tells JUCE not to paint what lies behind; this holds because paint fills the whole area
    // first, and it needs a background colour without transparency.
    setOpaque (true);
}

void WF_FFT_AnalyserView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // The order is the layering. In mode 2 the grid lines lie under the curve, the fade covers
    // both, and the labels come last so that the fade does not dim them; mode 4 differs by putting
    // the lines over the curve. An unlisted mode shows the background alone.
    switch (layoutMode)
    {
        case 0: analyser->paint (g); break;
        case 1:
            ruler->paint (g, 2);
            analyser->paint (g);
            break;
        case 2:
            ruler->paint (g, 1);
            analyser->paint (g);
            edgeFade.paint (g, backgroundColour);
            ruler->paint (g, 0);
            break;
        case 3:
            analyser->paint (g);
            ruler->paint (g, 2);
            break;
        case 4:
            analyser->paint (g);
            ruler->paint (g, 1);
            edgeFade.paint (g, backgroundColour);
            ruler->paint (g, 0);
            break;
        case 5:
            analyser->paint (g);
            edgeFade.paint (g, backgroundColour);
            break;
        case 6:
            analyser->paint (g);
            ruler->paint (g, 0);
            break;
        default: break;
    }
}

void WF_FFT_AnalyserView::resized()
{
    const auto w = getWidth(), h = getHeight();

    // These mode lists must match the parts used in paint: a ruler that was never sized has height
    // 0 and draws nothing.
    if ((layoutMode >= 1 && layoutMode <= 4) || layoutMode == 6)
        ruler->setSize (w, h);

    if (layoutMode == 2 || layoutMode == 4 || layoutMode == 5)
        edgeFade.setSize (w, h);

    analyser->setSize (w, h);
}

// 0 shows the first source, 1 the second and 2 both; another value hides both.
void WF_FFT_AnalyserView::setSourceSelection (const int& selection)
{
    analyser->setSourceVisible (0, selection == 0 || selection == 2);
    analyser->setSourceVisible (1, selection == 1 || selection == 2);
}

// Keeps the top of the ruler and moves its bottom, ignoring the sign of v: with maxDb = 0, both 60
// and -60 give -60 to 0 dB in steps of 10. Ranges under 40 use steps of 5, those from 100 up steps
// of 20. A v of 0 leaves no range, and the ruler then paints nothing. The analyser gets v with its
// sign.
void WF_FFT_AnalyserView::setZoom (const float& v)
{
    ruler->minDb = ruler->maxDb - std::abs (v);
    ruler->range = ruler->maxDb - ruler->minDb;
    ruler->gridStep = ruler->range < 40.0f ? 5 : (std::abs (ruler->range) < 100.0f ? 10 : 20);
    ruler->setLevelRange (ruler->minDb, ruler->maxDb);
    analyser->setZoom (v);
}

void WF_FFT_AnalyserView::setTilt (const float& v) { analyser->setTilt (v); }
void WF_FFT_AnalyserView::setFreeze (const bool& on) { analyser->setFreeze (on); }
void WF_FFT_AnalyserView::setSpeed (const float& v) { analyser->setSpeed (v); }
void WF_FFT_AnalyserView::setResolution (const int& index) { analyser->setResolutionIndex (index); }
void WF_FFT_AnalyserView::setAnalyserOn (const bool& on) { analyser->setAnalyserOn (on); }
