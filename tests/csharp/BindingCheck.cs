// Checks the C# binding against velm_wmi.h export by export: the same set of
// names, and for each the entry point, StdCall, the one-byte bool result and
// every parameter's name, width and direction. Compiled together with
// VelmWmi.cs and run by Mono on the build machine: it reads the binding's
// metadata, it calls nothing. The wrapper (Hardware in its files) must call
// every declaration of the binding.
//   BindingCheck.exe path/to/velm_wmi.h WRAPPER.cs...
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;

static class BindingCheck
{
    static readonly Dictionary<string, Type> Widths = new Dictionary<string, Type> {
        { "uint8_t", typeof(byte) }, { "uint16_t", typeof(ushort) }, { "uint32_t", typeof(uint) },
    };

    static readonly List<string> Faults = new List<string>();

    static void Expect(bool condition, string export, string what)
    {
        if (!condition) Faults.Add(export + ": " + what);
    }

    static int Main(string[] args)
    {
        string header = File.ReadAllText(args[0]);
        var declarations = Regex.Matches(header, @"VELM_WMI_API bool VELM_WMI_CALL (\w+)\(([^)]*)\);")
                               .Cast<Match>().ToDictionary(m => m.Groups[1].Value, m => m.Groups[2].Value);
        CheckStatusExport(header);
        var methods = typeof(Velm.Wmi.Native).GetMethods(BindingFlags.Public | BindingFlags.Static)
                          .Where(m => m.Name != StatusExport).ToLookup(m => m.Name);
        foreach (var name in declarations.Keys.Except(methods.Select(group => group.Key)))
            Faults.Add(name + ": missing from the binding");
        foreach (var group in methods) {
            if (!declarations.ContainsKey(group.Key)) Faults.Add(group.Key + ": not in velm_wmi.h");
            else if (group.Count() != 1) Faults.Add(group.Key + ": declared more than once");
            else CheckMethod(group.Single(), declarations[group.Key]);
        }
        if (declarations.Count == 0) Faults.Add(args[0] + ": no declaration found");
        string wrapper = string.Concat(args.Skip(1).Select(File.ReadAllText));
        foreach (var group in methods)
            if (!Regex.IsMatch(wrapper, @"\bNative\." + group.Key + @"\b")) Faults.Add(group.Key + ": the wrapper Hardware does not call it");
        foreach (var fault in Faults) Console.Error.WriteLine("binding: " + fault);
        if (Faults.Count == 0)
            Console.WriteLine("binding: all {0} exports match velm_wmi.h, and Hardware calls each", declarations.Count);
        return Faults.Count == 0 ? 0 : 1;
    }

    const string StatusExport = "velm_wmi_last_status";

    // The status export: its one declaration, and every value of velm_wmi_status under its .NET name
    // (VELM_WMI_STATUS_NO_INTERFACE: NoInterface) with the same number, and no other.
    static void CheckStatusExport(string header)
    {
        var declared = Regex.Match(header, @"VELM_WMI_API velm_wmi_status VELM_WMI_CALL " + StatusExport +
                                           @"\(int32_t\* hresult, wchar_t\* line, uint32_t capacity\);");
        Expect(declared.Success, StatusExport, "not declared in velm_wmi.h as the binding has it");
        var method = typeof(Velm.Wmi.Native).GetMethod(StatusExport);
        if (method == null) {
            Faults.Add(StatusExport + ": missing from the binding");
            return;
        }
        var import = (DllImportAttribute)method.GetCustomAttributes(typeof(DllImportAttribute), false).SingleOrDefault();
        Expect(import != null && import.Value == "VELM_WMI.dll" && import.EntryPoint == StatusExport &&
               import.CallingConvention == CallingConvention.StdCall && import.CharSet == CharSet.Unicode,
               StatusExport, "not a StdCall import of VELM_WMI.dll with UTF-16 text");
        Expect(method.ReturnType == typeof(Velm.Wmi.Status) && Enum.GetUnderlyingType(method.ReturnType) == typeof(int),
               StatusExport, "result is not the 32-bit Status");
        var p = method.GetParameters();
        Expect(p.Length == 3 && p[0].Name == "hresult" && p[0].ParameterType == typeof(int).MakeByRefType() &&
               p[0].IsOut && p[1].Name == "line" && p[1].ParameterType == typeof(System.Text.StringBuilder) &&
               p[2].Name == "capacity" && p[2].ParameterType == typeof(uint),
               StatusExport, "parameters differ from (out int hresult, StringBuilder line, uint capacity)");

        var values = Regex.Matches(header, @"VELM_WMI_STATUS_([A-Z_]+) = (\d+)").Cast<Match>()
                         .ToDictionary(m => DotNetName(m.Groups[1].Value), m => int.Parse(m.Groups[2].Value));
        var bound = Enum.GetValues(typeof(Velm.Wmi.Status)).Cast<Velm.Wmi.Status>()
                        .ToDictionary(v => v.ToString(), v => (int)v);
        Expect(values.Count > 0, StatusExport, "no velm_wmi_status value found in velm_wmi.h");
        foreach (var value in values)
            Expect(bound.ContainsKey(value.Key) && bound[value.Key] == value.Value, "Status",
                   value.Key + " = " + value.Value + " of velm_wmi.h is not in the binding");
        foreach (var value in bound.Keys.Except(values.Keys)) Faults.Add("Status: " + value + " is not in velm_wmi.h");
    }

