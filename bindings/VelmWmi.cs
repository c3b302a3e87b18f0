// VelmWmi.cs - the 46 exports of VELM_WMI.dll and its status export for C#
// hosts, argument for argument as in velm_wmi.h (a test checks the two
// against each other).
//
// The same file serves x86 and x64 processes: load the VELM_WMI.dll of the
// process's width (x86: the 32-bit one; x64, and AnyCPU on 64-bit Windows:
// the 64-bit one). Every export returns a one-byte bool, true when the
// firmware carried out the request; byte, ushort and uint are uint8_t,
// uint16_t and uint32_t. StdCall is the x86 convention; x64 ignores it.
//
// These are the raw declarations. Hardware (Hardware.cs) is the safe way in:
// it checks array arguments and makes the first call of the process on a
// thread of the multithreaded apartment. Whoever calls Native directly owns
// that rule: the first call of the process connects on the calling thread
// and leaves it in the multithreaded apartment, so make it from a worker or
// an MTA thread, not from a [STAThread] UI thread.
using System.Runtime.InteropServices;
using System.Text;

namespace Velm.Wmi
{
/// <summary>The raw declarations of the 46 exports of VELM_WMI.dll and of its status export, as in velm_wmi.h. Prefer
/// <see cref="Hardware"/>, which checks arrays and guards the first call's apartment.</summary>
public static class Native
{
    const string Dll = "VELM_WMI.dll";

    // Probe: true when the firmware interface is usable (connects on first use).
    /// <summary>Whether the firmware interface is usable; the process's first call of the library connects, on the calling thread.</summary>
    /// <returns>True when the firmware interface is usable.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool IsSupportVELMWMI();

    // SMBus entry points: no transfer is made and the arguments are not read;
    // each returns true exactly when the firmware interface is usable.
    /// <summary><c>read_smbus_byte</c>: no SMBus transfer is made and no argument is read.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_smbus_byte(uint slot1, uint slot2, uint slot3, uint slot4);
    /// <summary><c>write_smbus_byte</c>: no SMBus transfer is made and no argument is read.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_smbus_byte(uint slot1, uint slot2, uint slot3, uint slot4);
    /// <summary><c>read_smbus_word</c>: no SMBus transfer is made and no argument is read.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_smbus_word(uint slot1, uint slot2, uint slot3, uint slot4);
    /// <summary><c>write_smbus_word</c>: no SMBus transfer is made and no argument is read.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_smbus_word(uint slot1, uint slot2, uint slot3, uint slot4);
    /// <summary><c>read_smbus_block</c>: no SMBus transfer is made and no argument is read.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_smbus_block(uint slot1, uint slot2, uint slot3, uint slot4);
    /// <summary><c>write_smbus_block</c>: no SMBus transfer is made and no argument is read.</summary>
    /// <param name="slot1">Not read: the library makes no SMBus transfer.</param>
    /// <param name="slot2">Not read.</param>
    /// <param name="slot3">Not read.</param>
    /// <param name="slot4">Not read.</param>
    /// <param name="slot5">Not read.</param>
    /// <returns>True exactly when the firmware interface is usable.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_smbus_block(uint slot1, uint slot2, uint slot3, uint slot4, uint slot5);

