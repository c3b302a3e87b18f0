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
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool IsSupportVELMWMI();

    // SMBus entry points: no transfer is made and the arguments are not read;
    // each returns true exactly when the firmware interface is usable.
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_smbus_byte(uint slot1, uint slot2, uint slot3, uint slot4);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_smbus_byte(uint slot1, uint slot2, uint slot3, uint slot4);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_smbus_word(uint slot1, uint slot2, uint slot3, uint slot4);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_smbus_word(uint slot1, uint slot2, uint slot3, uint slot4);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_smbus_block(uint slot1, uint slot2, uint slot3, uint slot4);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_smbus_block(uint slot1, uint slot2, uint slot3, uint slot4, uint slot5);

    // Single-register requests on the caller's thread. A read's outputs mean
    // something only when it returns true.
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_io_byte(ushort wPort, out byte bData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_io_byte(ushort wPort, byte bData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_io_word(ushort wPort, out ushort wData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_io_word(ushort wPort, ushort wData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_io_dword(ushort wPort, out uint dwData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_io_dword(ushort wPort, uint dwData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_index_io(ushort wIndexPort, byte Index, out byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_index_io(ushort wIndexPort, byte Index, byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_mem(uint dwAddr, byte Width, out uint dwData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_mem(uint dwAddr, byte Width, uint dwData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_pci(byte Bus, byte Dev, byte Func, ushort Reg, byte Width, out uint dwData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_pci(byte Bus, byte Dev, byte Func, ushort Reg, byte Width, uint dwData);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_msr(uint Index, out uint DataHi, out uint DataLo);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_msr(uint Index, uint DataHi, uint DataLo);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_cpuid(uint Index, out uint Eax, out uint Ebx, out uint Ecx, out uint Edx);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_sio(byte LDN, byte Index, out byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_sio(byte LDN, byte Index, byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_hwm(byte Bank, byte Index, out byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_hwm(byte Bank, byte Index, byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_ec(byte Index, out byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_ec(byte Index, byte Data);

    // Bursts: count elements in one firmware call; every array must hold at
    // least count elements. A read fills data only when it returns true.
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_hwm([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_hwm([In] byte[] banks, [In] byte[] indexes, uint count, [In] byte[] data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_ec([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_ec([In] byte[] banks, [In] byte[] indexes, uint count, [In] byte[] data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_sio([In] byte[] ldns, [In] byte[] indexes, uint count, [Out] byte[] data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_sio([In] byte[] ldns, [In] byte[] indexes, uint count, [In] byte[] data);

    // Threaded requests: the plain twin's request on a worker thread of its own
    // in the multithreaded apartment, one at a time process-wide. A single
    // read's Data is in and out (ref): without a connection it comes back as
    // passed, after a failed firmware call it is 0.
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_index_io_thread(ushort wIndexPort, byte Index, ref byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_index_io_thread(ushort wIndexPort, byte Index, byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_ec_thread(byte Index, ref byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_ec_thread(byte Index, byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_sio_thread(byte LDN, byte Index, ref byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_sio_thread(byte LDN, byte Index, byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool read_hwm_thread(byte Bank, byte Index, ref byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool write_hwm_thread(byte Bank, byte Index, byte Data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_hwm_thread([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_write_hwm_thread([In] byte[] banks, [In] byte[] indexes, uint count, [In] byte[] data);
    [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool burst_read_ec_thread([In] byte[] banks, [In] byte[] indexes, uint count, [Out] byte[] data);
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
