// Runs the C# binding by calls: Native's declarations and every method of
// the Hardware wrapper, through libVELM_WMI.so, a Linux stand-in generated
// from velm_wmi.h that records what each export receives and writes known
// outputs (stand_in_control.h). Mono loads it for "VELM_WMI.dll".
//   mono StandInRun.exe     (libVELM_WMI.so on LD_LIBRARY_PATH)
// The main thread is an STA, as in a WinForms or WPF host.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Threading;
using Velm.Wmi;

static class StandIn
{
    const string Library = "VELM_WMI.dll";
    [DllImport(Library)] public static extern void standin_reset([MarshalAs(UnmanagedType.U1)] bool succeed);
    [DllImport(Library)] public static extern uint standin_calls();
    [DllImport(Library)] static extern IntPtr standin_name(uint call);
    [DllImport(Library)] public static extern uint standin_scalars(uint call);
    [DllImport(Library)] public static extern uint standin_scalar_value(uint call, uint i);
    [DllImport(Library)] public static extern uint standin_pointees(uint call);
    [DllImport(Library)] public static extern uint standin_pointee_value(uint call, uint i);
    [DllImport(Library)] public static extern uint standin_arrays(uint call);
    [DllImport(Library)] public static extern byte standin_array_element(uint call, uint array, uint i);
    [DllImport(Library)] public static extern uint standin_count(uint call);
    [DllImport(Library)] [return: MarshalAs(UnmanagedType.U1)] public static extern bool standin_null_pointer(uint call);
    [DllImport(Library)] public static extern long standin_thread(uint call);
    [DllImport(Library)] public static extern long standin_current_thread();
    [DllImport(Library)] public static extern uint standin_output(uint k);
    [DllImport(Library)] public static extern byte standin_burst_output(byte first, byte index);
    [DllImport(Library)] public static extern void standin_set_status(int status, int hresult,
                                                                      [MarshalAs(UnmanagedType.LPWStr)] string line);

    public static string Name(uint call)
    {
        return Marshal.PtrToStringAnsi(standin_name(call));
    }
}

// One call made through reflection: the arguments it was given and what the stand-in must have seen.
sealed class Call {
    public string Export;
    public object[] Arguments;
    public List<uint> Scalars = new List<uint>(); // by value, in order, the count of a burst apart
    public Dictionary<int, uint> RefInputs = new Dictionary<int, uint>(); // pointee index: value passed in
    public List<byte[]> Arrays = new List<byte[]>();
    public uint Count;
    public bool Burst;
}

static class StandInRun
{
    const byte Untouched = 0xEE;
    const int ArrayLength = 8;
    static readonly List<string> Faults = new List<string>();

    static void Expect(bool condition, string what)
    {
        if (!condition) Faults.Add(what);
    }