    // Single-register requests on the caller's thread. A read's outputs mean
    // something only when it returns true.
    /// <summary>Reads byte at an I/O port.</summary>
    /// <param name="wPort">The I/O port.</param>
    /// <param name="bData">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_io_byte(ushort wPort, out byte bData);
    /// <summary>Writes byte at an I/O port.</summary>
    /// <param name="wPort">The I/O port.</param>
    /// <param name="bData">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_io_byte(ushort wPort, byte bData);
    /// <summary>Reads word at an I/O port.</summary>
    /// <param name="wPort">The I/O port.</param>
    /// <param name="wData">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_io_word(ushort wPort, out ushort wData);
    /// <summary>Writes word at an I/O port.</summary>
    /// <param name="wPort">The I/O port.</param>
    /// <param name="wData">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_io_word(ushort wPort, ushort wData);
    /// <summary>Reads double word at an I/O port.</summary>
    /// <param name="wPort">The I/O port.</param>
    /// <param name="dwData">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_io_dword(ushort wPort, out uint dwData);
    /// <summary>Writes double word at an I/O port.</summary>
    /// <param name="wPort">The I/O port.</param>
    /// <param name="dwData">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_io_dword(ushort wPort, uint dwData);
    /// <summary>Reads a register behind an index/data port pair.</summary>
    /// <param name="wIndexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_index_io(ushort wIndexPort, byte Index, out byte Data);
    /// <summary>Writes a register behind an index/data port pair.</summary>
    /// <param name="wIndexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_index_io(ushort wIndexPort, byte Index, byte Data);
    /// <summary>Reads physical memory, 1, 2 or 4 bytes.</summary>
    /// <param name="dwAddr">The physical address.</param>
    /// <param name="Width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="dwData">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_mem(uint dwAddr, byte Width, out uint dwData);
    /// <summary>Writes physical memory, 1, 2 or 4 bytes.</summary>
    /// <param name="dwAddr">The physical address.</param>
    /// <param name="Width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="dwData">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_mem(uint dwAddr, byte Width, uint dwData);
    /// <summary>Reads a PCI configuration register.</summary>
    /// <param name="Bus">The PCI bus.</param>
    /// <param name="Dev">The device on the bus.</param>
    /// <param name="Func">The function of the device.</param>
    /// <param name="Reg">The register offset in the configuration space (below 0x1000).</param>
    /// <param name="Width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="dwData">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_pci(byte Bus, byte Dev, byte Func, ushort Reg, byte Width, out uint dwData);
    /// <summary>Writes a PCI configuration register.</summary>
    /// <param name="Bus">The PCI bus.</param>
    /// <param name="Dev">The device on the bus.</param>
    /// <param name="Func">The function of the device.</param>
    /// <param name="Reg">The register offset in the configuration space (below 0x1000).</param>
    /// <param name="Width">The access width in bytes: 1, 2 or 4.</param>
    /// <param name="dwData">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_pci(byte Bus, byte Dev, byte Func, ushort Reg, byte Width, uint dwData);
    /// <summary>Reads a model-specific register.</summary>
    /// <param name="Index">The MSR's index.</param>
    /// <param name="DataHi">The high 32 bits read; 0 after a failed firmware call.</param>
    /// <param name="DataLo">The low 32 bits read; 0 after a failed firmware call.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_msr(uint Index, out uint DataHi, out uint DataLo);
    /// <summary>Writes a model-specific register.</summary>
    /// <param name="Index">The MSR's index.</param>
    /// <param name="DataHi">The high 32 bits to write.</param>
    /// <param name="DataLo">The low 32 bits to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_msr(uint Index, uint DataHi, uint DataLo);
    /// <summary>Reads a CPUID leaf.</summary>
    /// <param name="Index">The leaf (EAX on entry).</param>
    /// <param name="Eax">EAX of the leaf; 0 after a failed firmware call.</param>
    /// <param name="Ebx">EBX of the leaf; 0 after a false.</param>
    /// <param name="Ecx">ECX of the leaf; 0 after a failed firmware call.</param>
    /// <param name="Edx">EDX of the leaf; 0 after a false.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_cpuid(uint Index, out uint Eax, out uint Ebx, out uint Ecx, out uint Edx);
    /// <summary>Reads a Super I/O register of a logical device.</summary>
    /// <param name="LDN">The Super I/O logical device number (below index 0x30 the chip's global registers).</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_sio(byte LDN, byte Index, out byte Data);
    /// <summary>Writes a Super I/O register of a logical device.</summary>
    /// <param name="LDN">The Super I/O logical device number (below index 0x30 the chip's global registers).</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_sio(byte LDN, byte Index, byte Data);
    /// <summary>Reads a hardware-monitor register.</summary>
    /// <param name="Bank">The hardware-monitor bank.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_hwm(byte Bank, byte Index, out byte Data);
    /// <summary>Writes a hardware-monitor register.</summary>
    /// <param name="Bank">The hardware-monitor bank.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_hwm(byte Bank, byte Index, byte Data);
    /// <summary>Reads an embedded-controller register (bank 0).</summary>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">Receives the value read; 0 after a failed firmware call, untouched without a connection.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_ec(byte Index, out byte Data);
    /// <summary>Writes an embedded-controller register (bank 0).</summary>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_ec(byte Index, byte Data);

