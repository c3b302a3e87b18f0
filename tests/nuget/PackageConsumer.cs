// A host built against the installed package's lib/netstandard2.0/VelmWmi.dll,
// not against the binding's sources: run by Mono through the stand-in of
// VELM_WMI.dll (tests/csharp/make_stand_in.py), it shows that the packaged
// assembly loads as a .NET Standard 2.0 one and reaches the library.
using System;
using System.Runtime.InteropServices;
using System.Threading;
using Velm.Wmi;

static class PackageConsumer
{
    [DllImport("VELM_WMI.dll")] static extern uint standin_calls();
    [DllImport("VELM_WMI.dll")] static extern uint standin_output(uint k);

    [STAThread]
    static int Main()
    {
        bool checkedFirst = false;
        try {
            Hardware.TryBurstReadEc(new byte[2], null, new byte[2]);
        } catch (ArgumentNullException e) {
            checkedFirst = e.ParamName == "indices" && standin_calls() == 0;
        }
        byte value;
        bool read = Hardware.TryReadEc(0x50, out value);
        bool ok = checkedFirst && read && value == (byte)standin_output(0) && standin_calls() == 2;
        Console.WriteLine(ok ? "package consumer: the packaged assembly checked, connected and read"
                             : "package consumer: checked " + checkedFirst + ", read " + read + ", value " + value +
                                   ", " + standin_calls() + " calls");
        return ok ? 0 : 1;
    }
}
