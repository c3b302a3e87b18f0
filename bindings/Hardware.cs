// Hardware.cs - the safe way into VELM_WMI.dll for .NET hosts: every export
// as a method named as .NET names them, array arguments checked before the
// library sees them, and the first call of the process made on a thread of
// the multithreaded apartment whatever thread the host calls from.
using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;
using System.Text;
using System.Threading;

namespace Velm.Wmi
{
/// <summary>
/// The 46 exports of VELM_WMI.dll as .NET methods. Each returns true when the firmware carried out the
/// request; a read's outputs mean something only then (they are 0 after a false).
/// </summary>
/// <remarks>
/// <para><b>Apartments.</b> The first call of a process connects to the firmware on the calling thread, and
/// the connection fails on a thread of a single-threaded apartment (STA: a <c>[STAThread]</c> main thread,
/// a WinForms or WPF UI thread). That outcome is final for the process. So <see cref="Hardware"/> makes the
/// process's first call, <c>IsSupportVELMWMI</c>, on a thread of its own started in the multithreaded
/// apartment (MTA), and waits for it, whichever thread called first.</para>
/// <para>Later calls from an MTA thread (thread-pool threads, tasks, threads started without an apartment)
/// go straight to the library. Calls from any other thread go where COM allows them, never straight onto the
/// COM objects that the connection created in the MTA: a plain method runs on Hardware's own MTA thread,
/// one request at a time, while the caller waits; a <c>...Threaded</c> method calls the library's threaded
/// export, which carries its request to an MTA worker of its own.</para>
/// <para>This holds only when Hardware makes the process's first call: a call through <see cref="Native"/>
/// before it connects on whatever thread made it.</para>
/// <para><b>Arrays.</b> A burst's arrays are checked before any call of the library: a null array throws
/// <see cref="ArgumentNullException"/>, arrays of different lengths or a count larger than an array
/// <see cref="ArgumentException"/> (a negative count: <see cref="ArgumentOutOfRangeException"/>), and
/// nothing is called. A burst read fills <c>data</c> only when it returns true; on false the array is left
/// as it was passed.</para>
/// <para>The library is looked up as <c>VELM_WMI.dll</c>, which must be of the process's width: the NuGet
/// package's <c>runtimes/win-x86/native</c> or <c>runtimes/win-x64/native</c> copy.</para>
/// </remarks>
public static partial class Hardware
{
    static readonly object ConnectionLock = new object();
    static volatile bool connected;
    static bool supported;
    static readonly Lazy<MtaThread> Mta = new Lazy<MtaThread>(() => new MtaThread());
    static CallStatus connectionStatus;
    [ThreadStatic] static CallStatus lastStatus;

    /// <summary>True when the firmware interface is usable (<c>IsSupportVELMWMI</c>). The first call of the
    /// process makes the connection, on Hardware's MTA thread.</summary>
    /// <returns>True when the firmware interface is usable.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool IsSupported()
    {
        Connect();
        lastStatus = connectionStatus;
        return supported;
    }

    /// <summary>Why the calling thread's last call of a Hardware method returned false
    /// (<c>velm_wmi_last_status</c>): <see cref="Status.Ok"/> after a true, or before any call on this
    /// thread. It follows the call wherever Hardware ran it, on its own MTA thread included; after a failed
    /// connection every method reports the connection's reason.</summary>
    /// <remarks>A method that throws for its arguments calls nothing and leaves the status as it was.
    /// docs/errors.md says what to do about each status.</remarks>
    public static CallStatus LastStatus
    {
        get { return lastStatus; }
    }

    // SMBus: the library makes no transfer and reads no argument; each is true exactly when the
    // interface is usable.

    /// <summary><c>read_smbus_byte</c>: no transfer; true exactly when the firmware interface is usable.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadSmbusByte(uint slot1, uint slot2, uint slot3, uint slot4)
    {
        return Call(() => Native.read_smbus_byte(slot1, slot2, slot3, slot4));
    }

    /// <summary><c>write_smbus_byte</c>: no transfer; true exactly when the firmware interface is usable.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteSmbusByte(uint slot1, uint slot2, uint slot3, uint slot4)
    {
        return Call(() => Native.write_smbus_byte(slot1, slot2, slot3, slot4));
    }

