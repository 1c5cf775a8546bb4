/*
 * Keeps one slot for each HID device found on the bus and decides which bridge may use which unit
 * or channel. A newly found unit is first opened with a probe as its owner, just long enough to
 * read its serial number from a report, and then closed again; bridges attach by that number or to
 * the only free place. A stereo bridge listens to the device directly, while channel bridges share
 * it through a header that is the device's listener. Opening and closing are requested here by
 * changing the device state, and the HID thread carries them out. The slots are worked on under
 * getLock(), and list listeners are told later through the async update.
 */
#include "hardware/ORNqHidManager.h"

#include "hardware/ORNqHidBridgeChannel.h"
#include "hardware/ORNqHidBridgeHeader.h"
#include "hardware/UnitReport.h"

#include <atomic>

namespace
{
// Guards the creation, the reference count and the deletion of the module's manager; it is never
// held while the manager works, and the HID thread never takes it.
juce::CriticalSection globalLock;
// Atomic because getInstance() reads it without the lock; its writes happen under globalLock.
std::atomic<ORNqHidManager*> instance { nullptr };
// True while the constructor runs. globalLock is re-entrant, so the lock alone would not stop a
// nested getInstance() on the same thread from building a second manager; such a call gets nullptr
// instead.
bool creating = false;

// A function-local static is built on first use, so the factory can be set or read during static
// initialisation of other modules.
std::function<std::unique_ptr<HidPlatform>()>& platformFactory()
{
    static std::function<std::unique_ptr<HidPlatform>()> factory;
    return factory;
}

bool isOpenOrOpening (HidDeviceState s) noexcept
{
    return s == HidDeviceState::open || s == HidDeviceState::openRequested;
}
} // namespace

//==============================================================================
ORNqHidManager* ORNqHidManager::getInstance()
{
    // The usual case takes no lock. The pointer carries no reference of its own: a caller that
    // keeps it must call addRef(), or another owner's release() can delete the manager.
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock sl (globalLock);

    if (instance == nullptr && !creating)
    {
        creating = true;
        instance = new ORNqHidManager();
        creating = false;
    }

    return instance;
}

void ORNqHidManager::addRef()
{
    const juce::ScopedLock sl (globalLock);
    ++refCount;
}

// The lock is a global and not a member, so it is still valid when the scoped lock lets go of it
// after the manager has been deleted. The destructor takes it again on the same thread, which a
// re-entrant lock allows.
void ORNqHidManager::release()
{
    const juce::ScopedLock sl (globalLock);

    if (--refCount > 0)
        return;

    // Cleared before the deletion starts, so that the lock-free path of getInstance() cannot hand
    // out a manager that is being destroyed.
    if (instance == this)
        instance = nullptr;

    delete this;
}

// Takes effect for managers built afterwards without a platform of their own; a manager that
// already exists keeps the one it has.
void ORNqHidManager::setPlatformFactory (std::function<std::unique_ptr<HidPlatform>()> factory)
{
    const juce::ScopedLock sl (globalLock);
    platformFactory() = std::move (factory);
}

//==============================================================================
ORNqHidManager::ORNqHidManager (std::unique_ptr<HidPlatform> platform)
    : HidManager ("vORNHidThread",
                  platform != nullptr ? std::move (platform)
                  : platformFactory() ? platformFactory()()
                                      : std::unique_ptr<HidPlatform>())
{
    // Set before start(), so that no change of the device list found by the running manager goes
    // unheard.
    setDeviceListChangedCallback ([this]
                                  { updateUnits(); });
    start();
}

ORNqHidManager::~ORNqHidManager()
{
    // The HID thread calls into the slots' probes and headers; it must be gone first. It never
    // takes the global lock held around this, so waiting for it as long as it takes is safe.
    stopThread (-1);
    // Cancelled only after the thread has stopped, as the thread could otherwise trigger another
    // update behind the cancel.
    cancelPendingUpdate();

    {
        const juce::ScopedLock sl (globalLock);

        if (instance == this)
            instance = nullptr;
    }

    listeners.clear();

    const juce::ScopedLock sl (getLock());

    // The devices hold plain pointers to the probes and headers, which the slots own, so these are
    // taken off the devices before the slots are cleared.
    for (auto* slot : units)
    {
        if (slot->header != nullptr)
            slot->device->removeListener (slot->header.get());

        slot->device->removeListener (&slot->probe);
    }

    units.clear();
}