    [STAThread]
    static int Main()
    {
        Expect(Thread.CurrentThread.GetApartmentState() == ApartmentState.STA, "the main thread is no STA");
        // In this order: the argument checks before any call, so that nothing, not even the
        // connection, may have reached the library; then the wrapper's first call.
        WrapperArgumentChecksCallNothing();
        WrapperConnectsOnItsOwnMtaThread();
        foreach (var method in typeof(Native).GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
            if (method.Name != StatusExport) RunRaw(method);
        RunWrapperFrom("the STA main thread");
        LastStatusFollowsTheCall("the STA main thread");
        RawStatusIsCutToTheBuffer();
        var mta = new Thread(() => {
            RunWrapperFrom("an MTA thread");
            LastStatusFollowsTheCall("an MTA thread");
        });
        mta.SetApartmentState(ApartmentState.MTA);
        mta.Start();
        mta.Join();

        foreach (var fault in Faults) Console.Error.WriteLine("stand-in run: " + fault);
        if (Faults.Count == 0) Console.WriteLine("stand-in run: the binding and the wrapper passed every check");
        return Faults.Count == 0 ? 0 : 1;
    }

    // Each burst shape with a null array, arrays of different lengths, a count beyond an array or a
    // negative count: the exception named, and no call of the library.
    static void WrapperArgumentChecksCallNothing()
    {
        byte[] six = new byte[6], five = new byte[5], four = new byte[4];
        var cases = new List<Tuple<string, Type, string, Action>> {
            Case("null banks", typeof(ArgumentNullException), "banks", () => Hardware.TryBurstReadEc(null, six, six)),
            Case("null indices", typeof(ArgumentNullException), "indices", () => Hardware.TryBurstWriteHwm(six, null, six)),
            Case("null data", typeof(ArgumentNullException), "data", () => Hardware.TryBurstReadSio(six, six, null)),
            Case("null ldns, counted", typeof(ArgumentNullException), "ldns", () => Hardware.TryBurstWriteSio(null, six, six, 1)),
            Case("null data, threaded", typeof(ArgumentNullException), "data", () => Hardware.TryBurstReadEcThreaded(six, six, null)),
            Case("indices shorter", typeof(ArgumentException), null, () => Hardware.TryBurstReadHwm(six, five, six)),
            Case("data shorter", typeof(ArgumentException), null, () => Hardware.TryBurstWriteEc(six, six, five)),
            Case("banks longer, threaded", typeof(ArgumentException), null, () => Hardware.TryBurstWriteHwmThreaded(six, five, five)),
            Case("count beyond banks", typeof(ArgumentException), "banks", () => Hardware.TryBurstReadEc(four, six, six, 5)),
            Case("count beyond indices", typeof(ArgumentException), "indices", () => Hardware.TryBurstWriteSio(six, four, six, 5)),
            Case("count beyond data", typeof(ArgumentException), "data", () => Hardware.TryBurstReadHwmThreaded(six, six, four, 5)),
            Case("count beyond all", typeof(ArgumentException), "banks", () => Hardware.TryBurstWriteEcThreaded(four, four, four, 7)),
            Case("negative count", typeof(ArgumentOutOfRangeException), "count", () => Hardware.TryBurstReadSio(six, six, six, -1)),
        };
        foreach (var c in cases) {
            Exception thrown = null;
            try {
                c.Item4();
            } catch (Exception e) {
                thrown = e;
            }
            Expect(thrown != null && thrown.GetType() == c.Item2, c.Item1 + ": " + (thrown == null ? "nothing" : thrown.GetType().Name) +
                                                                 " thrown, expected " + c.Item2.Name);
            var argument = thrown as ArgumentException;
            if (argument != null && c.Item3 != null)
                Expect(argument.ParamName == c.Item3, c.Item1 + ": the exception names " + argument.ParamName);
        }
        Expect(StandIn.standin_calls() == 0, "the argument checks called the library " + StandIn.standin_calls() + " times");
    }

    static Tuple<string, Type, string, Action> Case(string name, Type exception, string parameter, Action call)
    {
        return Tuple.Create(name, exception, parameter, call);
    }

    static long mtaThread;

    // The first call comes from this STA thread: the wrapper connects on a thread of its own and runs the
    // plain read there too; IsSupported then answers from the connection without another call.
    static void WrapperConnectsOnItsOwnMtaThread()
    {
        StandIn.standin_reset(true);
        byte value;
        Expect(Hardware.TryReadEc(0x50, out value), "TryReadEc as the first call returned false");
        Expect(StandIn.standin_calls() == 2 && StandIn.Name(0) == "IsSupportVELMWMI" && StandIn.Name(1) == "read_ec",
               "the first call made " + StandIn.standin_calls() + " calls, beginning with " + StandIn.Name(0));
        mtaThread = StandIn.standin_thread(0);
        Expect(mtaThread != StandIn.standin_current_thread(), "the connection was made on the STA main thread");
        Expect(StandIn.standin_thread(1) == mtaThread, "the STA's plain read did not run on the wrapper's MTA thread");
        Expect(Hardware.IsSupported() && StandIn.standin_calls() == 2, "IsSupported called the library again");
    }

    // A declaration with distinct arguments, once succeeding and once failing.
    static void RunRaw(MethodInfo method)
    {
        foreach (bool succeed in new[] { true, false }) {
            var call = Arguments(method);
            StandIn.standin_reset(succeed);
            bool result = (bool)method.Invoke(null, call.Arguments);
            string what = method.Name + (succeed ? "" : " (failing)");
            Expect(result == succeed, what + " returned " + result);
            if (!Recorded(call, what)) continue;
            var parameters = method.GetParameters();
            int output = 0;
            for (int i = 0; i < parameters.Length; ++i) {
                var type = parameters[i].ParameterType;
                if (type.IsByRef) {
                    // What the stand-in wrote, or, on false, what was there before: the ref value or the sentinel.
                    uint before = call.RefInputs.ContainsKey(output) ? call.RefInputs[output] : Sentinel(type.GetElementType());
                    uint expected = succeed ? Narrow(StandIn.standin_output((uint)output), type.GetElementType()) : before;
                    Expect(Convert.ToUInt32(call.Arguments[i]) == expected,
                           what + ": output " + parameters[i].Name + " is " + call.Arguments[i] + ", expected " + expected);
                    ++output;
                } else if (type == typeof(byte[]) && parameters[i].IsOut) {
                    CheckBurstData(what, (byte[])call.Arguments[i], call, succeed);
                }
            }
        }
    }

    static Call Arguments(MethodInfo method)
    {
        var call = new Call { Export = method.Name };
        var parameters = method.GetParameters();
        call.Burst = parameters.Any(p => p.Name == "count");
        call.Count = call.Burst ? 5u : 0u;
        call.Arguments = new object[parameters.Length];
        int pointee = 0;
        for (int i = 0; i < parameters.Length; ++i) {
            var p = parameters[i];
            Type type = p.ParameterType;
            if (p.Name == "count") {
                call.Arguments[i] = call.Count;
            } else if (type == typeof(byte[])) {
                var array = p.IsOut ? Enumerable.Repeat(Untouched, ArrayLength).ToArray()
                                    : Enumerable.Range(0, ArrayLength).Select(k => (byte)(0x21 + 16 * i + 3 * k)).ToArray();
                call.Arguments[i] = array;
                call.Arrays.Add(array);
            } else if (type.IsByRef) {
                Type element = type.GetElementType();
                uint value = p.IsOut ? Sentinel(element) : Narrow(Distinct(method.Name, i), element);
                if (!p.IsOut) call.RefInputs[pointee] = value;
                call.Arguments[i] = Convert.ChangeType(value, element);
                ++pointee;
            } else {
                uint value = Narrow(Distinct(method.Name, i), type);
                call.Arguments[i] = Convert.ChangeType(value, type);
                call.Scalars.Add(value);
            }
        }
        return call;
    }

    // What the stand-in saw of the last call: one call of the export, every by-value argument, the
    // in-value of each ref, each array's first count elements and the count.
    static bool Recorded(Call call, string what)
    {
        if (StandIn.standin_calls() != 1 || StandIn.Name(0) != call.Export) {
            Faults.Add(what + ": reached " + StandIn.standin_calls() + " calls, the first " + StandIn.Name(0));
            return false;
        }
        Expect(!StandIn.standin_null_pointer(0), what + ": a null pointer reached the library");
        Expect(StandIn.standin_scalars(0) == call.Scalars.Count, what + ": " + StandIn.standin_scalars(0) + " values by value");
        for (int i = 0; i < call.Scalars.Count; ++i)
            Expect(StandIn.standin_scalar_value(0, (uint)i) == call.Scalars[i],
                   what + ": argument " + i + " arrived as " + StandIn.standin_scalar_value(0, (uint)i) + ", passed " + call.Scalars[i]);
        foreach (var input in call.RefInputs)
            Expect(StandIn.standin_pointee_value(0, (uint)input.Key) == input.Value,
                   what + ": the ref value arrived as " + StandIn.standin_pointee_value(0, (uint)input.Key) + ", passed " + input.Value);
        if (call.Burst) {
            Expect(StandIn.standin_count(0) == call.Count, what + ": count arrived as " + StandIn.standin_count(0));
            Expect(StandIn.standin_arrays(0) == call.Arrays.Count, what + ": " + StandIn.standin_arrays(0) + " arrays arrived");
            // The data of a read goes out only; its contents on the way in mean nothing.
            int inputs = Reads(call.Export) ? 2 : 3;
            for (int a = 0; a < inputs; ++a)
                for (int k = 0; k < call.Count; ++k)
                    Expect(StandIn.standin_array_element(0, (uint)a, (uint)k) == call.Arrays[a][k],
                           what + ": element " + k + " of array " + a + " arrived changed");
        }
        return true;
    }

    // A burst read's data: the first count elements written on success, nothing on failure, never beyond
    // the count.
    static void CheckBurstData(string what, byte[] data, Call call, bool succeed)
    {
        for (int k = 0; k < data.Length; ++k) {
            byte expected = succeed && k < call.Count ? StandIn.standin_burst_output(call.Arrays[0][k], call.Arrays[1][k]) : Untouched;
            Expect(data[k] == expected, what + ": data[" + k + "] is " + data[k] + ", expected " + expected);
        }
    }

    // Every wrapper method, once succeeding and once failing: the export it reaches, the values it hands
    // over and back, and the thread the export runs on.
    static void RunWrapperFrom(string caller)
    {
        bool sta = Thread.CurrentThread.GetApartmentState() == ApartmentState.STA;
        long self = StandIn.standin_current_thread();
        var reached = new HashSet<string>();
        reached.Add(StatusExport);  // Hardware.LastStatus, below
        foreach (var method in typeof(Hardware).GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly)) {
            if (method.IsSpecialName) continue;  // LastStatus's getter
            string export = ExportOf(method.Name);
            reached.Add(export);
            foreach (bool succeed in new[] { true, false }) {
                string what = "Hardware." + method.Name + Shape(method) + " from " + caller + (succeed ? "" : " (failing)");
                var call = WrapperArguments(method, export);
                StandIn.standin_reset(succeed);
                bool result = (bool)method.Invoke(null, call.Arguments);
                if (export == "IsSupportVELMWMI") {
                    // Answered from the connection, made once.
                    Expect(result && StandIn.standin_calls() == 0, what + ": called the library");
                    continue;
                }
                Expect(result == succeed, what + " returned " + result);
                if (!Recorded(call, what)) continue;
                bool threaded = export.EndsWith("_thread");
                long expectedThread = sta && !threaded ? mtaThread : self;
                Expect(StandIn.standin_thread(0) == expectedThread, what + ": ran on the wrong thread");
                CheckWrapperOutputs(method, call, succeed, what);
            }
        }
        foreach (var name in typeof(Native).GetMethods(BindingFlags.Public | BindingFlags.Static).Select(m => m.Name))
            Expect(reached.Contains(name), name + ": no method of Hardware reaches it");
    }

