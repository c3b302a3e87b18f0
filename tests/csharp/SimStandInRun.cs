// Runs VelmSim, the C# control class of the simulated firmware, by calls:
// every function of velmsim.h through libvelmsim.so, a Linux stand-in
// generated from the header (make_sim_stand_in.py) that records what it
// receives and answers known values. Mono loads it for "velmsim.dll".
//   mono SimStandInRun.exe     (libvelmsim.so on LD_LIBRARY_PATH)
using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using Velm.Wmi.Simulator;

static class SimStandInRun
{
    const string Library = "velmsim.dll";
    [DllImport(Library)] static extern void simstandin_set_text_length(UIntPtr length);
    [DllImport(Library)] static extern IntPtr simstandin_name();
    [DllImport(Library)] static extern uint simstandin_numbers();
    [DllImport(Library)] static extern ulong simstandin_number(uint i);
    [DllImport(Library)] static extern uint simstandin_texts();
    [DllImport(Library)] static extern IntPtr simstandin_text(uint i);

    static readonly List<string> Faults = new List<string>();

    // A call, the function it must reach, the numbers (widened as C widens them) and texts it must
    // hand over, and whether what it gave back was the stand-in's.
    sealed class Case {
        public string Function;
        public Func<bool> Call;
        public ulong[] Numbers = new ulong[0];
        public string[] Texts = new string[0];
    }