ORNqHidManager::UnitSlot::UnitSlot (ORNqHidManager& manager, HidDevice& d)
    : device (&d)
    , probe (manager, d)
{
}

// The header member is destroyed after this body has run, so it can still be asked for its bridges
// here.
ORNqHidManager::UnitSlot::~UnitSlot()
{
    // The channel bridges outlive the header: their hold, push and recall must find none.
    if (header != nullptr)
    {
        for (int channel = 0; channel < 2; ++channel)
            if (auto* bridge = header->getChannelBridge (channel))
                bridge->setHeader (nullptr);
    }
}

//==============================================================================
void ORNqHidManager::addConnectionListListener (ConnectionListListener* listener)
{
    listeners.add (listener);
}

void ORNqHidManager::removeConnectionListListener (ConnectionListListener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

// Returns a snapshot made under the lock, so the caller can walk it without holding anything. A
// unit whose serial number is not read yet is listed too, with its negative number.
ORNqHidManager::ConnectionList ORNqHidManager::getConnectionList() const
{
    const juce::ScopedLock sl (getLock());
    ConnectionList list;

    for (auto* slot : units)
    {
        if (slot->device->isNotAUnit())
            continue;

        ConnectionInfo info;
        info.serialNumber = slot->device->getSerialNumber();

        switch (slot->device->getState())
        {
            case HidDeviceState::closed:
                info.availability = UnitAvailability::available;
                break;
            case HidDeviceState::open:
                info.availability = UnitAvailability::inUse;
                break;
            case HidDeviceState::openRequested:
            case HidDeviceState::closeRequested:
                info.availability = UnitAvailability::busy;
                break;
        }

        info.ownerCh1 = slot->ownerCh1;
        info.ownerCh2 = slot->ownerCh2;
        list.push_back (info);
    }

    return list;
}

void ORNqHidManager::handleAsyncUpdate()
{
    // A listener may remove itself from inside its call.
    for (int i = 0; i < listeners.size(); ++i)
    {
        auto* listener = listeners.getUnchecked (i);
        listener->connectionListChanged();

        // When a listener removes itself, the next one slides into its place and the index must
        // step back. With A and B, A removes itself at 0, B is now at 0, i goes to -1 and the
        // loop's increment brings it back to 0, so B is called too.
        if (i >= listeners.size() || listeners.getUnchecked (i) != listener)
            --i;
    }
}

//==============================================================================
void ORNqHidManager::updateUnits()
{
    const juce::ScopedLock sl (getLock());
    bool added = false;

    for (auto* slot : units)
        slot->stale = true;

    for (auto* device : getDevices())
    {
        bool found = false;

        for (auto* slot : units)
        {
            if (slot->device == device)
            {
                slot->stale = false;
                found = true;
            }
        }

        if (!found)
        {
            units.add (new UnitSlot (*this, *device));
            triggerAsyncUpdate();
            added = true;
        }
    }

    // Runs backwards, so that a removal does not shift the slots still to be checked.
    for (int i = units.size(); --i >= 0;)
    {
        if (units.getUnchecked (i)->stale)
        {
            // The device record is off the bus and has told its listeners; the slot's destructor
            // cuts its channel bridges loose from its header.
            units.remove (i);
            triggerAsyncUpdate();
        }
    }

    if (added)
        identifyNextUnit();
}

bool ORNqHidManager::isPresent (const UnitSlot& slot) const
{
    // Another HID interface of the same ids is no unit: nothing may list, count or bind it.
    return getDevices().contains (slot.device) && ! slot.device->isNotAUnit();
}

// A retry time of 0 means no wait is set. Otherwise the difference is read as a signed 32-bit
// number, so a time still ahead comes out negative: at 1000 with a retry at 1500 it is -500 and
// the unit must wait, at 1500 it is 0 and it may open.
bool ORNqHidManager::mayOpenNow (const HidDevice& device) const
{
    const auto retryTime = device.getOpenRetryTime();
    return ! device.isNotAUnit() && (retryTime == 0 || (juce::int32) (clockNow() - retryTime) >= 0);
}

void ORNqHidManager::deviceOpenFailed (HidDevice& device)
{
    auto* slot = findSlot (device);

    if (slot == nullptr)
        return;

    if (device.isNotAUnit())
        triggerAsyncUpdate(); // it leaves the list

    if (! slot->isBeingIdentified())
        return; // a bridge waits for its unit; the device layer retries it

    // Never opened, so nothing is closed: the unit goes back to waiting, and the next one is
    // identified meanwhile.
    device.removeListener (&slot->probe);
    slot->ownerCh1 = slot->ownerCh2 = nullptr;
    // Compare-and-set, so that only a request still pending is withdrawn and a state set meanwhile
    // is not overwritten.
    device.compareAndSetState (HidDeviceState::openRequested, HidDeviceState::closed);
    identifyNextUnit();
}

// Brings back unidentified units whose earlier opening failed, once their wait is over. It does
// nothing while an identification is under way, because the end of that one calls
// identifyNextUnit() itself.
void ORNqHidManager::passFinished()
{
    for (auto* slot : units)
        if (slot->isBeingIdentified())
            return;

    for (auto* slot : units)
    {
        const auto& device = *slot->device;

        if (device.getOpenRetryTime() != 0 && device.getSerialNumber() < 0
            && device.getState() == HidDeviceState::closed && mayOpenNow (device))
        {
            identifyNextUnit();
            return;
        }
    }
}

ORNqHidManager::UnitSlot* ORNqHidManager::findSlot (const HidDevice& device) const
{
    for (auto* slot : units)
        if (slot->device == &device)
            return slot;

    return nullptr;
}

// Starts at most one identification per call, on the first unit that is closed, present, without a
// serial number and not waiting for a retry. The end of an identification, good or bad, calls this
// again, so the units are worked through as a chain.
void ORNqHidManager::identifyNextUnit()
{
    for (auto* slot : units)
    {
        auto& device = *slot->device;

        if (device.getSerialNumber() >= 0 || device.getState() != HidDeviceState::closed || !isPresent (*slot)
            || ! mayOpenNow (device))
            continue;

        // Until its first report, the unit belongs to the manager, so that no bridge takes it.
        device.setState (HidDeviceState::openRequested);
        device.addListener (&slot->probe);
        slot->ownerCh1 = slot->ownerCh2 = &slot->probe;
        return;
    }
}

void ORNqHidManager::IdentificationProbe::handleReport (const juce::uint8* data, int length, juce::uint8**, int*)
{
    // A shorter report is dropped and the unit stays in identification until a long enough one
    // arrives.
    if (length < 5)
        return;

    // The answer is left alone: an identification report is not answered.
    manager.finishIdentification (device, (juce::int64) UnitReport::readSerialNumber (data));
}

void ORNqHidManager::IdentificationProbe::connectionStateChanged (bool connected)
{
    if (!connected)
        manager.abandonIdentification (device);
}

void ORNqHidManager::finishIdentification (HidDevice& device, juce::int64 serialNumber)
{
    const juce::ScopedLock sl (getLock());
    auto* slot = findSlot (device);

    // A report or a disconnection that comes after the identification has ended must not touch the
    // owners, who may by then be bridges.
    if (slot == nullptr || !slot->isBeingIdentified())
        return;

    // The number is stored before identifyNextUnit() runs, which would otherwise still count this
    // unit among the unidentified.
    device.setSerialNumber (serialNumber);
    device.removeListener (&slot->probe);
    slot->ownerCh1 = slot->ownerCh2 = nullptr;
    requestClose (*slot);

    identifyNextUnit();
    triggerAsyncUpdate();
}

void ORNqHidManager::abandonIdentification (HidDevice& device)
{
    const juce::ScopedLock sl (getLock());
    auto* slot = findSlot (device);

    if (slot == nullptr || !slot->isBeingIdentified())
        return;

    device.removeListener (&slot->probe);
    slot->ownerCh1 = slot->ownerCh2 = nullptr;
    requestClose (*slot);

    identifyNextUnit();
}

// Does nothing for a unit that is closed or already closing, so closingFromOpen keeps the value
// from the request that really started the close.
void ORNqHidManager::requestClose (UnitSlot& slot)
{
    const auto s = slot.device->getState();

    if (isOpenOrOpening (s))
    {
        // Remembers whether the port was really open or only about to be. requestOpen() needs this
        // when it takes the close back, as the closeRequested state no longer tells the two apart.
        slot.closingFromOpen = s == HidDeviceState::open;
        slot.device->setState (HidDeviceState::closeRequested);
    }
}

// True means the port never closed, so no opening will be reported and the caller must tell its
// listener that it is connected. False means that the news comes with the opening itself, or that
// the state allowed no request.
bool ORNqHidManager::requestOpen (UnitSlot& slot)
{
    auto& device = *slot.device;

    if (device.compareAndSetState (HidDeviceState::closed, HidDeviceState::openRequested))
        return false;

    // The HID thread changes states under the lock held here, so the close is still pending;
    // taken back, the next pass finds the port open and leaves it so, silently.
    if (device.compareAndSetState (HidDeviceState::closeRequested, HidDeviceState::openRequested))
        return slot.closingFromOpen;

    return false;
}

//==============================================================================
std::vector<juce::int64> ORNqHidManager::getFreeUnits() const
{
    const juce::ScopedLock sl (getLock());
    std::vector<juce::int64> free;

    for (auto* slot : units)
        if (slot->device->getState() == HidDeviceState::closed && slot->device->getSerialNumber() >= 0 && isPresent (*slot))
            free.push_back (slot->device->getSerialNumber());

    return free;
}

std::vector<juce::int64> ORNqHidManager::getFreeChannels() const
{
    const juce::ScopedLock sl (getLock());
    std::vector<juce::int64> free;

    for (auto* slot : units)
    {
        const auto serial = slot->device->getSerialNumber();

        if (!isPresent (*slot) || serial < 0)
            continue;

        const auto s = slot->device->getState();

        // A closed unit offers both channels, an open one only those without an owner. Each is
        // coded as serial * 2 + channel, so unit 7 gives 14 and 15, and halving the number gives
        // the serial back.
        for (int channel = 0; channel < 2; ++channel)
            if (s == HidDeviceState::closed || (s == HidDeviceState::open && (channel == 0 ? slot->ownerCh1 : slot->ownerCh2) == nullptr))
                free.push_back (serial * 2 + channel);
    }

    return free;
}

int ORNqHidManager::getNumFreeUnits() const
{
    return (int) getFreeUnits().size();
}

int ORNqHidManager::getNumFreeChannels() const
{
    return (int) getFreeChannels().size();
}

bool ORNqHidManager::attachStereoBridge (juce::int64 serialNumber, HidDevice::Listener* bridge)
{
    if (bridge == nullptr || serialNumber < 0)
        return false;

    const juce::ScopedLock sl (getLock());

    for (auto* slot : units)
    {
        auto& device = *slot->device;

        const auto s = device.getState();

        // A unit about to close is accepted as well, since requestOpen() can take the close back.
        // The owner check keeps out units in use or under identification.
        if (device.getSerialNumber() != serialNumber || (s != HidDeviceState::closed && s != HidDeviceState::closeRequested)
            || !slot->hasNoOwner() || !isPresent (*slot))
            continue;

        const bool alreadyOpen = requestOpen (*slot);
        device.addListener (bridge);
        slot->ownerCh1 = slot->ownerCh2 = bridge;

        if (alreadyOpen)
            bridge->connectionStateChanged (true);

        triggerAsyncUpdate();
        return true;
    }

    return false;
}

bool ORNqHidManager::attachStereoBridgeToFreeUnit (HidDevice::Listener* bridge, juce::int64& serialOut)
{
    if (bridge == nullptr)
        return false;

    const juce::ScopedLock sl (getLock());

    // Binds only when the choice is unambiguous: with no free unit or with several, nothing is
    // attached and serialOut is left untouched. The lock is already held, so the count still holds
    // in the loop below.
    if (getNumFreeUnits() != 1)
        return false;

    for (auto* slot : units)
    {
        auto& device = *slot->device;

        if (device.getSerialNumber() < 0 || device.getState() != HidDeviceState::closed
            || !slot->hasNoOwner() || !isPresent (*slot))
            continue;

        device.setState (HidDeviceState::openRequested);
        device.addListener (bridge);
        slot->ownerCh1 = slot->ownerCh2 = bridge;
        serialOut = device.getSerialNumber();
        triggerAsyncUpdate();
        return true;
    }

    return false;
}

void ORNqHidManager::bindChannel (UnitSlot& slot, ORNqHidBridgeChannel& bridge, int channel)
{
    (channel == 0 ? slot.ownerCh1 : slot.ownerCh2) = &bridge;
    // The bridge gets its header and channel before the header learns of the bridge, because that
    // last call may already report a connection to it.
    bridge.setHeader (slot.header.get());
    bridge.setChannel (channel);

    // The header tells the new half it is connected when the unit is already being served.
    slot.header->setChannelBridge (&bridge, channel);
}

bool ORNqHidManager::attachChannelBridge (ORNqHidBridgeChannel* bridge, juce::int64 serialNumber, int channel)
{
    if (bridge == nullptr || serialNumber < 0 || (channel != 0 && channel != 1))
        return false;

    const juce::ScopedLock sl (getLock());

    for (auto* slot : units)
    {
        auto& device = *slot->device;

        if (device.getSerialNumber() != serialNumber || !isPresent (*slot))
            continue;

        if ((channel == 0 ? slot->ownerCh1 : slot->ownerCh2) != nullptr)
            return false;

        // The other half may belong to a stereo bridge or the identification; only a header
        // shares a unit.
        const auto* other = channel == 0 ? slot->ownerCh2 : slot->ownerCh1;

        if (other != nullptr && slot->header == nullptr)
            return false;

        if (slot->header == nullptr)
        {
            slot->header = std::make_unique<ORNqHidBridgeHeader>();
            device.addListener (slot->header.get());
        }

        // Bound before the opening is requested, so that a connection reported to the header below
        // finds this half in place.
        bindChannel (*slot, *bridge, channel);

        // A unit left by its last half closes unless it is taken back before the HID thread
        // gets to it; left to close, it would close under the new half and never open again.
        const auto s = device.getState();

        if (s == HidDeviceState::closed || s == HidDeviceState::closeRequested)
        {
            if (requestOpen (*slot))
                slot->header->connectionStateChanged (true);

            triggerAsyncUpdate();
        }

        return true;
    }

    return false;
}

bool ORNqHidManager::attachChannelBridgeToFreeChannel (ORNqHidBridgeChannel* bridge, juce::int64& serialOut, int& channelOut)
{
    if (bridge == nullptr)
        return false;

    const juce::ScopedLock sl (getLock());

    // A closed unit counts for two free channels, so a count of one means an open unit with one
    // half taken. That is why the loop looks only at open units that have a header.
    if (getNumFreeChannels() != 1)
        return false;

    for (auto* slot : units)
    {
        if (slot->device->getState() != HidDeviceState::open || slot->header == nullptr || !isPresent (*slot)
            || (slot->ownerCh1 != nullptr && slot->ownerCh2 != nullptr))
            continue;

        const int channel = slot->ownerCh1 == nullptr ? 0 : 1;
        bindChannel (*slot, *bridge, channel);
        serialOut = slot->device->getSerialNumber();
        channelOut = channel;
        triggerAsyncUpdate();
        return true;
    }

    return false;
}

void ORNqHidManager::detachStereoBridge (HidDevice::Listener* bridge)
{
    if (bridge == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    for (auto* slot : units)
    {
        const bool ownsCh1 = slot->ownerCh1 == bridge;
        const bool ownsCh2 = slot->ownerCh2 == bridge;

        if (!ownsCh1 && !ownsCh2)
            continue;

        auto& device = *slot->device;
        const bool otherHalfInUse = (!ownsCh1 && slot->ownerCh1 != nullptr) || (!ownsCh2 && slot->ownerCh2 != nullptr);

        // With the other half owned by someone else, the port stays open for that owner.
        if (!otherHalfInUse)
            requestClose (*slot);

        // Told directly, because the bridge is taken off the device next and would not hear of the
        // close when the HID thread carries it out.
        bridge->connectionStateChanged (false);
        device.removeListener (bridge);

        if (ownsCh1)
            slot->ownerCh1 = nullptr;
        if (ownsCh2)
            slot->ownerCh2 = nullptr;

        triggerAsyncUpdate();
        return;
    }
}

void ORNqHidManager::detachChannelBridge (ORNqHidBridgeChannel* bridge)
{
    if (bridge == nullptr)
        return;

    const juce::ScopedLock sl (getLock());

    for (auto* slot : units)
    {
        bool owned = false;

        for (int channel = 0; channel < 2; ++channel)
        {
            // A reference to the slot's own pointer, so that clearing it below frees the channel
            // in the slot.
            auto*& owner = channel == 0 ? slot->ownerCh1 : slot->ownerCh2;

            if (owner != bridge)
                continue;

            owned = true;
            // Cut from the header first, so that whatever the bridge does on hearing of the
            // disconnection no longer reaches a header that may be deleted below.
            bridge->setHeader (nullptr);
            bridge->connectionStateChanged (false);

            if (slot->header != nullptr)
                slot->header->setChannelBridge (nullptr, channel);

            owner = nullptr;
        }

        // The header goes with the last half; a unit whose other half is still in use stays open.
        if (owned && slot->hasNoOwner() && slot->header != nullptr)
        {
            // The device must drop its pointer to the header before the header is destroyed.
            slot->device->removeListener (slot->header.get());
            slot->header.reset();
            requestClose (*slot);

            triggerAsyncUpdate();
        }
    }
}
