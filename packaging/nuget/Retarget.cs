// Retarget.cs - makes an assembly that mcs compiled against the .NET
// Framework reference assemblies a .NET Standard 2.0 one, reproducibly.
//   mono Retarget.exe input.dll netstandard.dll output.dll
//
// mcs cannot compile against netstandard.dll alone: Mono's netstandard.dll is
// a facade whose types are forwarded to mscorlib, System and System.Core, and
// mcs follows the forwarders, so its output references those. This tool
// checks that every type the assembly uses is one that netstandard.dll
// exports, then points each of those references at netstandard itself (with
// the facade's own name, version and key), as a compiler given the real
// reference assembly would have written. It then writes the assembly with a
// module id and time stamp derived from its contents, so that the same source
// gives the same bytes (mcs picks a random module id on every run).
// What it cannot check: that every member used exists in .NET Standard 2.0;
// the facade lists types only.
using System;
using System.Collections.Generic;
using System.Linq;
using Mono.Cecil;

static class Retarget
{
    static readonly string[] Forwarded = { "mscorlib", "System", "System.Core" };

    static int Main(string[] args)
    {
        if (args.Length != 3) {
            Console.Error.WriteLine("usage: Retarget.exe input.dll netstandard.dll output.dll");
            return 2;
        }
        var facade = AssemblyDefinition.ReadAssembly(args[1]);
        var exported = new HashSet<string>(facade.MainModule.ExportedTypes.Select(t => t.FullName));
        var module = ModuleDefinition.ReadModule(args[0]);

        var framework = module.AssemblyReferences.Where(r => Forwarded.Contains(r.Name)).ToList();
        var others = module.AssemblyReferences.Except(framework).Select(r => r.Name).ToList();
        if (others.Count > 0) return Fail("references beyond the framework: " + string.Join(", ", others));
        var missing = module.GetTypeReferences()
                          .Where(t => t.Scope is AssemblyNameReference && framework.Contains((AssemblyNameReference)t.Scope))
                          .Select(t => t.FullName)
                          .Where(name => !exported.Contains(name))
                          .Distinct()
                          .ToList();
        if (missing.Count > 0) return Fail("not in .NET Standard 2.0: " + string.Join(", ", missing));

        var standard = facade.Name;
        var target = new AssemblyNameReference(standard.Name, standard.Version) { PublicKeyToken = standard.PublicKeyToken };
        module.AssemblyReferences.Add(target);
        foreach (var type in module.GetTypeReferences())
            if (type.Scope is AssemblyNameReference && framework.Contains((AssemblyNameReference)type.Scope))
                type.Scope = target;
        foreach (var reference in framework) module.AssemblyReferences.Remove(reference);
        module.Write(args[2], new WriterParameters { DeterministicMvid = true });
        return 0;
    }

    static int Fail(string why)
    {
        Console.Error.WriteLine("Retarget: " + why);
        return 1;
    }
}