    static int Main()
    {
        string letters = new string(Enumerable.Range(0, 12).Select(i => (char)('a' + i)).ToArray());
        uint thread = 0;
        int apartment = 0;
        var cases = new[] {
            new Case { Function = "VelmSim_Activate", Call = () => VelmSim.Activate() },
            new Case { Function = "VelmSim_Reset", Call = () => { VelmSim.Reset(); return true; } },
            new Case { Function = "VelmSim_Inject", Call = () => VelmSim.Inject(SimCall.ExecMethod, "tova_hw_fun28", SimMode.Fail, unchecked((int)0x80041001), 3),
                       Numbers = new ulong[] { 10, 0, 0xFFFFFFFF80041001, 3 }, Texts = new[] { "tova_hw_fun28" } },
            new Case { Function = "VelmSim_InjectAfter", Call = () => VelmSim.InjectAfter(SimCall.Get, null, SimMode.WrongType, 0, 2, 5),
                       Numbers = new ulong[] { 11, 2, 0, 2, 5 }, Texts = new[] { "(null)" } },
            new Case { Function = "VelmSim_ClearFaults", Call = () => { VelmSim.ClearFaults(); return true; } },
            new Case { Function = "VelmSim_Calls", Call = () => VelmSim.Calls(SimCall.Put, "Index") == 0xA1B2C3D4,
                       Numbers = new ulong[] { 9 }, Texts = new[] { "Index" } },
            new Case { Function = "VelmSim_LiveObjects", Call = () => VelmSim.LiveObjects() == -5 },
            new Case { Function = "VelmSim_SetInstanceName", Call = () => { VelmSim.SetInstanceName("ACPI\\PNP0C14\\X_1"); return true; },
                       Texts = new[] { "ACPI\\PNP0C14\\X_1" } },
            new Case { Function = "VelmSim_InstancePath", Call = () => VelmSim.InstancePath() == letters },
            new Case { Function = "VelmSim_SetDelay", Call = () => { VelmSim.SetDelay(250); return true; }, Numbers = new ulong[] { 250 } },
            new Case { Function = "VelmSim_SetDataArray", Call = () => { VelmSim.SetDataArray("0a1b"); return true; }, Texts = new[] { "0a1b" } },
            new Case { Function = "VelmSim_SetRecording", Call = () => { VelmSim.SetRecording(true); return true; }, Numbers = new ulong[] { 1 } },
            new Case { Function = "VelmSim_ExecCount", Call = () => VelmSim.ExecCount() == 0xA1B2C3D4 },
            new Case { Function = "VelmSim_ExecText", Call = () => VelmSim.ExecText(7) == letters, Numbers = new ulong[] { 7 } },
            new Case { Function = "VelmSim_ExecPath", Call = () => VelmSim.ExecPath(8) == letters, Numbers = new ulong[] { 8 } },
            new Case { Function = "VelmSim_ExecThread", Call = () => VelmSim.ExecThread(9, out thread, out apartment) && thread == 0xC3A5F00D && apartment == -7,
                       Numbers = new ulong[] { 9 } },
            new Case { Function = "VelmSim_Peek", Call = () => VelmSim.Peek(SimSpace.Ec, 0x1234, 0x50) == 0x0123456789ABCDEF,
                       Numbers = new ulong[] { 8, 0x1234, 0x50 } },
            new Case { Function = "VelmSim_Poke", Call = () => { VelmSim.Poke(SimSpace.Msr, 0x199, 0, 0x1122334455667788); return true; },
                       Numbers = new ulong[] { 4, 0x199, 0, 0x1122334455667788 } },
            new Case { Function = "VelmSim_FreezeClock", Call = () => { VelmSim.FreezeClock(false); return true; }, Numbers = new ulong[] { 0 } },
            new Case { Function = "VelmSim_AdvanceClock", Call = () => { VelmSim.AdvanceClock(100000); return true; }, Numbers = new ulong[] { 100000 } },
            new Case { Function = "VelmSim_ClockMs", Call = () => VelmSim.ClockMs() == 0x0123456789ABCDEF },
            new Case { Function = "VelmSim_SetSeed", Call = () => { VelmSim.SetSeed(0xDEADBEEF); return true; }, Numbers = new ulong[] { 0xDEADBEEF } },
            new Case { Function = "VelmSim_StateProblem", Call = () => VelmSim.StateProblem() == letters },
            new Case { Function = "VelmSim_ReplayProblem", Call = () => VelmSim.ReplayProblem() == letters },
            new Case { Function = "VelmSim_InjectProblem", Call = () => VelmSim.InjectProblem() == letters },
            new Case { Function = "VelmSim_LoadBoard", Call = () => VelmSim.LoadBoard("C:\\boards\\mine.json"),
                       Texts = new[] { "C:\\boards\\mine.json" } },
            new Case { Function = "VelmSim_BoardProblem", Call = () => VelmSim.BoardProblem() == letters },
            new Case { Function = "VelmSim_BoardName", Call = () => VelmSim.BoardName() == letters },
            new Case { Function = "VelmSim_BoardProfile", Call = () => VelmSim.BoardProfile() == letters },
        };
        foreach (var c in cases) Run(c);

        // A text longer than the first buffer comes whole from a second call.
        simstandin_set_text_length((UIntPtr)5000);
        string state = VelmSim.StateProblem();
        Expect(state.Length == 5000 && state.Select((ch, i) => ch == 'a' + i % 26).All(ok => ok),
               "a 5000-character text came back as " + state.Length + " characters");

        foreach (var fault in Faults) Console.Error.WriteLine("simulator stand-in run: " + fault);
        if (Faults.Count == 0) Console.WriteLine("simulator stand-in run: VelmSim reached all " + cases.Length + " functions as expected");
        return Faults.Count == 0 ? 0 : 1;
    }

    static void Run(Case c)
    {
        bool answered = c.Call();
        string name = Marshal.PtrToStringAnsi(simstandin_name());
        if (name != c.Function) {
            Faults.Add(c.Function + ": reached " + name);
            return;
        }
        Expect(answered, c.Function + ": the stand-in's answer did not come back");
        Expect(simstandin_numbers() == c.Numbers.Length, c.Function + ": " + simstandin_numbers() + " numbers arrived");
        for (uint i = 0; i < c.Numbers.Length; ++i)
            Expect(simstandin_number(i) == c.Numbers[i], c.Function + ": number " + i + " arrived as 0x" + simstandin_number(i).ToString("x"));
        Expect(simstandin_texts() == c.Texts.Length, c.Function + ": " + simstandin_texts() + " texts arrived");
        for (uint i = 0; i < c.Texts.Length; ++i) {
            string text = Marshal.PtrToStringAnsi(simstandin_text(i));
            Expect(text == c.Texts[i], c.Function + ": text " + i + " arrived as " + text);
        }
    }

    static void Expect(bool condition, string what)
    {
        if (!condition) Faults.Add(what);
    }
}
