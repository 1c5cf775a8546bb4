#include "dsp/WfFftProcessor.h"

// The curve providers of the sources (the EQ overlay among them): handed over by the message
// thread, installed, prepared and updated by the worker, and deleted on the message thread again.

WfFftProcessor::RetiredProviders::~RetiredProviders()
{
    cancelPendingUpdate();
    deleteAll();
}

void WfFftProcessor::RetiredProviders::add (WfFilterSpectralPlot* provider)
{
    if (provider == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        providers.push_back (provider);
    }

    triggerAsyncUpdate();
}

void WfFftProcessor::RetiredProviders::deleteAll()
{
    std::vector<WfFilterSpectralPlot*> taken;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        taken.swap (providers);
    }

    for (auto* p : taken)
        delete p;
}

//==============================================================================
void WfFftProcessor::prepareProviderSlots (int newCount)
{
    const auto rate = sampleRate.load();
    const auto size = fftSize.load();

    for (int i = 0; i < maxSources; ++i)
    {
        auto& slot = providerSlots[(size_t) i];

        if (i >= newCount)
        {
            slot.update = false;
            slot.install = false;
            slot.prepare = false;
            retiredProviders.add (slot.pending.exchange (nullptr));
            retiredProviders.add (slot.active.exchange (nullptr));
            continue;
        }

        if (auto* active = slot.active.load())
        {
            active->prepare (rate, size, sourceChannels[(size_t) i]);
        }
        else
        {
            auto placeholder = std::make_unique<WfDummyFilterSpectralPlot>();
            placeholder->attachTo (this, i);
            placeholder->prepare (rate, size, sourceChannels[(size_t) i]);
            slot.active = placeholder.release();
        }

        // A provider handed over before this prepare, even before the first one (a host that
        // restores a session before it starts audio), still has to be installed and prepared,
        // or it would wait in its slot for good.
        const auto hasPending = slot.pending.load() != nullptr;
        slot.update = true;
        slot.install = hasPending;
        slot.prepare = hasPending;
    }

    numProviderSlots = newCount;
    providersChanged = true;
}

void WfFftProcessor::setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> provider, int sourceIndex)
{
    deleteRetiredProviders();

    const juce::ScopedLock sl (applyLock);

    // Before the first prepare the sources are not known yet: the provider waits for them.
    const auto slotCount = sources != nullptr ? numProviderSlots.load() : maxSources;

    if (sourceIndex < 0 || sourceIndex >= slotCount)
        return;

    if (provider != nullptr)
        provider->attachTo (this, sourceIndex);
    else
        provider = std::make_unique<WfDummyFilterSpectralPlot>();

    auto& slot = providerSlots[(size_t) sourceIndex];
    // Never seen by the worker: it only touches what it took out of this slot itself.
    delete slot.pending.exchange (provider.release());

    if (sources != nullptr)
    {
        slot.install = true;
        slot.update = true;
        slot.prepare = true;
        providersChanged = true;
    }
}

WfFilterSpectralPlot* WfFftProcessor::getFilterSpectralPlot() const
{
    const juce::ScopedLock sl (applyLock);

    if (auto* pending = providerSlots[0].pending.load())
        return pending;

    return numProviderSlots.load() > 0 ? providerSlots[0].active.load() : nullptr;
}

std::vector<WfFilterSpectralPlot*> WfFftProcessor::getFilterSpectralPlots() const
{
    const juce::ScopedLock sl (applyLock);
    std::vector<WfFilterSpectralPlot*> result;

    for (int i = 0; i < numProviderSlots.load(); ++i)
        result.push_back (providerSlots[(size_t) i].active.load());

    return result;
}

void WfFftProcessor::raiseProviderUpdate (int sourceIndex) noexcept
{
    if (sourceIndex < 0 || sourceIndex >= maxSources)
        return;

    providerSlots[(size_t) sourceIndex].update = true;
    providersChanged = true;
}

void WfFftProcessor::deleteRetiredProviders()
{
    retiredProviders.deleteAll();
}

void WfFftProcessor::updateProviders()
{
    const auto rate = sampleRate.load();

    for (int i = 0; i < numProviderSlots.load(); ++i)
    {
        auto& slot = providerSlots[(size_t) i];

        if (takeFlag (slot.install))
            if (auto* provider = slot.pending.exchange (nullptr))
                retiredProviders.add (slot.active.exchange (provider));

        auto* active = slot.active.load();

        if (takeFlag (slot.prepare) && active != nullptr)
            active->prepare (rate, appliedFftSize, i < numSources ? sourceChannels[(size_t) i] : 0);

        if (takeFlag (slot.update) && active != nullptr)
            active->updateCurvesNow();
    }
}