    static string DotNetName(string upper)
    {
        return string.Concat(upper.Split('_').Select(w => w.Substring(0, 1) + w.Substring(1).ToLowerInvariant()));
    }

    static void CheckMethod(MethodInfo method, string parameterList)
    {
        string name = method.Name;
        var import = (DllImportAttribute)method.GetCustomAttributes(typeof(DllImportAttribute), false).SingleOrDefault();
        Expect(import != null && import.Value == "VELM_WMI.dll", name, "not imported from VELM_WMI.dll");
        if (import != null) {
            Expect(import.EntryPoint == name, name, "entry point " + import.EntryPoint);
            Expect(import.CallingConvention == CallingConvention.StdCall, name, "not StdCall");
        }
        var result = (MarshalAsAttribute)method.ReturnParameter.GetCustomAttributes(typeof(MarshalAsAttribute), false)
                         .SingleOrDefault();
        Expect(method.ReturnType == typeof(bool) && result != null && result.Value == UnmanagedType.U1, name,
               "result is not a one-byte bool");

        var wanted = parameterList.Trim() == "void" ? new string[0] : parameterList.Split(',');
        var actual = method.GetParameters();
        Expect(actual.Length == wanted.Length, name, actual.Length + " parameters, velm_wmi.h has " + wanted.Length);
        // A function with a count takes arrays; the threaded reads hand their
        // single output in and out.
        bool takesArrays = wanted.Any(p => p.Trim().EndsWith(" count"));
        for (int i = 0; i < Math.Min(actual.Length, wanted.Length); ++i)
            CheckParameter(name, actual[i], wanted[i].Trim(), takesArrays, name.EndsWith("_thread"));
    }

    static void CheckParameter(string export, ParameterInfo actual, string wanted, bool takesArrays, bool threaded)
    {
        var c = Regex.Match(wanted, @"^(const )?(\w+) ?(\*?) ?(\w+)$");
        string what = "parameter " + c.Groups[4].Value;
        Expect(actual.Name == c.Groups[4].Value, export, what + " is named " + actual.Name);
        Type width = Widths[c.Groups[2].Value];
        Type type = actual.ParameterType;
        bool pointer = c.Groups[3].Value == "*", constant = c.Groups[1].Success;
        if (!pointer) {
            Expect(type == width && !actual.IsOut, export, what + ": " + type + " by value, expected " + width);
        } else if (takesArrays) {
            Expect(type == width.MakeArrayType(), export, what + ": " + type + ", expected " + width + "[]");
            Expect(constant ? actual.IsIn && !actual.IsOut : actual.IsOut && !actual.IsIn, export,
                   what + (constant ? ": expected [In]" : ": expected [Out]"));
        } else {
            Expect(type == width.MakeByRefType(), export, what + ": " + type + ", expected " + (threaded ? "ref " : "out ") + width);
            Expect(actual.IsOut != threaded, export, what + (threaded ? ": expected ref (in and out)" : ": expected out"));
        }
    }
}
