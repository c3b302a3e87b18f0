// Hardware.LastStatus against the real library: Mono loads libVELM_WMI.so,
// which relays each call to VELM_WMI.dll and the simulated firmware in a
// Wine process of their own (status_relay_client.c, status_relay_host.c). One case a
// process, as the library connects once per process:
//   mono StatusRun.exe --list        the cases, one a line
//   mono StatusRun.exe CASE          (VELM_RELAY: the command that starts status_relay_host.exe)
using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using Velm.Wmi;

static class StatusRun
{
    [DllImport("VELM_WMI.dll")]
    static extern void relay_command(string request, StringBuilder answer, int capacity);

    const int Failed = unchecked((int)0x80041001u);  // what an injected failure with HRESULT 0 returns
    const int Denied = unchecked((int)0x80070005u);  // E_ACCESSDENIED
    const int WbemDenied = unchecked((int)0x80041003u);
    const int ChangedMode = unchecked((int)0x80010106u);

    // VelmSimCall and VelmSimMode of velmsim.h.
    enum Call { CreateLocator, ConnectServer, QueryClientSecurity, SetBlanket, CreateInstanceEnum, Next, GetObject,
                GetMethod, SpawnInstance, Put, ExecMethod, Get }
    enum Mode { Fail, Empty, WrongType }

    static readonly List<string> Faults = new List<string>();

    static void Expect(bool condition, string what)
    {
        if (!condition) Faults.Add(what);
    }

    static void Relay(string request)
    {
        var answer = new StringBuilder(256);
        relay_command(request, answer, answer.Capacity);
        Expect(answer.ToString() == "ok", "'" + request + "' answered '" + answer + "'");
    }

    static string Inject(Call call, string name, Mode mode, int hr = 0, int skip = 0)
    {
        return "inject " + (int)call + " " + (name ?? "-") + " " + (int)mode + " " + hr + " " + skip + " 0";
    }

    // A failure of the connection: the probe, a later plain read and a threaded one all report it.
    sealed class ConnectionCase
    {
        public string Setup;
        public CallStatus Expected;
    }

    static CallStatus S(Status status, int hr, string line)
    {
        return new CallStatus(status, hr, line);
    }

    static readonly Dictionary<string, ConnectionCase> ConnectionCases = new Dictionary<string, ConnectionCase> {
        { "locator", new ConnectionCase { Setup = Inject(Call.CreateLocator, null, Mode.Fail),
            Expected = S(Status.ComSetup, Failed, "[VELMWMIManager] [ConnectToServer] CoCreateInstance failed3") } },
        { "null-locator", new ConnectionCase { Setup = Inject(Call.CreateLocator, null, Mode.Empty),
            Expected = S(Status.NullObject, 0, "") } },
        { "connection", new ConnectionCase { Setup = Inject(Call.ConnectServer, null, Mode.Fail),
            Expected = S(Status.Connect, Failed, "[VELMWMIManager] [ConnectToServer] ConnectServer failed1") } },
        { "connection-denied", new ConnectionCase { Setup = Inject(Call.ConnectServer, null, Mode.Fail, WbemDenied),
            Expected = S(Status.AccessDenied, WbemDenied, "[VELMWMIManager] [ConnectToServer] ConnectServer failed1") } },
        { "client-security", new ConnectionCase { Setup = Inject(Call.QueryClientSecurity, null, Mode.Fail),
            Expected = S(Status.Connect, Failed, "[VELMWMIManager] [ConnectToServer] QueryInterface failed2") } },
        { "security-blanket", new ConnectionCase { Setup = Inject(Call.SetBlanket, null, Mode.Fail),
            Expected = S(Status.Connect, Failed, "[VELMWMIManager] [ConnectToServer] CoSetProxyBlanket failed.") } },
        { "enumeration", new ConnectionCase { Setup = Inject(Call.CreateInstanceEnum, null, Mode.Fail),
            Expected = S(Status.NoInterface, Failed, "[VELMWMIManager] [CheckACPIInterface] CreateInstanceEnum failed.") } },
        { "no-instance", new ConnectionCase { Setup = Inject(Call.Next, null, Mode.Empty),
            Expected = S(Status.NoInterface, 0, "[VELMWMIManager] [CheckACPIInterface] no instance found.") } },
        { "instance-name", new ConnectionCase { Setup = Inject(Call.Get, "InstanceName", Mode.Fail),
            Expected = S(Status.NoInterface, Failed, "[VELMWMIManager] [CheckACPIInterface] Get instance failed.") } },
        { "class-definition", new ConnectionCase { Setup = Inject(Call.GetObject, null, Mode.Fail),
            Expected = S(Status.NoInterface, Failed, "") } },
        { "probed-method", new ConnectionCase { Setup = Inject(Call.GetMethod, "tova_hw_fun23", Mode.Fail),
            Expected = S(Status.NoInterface, Failed, "[VELMWMIManager] [OpenWMI] GetMethod failed.") } },
        { "single-threaded-apartment", new ConnectionCase { Setup = "sta",
            Expected = S(Status.Apartment, ChangedMode,
                         "[VELMWMIManager][CheckSupport] CoInitializeEx failed HRESULT= 0x80010106") } },
    };