    /// <summary><c>read_smbus_word</c>: no transfer; true exactly when the firmware interface is usable.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadSmbusWord(uint slot1, uint slot2, uint slot3, uint slot4)
    {
        return Call(() => Native.read_smbus_word(slot1, slot2, slot3, slot4));
    }

    /// <summary><c>write_smbus_word</c>: no transfer; true exactly when the firmware interface is usable.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteSmbusWord(uint slot1, uint slot2, uint slot3, uint slot4)
    {
        return Call(() => Native.write_smbus_word(slot1, slot2, slot3, slot4));
    }

    /// <summary><c>read_smbus_block</c>: no transfer; true exactly when the firmware interface is usable.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadSmbusBlock(uint slot1, uint slot2, uint slot3, uint slot4)
    {
        return Call(() => Native.read_smbus_block(slot1, slot2, slot3, slot4));
    }

    /// <summary><c>write_smbus_block</c>: no transfer; true exactly when the firmware interface is usable.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <param name="slot5">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteSmbusBlock(uint slot1, uint slot2, uint slot3, uint slot4, uint slot5)
    {
        return Call(() => Native.write_smbus_block(slot1, slot2, slot3, slot4, slot5));
    }

    /// <summary>Reads the byte at I/O port <paramref name="port"/> (<c>read_io_byte</c>).</summary>
    /// <param name="port">The I/O port.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadIoByte(ushort port, out byte value)
    {
        byte read = 0;
        bool ok = Call(() => Native.read_io_byte(port, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes a byte to I/O port <paramref name="port"/> (<c>write_io_byte</c>).</summary>
    /// <param name="port">The I/O port.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteIoByte(ushort port, byte value)
    {
        return Call(() => Native.write_io_byte(port, value));
    }

    /// <summary>Reads the word at I/O port <paramref name="port"/> (<c>read_io_word</c>).</summary>
    /// <param name="port">The I/O port.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadIoWord(ushort port, out ushort value)
    {
        ushort read = 0;
        bool ok = Call(() => Native.read_io_word(port, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes a word to I/O port <paramref name="port"/> (<c>write_io_word</c>).</summary>
    /// <param name="port">The I/O port.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteIoWord(ushort port, ushort value)
    {
        return Call(() => Native.write_io_word(port, value));
    }

    /// <summary>Reads the double word at I/O port <paramref name="port"/> (<c>read_io_dword</c>).</summary>
    /// <param name="port">The I/O port.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadIoDword(ushort port, out uint value)
    {
        uint read = 0;
        bool ok = Call(() => Native.read_io_dword(port, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes a double word to I/O port <paramref name="port"/> (<c>write_io_dword</c>).</summary>
    /// <param name="port">The I/O port.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteIoDword(ushort port, uint value)
    {
        return Call(() => Native.write_io_dword(port, value));
    }

    /// <summary>Reads register <paramref name="index"/> behind the index/data port pair at
    /// <paramref name="indexPort"/> (<c>read_index_io</c>).</summary>
    /// <param name="indexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadIndexIo(ushort indexPort, byte index, out byte value)
    {
        byte read = 0;
        bool ok = Call(() => Native.read_index_io(indexPort, index, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes register <paramref name="index"/> behind the port pair at <paramref name="indexPort"/>
    /// (<c>write_index_io</c>).</summary>
    /// <param name="indexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteIndexIo(ushort indexPort, byte index, byte value)
    {
        return Call(() => Native.write_index_io(indexPort, index, value));
    }

    /// <summary>Reads <paramref name="width"/> bytes (1, 2 or 4) of physical memory at
    /// <paramref name="address"/> (<c>read_mem</c>).</summary>
    /// <param name="address">The physical address.</param>
    /// <param name="width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadMemory(uint address, byte width, out uint value)
    {
        uint read = 0;
        bool ok = Call(() => Native.read_mem(address, width, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes <paramref name="width"/> bytes (1, 2 or 4) of physical memory at
    /// <paramref name="address"/> (<c>write_mem</c>).</summary>
    /// <param name="address">The physical address.</param>
    /// <param name="width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteMemory(uint address, byte width, uint value)
    {
        return Call(() => Native.write_mem(address, width, value));
    }

    /// <summary>Reads <paramref name="width"/> bytes of a PCI function's configuration register
    /// (<c>read_pci</c>).</summary>
    /// <param name="bus">The PCI bus.</param>
    /// <param name="device">The device on the bus.</param>
    /// <param name="function">The function of the device.</param>
    /// <param name="register">The register offset in the configuration space (below 0x1000).</param>
    /// <param name="width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadPci(byte bus, byte device, byte function, ushort register, byte width, out uint value)
    {
        uint read = 0;
        bool ok = Call(() => Native.read_pci(bus, device, function, register, width, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes <paramref name="width"/> bytes of a PCI function's configuration register
    /// (<c>write_pci</c>).</summary>
    /// <param name="bus">The PCI bus.</param>
    /// <param name="device">The device on the bus.</param>
    /// <param name="function">The function of the device.</param>
    /// <param name="register">The register offset in the configuration space (below 0x1000).</param>
    /// <param name="width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWritePci(byte bus, byte device, byte function, ushort register, byte width, uint value)
    {
        return Call(() => Native.write_pci(bus, device, function, register, width, value));
    }

    /// <summary>Reads model-specific register <paramref name="index"/>, all 64 bits (<c>read_msr</c>, which
    /// delivers them as two halves).</summary>
    /// <param name="index">The MSR's index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadMsr(uint index, out ulong value)
    {
        uint high = 0, low = 0;
        bool ok = Call(() => Native.read_msr(index, out high, out low));
        value = (ulong)high << 32 | low;
        return ok;
    }

    /// <summary>Writes model-specific register <paramref name="index"/>, all 64 bits (<c>write_msr</c>).</summary>
    /// <param name="index">The MSR's index.</param>
    /// <param name="value">The value to write (all 64 bits; the wrapper splits them into the halves the export takes).</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteMsr(uint index, ulong value)
    {
        return Call(() => Native.write_msr(index, (uint)(value >> 32), (uint)value));
    }

    /// <summary>Runs CPUID leaf <paramref name="leaf"/>; there is no sub-leaf (<c>read_cpuid</c>).</summary>
    /// <param name="leaf">The CPUID leaf (EAX on entry).</param>
    /// <param name="eax">EAX of the leaf; 0 after a false.</param>
    /// <param name="ebx">EBX of the leaf; 0 after a false.</param>
    /// <param name="ecx">ECX of the leaf; 0 after a false.</param>
    /// <param name="edx">EDX of the leaf; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadCpuid(uint leaf, out uint eax, out uint ebx, out uint ecx, out uint edx)
    {
        uint a = 0, b = 0, c = 0, d = 0;
        bool ok = Call(() => Native.read_cpuid(leaf, out a, out b, out c, out d));
        eax = a;
        ebx = b;
        ecx = c;
        edx = d;
        return ok;
    }

    /// <summary>Reads Super I/O register <paramref name="index"/> of logical device <paramref name="ldn"/>
    /// (<c>read_sio</c>).</summary>
    /// <param name="ldn">The Super I/O logical device number.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadSio(byte ldn, byte index, out byte value)
    {
        byte read = 0;
        bool ok = Call(() => Native.read_sio(ldn, index, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes Super I/O register <paramref name="index"/> of logical device <paramref name="ldn"/>
    /// (<c>write_sio</c>).</summary>
    /// <param name="ldn">The Super I/O logical device number.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteSio(byte ldn, byte index, byte value)
    {
        return Call(() => Native.write_sio(ldn, index, value));
    }

    /// <summary>Reads hardware-monitor register <paramref name="index"/> of <paramref name="bank"/>
    /// (<c>read_hwm</c>).</summary>
    /// <param name="bank">The hardware-monitor bank.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadHwm(byte bank, byte index, out byte value)
    {
        byte read = 0;
        bool ok = Call(() => Native.read_hwm(bank, index, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes hardware-monitor register <paramref name="index"/> of <paramref name="bank"/>
    /// (<c>write_hwm</c>).</summary>
    /// <param name="bank">The hardware-monitor bank.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteHwm(byte bank, byte index, byte value)
    {
        return Call(() => Native.write_hwm(bank, index, value));
    }

    /// <summary>Reads embedded-controller register <paramref name="index"/> (<c>read_ec</c>).</summary>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadEc(byte index, out byte value)
    {
        byte read = 0;
        bool ok = Call(() => Native.read_ec(index, out read));
        value = read;
        return ok;
    }

    /// <summary>Writes embedded-controller register <paramref name="index"/> (<c>write_ec</c>).</summary>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteEc(byte index, byte value)
    {
        return Call(() => Native.write_ec(index, value));
    }

    // Threaded: the library runs the request on an MTA worker thread of its own, whatever the caller's
    // apartment, one threaded request at a time process-wide; so these are called from the calling thread.

    /// <summary><see cref="TryReadIndexIo"/> on a worker thread of the library (<c>read_index_io_thread</c>).</summary>
    /// <param name="indexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadIndexIoThreaded(ushort indexPort, byte index, out byte value)
    {
        byte read = 0;
        bool ok = Threaded(() => Native.read_index_io_thread(indexPort, index, ref read));
        value = read;
        return ok;
    }

    /// <summary><see cref="TryWriteIndexIo"/> on a worker thread of the library (<c>write_index_io_thread</c>).</summary>
    /// <param name="indexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteIndexIoThreaded(ushort indexPort, byte index, byte value)
    {
        return Threaded(() => Native.write_index_io_thread(indexPort, index, value));
    }

    /// <summary><see cref="TryReadEc"/> on a worker thread of the library (<c>read_ec_thread</c>).</summary>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadEcThreaded(byte index, out byte value)
    {
        byte read = 0;
        bool ok = Threaded(() => Native.read_ec_thread(index, ref read));
        value = read;
        return ok;
    }

    /// <summary><see cref="TryWriteEc"/> on a worker thread of the library (<c>write_ec_thread</c>).</summary>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteEcThreaded(byte index, byte value)
    {
        return Threaded(() => Native.write_ec_thread(index, value));
    }

    /// <summary><see cref="TryReadSio"/> on a worker thread of the library (<c>read_sio_thread</c>).</summary>
    /// <param name="ldn">The Super I/O logical device number.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadSioThreaded(byte ldn, byte index, out byte value)
    {
        byte read = 0;
        bool ok = Threaded(() => Native.read_sio_thread(ldn, index, ref read));
        value = read;
        return ok;
    }

    /// <summary><see cref="TryWriteSio"/> on a worker thread of the library (<c>write_sio_thread</c>).</summary>
    /// <param name="ldn">The Super I/O logical device number.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteSioThreaded(byte ldn, byte index, byte value)
    {
        return Threaded(() => Native.write_sio_thread(ldn, index, value));
    }

    /// <summary><see cref="TryReadHwm"/> on a worker thread of the library (<c>read_hwm_thread</c>).</summary>
    /// <param name="bank">The hardware-monitor bank.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">Receives the value read; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryReadHwmThreaded(byte bank, byte index, out byte value)
    {
        byte read = 0;
        bool ok = Threaded(() => Native.read_hwm_thread(bank, index, ref read));
        value = read;
        return ok;
    }

    /// <summary><see cref="TryWriteHwm"/> on a worker thread of the library (<c>write_hwm_thread</c>).</summary>
    /// <param name="bank">The hardware-monitor bank.</param>
    /// <param name="index">The register index.</param>
    /// <param name="value">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryWriteHwmThreaded(byte bank, byte index, byte value)
    {
        return Threaded(() => Native.write_hwm_thread(bank, index, value));
    }

    // The process's first call of the library, made once on the MTA thread. A call that threw (the DLL
    // missing, of the wrong width) connected nothing, so the next call tries again.
    static void Connect()
    {
        if (connected) return;
        lock (ConnectionLock) {
            if (connected) return;
            supported = Mta.Value.Invoke(() => {
                bool result = Native.IsSupportVELMWMI();
                connectionStatus = CallStatus.OfThisThread();
                return result;
            });
            connected = true;
        }
    }

    // A plain export: straight from an MTA thread, from any other thread on the MTA thread; the status
    // is read where the export ran and kept for the calling thread.
    static bool Call(Func<bool> export)
    {
        Connect();
        if (Thread.CurrentThread.GetApartmentState() == ApartmentState.MTA) return Recorded(export);
        CallStatus status = default(CallStatus);
        bool ok = Mta.Value.Invoke(() => {
            bool result = export();
            status = StatusAfter(result);
            return result;
        });
        lastStatus = status;
        return ok;
    }

    // A threaded export, called from the calling thread: the library hands its worker's status back there.
    static bool Threaded(Func<bool> export)
    {
        Connect();
        return Recorded(export);
    }

    static bool Recorded(Func<bool> export)
    {
        bool ok = export();
        lastStatus = StatusAfter(ok);
        return ok;
    }

    // The library's status is OK after every call that returned true: only a failure asks for it.
    static CallStatus StatusAfter(bool ok)
    {
        return ok ? default(CallStatus) : CallStatus.OfThisThread();
    }
    // One long-lived background thread in the MTA that runs the requests handed to it, one at a time,
    // each caller waiting for its own. Created at the first call, so it inherits what the process set up
    // before it (such as the simulated firmware's activation context).
    sealed class MtaThread
    {
        readonly Queue<Action> requests = new Queue<Action>();

        public MtaThread()
        {
            var thread = new Thread(Run) { IsBackground = true, Name = "VELM_WMI MTA" };
            thread.SetApartmentState(ApartmentState.MTA);
            thread.Start();
        }

        public T Invoke<T>(Func<T> request)
        {
            T result = default(T);
            ExceptionDispatchInfo failure = null;
            using (var done = new ManualResetEventSlim()) {
                lock (requests) {
                    requests.Enqueue(() => {
                        try {
                            result = request();
                        } catch (Exception e) {
                            failure = ExceptionDispatchInfo.Capture(e);
                        } finally {
                            done.Set();
                        }
                    });
                    Monitor.Pulse(requests);
                }
                done.Wait();
            }
            if (failure != null) failure.Throw();
            return result;
        }

        void Run()
        {
            for (;;) {
                Action next;
                lock (requests) {
                    while (requests.Count == 0) Monitor.Wait(requests);
                    next = requests.Dequeue();
                }
                next();
            }
        }
    }
}

/// <summary>The outcome of one call of VELM_WMI.dll: why it failed, the HRESULT of the step that failed and
/// the diagnostic line that step wrote (<c>velm_wmi_last_status</c>).</summary>
public struct CallStatus
{
    /// <summary>Makes a status as the library reports it.</summary>
    /// <param name="status">Why the call failed, <see cref="Velm.Wmi.Status.Ok"/> when it did not.</param>
    /// <param name="hresult">The HRESULT of the step that failed, 0 when there is none.</param>
    /// <param name="line">The failure's diagnostic line, empty when it wrote none.</param>
    public CallStatus(Status status, int hresult, string line)
    {
        Status = status;
        HResult = hresult;
        this.line = line;
    }

    /// <summary>Why the call failed; <see cref="Velm.Wmi.Status.Ok"/> when it succeeded.</summary>
    public Status Status { get; }

    /// <summary>The HRESULT of the COM or WMI call that failed; 0 when the status has none.</summary>
    public int HResult { get; }

    /// <summary>The line the failure wrote to the debugger output; empty when it wrote none.</summary>
    public string Line
    {
        get { return line ?? ""; }
    }
    readonly string line;

    /// <summary>The calling thread's status as the library holds it.</summary>
    /// <returns>The status of the thread's last call of the library.</returns>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    public static CallStatus OfThisThread()
    {
        var text = new StringBuilder(LineCapacity);
        int hresult;
        Status status = Native.velm_wmi_last_status(out hresult, text, LineCapacity);
        return new CallStatus(status, hresult, text.ToString());
    }

    /// <summary>The status, its HRESULT in hexadecimal and its line, as a log would show them.</summary>
    /// <returns>For example <c>MethodFailed (HRESULT 0x80041001): [VELMWMIManager] [ReadEC] ExecMethod read_ec failed.</c></returns>
    public override string ToString()
    {
        string text = Status.ToString();
        if (HResult != 0) text += " (HRESULT 0x" + HResult.ToString("X8") + ")";
        return Line.Length > 0 ? text + ": " + Line : text;
    }

    // VELM_WMI_STATUS_LINE_MAX of velm_wmi.h: every line the library writes on a failure fits.
    const int LineCapacity = 260;
}
}
