#pragma once

#include "hardware/HidManager.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

class ORNqHidBridgeChannel;
class ORNqHidBridgeHeader;

/** What the device menu shows of a unit, from its device state. */
enum class UnitAvailability : int32_t
{
    busy = 0, // being opened or closed
    inUse = 1, // open
    available = 2 // closed
};

/** The module's one unit manager, shared by every plug-in instance of the module: it keeps a slot
    per unit found on the bus, reads each new unit's serial number from its first report, and
    binds instances to units, a whole unit to a stereo bridge or one half of it to a channel
    bridge (the header bridge that merges two halves belongs to the slot). Everything that the
    slots, the owners, the headers and the device listener lists touch is guarded by the device
    layer's lock (getLock), which the HID thread holds around every report. */
class ORNqHidManager : public HidManager, private juce::AsyncUpdater
{
public:
    class ConnectionListListener
    {
    public:
        virtual ~ConnectionListListener() = default;

        /** Message thread: the unit list or a unit's ownership changed. */
        virtual void connectionListChanged() = 0;
    };

    struct ConnectionInfo
    {
        juce::int64 serialNumber = -1; // -1 while the unit is not identified
        UnitAvailability availability = UnitAvailability::available;
        HidDevice::Listener* ownerCh1 = nullptr;
        HidDevice::Listener* ownerCh2 = nullptr;
    };

    using ConnectionList = std::vector<ConnectionInfo>;

    //==============================================================================
    /** The module's manager, created on first use under the module's global lock; null when
        asked from inside its own construction. */
    static ORNqHidManager* getInstance();

    /** Plug-in instances hold a counted reference; the last release deletes the manager. */
    void addRef();
    void release();

    /** Where managers made by getInstance find their units; the native backend when unset.
        Tests put the simulated bus here. */
    static void setPlatformFactory (std::function<std::unique_ptr<HidPlatform>()> factory);

    /** Scans the bus and starts the HID thread. Without a platform, the factory's (or the
        native backend) is used. */
    explicit ORNqHidManager (std::unique_ptr<HidPlatform> platform = {});
    ~ORNqHidManager() override;

    //==============================================================================
    // Views

    void addConnectionListListener (ConnectionListListener* listener);
    void removeConnectionListListener (ConnectionListListener* listener);

    /** One entry per unit slot, in slot order. */
    ConnectionList getConnectionList() const;

    //==============================================================================
    // Binding. Bridges stay owned by the caller, who detaches them before deleting them.
    // Only identified units are counted and bound to "the free one", so that what the
    // caller remembers is always a serial number it can find again.

    /** Closed, identified units, by serial number in slot order. */
    std::vector<juce::int64> getFreeUnits() const;
    int getNumFreeUnits() const;

    /** Two per closed identified unit, plus the unowned halves of open units; each as
        serial number x 2 + channel, in slot order. */
    std::vector<juce::int64> getFreeChannels() const;
    int getNumFreeChannels() const;

    bool attachStereoBridge (juce::int64 serialNumber, HidDevice::Listener* bridge);
    bool attachStereoBridgeToFreeUnit (HidDevice::Listener* bridge, juce::int64& serialOut);

    /** channel 0 is CH1 (left), 1 is CH2 (right). */
    bool attachChannelBridge (ORNqHidBridgeChannel* bridge, juce::int64 serialNumber, int channel);
    bool attachChannelBridgeToFreeChannel (ORNqHidBridgeChannel* bridge, juce::int64& serialOut, int& channelOut);

    void detachStereoBridge (HidDevice::Listener* bridge);
    void detachChannelBridge (ORNqHidBridgeChannel* bridge);

private:
    /** Listens to one unit while it is being identified. One per slot, so that the serial
        number read from a report always lands on the unit that sent it, however many units are
        being identified at once. */
    struct IdentificationProbe : public HidDevice::Listener
    {
        IdentificationProbe (ORNqHidManager& m, HidDevice& d)
            : manager (m)
            , device (d)
        {
        }

        /** HID thread: the first report; never answered. */
        void handleReport (const juce::uint8* data, int length, juce::uint8** answer, int* answerSize) override;
        void connectionStateChanged (bool connected) override;

        ORNqHidManager& manager;
        HidDevice& device;
    };

    struct UnitSlot
    {
        explicit UnitSlot (ORNqHidManager& manager, HidDevice& d);
        ~UnitSlot();

        bool isBeingIdentified() const noexcept { return ownerCh1 == &probe && ownerCh2 == &probe; }
        bool hasNoOwner() const noexcept { return ownerCh1 == nullptr && ownerCh2 == nullptr; }

        std::unique_ptr<ORNqHidBridgeHeader> header;
        HidDevice* device;
        HidDevice::Listener* ownerCh1 = nullptr;
        HidDevice::Listener* ownerCh2 = nullptr;
        bool stale = false;
        bool closingFromOpen = false; // the pending close was asked of an open unit
        IdentificationProbe probe;
    };

    void handleAsyncUpdate() override;

    /** HID thread, lock held: a unit being identified that cannot be opened is set aside, so that
        the units behind it are identified meanwhile. */
    void deviceOpenFailed (HidDevice& device) override;
    /** HID thread, lock held: takes up a unit set aside once its retry time has come. */
    void passFinished() override;
    /** Neither set aside nor dropped as not a unit. Lock held. */
    bool mayOpenNow (const HidDevice& device) const;

    /** Device-list-changed callback, message thread. */
    void updateUnits();

    /** Opens the first closed unit without a serial number to read it. Lock held. */
    void identifyNextUnit();

    /** Lock held; HID thread (report) or message thread (removal). */
    void finishIdentification (HidDevice& device, juce::int64 serialNumber);
    void abandonIdentification (HidDevice& device);

    /** A slot whose device is still on the bus: between a removal and the next updateUnits the
        slot still points at the device record, which must not be bound any more. Lock held. */
    bool isPresent (const UnitSlot& slot) const;
    UnitSlot* findSlot (const HidDevice& device) const;

    /** Asks for the close of an unowned unit that is open or opening. Lock held. */
    static void requestClose (UnitSlot& slot);

    /** Makes a closed unit open-requested, or takes back a close the HID thread has not run yet
        (a unit switched from one half to the other, or given up and chosen again at once).
        True if the unit's port is still open: then no "connected" comes from the HID thread
        and the caller tells its new listener itself. Lock held. */
    static bool requestOpen (UnitSlot& slot);

    /** The bridge's binding to a half of the slot, header and connection included. Lock held. */
    void bindChannel (UnitSlot& slot, ORNqHidBridgeChannel& bridge, int channel);

    juce::OwnedArray<UnitSlot> units;
    juce::Array<ConnectionListListener*> listeners;
    int refCount = 0; // guarded by the module's global lock

    JUCE_DECLARE_NON_COPYABLE (ORNqHidManager)
};