    const string StatusExport = "velm_wmi_last_status";

    // Every status, left by a failing export for the thread it ran on: Hardware.LastStatus gives it to the
    // calling thread whichever thread ran the export (from an STA the wrapper's MTA thread for a plain
    // method, the caller's own for a threaded one), and the next succeeding call gives Ok again.
    static void LastStatusFollowsTheCall(string caller)
    {
        byte value;
        byte[] six = new byte[6];
        var calls = new Dictionary<string, Func<bool>> {
            { "TryReadEc", () => Hardware.TryReadEc(0x50, out value) },
            { "TryWriteHwmThreaded", () => Hardware.TryWriteHwmThreaded(0, 0x20, 7) },
            { "TryBurstReadSio", () => Hardware.TryBurstReadSio(six, six, six) },
        };
        foreach (Status status in Enum.GetValues(typeof(Status))) {
            if (status == Status.Ok) continue;
            int hresult = unchecked((int)0x80041000u) + (int)status;
            string line = "[VELMWMIManager] [ReadEC] the line of " + status;
            StandIn.standin_set_status((int)status, hresult, line);
            foreach (var call in calls) {
                string what = "Hardware." + call.Key + " from " + caller + " leaving " + status;
                StandIn.standin_reset(false);
                call.Value();
                CallStatus failed = Hardware.LastStatus;
                Expect(failed.Status == status && failed.HResult == hresult && failed.Line == line,
                       what + ": LastStatus is " + failed);
                StandIn.standin_reset(true);
                call.Value();
                CallStatus ok = Hardware.LastStatus;
                Expect(ok.Status == Status.Ok && ok.HResult == 0 && ok.Line == "", what + ", then succeeding: " + ok);
            }
        }
        StandIn.standin_set_status(0, 0, null);
    }

