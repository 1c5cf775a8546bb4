// The Windows backend: SetupAPI enumeration, the HID library loaded at run time, overlapped
// file I/O whose completion routines run in the HID thread's alertable waits, and a hidden
// top-level window that hears the system's device-change broadcasts. Written against the seam
// alone, without JUCE.

#ifdef _WIN32

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>

#include <dbt.h>
#include <setupapi.h>

#include <hidsdi.h> // brings hidusage.h and hidpi.h in the order they need

#include "hardware/HidPlatform.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// The HID device interface class.
const GUID hidInterfaceClass = { 0x4D1E55B2, 0xF16F, 0x11CF, { 0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30 } };

using HidD_GetAttributesFn = BOOLEAN (__stdcall*) (HANDLE, PHIDD_ATTRIBUTES);
using HidD_GetPreparsedDataFn = BOOLEAN (__stdcall*) (HANDLE, PHIDP_PREPARSED_DATA*);
using HidD_FreePreparsedDataFn = BOOLEAN (__stdcall*) (PHIDP_PREPARSED_DATA);
using HidP_GetCapsFn = NTSTATUS (__stdcall*) (PHIDP_PREPARSED_DATA, PHIDP_CAPS);

/** Looks a function of the HID library up by name each time it is needed. */
template <typename Fn>
Fn findHidFunction (HMODULE library, const char* name)
{
    if (library == nullptr)
        return nullptr;

    return reinterpret_cast<Fn> (reinterpret_cast<void*> (::GetProcAddress (library, name)));
}

HINSTANCE thisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExA (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR> (&thisModule), &module);
    return module;
}

//==============================================================================
/** A top-level window that is never shown (a message-only window would not receive the
    device-change broadcasts). Lives on the message thread. */
class HiddenMessageWindow
{
public:
    explicit HiddenMessageWindow (std::function<void()> onDeviceChange)
        : callback (std::move (onDeviceChange))
        , instance (thisModule())
    {
        LARGE_INTEGER ticks;
        ::QueryPerformanceCounter (&ticks);

        char name[40];
        std::snprintf (name, sizeof (name), "WRNFLD_HID_%llx", (unsigned long long) ticks.QuadPart);
        className = name;

        WNDCLASSEXA windowClass {};
        windowClass.cbSize = sizeof (windowClass);
        windowClass.lpfnWndProc = deviceChangeWindowProc;
        windowClass.cbWndExtra = 4;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = className.c_str();
        atom = ::RegisterClassExA (&windowClass);

        if (atom == 0)
            return;

        window = ::CreateWindowExA (0, MAKEINTATOM (atom), "hidcallbackwindow", 0, 0, 0, 0, 0,
                                    nullptr, nullptr, instance, nullptr);

        if (window != nullptr)
            ::SetWindowLongPtrA (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (this));
    }

    ~HiddenMessageWindow()
    {
        if (window != nullptr)
        {
            ::SetWindowLongPtrA (window, GWLP_USERDATA, 0);
            ::DestroyWindow (window);
        }

        if (atom != 0)
            ::UnregisterClassA (MAKEINTATOM (atom), instance);
    }

private:
    static LRESULT CALLBACK deviceChangeWindowProc (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE
            && (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE))
        {
            // The layer above waits for the burst to settle before it rescans.
            if (auto* self = reinterpret_cast<HiddenMessageWindow*> (::GetWindowLongPtrA (hwnd, GWLP_USERDATA)))
                self->callback();
        }

        return ::DefWindowProcA (hwnd, message, wParam, lParam);
    }

    std::function<void()> callback;
    HINSTANCE instance;
    std::string className;
    ATOM atom = 0;
    HWND window = nullptr;
};

//==============================================================================
class Win32HidPort;

/** One write in flight. The pool is shared by all ports and never shrinks. */
struct HidWriteSlot
{
    OVERLAPPED overlapped {}; // hEvent carries the slot: write completions receive nothing else
    std::atomic<LONG> inUse { 0 };
    std::vector<uint8_t> buffer;
    Win32HidPort* port = nullptr;
};

class Win32HidPlatform;

class Win32HidPort : public HidPort
{
public:
    Win32HidPort (Win32HidPlatform& owner, HANDLE h, int inputLength, int outputLength)
        : platform (owner)
        , handle (h)
        , inputReportLength (inputLength)
        , outputReportLength (outputLength)
        , readBuffer ((size_t) std::max (inputLength, 1))
    {
    }

    ~Win32HidPort() override { cancelAndClose(); }

    int getInputReportLength() const override { return inputReportLength; }
    int getOutputReportLength() const override { return outputReportLength; }

    bool armRead (HidReadHandler& handler) override;
    bool write (const uint8_t* data, int size) override;