    // Bursts: count elements in one firmware call; every array must hold at
    // least count elements. A read fills data only when it returns true.
    /// <summary>Reads many hardware-monitor registers in one firmware call, element i being (banks[i], indexes[i]) into data[i].</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">Receives the values; at least <paramref name="count"/> long, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_hwm([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
    /// <summary>Writes many hardware-monitor registers in one firmware call, element i being (banks[i], indexes[i]) and data[i].</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">The values to write; at least <paramref name="count"/> long.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_hwm([In] byte[] banks, [In] byte[] indexes, uint count, [In] byte[] data);
    /// <summary>Reads many embedded-controller registers in one firmware call, element i being (banks[i], indexes[i]) into data[i].</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">Receives the values; at least <paramref name="count"/> long, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_ec([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
    /// <summary>Writes many embedded-controller registers in one firmware call, element i being (banks[i], indexes[i]) and data[i].</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">The values to write; at least <paramref name="count"/> long.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_ec([In] byte[] banks, [In] byte[] indexes, uint count, [In] byte[] data);
    /// <summary>Reads many Super I/O registers in one firmware call, element i being (ldns[i], indexes[i]) into data[i].</summary>
    /// <param name="ldns">The logical device of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">Receives the values; at least <paramref name="count"/> long, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_sio([In] byte[] ldns, [In] byte[] indexes, uint count, [Out] byte[] data);
    /// <summary>Writes many Super I/O registers in one firmware call, element i being (ldns[i], indexes[i]) and data[i].</summary>
    /// <param name="ldns">The logical device of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">The values to write; at least <paramref name="count"/> long.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_sio([In] byte[] ldns, [In] byte[] indexes, uint count, [In] byte[] data);

    // Threaded requests: the plain twin's request on a worker thread of its own
    // in the multithreaded apartment, one at a time process-wide. A single
    // read's Data is in and out (ref): without a connection it comes back as
    // passed, after a failed firmware call it is 0.
    /// <summary>Reads a register behind an index/data port pair. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="wIndexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">In and out: receives the value read; unchanged without a connection, 0 after a failed firmware call.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_index_io_thread(ushort wIndexPort, byte Index, ref byte Data);
    /// <summary>Writes a register behind an index/data port pair. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="wIndexPort">The index port of the pair; its data port is the next one.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_index_io_thread(ushort wIndexPort, byte Index, byte Data);
    /// <summary>Reads an embedded-controller register (bank 0). The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">In and out: receives the value read; unchanged without a connection, 0 after a failed firmware call.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_ec_thread(byte Index, ref byte Data);
    /// <summary>Writes an embedded-controller register (bank 0). The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_ec_thread(byte Index, byte Data);
    /// <summary>Reads a Super I/O register of a logical device. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="LDN">The Super I/O logical device number (below index 0x30 the chip's global registers).</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">In and out: receives the value read; unchanged without a connection, 0 after a failed firmware call.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_sio_thread(byte LDN, byte Index, ref byte Data);
    /// <summary>Writes a Super I/O register of a logical device. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="LDN">The Super I/O logical device number (below index 0x30 the chip's global registers).</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_sio_thread(byte LDN, byte Index, byte Data);
    /// <summary>Reads a hardware-monitor register. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="Bank">The hardware-monitor bank.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">In and out: receives the value read; unchanged without a connection, 0 after a failed firmware call.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_hwm_thread(byte Bank, byte Index, ref byte Data);
    /// <summary>Writes a hardware-monitor register. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="Bank">The hardware-monitor bank.</param>
    /// <param name="Index">The register index.</param>
    /// <param name="Data">The value to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_hwm_thread(byte Bank, byte Index, byte Data);
    /// <summary>Reads many hardware-monitor registers in one firmware call, element i being (banks[i], indexes[i]) into data[i]. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">Receives the values; at least <paramref name="count"/> long, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_hwm_thread([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
    /// <summary>Writes many hardware-monitor registers in one firmware call, element i being (banks[i], indexes[i]) and data[i]. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">The values to write; at least <paramref name="count"/> long.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_hwm_thread([In] byte[] banks, [In] byte[] indexes, uint count, [In] byte[] data);
    /// <summary>Reads many embedded-controller registers in one firmware call, element i being (banks[i], indexes[i]) into data[i]. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">Receives the values; at least <paramref name="count"/> long, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_ec_thread([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
    /// <summary>Writes many embedded-controller registers in one firmware call, element i being (banks[i], indexes[i]) and data[i]. The request runs on a worker thread of the library in the multithreaded apartment, one threaded request at a time process-wide, whatever the caller's apartment.</summary>
    /// <param name="banks">The bank of each element; at least <paramref name="count"/> long.</param>
    /// <param name="indexes">The register index of each element; at least <paramref name="count"/> long.</param>
    /// <param name="count">The number of elements, all in one firmware call.</param>
    /// <param name="data">The values to write; at least <paramref name="count"/> long.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_ec_thread([In] byte[] banks, [In] byte[] indexes, uint count, [In] byte[] data);