    // The raw declaration on the thread that made the call: the line cut to the buffer, terminator
    // included; no buffer at all still gives the status and its HRESULT.
    static void RawStatusIsCutToTheBuffer()
    {
        const string line = "[VELMWMIManager] [ReadEC] ExecMethod read_ec failed.";
        StandIn.standin_set_status((int)Status.MethodFailed, unchecked((int)0x80041001u), line);
        StandIn.standin_reset(false);
        byte value;
        Native.read_ec(0x50, out value);
        foreach (int capacity in new[] { 1, 8, line.Length, line.Length + 1, 260 }) {
            var text = new System.Text.StringBuilder(capacity);
            int hresult;
            Status status = Native.velm_wmi_last_status(out hresult, text, (uint)capacity);
            string expected = line.Substring(0, Math.Min(line.Length, capacity - 1));
            Expect(status == Status.MethodFailed && hresult == unchecked((int)0x80041001u) && text.ToString() == expected,
                   "velm_wmi_last_status with room for " + capacity + ": " + status + ", '" + text + "'");
        }
        int onlyCode;
        Expect(Native.velm_wmi_last_status(out onlyCode, null, 0) == Status.MethodFailed, "velm_wmi_last_status without a buffer");
        StandIn.standin_set_status(0, 0, null);
    }