    static void RunConnectionCase(ConnectionCase c)
    {
        Relay(c.Setup);
        byte value;
        Expect(!Hardware.IsSupported(), "IsSupported returned true");
        Expect(Same(Hardware.LastStatus, c.Expected), "IsSupported: LastStatus is " + Hardware.LastStatus);
        Expect(!Hardware.TryReadEc(0x50, out value), "TryReadEc returned true");
        Expect(Same(Hardware.LastStatus, c.Expected), "TryReadEc: LastStatus is " + Hardware.LastStatus);
        Expect(!Hardware.TryReadEcThreaded(0x50, out value), "TryReadEcThreaded returned true");
        Expect(Same(Hardware.LastStatus, c.Expected), "TryReadEcThreaded: LastStatus is " + Hardware.LastStatus);
    }

    // The calls' failure points over one working connection, each followed by the same call without it.
    sealed class CallCase
    {
        public string What;
        public string Setup;
        public Func<bool> Run;
        public CallStatus Expected;
    }

    static readonly byte[] Banks = { 0, 0, 0, 0 }, Indexes = { 0x20, 0x21, 0x28, 0x29 }, Data = new byte[4];
    static bool ReadEc()
    {
        byte value;
        return Hardware.TryReadEc(0x50, out value);
    }

    static bool ReadEcThreaded()
    {
        byte value;
        return Hardware.TryReadEcThreaded(0x50, out value);
    }

