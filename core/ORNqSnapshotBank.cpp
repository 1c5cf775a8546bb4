#include "core/ORNqSnapshotBank.h"

ORNqSnapshotBank::ORNqSnapshotBank (WfParamsManager* o)
    : owner (o)
{
}

void ORNqSnapshotBank::copyCurrentValues()
{
    if (owner == nullptr)
        return;

    for (int id = 0; id < numIds; ++id)
        clipboard[(size_t) id] = owner->getAutomatableValue (id);

    clipboardValid = true;

    // Published every time, not only on the first copy: a menu opened later asks nobody, it
    // only hears this value.
    owner->setNonAutomatableValue (nullptr, NonAutomatableParamId::canPaste, juce::var (true));
}

float ORNqSnapshotBank::getClipboardValue (int id) const noexcept
{
    return isId (id) ? clipboard[(size_t) id] : 0.0f;
}

float ORNqSnapshotBank::getValue (int id, int snapshot) const noexcept
{
    if (!isId (id))
        return 0.0f;

    return rows[(size_t) (isSnapshot (snapshot) ? snapshot : current)][(size_t) id];
}

void ORNqSnapshotBank::setValue (int id, float value, int snapshot) noexcept
{
    if (! isId (id) || ! isSnapshot (snapshot))
        return;

    const juce::ScopedLock sl (getRowLock());
    rows[(size_t) snapshot][(size_t) id] = value;
}

void ORNqSnapshotBank::setValueInAllSnapshots (int id, float value) noexcept
{
    if (!isId (id))
        return;

    const juce::ScopedLock sl (getRowLock());

    for (auto& row : rows)
        row[(size_t) id] = value;
}

void ORNqSnapshotBank::setCurrentValue (int id, float value) noexcept
{
    if (!isId (id))
        return;

    if (id != AutomatableParamId::snapshot)
    {
        const juce::ScopedLock sl (getRowLock());
        rows[(size_t) current][(size_t) id] = value;
        return;
    }

    const juce::ScopedLock sl (getRowLock());

    // Clamped before the truncation: a value beyond int's range (or NaN) must not reach the
    // conversion, and the host may send anything.
    if (!(value > 0.0f))
        current = 0;
    else if (value >= (float) (numSnapshots - 1))
        current = numSnapshots - 1;
    else
        current = (int) value;

    setValueInAllSnapshots (id, value);
}
