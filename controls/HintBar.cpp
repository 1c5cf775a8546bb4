/*
 * Translates hint requests into hint texts. A control publishes its parameter id under one of two
 * request ids in the registry; the bar listens to both, looks the id up in the matching table and
 * writes the text back to the registry as hintDescription. The texts therefore travel through the
 * registry too, and this class draws nothing itself.
 */
#include "controls/HintBar.h"

#include "core/ORNqParamCatalogue.h"

HintBar::HintBar (WfParamsManager& r)
    : wf_hint_bar (r), registry (r)
{
    // The requests already standing are not translated again: only changes count.
    registry.addNonAutomatableParamListener (this, automatableParamId, true);
    // Two separate request ids tell the handler which table an incoming number belongs to.
    registry.addNonAutomatableParamListener (this, nonAutomatableParamId, true);
}

HintBar::~HintBar()
{
    // Both registrations must go before the bar does, or the registry would keep a pointer to a
    // destroyed listener. The registry has to outlive the bar for this.
    registry.removeNonAutomatableParamListener (this, automatableParamId);
    registry.removeNonAutomatableParamListener (this, nonAutomatableParamId);
}

void HintBar::nonAutomatableParamChanged (int id, juce::var value)
{
    // The value is itself a parameter id, not a setting: it names the control whose hint is
    // wanted.
    if (id == automatableParamId)
        showAutomatableHint ((int) value);
    else if (id == nonAutomatableParamId)
        showNonAutomatableHint ((int) value);
    else
        wf_hint_bar::nonAutomatableParamChanged (id, value);
}

void HintBar::showAutomatableHint (int id)
{
    // An id without a hint publishes an empty string, which replaces the previous text instead of
    // leaving it standing.
    registry.setNonAutomatableValue (nullptr, hintDescription, getAutomatableHintText (id));
}

void HintBar::showNonAutomatableHint (int id)
{
    // Kept apart from the automatable lookup because the number alone does not say which kind of
    // id it is.
    registry.setNonAutomatableValue (nullptr, hintDescription, getNonAutomatableHintText (id));
}

juce::String HintBar::getAutomatableHintText (int id)
{
    // The labels must be distinct compile-time constants, so listing one id twice stops the build.
    switch (id)
    {
        // Both channels' ids share one entry, so a text changed here changes for both. A control
        // with a single id, such as valveEngage, has one label.
        case engageCh1: case engageCh2:
            return "<b>ENGAGE:</b> Engages the VORN. When it is off the VORN is in true bypass.";
        case loBoostCh1: case loBoostCh2:
            return "<b>LO BOOST:</b> Simultaneously boost (LO BOOST) and attenuate (LO CUT) low band within the same shelving band to create a complex curve. 14dB of Boost";
        case loCutCh1: case loCutCh2:
            return "<b>LO CUT:</b> Simultaneously boost (LO BOOST) and attenuate (LO CUT) low band within the same shelving band to create a complex curve. 14dB of Attentuation";
        case loHzCh1: case loHzCh2:
            return "<b>LO HZ:</b> Low band frequency selector (20-100Hz)";
        case hiBoostCurveCh1: case hiBoostCurveCh2:
            return "<b>HI BOOST CURVE:</b> Also called Band Width (BW). Affects how much boost is applied (Broader = reduced boost)";
        case hiBoostCh1: case hiBoostCh2:
            return "<b>HI BOOST:</b> Boost center on selected frequency";
        case hiBoostKHzCh1: case hiBoostKHzCh2:
            return "<b>HI BOOST KHZ:</b> High boost frequency selector (3-28kHz)";
        case hiCutCh1: case hiCutCh2:
            return "<b>HI CUT:</b> Attenuate on selected frequency";
        case hiCutKHzCh1: case hiCutKHzCh2:
            return "<b>HI CUT KHZ:</b> High cut frequency selector (5-20kHz)";
        case gainCh1: case gainCh2:
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // 8, d and B all are. The UTF-8 wrapper is needed because the text is not plain ASCII.
            return juce::String (juce::CharPointer_UTF8 ("<b>GAIN:</b> \xc2\xb1" "8dB output gain"));
        case valveEngage:
            return "<b>MORVA:</b> Flat/Heat switcher. When HEAT is enabled internal gain stage drives vacuum tube harder to add saturation and color to the sound. Output pad is applied simultaneously to keep overall gain constant.";
        case dspHpfFrequencyCh1: case dspHpfFrequencyCh2:
            return "<b>DSP HPF FREQ:</b> Adjust digital high pass filter frequency.";
        case dspHpfSlopeCh1: case dspHpfSlopeCh2:
            return "<b>DSP HPF SLOPE:</b> digital HPF slope selector (12-24 dB per octave). When set to off the HPF is bypassed.";
        case dspLpfFrequencyCh1: case dspLpfFrequencyCh2:
            return "<b>DSP LPF FREQ:</b> Adjust digital low pass filter frequency.";
        case dspLpfSlopeCh1: case dspLpfSlopeCh2:
            return "<b>DSP LPF SLOPE:</b> digital LPF slope selector (12-24 dB per octave). When set to off the LPF is bypassed.";
        case channelLinked:
            return "<b>CHANNEL LINK:</b> Linking channels settings. When channel link is active then on both channels are applied the same settings.";
        default:
            // Empty means no hint; callers pass it on without a check.
            return {};
    }
}

juce::String HintBar::getNonAutomatableHintText (int id)
{
    // Each text is one string with inline bold tags around the control's name, so whatever
    // displays it must understand that markup.
    switch (id)
    {
        // All four meters, input and output, share this one text.
        case hardwareInLevelL: case hardwareInLevelR: case hardwareOutLevelL: case hardwareOutLevelR:
            return "<b>LEVEL METERS:</b> Input level meters. It only shows gear inpul signal, so when gear VORN is disconnected then level meters show nothing.";
        case analyserOnOff:
            return "<b>ANALYSER:</b> Press to open/close frequency analyser and EQ chart.";
        case analyserSettingsWindowOpen:
            return "<b>ANALYSER SETTINGS:</b> Press to open analyser settings panel.";
        case selectedChannel:
            return "<b>SELECT CHANNEL:</b> Chose active panel. I channels are linked pressing L or R buttons automatically unlink them.";
        case doubleWindow:
            return "<b>DOUBLE PANEL:</b> Allows to open double panel to see both channels settings. If the button is inactive, it means the plugin is launched in mono mode.";
        case auditingOption:
            return "<b>AUDITION:</b> When enabled then adjusting EQ params automatically separates selected frequency to hear changes more distinguish.";
        default:
            return {};
    }
}