    /// <summary>The calling thread's last status (<c>velm_wmi_last_status</c>): why its last call of an
    /// export above returned false, <see cref="Status.Ok"/> after a true. Makes no connection and changes
    /// nothing. Prefer <see cref="Hardware.LastStatus"/>, which follows a call that Hardware ran on its own
    /// MTA thread.</summary>
    /// <param name="hresult">Receives the HRESULT of the COM or WMI call that failed; 0 when the status has
    /// none.</param>
    /// <param name="line">Receives the diagnostic line that the failure wrote (empty when it wrote none), cut
    /// to <paramref name="capacity"/> - 1 characters; null when not wanted.</param>
    /// <param name="capacity">Characters <paramref name="line"/> holds, its terminator included; 260
    /// (<c>VELM_WMI_STATUS_LINE_MAX</c>) hold every line.</param>
    /// <returns>The status.</returns>
    /// <exception cref="System.DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="System.BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true, CharSet = CharSet.Unicode)]
    public static extern Status velm_wmi_last_status(out int hresult, StringBuilder line, uint capacity);
}

/// <summary>Why a call of VELM_WMI.dll returned false: the values of <c>velm_wmi_status</c> in velm_wmi.h.
/// docs/errors.md says what a host should do about each.</summary>
public enum Status
{
    /// <summary>The call succeeded, or none was made on this thread.</summary>
    Ok = 0,
    /// <summary>root\WMI has no usable <c>VELMHW</c> instance or class on this board.</summary>
    NoInterface = 1,
    /// <summary>The process's first call came from a thread of a single-threaded apartment.</summary>
    Apartment = 2,
    /// <summary>COM could not be set up (CoInitializeEx, process security, the WMI locator).</summary>
    ComSetup = 3,
    /// <summary>root\WMI could not be connected, or its proxy not set up.</summary>
    Connect = 4,
    /// <summary>A step was refused for want of rights.</summary>
    AccessDenied = 5,
    /// <summary>The firmware method could not be prepared or run.</summary>
    MethodFailed = 6,
    /// <summary>The method ran, but a value it returns is missing or malformed.</summary>
    BadOutput = 7,
    /// <summary>A burst's count is over what one call can carry.</summary>
    CountTooLarge = 8,
    /// <summary>A threaded call's worker thread could not be started.</summary>
    ThreadFailed = 9,
    /// <summary>Memory for the request ran out.</summary>
    OutOfMemory = 10,
    /// <summary>A COM call reported success but handed back no object.</summary>
    NullObject = 11,
}
}