    static string Shape(MethodInfo method)
    {
        return "(" + string.Join(", ", method.GetParameters().Select(p => p.ParameterType.Name)) + ")";
    }

    // TryBurstReadEcThreaded -> burst_read_ec_thread; TryReadMemory -> read_mem.
    static string ExportOf(string method)
    {
        if (method == "IsSupported") return "IsSupportVELMWMI";
        string name = method.Substring("Try".Length);
        bool threaded = name.EndsWith("Threaded");
        if (threaded) name = name.Substring(0, name.Length - "Threaded".Length);
        name = name.Replace("Memory", "Mem");
        string snake = string.Concat(name.Select((c, i) => i > 0 && char.IsUpper(c) ? "_" + char.ToLower(c) : char.ToLower(c).ToString()));
        return threaded ? snake + "_thread" : snake;
    }

    // Distinct values for the wrapper's parameters; a 64-bit value reaches the export as its two halves,
    // a counted burst uses 4 of its 6 elements.
    static Call WrapperArguments(MethodInfo method, string export)
    {
        var call = new Call { Export = export };
        var parameters = method.GetParameters();
        call.Burst = parameters.Any(p => p.ParameterType == typeof(byte[]));
        bool counted = parameters.Any(p => p.Name == "count");
        call.Count = counted ? 4u : call.Burst ? 6u : 0u;
        call.Arguments = new object[parameters.Length];
        for (int i = 0; i < parameters.Length; ++i) {
            var p = parameters[i];
            Type type = p.ParameterType;
            if (p.Name == "count") {
                call.Arguments[i] = (int)call.Count;
            } else if (type == typeof(byte[])) {
                bool output = p.Name == "data" && Reads(export);
                var array = output ? Enumerable.Repeat(Untouched, 6).ToArray()
                                   : Enumerable.Range(0, 6).Select(k => (byte)(0x31 + 16 * i + 5 * k)).ToArray();
                call.Arguments[i] = array;
                call.Arrays.Add(array);
            } else if (type.IsByRef) {
                call.Arguments[i] = Convert.ChangeType(0x77, type.GetElementType());
            } else if (type == typeof(ulong)) {
                ulong value = 0x0123456789ABCDEFul ^ Distinct(method.Name, i);
                call.Arguments[i] = value;
                call.Scalars.Add((uint)(value >> 32));
                call.Scalars.Add((uint)value);
            } else {
                uint value = Narrow(Distinct(method.Name + Shape(method), i), type);
                call.Arguments[i] = Convert.ChangeType(value, type);
                call.Scalars.Add(value);
            }
        }
        return call;
    }

    // The outputs: the stand-in's values in order (a 64-bit one from two), or 0 after a false; a burst
    // read's data as for the raw call.
    static void CheckWrapperOutputs(MethodInfo method, Call call, bool succeed, string what)
    {
        var parameters = method.GetParameters();
        uint output = 0;
        for (int i = 0; i < parameters.Length; ++i) {
            Type type = parameters[i].ParameterType;
            if (type.IsByRef) {
                Type element = type.GetElementType();
                ulong expected;
                if (element == typeof(ulong)) {
                    expected = (ulong)StandIn.standin_output(output) << 32 | StandIn.standin_output(output + 1);
                    output += 2;
                } else {
                    expected = Narrow(StandIn.standin_output(output++), element);
                }
                if (!succeed) expected = 0;
                Expect(Convert.ToUInt64(call.Arguments[i]) == expected,
                       what + ": " + parameters[i].Name + " is " + call.Arguments[i] + ", expected " + expected);
            } else if (type == typeof(byte[]) && parameters[i].Name == "data" && Reads(call.Export)) {
                CheckBurstData(what, (byte[])call.Arguments[i], call, succeed);
            }
        }
    }

    static bool Reads(string export)
    {
        return export.StartsWith("read_") || export.StartsWith("burst_read_");
    }

    static uint Distinct(string method, int parameter)
    {
        uint hash = 2166136261;
        foreach (char c in method + "/" + parameter) hash = (hash ^ c) * 16777619;
        return hash | 0x01010101; // no zero byte: a lost or swapped argument shows
    }

    static uint Sentinel(Type type)
    {
        return Narrow(0x5C5C5C5C, type);
    }

    static uint Narrow(uint value, Type type)
    {
        if (type == typeof(byte)) return (byte)value;
        if (type == typeof(ushort)) return (ushort)value;
        return value;
    }
}
