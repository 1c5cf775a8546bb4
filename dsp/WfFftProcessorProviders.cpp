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

    if (numProviderSlots.load() == newCount)
    {
        for (int i = 0; i < newCount; ++i)
        {
            auto& slot = providerSlots[(size_t) i];
            // A provider handed over before this prepare still has to be installed and
            // prepared, or it would wait in its slot for good.
            const auto hasPending = slot.pending.load() != nullptr;
            slot.update = true;
            slot.install = hasPending;
            slot.prepare = hasPending;

            if (auto* active = slot.active.load())
                active->prepare (rate, size, sourceChannels[(size_t) i]);
        }

        providersChanged = true;
        return;
    }

    providersChanged = false;

    for (int i = 0; i < maxSources; ++i)
    {
        auto& slot = providerSlots[(size_t) i];
        slot.update = false;
        slot.install = false;
        slot.prepare = false;
        retiredProviders.add (slot.pending.exchange (nullptr));
        retiredProviders.add (slot.active.exchange (nullptr));

        if (i < newCount)
        {
            auto placeholder = std::make_unique<WfDummyFilterSpectralPlot>();
            placeholder->attachTo (this, i);
            placeholder->prepare (rate, size, sourceChannels[(size_t) i]);
            slot.active = placeholder.release();
        }
    }

    numProviderSlots = newCount;
}

void WfFftProcessor::setFilterSpectralPlot (std::unique_ptr<WfFilterSpectralPlot> provider, int sourceIndex)
{
    deleteRetiredProviders();

    const juce::ScopedLock sl (applyLock);

    if (sourceIndex < 0 || sourceIndex >= numProviderSlots.load())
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

    if (numProviderSlots.load() <= 0)
        return nullptr;

    if (auto* pending = providerSlots[0].pending.load())
        return pending;

    return providerSlots[0].active.load();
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