    static readonly CallCase[] CallCases = {
        new CallCase { What = "GetMethod", Setup = Inject(Call.GetMethod, "read_ec", Mode.Fail),
                       Run = ReadEc, Expected = S(Status.MethodFailed, Failed, "") },
        new CallCase { What = "SpawnInstance", Setup = Inject(Call.SpawnInstance, "write_hwm", Mode.Fail),
                       Run = () => Hardware.TryWriteHwm(0, 0x20, 1), Expected = S(Status.MethodFailed, Failed, "") },
        new CallCase { What = "Put", Setup = Inject(Call.Put, "Bank", Mode.Fail),
                       Run = () => Hardware.TryWriteHwm(0, 0x20, 1), Expected = S(Status.MethodFailed, Failed, "") },
        new CallCase { What = "ExecMethod", Setup = Inject(Call.ExecMethod, "read_ec", Mode.Fail),
                       Run = ReadEc,
                       Expected = S(Status.MethodFailed, Failed, "[VELMWMIManager] [ReadEC] ExecMethod read_ec failed.") },
        new CallCase { What = "ExecMethod denied", Setup = Inject(Call.ExecMethod, "write_hwm", Mode.Fail, Denied),
                       Run = () => Hardware.TryWriteHwm(0, 0x20, 1),
                       Expected = S(Status.AccessDenied, Denied, "[VELMWMIManager] [write_hwm] ExecMethod failed.") },
        new CallCase { What = "no out-parameter object", Setup = Inject(Call.ExecMethod, "read_ec", Mode.Empty),
                       Run = ReadEc, Expected = S(Status.BadOutput, 0, "") },
        new CallCase { What = "Get", Setup = Inject(Call.Get, "Data", Mode.Fail),
                       Run = ReadEc, Expected = S(Status.BadOutput, Failed, "") },
        new CallCase { What = "Get of the wrong type", Setup = Inject(Call.Get, "Data", Mode.WrongType),
                       Run = ReadEc, Expected = S(Status.BadOutput, 0, "") },
        new CallCase { What = "burst ExecMethod", Setup = Inject(Call.ExecMethod, "burst_write_sio", Mode.Fail),
                       Run = () => Hardware.TryBurstWriteSio(Banks, Indexes, Data),
                       Expected = S(Status.MethodFailed, Failed, "[VELMWMIManager] [BurstWriteSIO] ExecMethod failed.") },
        new CallCase { What = "burst Get", Setup = Inject(Call.Get, "DataArray", Mode.Fail),
                       Run = () => Hardware.TryBurstReadHwm(Banks, Indexes, Data), Expected = S(Status.BadOutput, Failed, "") },
        new CallCase { What = "burst text of the wrong type", Setup = Inject(Call.Get, "DataArray", Mode.WrongType),
                       Run = () => Hardware.TryBurstReadHwm(Banks, Indexes, Data), Expected = S(Status.BadOutput, 0, "") },
        new CallCase { What = "burst text too short", Setup = "dataarray 2a2b2c",
                       Run = () => Hardware.TryBurstReadHwm(Banks, Indexes, Data), Expected = S(Status.BadOutput, 0, "") },
        new CallCase { What = "threaded ExecMethod", Setup = Inject(Call.ExecMethod, "read_ec_thread", Mode.Fail),
                       Run = ReadEcThreaded,
                       Expected = S(Status.MethodFailed, Failed, "[VELMWMIManager] [ReadEC] ExecMethod read_ec failed.") },
        new CallCase { What = "threaded SpawnInstance", Setup = Inject(Call.SpawnInstance, "write_hwm_thread", Mode.Fail),
                       Run = () => Hardware.TryWriteHwmThreaded(0, 0x20, 1), Expected = S(Status.MethodFailed, Failed, "") },
        new CallCase { What = "threaded burst Get", Setup = Inject(Call.Get, "DataArray", Mode.Fail),
                       Run = () => Hardware.TryBurstReadEcThreaded(Banks, Indexes, Data), Expected = S(Status.BadOutput, Failed, "") },
    };

    static void RunCallCases()
    {
        Expect(Hardware.IsSupported(), "IsSupported returned false");
        foreach (var c in CallCases) {
            Relay(c.Setup);
            Expect(!c.Run(), c.What + ": returned true");
            Expect(Same(Hardware.LastStatus, c.Expected), c.What + ": LastStatus is " + Hardware.LastStatus);
            Relay("clear");
            Expect(c.Run(), c.What + ", without the fault: returned false");
            Expect(Same(Hardware.LastStatus, S(Status.Ok, 0, "")), c.What + ", without the fault: " + Hardware.LastStatus);
        }
        // Over its limit the library refuses a burst before it reads an array; Hardware would check the
        // arrays first, so the raw declaration makes the call.
        int hr;
        Expect(!Native.burst_read_hwm(Banks, Indexes, 536870912u, Data), "a burst over its limit returned true");
        Status status = Native.velm_wmi_last_status(out hr, null, 0);
        Expect(status == Status.CountTooLarge && hr == 0, "a burst over its limit: " + status + ", HRESULT " + hr);
    }

    static bool Same(CallStatus a, CallStatus b)
    {
        return a.Status == b.Status && a.HResult == b.HResult && a.Line == b.Line;
    }

    [STAThread]
    static int Main(string[] args)
    {
        if (args.Length == 1 && args[0] == "--list") {
            foreach (var name in ConnectionCases.Keys.Concat(new[] { "calls" })) Console.WriteLine(name);
            return 0;
        }
        if (args.Length != 1 || (args[0] != "calls" && !ConnectionCases.ContainsKey(args[0]))) {
            Console.Error.WriteLine("usage: StatusRun.exe --list | CASE");
            return 2;
        }
        if (args[0] == "calls") RunCallCases();
        else RunConnectionCase(ConnectionCases[args[0]]);
        foreach (var fault in Faults) Console.Error.WriteLine("status run " + args[0] + ": " + fault);
        if (Faults.Count == 0) Console.WriteLine("status run " + args[0] + ": every status as expected");
        return Faults.Count == 0 ? 0 : 1;
    }
}
