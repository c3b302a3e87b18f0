// VelmSim.cs - the control interface of the simulated firmware (velmsim.dll,
// velmsim.h) for .NET hosts' tests: activate it before the first call of
// VELM_WMI.dll, then steer the simulated board. Development only; never ship
// velmsim.dll with a host.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Velm.Wmi.Simulator
{
/// <summary>The client calls the simulated firmware receives: counted, and places to inject a fault.</summary>
public enum SimCall
{
    /// <summary>The class factory's CreateInstance (CoCreateInstance of the locator).</summary>
    CreateLocator,
    /// <summary>IWbemLocator::ConnectServer.</summary>
    ConnectServer,
    /// <summary>QueryInterface for IClientSecurity on the services.</summary>
    QueryClientSecurity,
    /// <summary>IClientSecurity::SetBlanket (CoSetProxyBlanket).</summary>
    SetBlanket,
    /// <summary>IWbemServices::CreateInstanceEnum.</summary>
    CreateInstanceEnum,
    /// <summary>IEnumWbemClassObject::Next.</summary>
    Next,
    /// <summary>IWbemServices::GetObject.</summary>
    GetObject,
    /// <summary>IWbemClassObject::GetMethod; the name is the method's.</summary>
    GetMethod,
    /// <summary>IWbemClassObject::SpawnInstance; the name is the method's.</summary>
    SpawnInstance,
    /// <summary>IWbemClassObject::Put; the name is the property's.</summary>
    Put,
    /// <summary>IWbemServices::ExecMethod; the name is the method's.</summary>
    ExecMethod,
    /// <summary>IWbemClassObject::Get; the name is the property's.</summary>
    Get,
}

/// <summary>What an injected fault makes of a call.</summary>
public enum SimMode
{
    /// <summary>The call fails with the given HRESULT (0: WBEM_E_FAILED).</summary>
    Fail,
    /// <summary>The call succeeds without a result (a null locator, no object, no out-parameters, VT_NULL).</summary>
    Empty,
    /// <summary>Get only: a number comes back as text, a string as a number.</summary>
    WrongType,
}

/// <summary>The register spaces of the simulated board, for <see cref="VelmSim.Peek"/> and
/// <see cref="VelmSim.Poke"/>.</summary>
public enum SimSpace
{
    /// <summary>a: port; a byte.</summary>
    Io,
    /// <summary>a: index port, b: index; a byte.</summary>
    IndexIo,
    /// <summary>a: address; a byte.</summary>
    Memory,
    /// <summary>a: bus &lt;&lt; 8 | device &lt;&lt; 3 | function, b: register; a byte.</summary>
    Pci,
    /// <summary>a: index; 64 bits.</summary>
    Msr,
    /// <summary>a: leaf, b: register 0-3 (eax, ebx, ecx, edx); 32 bits.</summary>
    Cpuid,
    /// <summary>a: logical device, b: index; a byte.</summary>
    Sio,
    /// <summary>a: bank, b: index; a byte.</summary>
    Hwm,
    /// <summary>a: bank, b: index; a byte (the single EC requests use bank 0).</summary>
    Ec,
}

/// <summary>
/// The simulated firmware's control functions (velmsim.h). Put velmsim.dll and velmsim.manifest of the
/// process's width beside the host (the VelmWmi.Simulator package's runtimes/win-x86/native or win-x64/native)
/// and call <see cref="Activate"/> before the first call of VELM_WMI.dll, <c>Velm.Wmi.Hardware</c>'s
/// included: Hardware's own thread, created at its first call, then inherits the activation. Every function
/// is safe from any thread at any time.
/// </summary>
public static class VelmSim
{
    const string Dll = "velmsim.dll";
    const int TextCapacity = 4096;

    /// <summary>Maps WMI's locator to velmsim.dll (from velmsim.manifest beside it) on the calling thread and
    /// the threads it creates afterwards; true when that worked.</summary>
    /// <returns>True when the activation worked.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static bool Activate()
    {
        return VelmSim_Activate();
    }

    /// <summary>Back to the initial board: registers, board time 0, seed 1, no faults, delay, records or counts.</summary>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void Reset()
    {
        VelmSim_Reset();
    }

    /// <summary>Injects a fault into <paramref name="call"/> for the calls whose name matches
    /// <paramref name="name"/> (null: every one): an export's name ("read_ec") or a firmware
    /// method's for the method calls, a parameter's for Put and Get; <paramref name="times"/> 0:
    /// from now on. False, nothing injected, for a name that matches nothing (see
    /// <see cref="InjectProblem"/>).</summary>
    /// <param name="call">The kind of client call.</param>
    /// <param name="name">An export's name ("read_ec"), a firmware method's, a parameter's for Put and Get, or the text the call takes; null: every call.</param>
    /// <param name="mode">What the fault makes of the call.</param>
    /// <param name="hresult">The HRESULT of a failing call (0: WBEM_E_FAILED).</param>
    /// <param name="times">How many matching calls it harms; 0: every one from now on.</param>
    /// <returns>True when the fault was injected; false, nothing injected, for a name that matches nothing.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static bool Inject(SimCall call, string name, SimMode mode, int hresult, uint times)
    {
        return VelmSim_Inject(call, name, mode, hresult, times);
    }

    /// <summary>As <see cref="Inject"/>, letting the first <paramref name="skip"/> matching calls through.</summary>
    /// <param name="call">The kind of client call.</param>
    /// <param name="name">An export's name ("read_ec"), a firmware method's, a parameter's for Put and Get, or the text the call takes; null: every call.</param>
    /// <param name="mode">What the fault makes of the call.</param>
    /// <param name="hresult">The HRESULT of a failing call (0: WBEM_E_FAILED).</param>
    /// <param name="skip">How many matching calls pass unharmed first.</param>
    /// <param name="times">How many matching calls it harms; 0: every one from now on.</param>
    /// <returns>True when the fault was injected; false, nothing injected, for a name that matches nothing.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static bool InjectAfter(SimCall call, string name, SimMode mode, int hresult, uint skip, uint times)
    {
        return VelmSim_InjectAfter(call, name, mode, hresult, skip, times);
    }

    /// <summary>Why the last <see cref="Inject"/> or <see cref="InjectAfter"/> refused its fault; empty when it did not.</summary>
    /// <returns>The reason as one line, or an empty text.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string InjectProblem()
    {
        return Text((buffer, capacity) => VelmSim_InjectProblem(buffer, capacity));
    }

    /// <summary>Removes every injected fault.</summary>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void ClearFaults()
    {
        VelmSim_ClearFaults();
    }

    /// <summary>The calls of a kind received since the last reset (<paramref name="name"/> null: all).</summary>
    /// <param name="call">The kind of client call.</param>
    /// <param name="name">A name as <see cref="Inject"/> takes it; null: every call of the kind.</param>
    /// <returns>The number of calls.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static uint Calls(SimCall call, string name = null)
    {
        return VelmSim_Calls(call, name);
    }

    /// <summary>COM objects handed out by the firmware and not yet released.</summary>
    /// <returns>The number of objects.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static int LiveObjects()
    {
        return VelmSim_LiveObjects();
    }

    /// <summary>Sets the key of the one VELMHW instance.</summary>
    /// <param name="name">The instance's key.</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void SetInstanceName(string name)
    {
        VelmSim_SetInstanceName(name);
    }

    /// <summary>The object path that ExecMethod accepts for the instance.</summary>
    /// <returns>The object path.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string InstancePath()
    {
        return Text((buffer, capacity) => VelmSim_InstancePath(buffer, capacity));
    }

    /// <summary>A busy firmware cost added to every method call.</summary>
    /// <param name="microseconds">The cost of each method call, in microseconds (0: none).</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void SetDelay(uint microseconds)
    {
        VelmSim_SetDelay(microseconds);
    }

    /// <summary>Replaces the DataArray text of every burst read (null: answer from the model).</summary>
    /// <param name="text">The DataArray text every burst read answers with; null: the model's answer.</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void SetDataArray(string text)
    {
        VelmSim_SetDataArray(text);
    }

    /// <summary>Turns the recording of method calls on (the default) or off.</summary>
    /// <param name="on">True to record, false not to.</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void SetRecording(bool on)
    {
        VelmSim_SetRecording(on);
    }

    /// <summary>The method calls recorded.</summary>
    /// <returns>The number of calls recorded.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static uint ExecCount()
    {
        return VelmSim_ExecCount();
    }

    /// <summary>Recorded method call <paramref name="i"/> (0: the oldest kept) with its Puts, in order.</summary>
    /// <param name="i">The recorded call, 0 being the oldest kept.</param>
    /// <returns>"method name:cimtype=text ...", the Puts in order.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string ExecText(uint i)
    {
        return Text((buffer, capacity) => VelmSim_ExecText(i, buffer, capacity));
    }

    /// <summary>The object path of recorded method call <paramref name="i"/>.</summary>
    /// <param name="i">The recorded call, 0 being the oldest kept.</param>
    /// <returns>The object path.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string ExecPath(uint i)
    {
        return Text((buffer, capacity) => VelmSim_ExecPath(i, buffer, capacity));
    }

    /// <summary>The thread, and its COM apartment type (-1 without COM), that made method call
    /// <paramref name="i"/>.</summary>
    /// <param name="i">The recorded call, 0 being the oldest kept.</param>
    /// <param name="threadId">Receives the id of the thread that made the call.</param>
    /// <param name="apartmentType">Receives its COM apartment type (an APTTYPE), -1 when the thread had no COM.</param>
    /// <returns>True when call <paramref name="i"/> was recorded.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static bool ExecThread(uint i, out uint threadId, out int apartmentType)
    {
        return VelmSim_ExecThread(i, out threadId, out apartmentType);
    }

    /// <summary>Reads a register of the model, bypassing WMI.</summary>
    /// <param name="space">The register space.</param>
    /// <param name="a">The first selector of the space (see <see cref="SimSpace"/>).</param>
    /// <param name="b">The second selector of the space, where it has one.</param>
    /// <returns>The register's value.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static ulong Peek(SimSpace space, uint a, uint b)
    {
        return VelmSim_Peek(space, a, b);
    }

    /// <summary>Writes a register of the model, bypassing WMI; a living register keeps the value.</summary>
    /// <param name="space">The register space.</param>
    /// <param name="a">The first selector of the space (see <see cref="SimSpace"/>).</param>
    /// <param name="b">The second selector of the space, where it has one.</param>
    /// <param name="value">The value to write; a living register keeps it.</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void Poke(SimSpace space, uint a, uint b, ulong value)
    {
        VelmSim_Poke(space, a, b, value);
    }

    /// <summary>Stops (true) or restarts (false) the board clock where it stands.</summary>
    /// <param name="frozen">True to stop the clock, false to let it run on.</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void FreezeClock(bool frozen)
    {
        VelmSim_FreezeClock(frozen);
    }

    /// <summary>Moves board time forward; the board steps through it.</summary>
    /// <param name="milliseconds">How far to move board time on.</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void AdvanceClock(uint milliseconds)
    {
        VelmSim_AdvanceClock(milliseconds);
    }

    /// <summary>Board time in milliseconds.</summary>
    /// <returns>Board time in milliseconds.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static ulong ClockMs()
    {
        return VelmSim_ClockMs();
    }

    /// <summary>Starts the board afresh with the load pattern of <paramref name="seed"/>.</summary>
    /// <param name="seed">The seed of the load pattern (1 at the start).</param>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static void SetSeed(uint seed)
    {
        VelmSim_SetSeed(seed);
    }

    /// <summary>What went wrong with the VELMSIM_STATE file; empty when nothing did.</summary>
    /// <returns>The problem as one line, or an empty text.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string StateProblem()
    {
        return Text((buffer, capacity) => VelmSim_StateProblem(buffer, capacity));
    }

    /// <summary>What went wrong with the VELMSIM_REPLAY recording; empty when nothing did.</summary>
    /// <returns>The problem as one line, or an empty text.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string ReplayProblem()
    {
        return Text((buffer, capacity) => VelmSim_ReplayProblem(buffer, capacity));
    }

    /// <summary>Starts the board afresh from the board profile in <paramref name="path"/>; false,
    /// the board as it was, when the profile cannot be used (see <see cref="BoardProblem"/>).</summary>
    /// <param name="path">The path of the board profile (JSON).</param>
    /// <returns>True when the board is the profile's now.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static bool LoadBoard(string path)
    {
        return VelmSim_LoadBoard(path);
    }

    /// <summary>What went wrong with the last board profile named (path, line, column, what); empty when nothing did.</summary>
    /// <returns>FILE:LINE:COLUMN and what is wrong, or an empty text.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string BoardProblem()
    {
        return Text((buffer, capacity) => VelmSim_BoardProblem(buffer, capacity));
    }

    /// <summary>The name of the board's profile ("default" for the built-in one).</summary>
    /// <returns>The profile's name.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string BoardName()
    {
        return Text((buffer, capacity) => VelmSim_BoardName(buffer, capacity));
    }

    /// <summary>The board's profile as JSON, which <see cref="LoadBoard"/> takes back.</summary>
    /// <returns>The profile's JSON text.</returns>
    /// <exception cref="DllNotFoundException">velmsim.dll is not found beside the process.</exception>
    public static string BoardProfile()
    {
        var buffer = new byte[TextCapacity];
        ulong length = VelmSim_BoardProfile(buffer, (UIntPtr)buffer.Length).ToUInt64();
        if (length >= (ulong)buffer.Length) {
            buffer = new byte[checked((int)length + 1)];
            VelmSim_BoardProfile(buffer, (UIntPtr)buffer.Length);
        }
        return Encoding.UTF8.GetString(buffer, 0, (int)Math.Min(length, (ulong)buffer.Length - 1));
    }

    // The text functions return the full length and write what fits: a second call with room for it.
    static string Text(Func<StringBuilder, UIntPtr, UIntPtr> read)
    {
        var buffer = new StringBuilder(TextCapacity);
        ulong length = read(buffer, (UIntPtr)TextCapacity).ToUInt64();
        if (length >= TextCapacity) {
            buffer = new StringBuilder(checked((int)length + 1));
            read(buffer, (UIntPtr)(length + 1));
        }
        return buffer.ToString();
    }

    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_Reset();
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool VelmSim_Activate();
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool VelmSim_Inject(SimCall call, string name, SimMode mode, int hr, uint times);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool VelmSim_InjectAfter(SimCall call, string name, SimMode mode, int hr, uint skip, uint times);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_InjectProblem(StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_ClearFaults();
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern uint VelmSim_Calls(SimCall call, string name);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern int VelmSim_LiveObjects();
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern void VelmSim_SetInstanceName(string name);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_InstancePath(StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_SetDelay(uint microseconds);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern void VelmSim_SetDataArray(string text);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_SetRecording([MarshalAs(UnmanagedType.Bool)] bool on);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern uint VelmSim_ExecCount();
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_ExecText(uint i, StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_ExecPath(uint i, StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool VelmSim_ExecThread(uint i, out uint threadId, out int apartmentType);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern ulong VelmSim_Peek(SimSpace space, uint a, uint b);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_Poke(SimSpace space, uint a, uint b, ulong value);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_FreezeClock([MarshalAs(UnmanagedType.Bool)] bool frozen);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_AdvanceClock(uint milliseconds);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern ulong VelmSim_ClockMs();
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern void VelmSim_SetSeed(uint seed);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_StateProblem(StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_ReplayProblem(StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)] [return: MarshalAs(UnmanagedType.Bool)]
    static extern bool VelmSim_LoadBoard(string path);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_BoardProblem(StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode, ExactSpelling = true)]
    static extern UIntPtr VelmSim_BoardName(StringBuilder buffer, UIntPtr capacity);
    [DllImport(Dll, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
    static extern UIntPtr VelmSim_BoardProfile([Out] byte[] buffer, UIntPtr capacity);
}
}