    void cancelAndClose()
    {
        closed = true;

        if (handle != INVALID_HANDLE_VALUE)
        {
            // CancelIo does not wait: the cancelled transfers still complete, in a later
            // alertable wait, and write into this port's buffers until then.
            ::CancelIo (handle);
            ::CloseHandle (handle);
            handle = INVALID_HANDLE_VALUE;
        }
    }

    bool isIdle() const noexcept { return !readPending && writesInFlight == 0; }

    static void CALLBACK readCompletionRoutine (DWORD error, DWORD bytesTransferred, LPOVERLAPPED overlapped)
    {
        auto* port = static_cast<Win32HidPort*> (overlapped->hEvent);
        port->readPending = false;
        auto* handler = std::exchange (port->armedHandler, nullptr);

        // A cancelled read of a closed port delivers nothing and issues nothing.
        if (port->closed || handler == nullptr)
            return;

        if (error != 0)
            handler->readFailed();
        else
            handler->readCompleted (port->readBuffer.data(), (int) bytesTransferred);
    }

    static void CALLBACK writeCompletionRoutine (DWORD, DWORD, LPOVERLAPPED overlapped)
    {
        // Whatever the outcome: a failed answer is not sent again by this layer.
        auto* slot = static_cast<HidWriteSlot*> (overlapped->hEvent);
        --slot->port->writesInFlight;
        slot->port = nullptr;
        slot->inUse.exchange (0);
    }

private:
    Win32HidPlatform& platform;
    HANDLE handle;
    const int inputReportLength;
    const int outputReportLength;

    OVERLAPPED readOverlapped {};
    std::vector<uint8_t> readBuffer;
    HidReadHandler* armedHandler = nullptr;
    bool readPending = false;
    int writesInFlight = 0;
    bool closed = false;
};

//==============================================================================
class Win32HidPlatform : public HidPlatform
{
public:
    Win32HidPlatform()
        : hidLibrary (::LoadLibraryA ("hid.dll"))
    {
    }

    ~Win32HidPlatform() override
    {
        stopWatching();

        // A port or slot the system may still write into is left allocated: a leak is better
        // than memory corruption. The HID thread drains its I/O before it ends, so normally
        // nothing is left here.
        for (auto* port : closingPorts)
            if (port->isIdle())
                delete port;

        for (auto& slot : writeSlots)
            if (slot->inUse.load() != 0)
                (void) slot.release();

        if (hidLibrary != nullptr)
            ::FreeLibrary (hidLibrary);

        if (auto thread = hidThread.exchange (nullptr))
            ::CloseHandle (thread);
    }

    std::vector<std::string> enumerateDevices (uint16_t vendorId, uint16_t productId) override
    {
        std::vector<std::string> paths;
        auto getAttributes = findHidFunction<HidD_GetAttributesFn> (hidLibrary, "HidD_GetAttributes");

        if (getAttributes == nullptr)
            return paths;

        auto interfaces = ::SetupDiGetClassDevsA (&hidInterfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);

        if (interfaces == INVALID_HANDLE_VALUE)
            return paths;

        SP_DEVICE_INTERFACE_DATA interfaceData {};
        interfaceData.cbSize = sizeof (interfaceData);

        for (DWORD index = 0; ::SetupDiEnumDeviceInterfaces (interfaces, nullptr, &hidInterfaceClass, index, &interfaceData); ++index)
        {
            DWORD requiredSize = 0;
            ::SetupDiGetDeviceInterfaceDetailA (interfaces, &interfaceData, nullptr, 0, &requiredSize, nullptr);

            if (requiredSize < sizeof (SP_DEVICE_INTERFACE_DETAIL_DATA_A))
                continue;

            std::vector<uint8_t> storage (requiredSize);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*> (storage.data());
            detail->cbSize = sizeof (SP_DEVICE_INTERFACE_DETAIL_DATA_A); // the fixed part only

            if (!::SetupDiGetDeviceInterfaceDetailA (interfaces, &interfaceData, detail, requiredSize, nullptr, nullptr))
                continue;

            const std::string path (detail->DevicePath);

            // Access 0 asks for the attributes only, so a device in use elsewhere still answers.
            auto handle = ::CreateFileA (path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);

            if (handle == INVALID_HANDLE_VALUE)
                continue;

            HIDD_ATTRIBUTES attributes {};
            attributes.Size = sizeof (attributes);

            if (getAttributes (handle, &attributes) && attributes.VendorID == vendorId && attributes.ProductID == productId)
                paths.push_back (path);

            ::CloseHandle (handle);
        }

        ::SetupDiDestroyDeviceInfoList (interfaces);
        return paths;
    }

    void startWatching (std::function<void()> devicesMayHaveChanged) override
    {
        window = std::make_unique<HiddenMessageWindow> (std::move (devicesMayHaveChanged));
    }

    void stopWatching() override { window.reset(); }

    std::unique_ptr<HidPort> openPort (const std::string& path) override
    {
        auto getPreparsedData = findHidFunction<HidD_GetPreparsedDataFn> (hidLibrary, "HidD_GetPreparsedData");
        auto freePreparsedData = findHidFunction<HidD_FreePreparsedDataFn> (hidLibrary, "HidD_FreePreparsedData");
        auto getCaps = findHidFunction<HidP_GetCapsFn> (hidLibrary, "HidP_GetCaps");

        auto handle = ::CreateFileA (path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            return {};

        PHIDP_PREPARSED_DATA preparsed = nullptr;

        if (getPreparsedData == nullptr || freePreparsedData == nullptr || getCaps == nullptr
            || !getPreparsedData (handle, &preparsed))
        {
            ::CloseHandle (handle);
            return {};
        }

        HIDP_CAPS caps {};
        const auto status = getCaps (preparsed, &caps);
        freePreparsedData (preparsed);

        if (status != HIDP_STATUS_SUCCESS)
        {
            ::CloseHandle (handle);
            return {};
        }

        return std::make_unique<Win32HidPort> (*this, handle, (int) caps.InputReportByteLength, (int) caps.OutputReportByteLength);
    }

    void closePort (std::unique_ptr<HidPort> port) override
    {
        auto* p = static_cast<Win32HidPort*> (port.release());
        p->cancelAndClose();

        // Only an idle port is freed; the others wait for their completions.
        if (p->isIdle())
            delete p;
        else
            closingPorts.push_back (p);
    }

    void waitForIo (int timeoutMs) override
    {
        if (hidThread.load() == nullptr)
            hidThread.store (::OpenThread (THREAD_SET_CONTEXT, FALSE, ::GetCurrentThreadId()));

        // Completion routines run here, on this thread, and nowhere else.
        ::SleepEx ((DWORD) std::max (timeoutMs, 0), TRUE);

        closingPorts.erase (std::remove_if (closingPorts.begin(), closingPorts.end(), [] (Win32HidPort* p)
                                            {
                                                if (! p->isIdle())
                                                    return false;

                                                delete p;
                                                return true; }),
                            closingPorts.end());
    }

    bool isIdle() override { return closingPorts.empty(); }

    void wake() override
    {
        // A queued call ends the alertable sleep at once.
        if (auto thread = hidThread.load())
            ::QueueUserAPC (wakeRoutine, thread, 0);
    }

    /** Claims a free slot whose buffer can take size bytes, or adds one. HID thread. */
    HidWriteSlot* claimWriteSlot (size_t size)
    {
        for (auto& slot : writeSlots)
        {
            LONG expected = 0;

            if (slot->buffer.size() >= size && slot->inUse.compare_exchange_strong (expected, 1))
                return slot.get();
        }

        auto slot = std::make_unique<HidWriteSlot>();
        slot->buffer.resize (size);
        slot->inUse.store (1);
        writeSlots.push_back (std::move (slot));
        return writeSlots.back().get();
    }

private:
    static void CALLBACK wakeRoutine (ULONG_PTR) { }

    HMODULE hidLibrary;
    std::unique_ptr<HiddenMessageWindow> window;
    std::vector<std::unique_ptr<HidWriteSlot>> writeSlots;
    std::vector<Win32HidPort*> closingPorts;
    std::atomic<HANDLE> hidThread { nullptr };
};

//==============================================================================
bool Win32HidPort::armRead (HidReadHandler& handler)
{
    if (closed || readPending)
        return false;

    readOverlapped = OVERLAPPED {};
    readOverlapped.hEvent = this;
    armedHandler = &handler;

    if (!::ReadFileEx (handle, readBuffer.data(), (DWORD) inputReportLength, &readOverlapped, readCompletionRoutine))
    {
        armedHandler = nullptr;
        return false;
    }

    readPending = true;
    return true;
}

bool Win32HidPort::write (const uint8_t* data, int size)
{
    if (closed || size < 1 || size > outputReportLength)
        return false;

    auto* slot = platform.claimWriteSlot ((size_t) outputReportLength + 1);
    std::memcpy (slot->buffer.data(), data, (size_t) size);
    slot->overlapped = OVERLAPPED {};
    slot->overlapped.hEvent = slot;
    slot->port = this;

    if (!::WriteFileEx (handle, slot->buffer.data(), (DWORD) size, &slot->overlapped, writeCompletionRoutine))
    {
        slot->port = nullptr;
        slot->inUse.exchange (0);
        return false;
    }

    ++writesInFlight;
    return true;
}
} // namespace

std::unique_ptr<HidPlatform> createNativeHidPlatform()
{
    return std::make_unique<Win32HidPlatform>();
}

#endif // _WIN32
